// The program's dialogs as a user opens them from the menus, off line: each
// opens over the main window, wherever that lies, below its menu bar, at a
// size that shows its controls whole and, where they allow, no larger than
// the part of the main window between its menu bar and its status bar, and
// centred there.
#include "acceptance_fixture.h"

#include <QDialog>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabBar>

#include <cstdlib>
#include <string>

namespace pelagon::test {
namespace {

struct TDialogRow {
    const char *Item;  // the menu item that opens it
    const char *Title; // the dialog's title
    bool Connected;    // offered with a recorder connected only
};

// What a dialog showed when it came up; Title empty while it never did.
struct TShownDialog {
    QString Title;
    QRect Frame;
    QSize Size, Hint, Minimum;
    QStringList CutTabs;
    // Its controls in a scroll area: the screen had no room for them below
    // the menu bar.
    bool Scrolls = false;
};

TShownDialog Measure(QWidget &dialog)
{
    TShownDialog shown{dialog.windowTitle(), dialog.frameGeometry(), dialog.size(), dialog.sizeHint(),
                       dialog.minimumSizeHint(), {}, dialog.findChild<QScrollArea *>() != nullptr};
    for (QTabBar *bar : dialog.findChildren<QTabBar *>())
        for (int i = 0; i < bar->count(); ++i)
            if (bar->isVisible() && !bar->rect().contains(bar->tabRect(i)))
                shown.CutTabs.append(bar->tabText(i));
    return shown;
}

class DialogPlacementRoadTest : public AcceptanceTest {};

TEST_F(DialogPlacementRoadTest, DialogsOpenBelowTheMenuBarWithTheirControlsWhole)
{
    const TDialogRow rows[] = {
        {"SettingsOOR", "Set Out Of Range (OOR) Parameters", false},
        {"BrowseforrecorderinformationfileRID1", "Select a recorder *.INI or *.RID file", false},
        {"BrowseRBD", "Select a recorder *.RBD file", false},
        {"ZipSend1", "Submit Ticket", false},
        {"EditReconvertDataDefinition", "Data Reconvert Definition ", true},
        {"EditReconTemp", "Temperature Reconvert Definition ", true},
        {"EditReconPres", "Pressure Reconvert Definition ", true},
    };
    sim::TRecorderSim recorder(TesselZervaNr, Serial);
    testing::ServedRecorder served(recorder);
    ASSERT_FALSE(served.Path().isEmpty());
    TMainForm &mainForm = Start(TesselZervaNr, served.Path());
    // Away from the screen's centre (the offscreen screen is 800 x 800), so
    // that a dialog centred on the screen is told from one centred on the
    // main window, yet with room on the screen below the menu bar for the
    // dialogs taller than the part between the main window's bars.
    mainForm.setGeometry(62, 56, 640, 480);
    QCoreApplication::processEvents();
    const QRect main = mainForm.frameGeometry();
    // The rows between the menu bar and the status bar.
    const int top = mainForm.menuBar()->mapToGlobal(QPoint(0, mainForm.menuBar()->height())).y();
    const int bottom = mainForm.statusBar()->mapToGlobal(QPoint(0, 0)).y() - 1;

    Core().AutoDataRetrieve = 1;
    for (const TDialogRow &row : rows) {
        if (row.Connected && !Core().RecorderOnLine) {
            ASSERT_TRUE(Choose("RecorderConnectAndGetID"));
            ASSERT_TRUE(Core().RecorderOnLine);
        }
        TShownDialog shown;
        WhenWindow(QString::fromLatin1(row.Title), [&shown](QWidget &dialog) {
            shown = Measure(dialog);
            static_cast<QDialog &>(dialog).reject();
            return true;
        });
        ASSERT_TRUE(Choose(row.Item));
        ASSERT_TRUE(RunUntil([&shown] { return !shown.Title.isEmpty(); },
                             std::string("the window \"") + row.Title + "\" of " + row.Item));
        const QRect &frame = shown.Frame;
        const QSize border = frame.size() - shown.Size;
        SCOPED_TRACE(row.Title + std::string(" at ") + std::to_string(frame.x()) + "," + std::to_string(frame.y()) +
                     " " + std::to_string(frame.width()) + "x" + std::to_string(frame.height()) + " on " +
                     std::to_string(main.x()) + "," + std::to_string(main.y()) + " " + std::to_string(main.width()) +
                     "x" + std::to_string(main.height()));
        EXPECT_LE(std::abs(frame.center().x() - main.center().x()), 2);
        EXPECT_GE(frame.top(), top);
        // One that scrolls takes all the room there is below the menu bar.
        if (shown.Scrolls) {
            EXPECT_EQ(frame.top(), top);
            EXPECT_EQ(frame.bottom(), mainForm.screen()->availableGeometry().bottom());
        }
        if (frame.height() <= bottom + 1 - top) {
            EXPECT_LE(std::abs((frame.top() - top) - (bottom - frame.bottom())), 2) << "not centred between the bars";
        }
        EXPECT_GE(shown.Size.width(), shown.Minimum.width());
        EXPECT_GE(shown.Size.height(), shown.Minimum.height());
        EXPECT_GE(shown.Size.width(), std::min(shown.Hint.width(), main.width() - border.width()));
        EXPECT_GE(shown.Size.height(), std::min(shown.Hint.height(), bottom + 1 - top - border.height()));
        EXPECT_LE(shown.Size.height(), std::max(bottom + 1 - top - border.height(), shown.Minimum.height()));
        EXPECT_TRUE(shown.CutTabs.isEmpty()) << row.Title << ": " << shown.CutTabs.join(u',').toStdString();
        userSteps.clear();
    }
}

} // namespace
} // namespace pelagon::test
