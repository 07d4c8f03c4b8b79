#pragma once

#include <QCoreApplication>
#include <QPointer>

namespace pelagon {

// The one instance of a settings form: made hidden on first use, kept so
// that it reopens where the user left it, deleted when the application quits.
template <class Form>
Form &FormInstance()
{
    static QPointer<Form> form;
    if (!form) {
        form = new Form;
        if (QCoreApplication *application = QCoreApplication::instance())
            QObject::connect(application, &QCoreApplication::aboutToQuit, form.data(), &QObject::deleteLater);
    }
    return *form;
}

} // namespace pelagon
