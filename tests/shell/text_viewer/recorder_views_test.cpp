/*
 * Tests the View menu commands that show a stored recorder's or measurement's files, through the
 * real main window from StartApplication. SetUp picks the Tessel Zerva type, sets the recorder ID
 * to C0123 and points both Core and the main window at a temporary data folder. OpenStoredRecorder
 * writes a minimal .RID image and an .RIT, opens them with OpenRecorderFile, then closes every
 * window and clears boxes, so each test sees only its own windows and messages. Tests trigger menu
 * actions by object name, then check sub-window titles, the message boxes in boxes and which files
 * were written. With Core().DebugMode set, two download views also open a second file after their
 * listing.
 */
#include "shell/main_form.h"

#include "conversion/state/conversion_state.h"
#include "core/model/type_tables.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/test_application.h"
#include "sequences/sequence_state.h"
#include "shell/open_files/open_recorder.h"
#include "shell/open_files/stored_file_commands.h"
#include "shell/recorder_settings/register_files.h"
#include "shell/shell_state.h"
#include "shell/start_application.h"
#include "shell/text_viewer/view_commands.h"
#include "shell_test_support.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>

namespace pelagon::test {
namespace {

// The View items that show the stored recorder's own files, in the running
// main window.
class RecorderViewsTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        qputenv(NoSplashVariable, "1");
        form = StartApplication(EditionAllowedTypes(), BuildEdition);
        QCoreApplication::processEvents();
        // The type chosen here must match the one used for RegisterFileLengths and EpIdTypeCodes
        // in OpenStoredRecorder.
        UseType(TesselZervaNr);
        Core().CurrentLogger.RecorderID = QStringLiteral("C0123");
        Core().DataDirectory = folder.path();
        // Both data paths point at the temporary folder, so every file a command reads or writes
        // lands there and goes with it.
        MainWindow().SetDataPath(folder.path());
        // Messages raised while the window starts must not count in any test.
        boxes.clear();
    }

    void TearDown() override
    {
        // The window goes first, before its environment variable and the conversion and sequence
        // state are reset.
        form.reset();
        qunsetenv(NoSplashVariable);
        ResetConversionState();
        ResetSequenceState();
        ShellTest::TearDown();
    }

    QString Path(const QString &name) const { return folder.filePath(name); }

    // Opens the stored recorder C0123 quietly, with an .RIT of its own.
    void OpenStoredRecorder()
    {
        // A zero-filled image of the type's current register length; byte 1 carries the type code
        // and byte 3 the serial 123 that matches the C0123 file names.
        QByteArray image(RegisterFileLengths(TesselZervaNr).Current, '\0');
        image[1] = char(EpIdTypeCodes[0][TesselZervaNr]);
        image[3] = char(123); // the serial number
        QFile rid(Path("C0123.RID"));
        ASSERT_TRUE(rid.open(QIODevice::WriteOnly));
        rid.write(image);
        rid.close();
        QFile rit(Path("C0123.RIT"));
        ASSERT_TRUE(rit.open(QIODevice::WriteOnly));
        rit.write("Recorder C0123\r\n");
        rit.close();
        TFormRecorderFilesView view(*form);
        ASSERT_TRUE(OpenRecorderFile(Path("C0123.RID"), false, false, true, false, view));
        // Opening the recorder may show windows or boxes; clearing both lets the tests count
        // exactly what their own command does.
        form->MdiArea()->closeAllSubWindows();
        boxes.clear();
    }

    ScopedWidgetApplication application;
    QTemporaryDir folder;
    std::unique_ptr<TMainForm> form;
};

TEST_F(RecorderViewsTest, RecorderInformationShowsTheOpenedRecordersRit)
{
    OpenStoredRecorder();
    ASSERT_EQ(Shell().RecorderFile, Path("C0123.RID"));

    // Shows the .RIT named after the opened .RID, titled with its full path.
    form->MenuAction("IDI1")->trigger();
    const QList<QMdiSubWindow *> windows = form->MdiArea()->subWindowList();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(windows[0]->widget()->windowTitle(), Path("C0123.RIT"));
    EXPECT_TRUE(boxes.empty());

    // A file the recorder does not have is reported, and no window opens.
    form->MenuAction("ViewUploadInfoReg")->trigger();
    // The exact text names the full path of the missing .UIR.
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].Text, Path("C0123.UIR") + " does not exist.");
    // The .RIT window from before is still the only one.
    EXPECT_EQ(form->MdiArea()->subWindowList().size(), 1);
}

TEST_F(RecorderViewsTest, InProductionTheDownloadViewAlsoListsTheRdd)
{
    OpenStoredRecorder();
    for (const char *name : {"C0123.RDT", "C0123.RDD"}) {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Both files hold the type's register length of 0x01 bytes.
        file.write(QByteArray(RegisterFileLengths(TesselZervaNr).Current, '\1'));
    }

    // Without DebugMode only the .RDT listing opens, and no .RDR is written beside it.
    form->MenuAction("ViewRecorderDownloadSNMS")->trigger();
    ASSERT_EQ(form->MdiArea()->subWindowList().size(), 1);
    EXPECT_FALSE(QFile::exists(Path("C0123.RDR")));

    // With DebugMode set the same command writes C0123.RDR and opens it as a second window after
    // the .RDT.
    Core().DebugMode = true;
    form->MdiArea()->closeAllSubWindows();
    form->MenuAction("ViewRecorderDownloadSNMS")->trigger();
    const QList<QMdiSubWindow *> windows = form->MdiArea()->subWindowList();
    ASSERT_EQ(windows.size(), 2);
    EXPECT_EQ(windows[0]->widget()->windowTitle(), Path("C0123.RDT"));
    EXPECT_EQ(windows[1]->widget()->windowTitle(), Path("C0123.RDR"));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(RecorderViewsTest, InProductionTheStartReportAlsoListsItsImage)
{
    OpenStoredRecorder();
    // The data file name 12C0123.DAT gives the measurement base 12C0123 used for the .MDT, .MDD
    // and .MDR names.
    MainWindow().SetDataFileName(Path("12C0123.DAT"));
    for (const char *name : {"12C0123.MDT", "12C0123.MDD"}) {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(RegisterFileLengths(TesselZervaNr).Current, '\1'));
    }

    // Same pattern as the download view: one window outside DebugMode, the .MDT then the .MDR
    // inside it.
    form->MenuAction("ViewDownloadDefinition")->trigger();
    ASSERT_EQ(form->MdiArea()->subWindowList().size(), 1);
    EXPECT_FALSE(QFile::exists(Path("12C0123.MDR")));

    Core().DebugMode = true;
    form->MdiArea()->closeAllSubWindows();
    form->MenuAction("ViewDownloadDefinition")->trigger();
    const QList<QMdiSubWindow *> windows = form->MdiArea()->subWindowList();
    ASSERT_EQ(windows.size(), 2);
    EXPECT_EQ(windows[0]->widget()->windowTitle(), Path("12C0123.MDT"));
    EXPECT_EQ(windows[1]->widget()->windowTitle(), Path("12C0123.MDR"));
    EXPECT_TRUE(boxes.empty());
}

// Before any recorder or measurement is open, each command that shows a
// file named after one says which file there is none of, in one box, and
// opens nothing: no box names a file by its extension alone.
TEST_F(RecorderViewsTest, WithNothingOpenEachFileCommandSaysWhichFileThereIsNone)
{
    // SetUp never opens a recorder, so this test starts with no recorder file.
    ASSERT_TRUE(Shell().RecorderFile.isEmpty());
    MainWindow().SetDataFileName(QString());
    Link().MeasurementBaseName.clear();
    const QString recorder = "No recorder is open, so there is no %1 file to show: connect a recorder or select "
                             "one (File > Select Recorder) first.";
    const QString measurement = "No measurement is current, so there is no %1 file to show: connect a recorder or "
                                "select a measurement (File > Select Measurement) first.";
    // Each case pairs a menu action's object name with the exact message expected, %1 being the
    // extension of the file it would show.
    const struct {
        const char *Item;
        QString Text;
    } cases[] = {
        {"IDI1", recorder.arg(".RIT")},
        {"ViewRCI", recorder.arg(".RCI")},
        {"ViewRecorderDownloadSNMS", recorder.arg(".RDT")},
        {"ViewUploadInfoReg", recorder.arg(".UIR")},
        {"ViewUploadRAMReg", recorder.arg(".URR")},
        {"ViewDownloadInfoReg", recorder.arg(".DIR")},
        {"Lastmeasurementsettings1", measurement.arg(".MIT")},
        {"ViewDownloadDefinition", measurement.arg(".MDT")},
        {"MeasCITCurrent", measurement.arg(".CIT")},
        {"MeasDATCurrent", measurement.arg(".DAT")},
        {"ViewOOR", measurement.arg(".OOR")},
        {"ViewDATCurrent", measurement.arg(".DAT")},
        {"ViewTSDCurrent", measurement.arg(".TSD")},
        {"ViewONLCurrent", measurement.arg(".ONL")},
        {"ViewMETandMRT", measurement.arg(".MET")},
        {"Current16", measurement.arg(".DAD")},
        {"Previous16", measurement.arg(".DAD")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Item);
        QAction *action = form->MenuAction(QString::fromLatin1(c.Item));
        ASSERT_NE(action, nullptr);
        // QAction::trigger does nothing on a disabled action, and with nothing open the item may
        // be disabled.
        action->setEnabled(true);
        boxes.clear();
        action->trigger();
        // Exactly one box per command, and no window opened.
        ASSERT_EQ(boxes.size(), 1U);
        EXPECT_EQ(boxes[0].Text, c.Text);
        EXPECT_TRUE(form->MdiArea()->subWindowList().isEmpty());
    }
    // Production mode lists nothing beside a report it could not name.
    Core().DebugMode = true;
    // In DebugMode the two views with a second file still give a single box.
    for (const char *item : {"ViewRecorderDownloadSNMS", "ViewDownloadDefinition"}) {
        boxes.clear();
        form->MenuAction(QString::fromLatin1(item))->trigger();
        EXPECT_EQ(boxes.size(), 1U) << item;
    }
    // Nothing may be written, either in the data folder or in the working directory.
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());
    // A file named only by an extension such as .RDR is hidden on Unix, so QDir::Hidden is needed
    // for the filter to see it.
    EXPECT_TRUE(QDir::current().entryList({".R*", ".M*"}, QDir::Files | QDir::Hidden).isEmpty());
}

// A stored recorder without a measurement: the register listings are of the
// measurement its image names.
TEST_F(RecorderViewsTest, RegistersOfTheStoredRecordersLatestMeasurementWithoutACurrentOne)
{
    OpenStoredRecorder();
    MainWindow().SetDataFileName(QString());
    // With no current measurement the name comes from the recorder's image: word 43 at zero gives
    // 1C0123.MID, and after SetWord(43, 12) it gives 12C0123.MID.
    EXPECT_EQ(RegisterListingMeasurement(QString(), Shell().RecorderFile), Path("1C0123.MID"));
    Core().RidImage.SetWord(43, 12);
    EXPECT_EQ(RegisterListingMeasurement(QString(), Shell().RecorderFile), Path("12C0123.MID"));
    // A given measurement is used as it is; with neither a measurement nor a recorder the result
    // is empty.
    EXPECT_EQ(RegisterListingMeasurement(Path("3C0123.MID"), Shell().RecorderFile), Path("3C0123.MID"));
    EXPECT_EQ(RegisterListingMeasurement(QString(), QString()), QString());
}

} // namespace
} // namespace pelagon::test
