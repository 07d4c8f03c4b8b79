#include "shell/main_form.h"

#include "conversion/state/conversion_state.h"
#include "core/model/type_tables.h"
#include "core/state/core_state.h"
#include "core/test_application.h"
#include "sequences/sequence_state.h"
#include "shell/open_files/open_recorder.h"
#include "shell/open_files/stored_file_commands.h"
#include "shell/recorder_settings/register_files.h"
#include "shell/shell_state.h"
#include "shell/start_application.h"
#include "shell_test_support.h"

#include <QAction>
#include <QCoreApplication>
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
        UseType(TesselZervaNr);
        Core().CurrentLogger.RecorderID = QStringLiteral("C0123");
        Core().DataDirectory = folder.path();
        MainWindow().SetDataPath(folder.path());
        boxes.clear();
    }

    void TearDown() override
    {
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

    form->MenuAction("IDI1")->trigger();
    const QList<QMdiSubWindow *> windows = form->MdiArea()->subWindowList();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(windows[0]->widget()->windowTitle(), Path("C0123.RIT"));
    EXPECT_TRUE(boxes.empty());

    // A file the recorder does not have is reported, and no window opens.
    form->MenuAction("ViewUploadInfoReg")->trigger();
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].Text, Path("C0123.UIR") + " does not exist.");
    EXPECT_EQ(form->MdiArea()->subWindowList().size(), 1);
}

TEST_F(RecorderViewsTest, InProductionTheDownloadViewAlsoListsTheRdd)
{
    OpenStoredRecorder();
    for (const char *name : {"C0123.RDT", "C0123.RDD"}) {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(RegisterFileLengths(TesselZervaNr).Current, '\1'));
    }

    form->MenuAction("ViewRecorderDownloadSNMS")->trigger();
    ASSERT_EQ(form->MdiArea()->subWindowList().size(), 1);
    EXPECT_FALSE(QFile::exists(Path("C0123.RDR")));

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
    MainWindow().SetDataFileName(Path("12C0123.DAT"));
    for (const char *name : {"12C0123.MDT", "12C0123.MDD"}) {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(RegisterFileLengths(TesselZervaNr).Current, '\1'));
    }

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

} // namespace
} // namespace pelagon::test
