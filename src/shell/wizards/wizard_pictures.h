#pragma once

#include <QPixmap>
#include <QString>

namespace pelagon {

// A picture of the wizards by file name ("start.png"), drawn for this program
// (scripts/draw_wizard_pictures.py); a null pixmap when there is none.
QPixmap WizardPicture(const QString &name);

} // namespace pelagon
