#include "core/util/application_lifetime.h"
#include "core/widgets/dialog_placement.h"
#include "core/widgets/message_box_qt.h"
#include "test_application.h"

#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>

// A rectangle in a failure message as x,y wxh.
inline void PrintTo(const QRect &rect, std::ostream *out)
{
    *out << rect.x() << ',' << rect.y() << ' ' << rect.width() << 'x' << rect.height();
}

namespace pelagon {
namespace {

struct TPlacementCase {
    const char *What;
    TDialogRoom Room;
    QSize Size, Hint, Minimum;
    TDialogPlace Expected;
};

// A main window at the top left of a 1280 x 1024 screen: its menu bar ends
// above row 50, its status bar begins at row 630.
const QRect Screen(0, 0, 1280, 1024);
const TDialogRoom MainWindow{QRect(0, 0, 960, 660), QRect(0, 50, 960, 580), Screen, 16};

TDialogRoom Window(QRect frame, int menuBar = 0, int statusBar = 0, QRect screen = Screen)
{
    return {frame, frame.adjusted(0, menuBar, 0, -statusBar), screen, 16};
}

TEST(DialogGeometry, BelowTheMenuBarAtTheSizeThatShowsItsControls)
{
    const TPlacementCase cases[] = {
        {"fits between the menu bar and the status bar: centred there", MainWindow, QSize(300, 200), QSize(300, 200),
         QSize(250, 150), {QRect(330, 240, 300, 200)}},
        {"made smaller than its layout asks: grows to it", MainWindow, QSize(200, 100), QSize(300, 200),
         QSize(250, 150), {QRect(330, 240, 300, 200)}},
        {"made larger than its layout asks: kept", MainWindow, QSize(400, 300), QSize(300, 200), QSize(250, 150),
         {QRect(280, 190, 400, 300)}},
        {"no layout: as made", MainWindow, QSize(316, 204), QSize(), QSize(), {QRect(322, 238, 316, 204)}},
        {"asks for more than the window: as tall as the part between the bars", MainWindow, QSize(345, 800),
         QSize(345, 800), QSize(300, 400), {QRect(307, 50, 345, 580)}},
        {"controls need more than the part between the bars: from the menu bar down, over the window's bottom",
         MainWindow, QSize(300, 700), QSize(300, 700), QSize(300, 700), {QRect(330, 50, 300, 700)}},
        {"exactly as tall as the screen below the menu bar: below it, not beside the window", MainWindow,
         QSize(300, 974), QSize(300, 974), QSize(300, 974), {QRect(330, 50, 300, 974)}},
        {"controls need more than the screen has below the menu bar: beside the window", MainWindow,
         QSize(300, 1000), QSize(300, 1000), QSize(300, 1000), {QRect(960, 0, 300, 1000)}},
        {"the window at the screen's right: beside it on the left", Window(QRect(320, 0, 960, 660), 50, 30),
         QSize(300, 1000), QSize(300, 1000), QSize(300, 1000), {QRect(20, 0, 300, 1000)}},
        {"no room beside it: below the menu bar down to the screen's bottom, scrolling", MainWindow,
         QSize(400, 1000), QSize(400, 1000), QSize(400, 1000), {QRect(272, 50, 416, 974), true}},
        {"taller than the screen: below the menu bar, scrolling", MainWindow, QSize(300, 1500), QSize(300, 1500),
         QSize(300, 1500), {QRect(322, 50, 316, 974), true}},
        {"wider than the screen: across it, scrolling", MainWindow, QSize(1500, 300), QSize(1500, 300),
         QSize(1500, 300), {QRect(0, 182, 1280, 316), true}},
        {"the menu bar low on the screen: over it rather than below half the screen",
         Window(QRect(0, 800, 1280, 400), 40, 20), QSize(300, 400), QSize(300, 400), QSize(300, 400),
         {QRect(490, 624, 300, 400)}},
        {"the menu bar low, the dialog taller than half the screen: half the screen, scrolling",
         Window(QRect(0, 800, 1280, 400), 40, 20), QSize(300, 800), QSize(300, 800), QSize(300, 800),
         {QRect(482, 512, 316, 512), true}},
        {"a window without bars: centred on it", Window(QRect(100, 50, 600, 500)), QSize(200, 100),
         QSize(300, 200), QSize(250, 150), {QRect(250, 200, 300, 200)}},
        {"taller than a window without bars: as tall as it", Window(QRect(100, 50, 600, 500)), QSize(300, 666),
         QSize(300, 666), QSize(250, 300), {QRect(250, 50, 300, 500)}},
        {"controls need more than the window: larger, from its top down", Window(QRect(300, 200, 200, 100)),
         QSize(250, 150), QSize(250, 150), QSize(250, 150), {QRect(275, 200, 250, 150)}},
        {"past the screen's bottom right: pulled inside, below the menu bar",
         Window(QRect(1000, 900, 300, 200), 30, 20), QSize(300, 80), QSize(300, 80), QSize(300, 80),
         {QRect(980, 944, 300, 80)}},
        {"past the screen's top left: pulled inside", Window(QRect(-100, -80, 200, 150), 20),
         QSize(200, 100), QSize(200, 100), QSize(200, 100), {QRect(0, 0, 200, 100)}},
    };
    for (const TPlacementCase &c : cases) {
        const TDialogPlace place = DialogGeometry(c.Room, c.Size, c.Hint, c.Minimum);
        EXPECT_EQ(place.Frame, c.Expected.Frame) << c.What;
        EXPECT_EQ(place.Scrolls, c.Expected.Scrolls) << c.What;
    }
}

// A dialog made without a parent, at a size that cuts its tabs and taller
// than the main window.
class TTabbedDialog : public QDialog {
public:
    TTabbedDialog()
    {
        auto *layout = new QVBoxLayout(this);
        tabs = new QTabWidget(this);
        for (const char *name : {"Message", "Images (screenshots)", "Other Files", "A fourth page"})
            tabs->addTab(new QLabel(QString::fromLatin1(name)), QString::fromLatin1(name));
        layout->addWidget(tabs);
        resize(150, 666);
    }
    QTabWidget *tabs;
};

// A main window with its menu bar and status bar, away from the offscreen
// screen's (800 x 800) edges.
class TBarredWindow : public QMainWindow {
public:
    TBarredWindow()
    {
        menuBar()->addMenu(QStringLiteral("File"));
        statusBar()->showMessage(QStringLiteral("Ready"));
        setCentralWidget(new QLabel(QStringLiteral("work space")));
        setGeometry(100, 50, 600, 500);
        show();
        SetMessageBoxOwner(this);
    }
    ~TBarredWindow() override { SetMessageBoxOwner(nullptr); }

    // The rows between the two bars, on the screen.
    int MenuBarBottom() const { return menuBar()->mapToGlobal(QPoint(0, menuBar()->height())).y(); }
    int StatusBarTop() const { return statusBar()->mapToGlobal(QPoint(0, 0)).y(); }
};

TEST(DialogPlacement, EveryDialogOpensBetweenTheMainWindowsBarsWithItsTabsWhole)
{
    test::ScopedWidgetApplication application;
    TBarredWindow mainWindow;
    InstallDialogPlacement();
    InstallDialogPlacement(); // once is enough

    for (QWidget *parent : {static_cast<QWidget *>(nullptr), static_cast<QWidget *>(&mainWindow)}) {
        SCOPED_TRACE(parent ? "with a parent" : "without a parent");
        TTabbedDialog dialog;
        if (parent)
            dialog.setParent(parent, dialog.windowFlags());
        dialog.show();
        const QRect placed = dialog.frameGeometry();
        EXPECT_LE(std::abs(placed.center().x() - mainWindow.frameGeometry().center().x()), 1);
        EXPECT_GE(placed.top(), mainWindow.MenuBarBottom());
        EXPECT_LE(placed.bottom(), mainWindow.StatusBarTop() - 1);
        const int above = placed.top() - mainWindow.MenuBarBottom();
        const int below = mainWindow.StatusBarTop() - 1 - placed.bottom();
        EXPECT_LE(std::abs(above - below), 1) << "not centred between the bars";
        EXPECT_EQ(dialog.findChild<QScrollArea *>(), nullptr) << "scrolls though it fits";
        QTabBar *bar = dialog.tabs->tabBar();
        EXPECT_TRUE(bar->rect().contains(bar->tabRect(bar->count() - 1))) << "tabs cut";
        EXPECT_GE(dialog.width(), dialog.minimumSizeHint().width());
        EXPECT_GE(dialog.height(), dialog.minimumSizeHint().height());
    }
}

// Dialogs whose controls need more height than the screen has below the
// menu bar, with no room beside the main window: each opens below the menu
// bar, down to the screen's bottom, and every control is still there to be
// scrolled to.
TEST(DialogPlacement, ADialogTallerThanTheScreenBelowTheMenuBarScrolls)
{
    test::ScopedWidgetApplication application;
    TBarredWindow mainWindow;
    InstallDialogPlacement();
    const QRect screen = mainWindow.screen()->availableGeometry();

    const struct {
        const char *What;
        void (*Make)(QDialog &);
    } cases[] = {
        {"laid out", [](QDialog &dialog) {
             auto *layout = new QVBoxLayout(&dialog);
             for (int i = 0; i < 30; ++i) {
                 auto *button = new QPushButton(QStringLiteral("Choice %1").arg(i), &dialog);
                 button->setMinimumHeight(30);
                 layout->addWidget(button);
             }
             layout->addWidget(new QPushButton(QStringLiteral("OK"), &dialog));
         }},
        {"laid out at a fixed size", [](QDialog &dialog) {
             auto *layout = new QVBoxLayout(&dialog);
             layout->setSizeConstraint(QLayout::SetFixedSize);
             for (int i = 0; i < 30; ++i) {
                 auto *button = new QPushButton(QStringLiteral("Choice %1").arg(i), &dialog);
                 button->setMinimumHeight(30);
                 layout->addWidget(button);
             }
             layout->addWidget(new QPushButton(QStringLiteral("OK"), &dialog));
         }},
        {"placed by position", [](QDialog &dialog) {
             for (int i = 0; i < 30; ++i)
                 (new QPushButton(QStringLiteral("Choice %1").arg(i), &dialog))->setGeometry(10, 10 + 30 * i, 200, 26);
             (new QPushButton(QStringLiteral("OK"), &dialog))->setGeometry(10, 910, 200, 26);
             dialog.setFixedSize(220, 946);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        QDialog dialog(&mainWindow);
        c.Make(dialog);
        auto *hidden = new QPushButton(QStringLiteral("Hidden"), &dialog);
        hidden->hide();
        dialog.show();
        const QRect placed = dialog.frameGeometry();
        EXPECT_EQ(placed.top(), mainWindow.MenuBarBottom());
        EXPECT_EQ(placed.bottom(), screen.bottom());
        auto *area = dialog.findChild<QScrollArea *>();
        ASSERT_NE(area, nullptr) << "no scroll area";
        QPushButton *ok = nullptr;
        for (QPushButton *button : dialog.findChildren<QPushButton *>())
            if (button->text() == QStringLiteral("OK"))
                ok = button;
        ASSERT_NE(ok, nullptr);
        EXPECT_TRUE(area->widget()->isAncestorOf(ok));
        EXPECT_TRUE(area->widget()->isAncestorOf(hidden));
        EXPECT_TRUE(hidden->isHidden()) << "a hidden control shown";
        // Scrolled to, the last control shows whole.
        area->ensureWidgetVisible(ok, 0, 0);
        QCoreApplication::processEvents();
        EXPECT_TRUE(ok->isVisible());
        EXPECT_TRUE(area->viewport()->rect().contains(QRect(ok->mapTo(area->viewport(), QPoint(0, 0)), ok->size())))
            << "OK cannot be scrolled into view";
        EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0) << "scrolls across as well";
    }
}

// A dialog that needs exactly the rows from the menu bar to the screen's
// bottom, with room for it beside the main window: it opens below the menu
// bar, whole, neither beside the window nor scrolling.
TEST(DialogPlacement, ADialogExactlyAsTallAsTheScreenBelowTheMenuBarOpensBelowIt)
{
    test::ScopedWidgetApplication application;
    TBarredWindow mainWindow;
    InstallDialogPlacement();
    const QRect screen = mainWindow.screen()->availableGeometry();
    const QRect window = mainWindow.frameGeometry();
    // The frame the window system puts round a dialog.
    QSize frame;
    {
        QDialog probe(&mainWindow);
        probe.setFixedSize(50, 50);
        probe.show();
        frame = probe.frameGeometry().size() - probe.size();
    }
    ASSERT_GE(screen.right() - window.right(), 90 + frame.width()) << "no room beside the main window";

    QDialog dialog(&mainWindow);
    dialog.setFixedSize(90, screen.bottom() + 1 - mainWindow.MenuBarBottom() - frame.height());
    dialog.show();
    const QRect placed = dialog.frameGeometry();
    EXPECT_EQ(placed.top(), mainWindow.MenuBarBottom());
    EXPECT_EQ(placed.bottom(), screen.bottom());
    EXPECT_LE(std::abs(placed.center().x() - window.center().x()), 1) << "not over the main window";
    EXPECT_EQ(dialog.findChild<QScrollArea *>(), nullptr) << "scrolls though it fits";
}

// A shown main window that owns the boxes, with the placement installed.
class TOwnerWindow : public QMainWindow {
public:
    TOwnerWindow()
    {
        setGeometry(100, 50, 600, 500);
        show();
        SetMessageBoxOwner(this);
        InstallDialogPlacement();
    }
    ~TOwnerWindow() override { SetMessageBoxOwner(nullptr); }
};

// What the user did with a window after its first show stays: shown again
// (after a hide, or after a change of its window flags, which hides it as
// the online window does at the end of each run), it is neither moved back
// to the centre nor made smaller.
TEST(DialogPlacement, AWindowShownAgainKeepsWhereTheUserMovedItAndItsSize)
{
    test::ScopedWidgetApplication application;
    TOwnerWindow mainWindow;

    const struct {
        const char *What;
        void (*ShowAgain)(QDialog &);
    } cases[] = {
        {"hidden and shown", [](QDialog &dialog) {
             dialog.hide();
             dialog.show();
         }},
        {"its flags changed and shown", [](QDialog &dialog) {
             dialog.setWindowFlag(Qt::WindowStaysOnTopHint, !dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
             dialog.show();
         }},
    };
    for (const auto &c : cases) {
        TTabbedDialog dialog;
        dialog.setParent(&mainWindow, dialog.windowFlags());
        dialog.show();
        EXPECT_LE((dialog.frameGeometry().center() - mainWindow.frameGeometry().center()).manhattanLength(), 1)
            << c.What;
        // The user drags it aside and enlarges it.
        const QRect moved(QPoint(20, 30), dialog.size() + QSize(60, 40));
        dialog.setGeometry(moved);
        c.ShowAgain(dialog);
        EXPECT_EQ(dialog.geometry(), moved) << c.What;
        c.ShowAgain(dialog);
        EXPECT_EQ(dialog.geometry(), moved) << c.What << ", twice";
    }
}

// A dialog kept for the application's life keeps the user's place only for
// that life: under the next application (the next test's) it is a new one,
// placed afresh over the main window, never the old one with its old place.
TEST(DialogPlacement, AKeptDialogIsPlacedAfreshUnderTheNextApplication)
{
    QPointer<QDialog> kept;
    QPointer<QDialog> earlier;
    for (const char *run : {"first application", "next application"}) {
        SCOPED_TRACE(run);
        test::ScopedWidgetApplication application;
        TOwnerWindow mainWindow;
        // The earlier application's went with it.
        EXPECT_TRUE(earlier.isNull());
        QDialog &dialog = ApplicationInstance(kept, [] { return new TTabbedDialog; });
        earlier = &dialog;
        dialog.show();
        EXPECT_LE((dialog.frameGeometry().center() - mainWindow.frameGeometry().center()).manhattanLength(), 1);
        // The user drags it aside and closes it.
        dialog.setGeometry(QRect(QPoint(20, 30), dialog.size() + QSize(60, 40)));
        dialog.hide();
    }
    EXPECT_TRUE(kept.isNull());
}

// A dialog that belongs to another window than the main one (a chart's, a
// viewer's) opens over that window; without a parent of its own it opens
// over the main window.
TEST(DialogPlacement, ADialogOpensOverItsOwnParentsWindow)
{
    test::ScopedWidgetApplication application;
    QMainWindow mainWindow;
    mainWindow.setGeometry(20, 20, 300, 250);
    mainWindow.show();
    QWidget other;
    other.setGeometry(400, 250, 380, 330);
    auto *inside = new QLabel(QStringLiteral("a control of the other window"), &other);
    other.show();
    SetMessageBoxOwner(&mainWindow);
    InstallDialogPlacement();

    const struct {
        const char *What;
        QWidget *Parent;
        QWidget *Over;
    } cases[] = {
        {"the other window", &other, &other},
        {"a control of the other window", inside, &other},
        {"no parent", nullptr, &mainWindow},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        QDialog dialog(c.Parent);
        dialog.setFixedSize(120, 80);
        EXPECT_EQ(DialogAnchor(dialog), c.Over);
        dialog.show();
        EXPECT_LE((dialog.frameGeometry().center() - c.Over->frameGeometry().center()).manhattanLength(), 1)
            << dialog.frameGeometry().x() << "," << dialog.frameGeometry().y();
    }
    SetMessageBoxOwner(nullptr);
}

} // namespace
} // namespace pelagon
