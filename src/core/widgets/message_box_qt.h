#pragma once

#include <QString>

namespace pelagon {

// Shows a modal message box for the flags and returns the button pressed.
// GUI thread only. Without a widget application nothing can be shown: the
// text goes to the warning output and RefusalAnswer(flags) comes back.
int ShowMessageBoxOnScreen(const QString &text, const QString &caption, int flags);
// Makes ShowMessageBoxOnScreen the screen of every message box.
void InstallScreenMessageBox();

} // namespace pelagon
