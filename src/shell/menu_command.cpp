/*
 * Gives each menu command a readable path and runs its handler under GuardedCall. MenuCommandPath
 * walks the action's parent chain and puts the title of each titled menu in front, with
 * accelerators removed. ConnectMenuCommand builds that path when the command fires, so the guarded
 * call can name the command.
 */
#include "shell/menu_command.h"

#include "core/services/guarded_call.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QStringList>

#include <utility>

namespace pelagon {

namespace {

QString WithoutAccelerator(QString caption)
{
    // "&&" is a literal "&".
    caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    // Single "&" marks are accelerators and are removed; the placeholder then becomes one literal
    // "&" again, so "&Save && &Quit" reads "Save & Quit".
    caption.remove(u'&');
    caption.replace(u'\x01', u'&');
    return caption.trimmed();
}

} // namespace

QString MenuCommandPath(const QAction &action)
{
    QStringList path{WithoutAccelerator(action.text())};
    // Parents that are not menus, or menus with an empty title, add nothing to the path.
    for (const QObject *at = action.parent(); at; at = at->parent())
        if (const auto *menu = qobject_cast<const QMenu *>(at); menu && !menu->title().isEmpty())
            path.prepend(WithoutAccelerator(menu->title()));
    return path.join(QStringLiteral(" > "));
}

void ConnectMenuCommand(QAction *action, QObject *context, std::function<void()> handler)
{
    if (!action)
        return;
    // The QPointer gives an empty path once the action is deleted, and the context object ends the
    // connection when it is destroyed.
    QObject::connect(action, &QAction::triggered, context,
                     [action = QPointer<QAction>(action), handler = std::move(handler)] {
                         // The path is read as the command runs: captions change with the recorder type.
                         GuardedCall(action ? MenuCommandPath(*action) : QString(), handler);
                     });
}

} // namespace pelagon
