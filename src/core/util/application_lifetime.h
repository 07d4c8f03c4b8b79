#pragma once

#include <QPointer>

class QObject;

namespace pelagon {

// The objects kept for the application's life: the forms made on first use
// and kept so that they reopen as the user left them (place, size and fields),
// the windows shown again after each run, the progress window. A widget
// cannot be owned by the application object, and one left for the static
// destructors would outlive the application it was made under; so each goes
// when the application ends (EndApplicationLifetime), while the application
// object is still there. One deleted before (with its parent) is dropped.
void KeepForApplication(QObject *object);

// Deletes every object kept for the application's life, the last kept first.
// The program's end calls it once its event loop has ended, before its
// application object goes; so does the end of every application object a
// test makes, so that no window made under one reaches the next.
void EndApplicationLifetime();

// The one instance that store holds: made by make on first use, and again
// once an application's end has deleted it; kept for the application's life.
template <class Object, class Make>
Object &ApplicationInstance(QPointer<Object> &store, Make make)
{
    if (!store) {
        store = make();
        KeepForApplication(store.data());
    }
    return *store;
}

} // namespace pelagon
