#include "core/util/application_lifetime.h"

#include <QObject>

#include <utility>
#include <vector>

namespace pelagon {

namespace {

// Touched on the GUI thread only, like the objects it holds.
std::vector<QPointer<QObject>> &Kept()
{
    static std::vector<QPointer<QObject>> kept;
    return kept;
}

} // namespace

void KeepForApplication(QObject *object)
{
    if (object)
        Kept().emplace_back(object);
}

void EndApplicationLifetime()
{
    // An object's destruction may keep another (a form that makes its
    // helper on the way out): those go too.
    while (!Kept().empty()) {
        std::vector<QPointer<QObject>> kept = std::exchange(Kept(), {});
        for (auto object = kept.rbegin(); object != kept.rend(); ++object)
            delete object->data();
    }
}

} // namespace pelagon
