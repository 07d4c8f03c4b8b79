// The program's dialogs as a user opens them from the menus, off line: each
// opens centred on the main window, wherever that lies, at a size that
// shows its controls whole and, where they allow, no larger than the main
// window.
#include "acceptance_fixture.h"

#include <QDialog>
#include <QTabBar>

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
};

TShownDialog Measure(QWidget &dialog)
{
    TShownDialog shown{dialog.windowTitle(), dialog.frameGeometry(), dialog.size(), dialog.sizeHint(),
                       dialog.minimumSizeHint(), {}};
    for (QTabBar *bar : dialog.findChildren<QTabBar *>())
        for (int i = 0; i < bar->count(); ++i)
            if (bar->isVisible() && !bar->rect().contains(bar->tabRect(i)))
                shown.CutTabs.append(bar->tabText(i));
    return shown;
}

class DialogPlacementRoadTest : public AcceptanceTest {};

TEST_F(DialogPlacementRoadTest, DialogsOpenCentredOnTheMainWindowWithTheirControlsWhole)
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
    // Away from the screen's centre (the offscreen screen is 800 x 600), so
    // that a dialog centred on the screen is told from one centred on the
    // main window, yet with room on the screen for the dialogs larger than
    // the main window to lie centred on it.
    mainForm.setGeometry(62, 56, 640, 480);
    QCoreApplication::processEvents();
    const QRect main = mainForm.frameGeometry();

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
        RunUntil([&shown] { return !shown.Title.isEmpty(); });
        ASSERT_FALSE(shown.Title.isEmpty()) << row.Item << " never showed " << row.Title;
        EXPECT_LE((shown.Frame.center() - main.center()).manhattanLength(), 2)
            << row.Title << " at " << shown.Frame.x() << "," << shown.Frame.y() << " " << shown.Frame.width() << "x"
            << shown.Frame.height() << " on " << main.x() << "," << main.y() << " " << main.width() << "x"
            << main.height();
        EXPECT_GE(shown.Size.width(), shown.Minimum.width()) << row.Title;
        EXPECT_GE(shown.Size.height(), shown.Minimum.height()) << row.Title;
        EXPECT_GE(shown.Size.width(), std::min(shown.Hint.width(), main.width())) << row.Title;
        EXPECT_GE(shown.Size.height(), std::min(shown.Hint.height(), main.height())) << row.Title;
        EXPECT_LE(shown.Size.height(), std::max(mainForm.height(), shown.Minimum.height())) << row.Title;
        EXPECT_TRUE(shown.CutTabs.isEmpty()) << row.Title << ": " << shown.CutTabs.join(u',').toStdString();
        userSteps.clear();
    }
}

} // namespace
} // namespace pelagon::test
