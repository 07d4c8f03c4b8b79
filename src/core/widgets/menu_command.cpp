/*
 * Connects menu commands, menu openings and closings, and context menus so that each handler runs
 * inside GuardedCall under a lead made of the window name and the menu path the user followed. The
 * path is built from the parent chain of the action or menu when the signal fires, not when it is
 * connected. A process-wide test seam, held in a function-local static, runs before each handler
 * within the same guard.
 */
#include "core/widgets/menu_command.h"

#include "core/services/guarded_call.h"

#include <QAction>
#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <utility>

namespace pelagon {

namespace {

TMenuHandlerSeam &Seam()
{
    static TMenuHandlerSeam seam;
    return seam;
}

QString WithoutAccelerator(QString caption)
{
    // "&&" is a literal "&".
    caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    // With every "&&" parked as \x01, removing each "&" drops only the accelerator marks: "Fish &&
    // &Chips" becomes "Fish \x01 Chips", then "Fish & Chips".
    caption.remove(u'&');
    caption.replace(u'\x01', u'&');
    return caption.trimmed();
}

// The titles of the menus from the menu bar down to at, at's own last.
QStringList MenuTitles(const QObject *at)
{
    QStringList titles;
    // Walks up the parent chain and prepends each titled menu, so the outermost menu comes first;
    // untitled menus and parents that are not menus add nothing.
    for (; at; at = at->parent())
        if (const auto *menu = qobject_cast<const QMenu *>(at); menu && !menu->title().isEmpty())
            titles.prepend(WithoutAccelerator(menu->title()));
    return titles;
}

QString Lead(const QString &window, const QString &path)
{
    return window.isEmpty() ? path : window + QStringLiteral(": ") + path;
}

// The handler as its signal runs it: the lead read as it runs (captions
// change with the recorder type), the seam and the handler inside the guard.
template <typename Source, typename PathOf>
auto GuardedHandler(Source *source, std::function<void()> handler, QString window, PathOf path)
{
    // The source is held by QPointer: once it is destroyed, the lead falls back to the window name
    // alone and the seam is skipped, while the handler still runs.
    return [source = QPointer<Source>(source), handler = std::move(handler), window = std::move(window), path] {
        GuardedCall(source ? Lead(window, path(*source)) : window, [&] {
            if (source && Seam())
                Seam()(*source);
            handler();
        });
    };
}

void ConnectMenuSignal(QMenu *menu, void (QMenu::*signal)(), QObject *context, std::function<void()> handler,
                       const QString &window)
{
    if (!menu)
        return;
    QObject::connect(menu, signal, context,
                     GuardedHandler(menu, std::move(handler), window, [](const QMenu &m) { return MenuPath(m); }));
}

} // namespace

QString MenuCommandPath(const QAction &action)
{
    QStringList path = MenuTitles(action.parent());
    path.append(WithoutAccelerator(action.text()));
    return path.join(QStringLiteral(" > "));
}

QString MenuPath(const QMenu &menu)
{
    return MenuTitles(&menu).join(QStringLiteral(" > "));
}

void ConnectMenuCommand(QAction *action, QObject *context, std::function<void()> handler, const QString &window)
{
    if (!action)
        return;
    // The handler is connected with context as receiver, so it runs in context's thread and the
    // connection ends when context is destroyed.
    QObject::connect(action, &QAction::triggered, context,
                     GuardedHandler(action, std::move(handler), window,
                                    [](const QAction &a) { return MenuCommandPath(a); }));
}

void ConnectMenuOpening(QMenu *menu, QObject *context, std::function<void()> handler, const QString &window)
{
    ConnectMenuSignal(menu, &QMenu::aboutToShow, context, std::move(handler), window);
}

void ConnectMenuClosing(QMenu *menu, QObject *context, std::function<void()> handler, const QString &window)
{
    ConnectMenuSignal(menu, &QMenu::aboutToHide, context, std::move(handler), window);
}

void ConnectContextMenu(QWidget *widget, QObject *context, std::function<void(const QPoint &)> handler,
                        const QString &lead)
{
    if (!widget)
        return;
    QObject::connect(widget, &QWidget::customContextMenuRequested, context,
                     [widget = QPointer<QWidget>(widget), handler = std::move(handler), lead](const QPoint &at) {
                         GuardedCall(lead, [&] {
                             if (widget && Seam())
                                 Seam()(*widget);
                             handler(at);
                         });
                     });
}

TMenuHandlerSeam SetMenuHandlerSeam(TMenuHandlerSeam seam)
{
    // Installs the new seam and hands back the one it replaces, so a test can put the old one
    // back.
    return std::exchange(Seam(), std::move(seam));
}

} // namespace pelagon
