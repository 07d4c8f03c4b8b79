#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace pelagon {

// Where a dialog opens: centred on anchor (the frame of the window it
// belongs to) and inside screen (the available screen area). Its size is
// the larger of size (as made) and hint (what its layout asks for), made no
// larger than the anchor, but never below minimum (where controls would be
// cut) nor beyond the screen. An invalid hint or minimum counts as none.
QRect DialogGeometry(const QRect &anchor, QSize size, QSize hint, QSize minimum, const QRect &screen);

// The window a dialog opens over: the window of its parent when that is
// shown, else the message boxes' (MessageBoxParent); null when there is none
// besides the dialog itself.
QWidget *DialogAnchor(const QWidget &dialog);

// Every dialog of the application, whoever makes it, then opens through
// DialogGeometry over its anchor when it is first shown; shown again, it
// keeps the place and size it had (the user's moves and resizes). Message
// boxes are left to their owner (they size themselves as they are shown).
// Once is enough; later calls do nothing.
void InstallDialogPlacement();

} // namespace pelagon
