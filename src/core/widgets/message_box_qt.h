#pragma once

#include <QString>

class QWidget;

namespace pelagon {

// Shows a modal message box for the flags and returns the button pressed.
// GUI thread only. Without a widget application nothing can be shown: the
// text goes to the warning output and RefusalAnswer(flags) comes back.
int ShowMessageBoxOnScreen(const QString &text, const QString &caption, int flags);
// Makes ShowMessageBoxOnScreen the screen of every message box.
void InstallScreenMessageBox();
// The window that owns a box while no modal window is open, so the box is
// centred over it rather than on the screen: the main window sets itself.
// Forgotten when that window goes; nullptr forgets it at once.
void SetMessageBoxOwner(QWidget *owner);
// The owner a box shown now gets: the open modal window, else the owner set
// while it is shown, else the active window (nullptr when there is none).
QWidget *MessageBoxParent();
// Makes window one of the main window's (the boxes' owner) for the window
// system, before it is shown: kept above the main window, and below every
// box and window the program opens after it, which come above it with the
// focus. A window of the program that is to stay on top of the main window
// does so this way, never by staying above all windows: that covered the
// program's own boxes opened later, and other programs' windows. Nothing
// without a main window shown.
void KeepAboveMainWindow(QWidget &window);

} // namespace pelagon
