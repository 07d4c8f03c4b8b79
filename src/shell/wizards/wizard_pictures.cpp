#include "shell/wizards/wizard_pictures.h"

// The resources of a static library are registered by hand, from outside any namespace.
static void RegisterWizardPictures()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(wizards);
        return true;
    }();
    (void)registered;
}

namespace pelagon {

QPixmap WizardPicture(const QString &name)
{
    RegisterWizardPictures();
    return QPixmap(QStringLiteral(":/wizards/") + name);
}

} // namespace pelagon
