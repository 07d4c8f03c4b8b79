#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace pelagon {

// What a dialog opens over.
struct TDialogRoom {
    // The frame of the window it belongs to.
    QRect Anchor;
    // The part of that window a dialog may cover and leave the window's menu
    // bar and status bar in view: below the one, above the other (the whole
    // frame for a window without them).
    QRect Body;
    // The available screen area.
    QRect Screen;
    // How wide a scroll bar is.
    int ScrollBarExtent = 0;
};

// Where a dialog opens and whether its controls scroll.
struct TDialogPlace {
    QRect Frame;
    bool Scrolls = false;

    bool operator==(const TDialogPlace &) const = default;
};

// Where a dialog opens in room. Its size is the larger of size (as made) and
// hint (what its layout asks for), made no larger than the body, but never
// below minimum (where controls would be cut). It is centred on the body,
// inside the screen and below the menu bar. One whose controls need more
// height than the screen has below the menu bar opens beside the window where
// the screen has room for it whole; else it fills the screen below the menu
// bar and scrolls (it rises over the menu bar only where that would leave it
// less than half the screen). One wider than the screen scrolls across. An
// invalid hint or minimum counts as none.
TDialogPlace DialogGeometry(const TDialogRoom &room, QSize size, QSize hint, QSize minimum);

// The window a dialog opens over: the window of its parent when that is
// shown, else the message boxes' (MessageBoxParent); null when there is none
// besides the dialog itself.
QWidget *DialogAnchor(const QWidget &dialog);

// The room a dialog has over window: its frame, the part below its menu bar
// and above its status bar, and the available area of its screen.
TDialogRoom DialogRoom(const QWidget &window, const QWidget &dialog);

// Every dialog of the application, whoever makes it, then opens through
// DialogGeometry over its anchor when it is first shown; a dialog that has
// to scroll gets its controls put into a scroll area that fills it. Shown
// again, it keeps the place and size it had (the user's moves and resizes).
// Message boxes are left to their owner (they size themselves as they are
// shown). Once is enough; later calls do nothing.
void InstallDialogPlacement();

} // namespace pelagon
