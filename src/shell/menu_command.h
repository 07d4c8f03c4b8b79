#pragma once

#include <QString>

#include <functional>

class QAction;
class QObject;

namespace pelagon {

// The command as the user reached it: the titles of the menus above it and
// its own caption, without accelerators ("File > Reconvert Data > Current").
QString MenuCommandPath(const QAction &action);

// Connects a menu command: handler runs when the action is chosen, and what
// it throws is told under the program's title and logged under the command's
// path (GuardedCall) instead of leaving the slot. No command is connected
// any other way.
void ConnectMenuCommand(QAction *action, QObject *context, std::function<void()> handler);

} // namespace pelagon
