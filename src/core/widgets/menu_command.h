#pragma once

#include <QString>

#include <functional>

class QAction;
class QMenu;
class QObject;
class QPoint;
class QWidget;

namespace pelagon {

// The command as the user reached it: the titles of the menus above it and
// its own caption, without accelerators ("File > Reconvert Data > Current").
QString MenuCommandPath(const QAction &action);

// The menu as the user reached it, the same way ("View > Data Trend and Table").
QString MenuPath(const QMenu &menu);

// Connects a menu command: handler runs when the action is chosen, and what
// it throws is told under the program's title and logged under the command's
// path (GuardedCall) instead of leaving the slot. A command of a window other
// than the main one is logged after that window's name ("Chart: Zoom In").
// No command is connected any other way; a checkable one reads its state
// from its action.
void ConnectMenuCommand(QAction *action, QObject *context, std::function<void()> handler,
                        const QString &window = QString());

// Connects what a menu does as it opens (aboutToShow) or closes
// (aboutToHide), guarded as a command is and logged under the menu's path.
// No menu's opening or closing is connected any other way.
void ConnectMenuOpening(QMenu *menu, QObject *context, std::function<void()> handler,
                        const QString &window = QString());
void ConnectMenuClosing(QMenu *menu, QObject *context, std::function<void()> handler,
                        const QString &window = QString());

// Connects the opening of a widget's context menu (customContextMenuRequested,
// with the point asked at), guarded as a command is and logged under lead.
void ConnectContextMenu(QWidget *widget, QObject *context, std::function<void(const QPoint &)> handler,
                        const QString &lead);

// For tests only: called inside the guard of every menu command, menu
// opening and closing and context menu as it runs, before its handler, with
// its action, menu or widget; what it throws is told as the handler's own
// would be. Empty: none. Returns the previous one.
using TMenuHandlerSeam = std::function<void(const QObject &)>;
TMenuHandlerSeam SetMenuHandlerSeam(TMenuHandlerSeam seam);

} // namespace pelagon
