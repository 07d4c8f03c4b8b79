#pragma once

#include <QRect>
#include <QSize>

namespace pelagon {

// Where the child windows of the main window's work space go, as sizes and
// rectangles, so that the rules are tested without windows.

// The outer size of a text window: its text whole (text: what the editor
// needs to show every line without scroll bars) plus frame (the window's
// frame and title), within room (the work space). The width counts the
// vertical scroll bar in (scrollBar pixels across), and a width cut to the
// room the horizontal one, so the longest line shows whenever it fits.
QSize TextChildSize(QSize text, QSize frame, int scrollBar, QSize room);

// window moved, and made smaller only where it does not fit, so that it lies
// wholly inside room (from 0,0): the work space after a docked panel or a
// smaller main window took its share.
QRect FitInside(const QRect &window, QSize room);

} // namespace pelagon
