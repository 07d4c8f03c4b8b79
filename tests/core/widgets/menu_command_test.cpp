/*
 * Tests the wrappers that connect menu commands, menu opening and closing, and context-menu
 * requests to handlers. Each wrapper catches what its handler throws, shows it in a message box
 * under the application title, and logs it led by the menu path or by a given lead. A program-wide
 * seam, swapped in for a test's life, runs inside each guard before the handler. The test helpers
 * ThrowingMenuSeam, SignalReceivers and PopupWatch are checked here too. LoggedBoxes gathers the
 * boxes and log lines the triggers produce.
 */
#include "core/widgets/menu_command.h"

#include "core/services/message_box.h"
#include "core/util/kelvara_utils.h"
#include "support/scoped_title.h"
#include "support/logged_boxes.h"
#include "support/menu_seam.h"
#include "test_application.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPoint>
#include <QWidget>

#include <stdexcept>

namespace pelagon {
namespace {

// The seam for the test's life.
class ScopedMenuSeam {
public:
    // Keeps what SetMenuHandlerSeam returns, the seam it replaced, and puts it back on
    // destruction. Copying is deleted so that restore happens exactly once.
    explicit ScopedMenuSeam(TMenuHandlerSeam seam) : previous_(SetMenuHandlerSeam(std::move(seam))) {}
    ~ScopedMenuSeam() { SetMenuHandlerSeam(previous_); }
    ScopedMenuSeam(const ScopedMenuSeam &) = delete;
    ScopedMenuSeam &operator=(const ScopedMenuSeam &) = delete;

private:
    TMenuHandlerSeam previous_;
};

// A menu bar as the main window's: "&File" > "Reconvert Data" > "Current".
struct MenuTree {
    // The window owns the bar and, through it, the menus and actions, so the raw pointers below
    // stay valid for the tree's life. Members are built in declaration order, so each line can use
    // the one above it.
    QWidget window;
    QMenuBar *bar = new QMenuBar(&window);
    QMenu *file = bar->addMenu(QStringLiteral("&File"));
    QMenu *reconvert = file->addMenu(QStringLiteral("Reconvert &Data"));
    QAction *current = reconvert->addAction(QStringLiteral("&Current"));
    QAction *exit = file->addAction(QStringLiteral("E&xit"));
};

TEST(MenuCommandPath, NamesEveryMenuAboveTheCommandWithoutAccelerators)
{
    test::ScopedWidgetApplication app;
    MenuTree tree;
    // Each title loses its single '&' accelerator marks, so "Reconvert &Data" becomes "Reconvert
    // Data" in the path.
    EXPECT_EQ(MenuCommandPath(*tree.current), QStringLiteral("File > Reconvert Data > Current"));
    EXPECT_EQ(MenuCommandPath(*tree.exit), QStringLiteral("File > Exit"));
    EXPECT_EQ(MenuPath(*tree.reconvert), QStringLiteral("File > Reconvert Data"));
    EXPECT_EQ(MenuPath(*tree.file), QStringLiteral("File"));
    // "&&" shows a literal "&"; a menu without a title (a button's) adds nothing.
    QAction *pitch = tree.reconvert->addAction(QStringLiteral("Pitch && Roll"));
    EXPECT_EQ(MenuCommandPath(*pitch), QStringLiteral("File > Reconvert Data > Pitch & Roll"));
    // This menu is parented to the window but is in no bar and has no title, so the action's path
    // is only its own text.
    QMenu untitled(&tree.window);
    QAction *hour = untitled.addAction(QStringLiteral("Hour"));
    EXPECT_EQ(MenuCommandPath(*hour), QStringLiteral("Hour"));
}

TEST(ConnectMenuCommand, WhatTheCommandThrowsIsToldAndLoggedUnderItsPath)
{
    test::ScopedWidgetApplication app;
    const test::ScopedApplicationTitle title(QStringLiteral("Pelagon 4.00"));
    MenuTree tree;
    // One command throws a program error, the other a standard exception. The second connection
    // also passes the lead "Chart", which the log puts before the path.
    ConnectMenuCommand(tree.current, &tree.window,
                       [] { throw EKelvaraError(QStringLiteral("G1.DAT could not be written: No space left on device")); });
    ConnectMenuCommand(tree.exit, &tree.window, [] { throw std::out_of_range("register 45 lies beyond the image"); },
                       QStringLiteral("Chart"));
    test::LoggedBoxes logged;
    tree.current->trigger();
    tree.exit->trigger();
    const auto boxes = logged.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].Text, QStringLiteral("G1.DAT could not be written: No space left on device"));
    EXPECT_EQ(boxes[0].Caption, QStringLiteral("Pelagon 4.00"));
    // Only the icon bits are compared, through MB_ICONMASK, so other flags in the box do not
    // matter.
    EXPECT_EQ(boxes[0].Flags & MB_ICONMASK, MB_ICONERROR);
    EXPECT_EQ(boxes[1].Text, QStringLiteral("register 45 lies beyond the image"));
    EXPECT_EQ(logged.NewLogLines(),
              (QStringList{QStringLiteral("File > Reconvert Data > Current: G1.DAT could not be written: No space left on device"),
                           QStringLiteral("Chart: File > Exit: register 45 lies beyond the image")}));
}

TEST(ConnectMenuCommand, TheCaptionIsReadAsTheCommandRuns)
{
    test::ScopedWidgetApplication app;
    const test::ScopedApplicationTitle title(QStringLiteral("Pelagon 4.00"));
    MenuTree tree;
    ConnectMenuCommand(tree.current, &tree.window, [] { throw EKelvaraError(QStringLiteral("Not converted.")); });
    // The text changes after connecting, and the log shows the new text. The path is therefore
    // built when the command runs, not when it is connected.
    tree.current->setText(QStringLiteral("&Latest"));
    test::LoggedBoxes logged;
    tree.current->trigger();
    EXPECT_EQ(logged.NewLogLines(), QStringList(QStringLiteral("File > Reconvert Data > Latest: Not converted.")));
}

TEST(ConnectMenuOpening, WhatAMenuThrowsAsItOpensOrClosesIsToldUnderItsPath)
{
    test::ScopedWidgetApplication app;
    const test::ScopedApplicationTitle title(QStringLiteral("Pelagon 4.00"));
    MenuTree tree;
    // Opening is guarded on Reconvert and closing on File. Each menu also emits the other signal,
    // which runs nothing, so exactly two boxes come out of four emits.
    ConnectMenuOpening(tree.reconvert, &tree.window, [] { throw std::runtime_error("The type's menu is unknown."); });
    ConnectMenuClosing(tree.file, &tree.window, [] { throw EWaitCancelled(QStringLiteral("G1 was held.")); });
    test::LoggedBoxes logged;
    emit tree.reconvert->aboutToShow();
    emit tree.reconvert->aboutToHide();
    emit tree.file->aboutToShow();
    emit tree.file->aboutToHide();
    const auto boxes = logged.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].Text, QStringLiteral("The type's menu is unknown."));
    EXPECT_EQ(boxes[0].Caption, QStringLiteral("Pelagon 4.00"));
    // An EWaitCancelled is told apart from other errors. Its box has the caption "Wait cancelled"
    // and a warning icon, and its log line is led by that caption instead of the menu path.
    EXPECT_EQ(boxes[1].Caption, QStringLiteral("Wait cancelled"));
    EXPECT_EQ(boxes[1].Flags & MB_ICONMASK, MB_ICONWARNING);
    EXPECT_EQ(logged.NewLogLines(), (QStringList{QStringLiteral("File > Reconvert Data: The type's menu is unknown."),
                                                 QStringLiteral("Wait cancelled: G1 was held.")}));
}

TEST(ConnectContextMenu, WhatTheContextMenuThrowsIsToldUnderItsLead)
{
    test::ScopedWidgetApplication app;
    const test::ScopedApplicationTitle title(QStringLiteral("Pelagon 4.00"));
    QWidget window;
    QPoint asked;
    ConnectContextMenu(
        &window, &window,
        [&asked](const QPoint &at) {
            asked = at;
            throw std::runtime_error("No column to show.");
        },
        QStringLiteral("Chart: Table Columns"));
    test::LoggedBoxes logged;
    emit window.customContextMenuRequested(QPoint(12, 34));
    // The handler gets the requested point unchanged. Its log line is led by the lead given at
    // connection.
    EXPECT_EQ(asked, QPoint(12, 34));
    ASSERT_EQ(logged.Boxes().size(), 1u);
    EXPECT_EQ(logged.NewLogLines(), QStringList(QStringLiteral("Chart: Table Columns: No column to show.")));
}

// The seam runs inside each guard before the handler, with the handler's
// action, menu or widget: what it throws is told as the handler's own.
TEST(MenuHandlerSeam, RunsInsideEachGuardBeforeItsHandler)
{
    test::ScopedWidgetApplication app;
    const test::ScopedApplicationTitle title(QStringLiteral("Pelagon 4.00"));
    MenuTree tree;
    QWidget table(&tree.window);
    QStringList ran;
    ConnectMenuCommand(tree.current, &tree.window, [&ran] { ran.append(QStringLiteral("command")); });
    ConnectMenuOpening(tree.file, &tree.window, [&ran] { ran.append(QStringLiteral("opening")); });
    ConnectMenuClosing(tree.file, &tree.window, [&ran] { ran.append(QStringLiteral("closing")); });
    ConnectContextMenu(
        &table, &tree.window, [&ran](const QPoint &) { ran.append(QStringLiteral("context")); },
        QStringLiteral("Group View"));
    QList<const QObject *> seen;
    // Each guard hands the seam its own source: the action for a command, the menu for opening and
    // closing, and the widget for a context menu. File therefore shows up twice.
    const ScopedMenuSeam seam([&seen](const QObject &source) {
        seen.append(&source);
        throw EKelvaraError(QStringLiteral("Thrown in ") + source.objectName());
    });
    tree.current->setObjectName(QStringLiteral("Current16"));
    tree.file->setObjectName(QStringLiteral("File1"));
    table.setObjectName(QStringLiteral("TreeView1"));
    test::LoggedBoxes logged;
    tree.current->trigger();
    emit tree.file->aboutToShow();
    emit tree.file->aboutToHide();
    emit table.customContextMenuRequested(QPoint());
    // The seam throws before every handler, so none runs. On failure the message lists those that
    // did.
    EXPECT_TRUE(ran.isEmpty()) << ran.join(u' ').toStdString();
    EXPECT_EQ(seen, (QList<const QObject *>{tree.current, tree.file, tree.file, &table}));
    EXPECT_EQ(logged.Boxes().size(), 4u);
    // Each thrown message is still logged under its guard's lead: the menu path for menus, "Group
    // View" for the context menu.
    EXPECT_EQ(logged.NewLogLines(), (QStringList{QStringLiteral("File > Reconvert Data > Current: Thrown in Current16"),
                                                 QStringLiteral("File: Thrown in File1"),
                                                 QStringLiteral("File: Thrown in File1"),
                                                 QStringLiteral("Group View: Thrown in TreeView1")}));
}

TEST(MenuHandlerSeam, WithoutItEachHandlerRunsAlone)
{
    test::ScopedWidgetApplication app;
    MenuTree tree;
    int runs = 0;
    // With no seam installed the handler runs once, and nothing is shown or logged.
    ConnectMenuCommand(tree.current, &tree.window, [&runs] { ++runs; });
    test::LoggedBoxes logged;
    tree.current->trigger();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(logged.Boxes().empty());
    EXPECT_TRUE(logged.NewLogLines().isEmpty());
}

// The tests' seam itself: it counts the guarded handlers of its source
// alone, throws in the one asked, and sees what leaves the act.
TEST(ThrowingMenuSeam, CountsTheGuardedHandlersOfItsSourceAndThrowsInTheOneAsked)
{
    test::ScopedWidgetApplication app;
    const test::ScopedApplicationTitle title(QStringLiteral("Pelagon 4.00"));
    MenuTree tree;
    QStringList ran;
    ConnectMenuOpening(tree.file, &tree.window, [&ran] { ran.append(QStringLiteral("first")); });
    ConnectMenuOpening(tree.file, &tree.window, [&ran] { ran.append(QStringLiteral("second")); });
    ConnectMenuCommand(tree.current, &tree.window, [&ran] { ran.append(QStringLiteral("current")); });
    test::LoggedBoxes logged;
    test::ThrowingMenuSeam seam;
    const auto thrower = [] { throw EKelvaraError(QStringLiteral("Thrown.")); };

    // Asked for 0, the seam throws nowhere. It counts File's two guarded opening handlers, both
    // run, and no box appears.
    const auto counted = seam.Run(*tree.file, 0, thrower, [&tree] { emit tree.file->aboutToShow(); });
    EXPECT_EQ(counted.Guarded, 2);
    EXPECT_FALSE(counted.Escaped);
    EXPECT_EQ(ran, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_TRUE(logged.Boxes().empty());

    ran.clear();
    // Asked for 2, counting from 1, it throws before the second handler only. The first has
    // already run, and the throw is logged under File's path.
    const auto second = seam.Run(*tree.file, 2, thrower, [&tree] { emit tree.file->aboutToShow(); });
    EXPECT_EQ(second.Guarded, 2);
    EXPECT_EQ(ran, QStringList(QStringLiteral("first")));
    EXPECT_EQ(logged.NewLogLines(), QStringList(QStringLiteral("File: Thrown.")));

    // Another source's handlers are not its own: they run, uncounted.
    ran.clear();
    const auto other = seam.Run(*tree.file, 1, thrower, [&tree] { tree.current->trigger(); });
    // Triggering Current runs a guard whose source is not File, so nothing is counted and its
    // handler runs as usual.
    EXPECT_EQ(other.Guarded, 0);
    EXPECT_EQ(ran, QStringList(QStringLiteral("current")));

    // What goes round the guard is caught here and told. (Thrown by act
    // itself: an exception through Qt's signal delivery leaks Qt's own.)
    const auto round =
        seam.Run(*tree.exit, 1, thrower, [] { throw std::runtime_error("Went round the guard."); });
    // act throws by itself, outside every guard. Nothing guarded is counted, and Escaped records
    // that an exception left act.
    EXPECT_EQ(round.Guarded, 0);
    EXPECT_TRUE(round.Escaped);
    EXPECT_EQ(logged.Boxes().size(), 1u);
}

TEST(SignalReceivers, CountsEverySlotOfTheSignal)
{
    test::ScopedWidgetApplication app;
    MenuTree tree;
    // Counts connections for one signal only, whether made by the wrappers or by a plain connect.
    // aboutToHide stays at 0 below.
    EXPECT_EQ(test::SignalReceivers(*tree.reconvert, SIGNAL(aboutToShow())), 0);
    ConnectMenuOpening(tree.reconvert, &tree.window, [] {});
    EXPECT_EQ(test::SignalReceivers(*tree.reconvert, SIGNAL(aboutToShow())), 1);
    QObject::connect(tree.reconvert, &QMenu::aboutToShow, &tree.window, [] {});
    EXPECT_EQ(test::SignalReceivers(*tree.reconvert, SIGNAL(aboutToShow())), 2);
    EXPECT_EQ(test::SignalReceivers(*tree.reconvert, SIGNAL(aboutToHide())), 0);
}

TEST(PopupWatch, ActsOnAPopUpFromTheLoopItRuns)
{
    test::ScopedWidgetApplication app;
    QMenu menu;
    QAction *item = menu.addAction(QStringLiteral("All"));
    int chosen = 0;
    QObject::connect(item, &QAction::triggered, [&chosen] { ++chosen; });
    QMenu *seen = nullptr;
    bool visible = false;
    // The callback gets the pop-up while it is shown, from inside the pop-up's own loop.
    // Triggering the item there reaches its slot once.
    const test::PopupWatch watch([&](QMenu &shown) {
        seen = &shown;
        visible = shown.isVisible();
        item->trigger();
    });
    // The pop-up's loop ends as the watch closes it.
    menu.exec(QPoint(10, 10));
    EXPECT_EQ(seen, &menu);
    EXPECT_TRUE(visible);
    EXPECT_EQ(chosen, 1);
    // Once exec returns, the pop-up has been hidden.
    EXPECT_FALSE(menu.isVisible());
}

} // namespace
} // namespace pelagon
