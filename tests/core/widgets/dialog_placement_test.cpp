#include "core/widgets/dialog_placement.h"
#include "core/widgets/message_box_qt.h"
#include "test_application.h"

#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace pelagon {
namespace {

struct TPlacementCase {
    const char *What;
    QRect Anchor;
    QSize Size, Hint, Minimum;
    QRect Expected;
};

// The offscreen screen is 800 x 600.
const QRect Screen(0, 0, 800, 600);

TEST(DialogGeometry, CentredOnTheAnchorAtTheSizeThatShowsItsControls)
{
    const TPlacementCase cases[] = {
        {"made smaller than its layout asks: grows to it", QRect(100, 50, 600, 500), QSize(200, 100), QSize(300, 200),
         QSize(250, 150), QRect(250, 200, 300, 200)},
        {"made larger than its layout asks: kept", QRect(100, 50, 600, 500), QSize(400, 300), QSize(300, 200),
         QSize(250, 150), QRect(200, 150, 400, 300)},
        {"taller than the anchor: as tall as the anchor", QRect(100, 50, 600, 500), QSize(300, 666), QSize(300, 666),
         QSize(250, 300), QRect(250, 50, 300, 500)},
        {"controls need more than the anchor: larger than it", QRect(300, 200, 200, 100), QSize(250, 150),
         QSize(250, 150), QSize(250, 150), QRect(275, 175, 250, 150)},
        {"past the screen's bottom right: pulled inside", QRect(500, 400, 300, 200), QSize(300, 300), QSize(300, 300),
         QSize(300, 300), QRect(500, 300, 300, 300)},
        {"past the screen's top left: pulled inside", QRect(-100, -80, 200, 150), QSize(200, 150), QSize(200, 150),
         QSize(200, 150), QRect(0, 0, 200, 150)},
        {"larger than the screen: the screen", QRect(0, 0, 800, 600), QSize(1000, 700), QSize(1000, 700),
         QSize(900, 650), QRect(0, 0, 800, 600)},
        {"no layout: as made", QRect(100, 50, 600, 500), QSize(316, 204), QSize(), QSize(), QRect(242, 198, 316, 204)},
    };
    for (const TPlacementCase &c : cases)
        EXPECT_EQ(DialogGeometry(c.Anchor, c.Size, c.Hint, c.Minimum, Screen), c.Expected) << c.What;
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

TEST(DialogPlacement, EveryDialogOpensCentredOnTheMainWindowWithItsTabsWhole)
{
    test::ScopedWidgetApplication application;
    QMainWindow mainWindow;
    mainWindow.setGeometry(100, 50, 600, 500);
    mainWindow.show();
    SetMessageBoxOwner(&mainWindow);
    InstallDialogPlacement();
    InstallDialogPlacement(); // once is enough

    for (QWidget *parent : {static_cast<QWidget *>(nullptr), static_cast<QWidget *>(&mainWindow)}) {
        TTabbedDialog dialog;
        if (parent)
            dialog.setParent(parent, dialog.windowFlags());
        dialog.show();
        const QRect placed = dialog.frameGeometry();
        EXPECT_LE((placed.center() - mainWindow.frameGeometry().center()).manhattanLength(), 1)
            << (parent ? "with" : "without") << " a parent";
        EXPECT_LE(placed.height(), mainWindow.frameGeometry().height());
        QTabBar *bar = dialog.tabs->tabBar();
        EXPECT_TRUE(bar->rect().contains(bar->tabRect(bar->count() - 1))) << "tabs cut";
        EXPECT_GE(dialog.width(), dialog.minimumSizeHint().width());
        EXPECT_GE(dialog.height(), dialog.minimumSizeHint().height());
    }
    SetMessageBoxOwner(nullptr);
}

// What the user did with a window after its first show stays: shown again
// (after a hide, or after a change of its window flags, which hides it as
// the online window does at the end of each run), it is neither moved back
// to the centre nor made smaller.
TEST(DialogPlacement, AWindowShownAgainKeepsWhereTheUserMovedItAndItsSize)
{
    test::ScopedWidgetApplication application;
    QMainWindow mainWindow;
    mainWindow.setGeometry(100, 50, 600, 500);
    mainWindow.show();
    SetMessageBoxOwner(&mainWindow);
    InstallDialogPlacement();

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
    SetMessageBoxOwner(nullptr);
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
