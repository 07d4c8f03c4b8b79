// The retrieve window over the posts of its worker, a retrieval from the
// window against the software recorder, the retrieve question and the copies
// into the sequence folder.
#include "link/widgets/retrieve_form.h"

#include "core/model/current_logger.h"
#include "core/model/model_table.h"
#include "core/services/event_log.h"
#include "core/services/gui_posting.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/test_application.h"
#include "link/connect/connect_sequence.h"
#include "link/device/link_object.h"
#include "link/widgets/connect_form.h"
#include "recorder-sim/recorder_sim.h"
#include "sequences/sequence_services.h"
#include "shell/conversion_services.h"
#include "shell/retrieval/retrieve_command.h"
#include "shell_test_support.h"
#include "support/recorder_setup.h"
#include "support/served_recorder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

namespace pelagon::test {
namespace {

// Each test starts with the connect state reset and every box answered IDOK, so no box waits on a
// user. Tear-down closes the port and puts back the recording sequence services, no conversion
// services and a reset connect state, so a test that installs its own does not hand them on.
class RetrieveFormTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ResetConnectState();
        answerBox = [](const QString &) { return IDOK; };
    }
    void TearDown() override
    {
        // Closed first, so a port a test left open is let go even when that test failed before its
        // own close.
        CloseRecorderPort();
        InstallRecordingSequenceServices();
        SetConversionServices(nullptr);
        ResetConnectState();
        ShellTest::TearDown();
    }

    // Touch makes or truncates the file at path and writes bytes as its whole content; an open
    // that fails fails the test, though the ASSERT returns only from Touch.
    static void Touch(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A file that cannot be opened reads as "<missing>", so a compare with expected bytes fails
    // with a readable value instead of matching an empty file.
    static QByteArray Read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // The widget application lives as long as the fixture, so every test can make its forms.
    ScopedWidgetApplication application;
};

TEST_F(RetrieveFormTest, TheWindowShowsWhatTheWorkerPostsAndCancelStopsTheLink)
{
    // The form is made directly: the test plays its worker by posting through TData2PC_GuiUpdate.
    TRDform form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Retrieve Data from Recorder"));
    EXPECT_EQ(form.CancelButton()->text(), QStringLiteral("Cancel data retrieval "));
    const std::vector<std::pair<const char *, const char *>> captions{
        {"L1", "Bytes received:"}, {"L2", "of"}, {"L3", "Packs received:"}, {"L4", "of"},
        {"L5", "Resent packs:"},   {"L6", "Time (min:sec):"}, {"L7", "of"}, {"L8", "Receive errors:"}};
    for (const auto &[name, caption] : captions) {
        const auto *label = form.findChild<QLabel *>(QLatin1String(name));
        ASSERT_NE(label, nullptr) << name;
        EXPECT_EQ(label->text(), QLatin1String(caption));
    }

    // A step's end goes on its own line; a line added meanwhile stays.
    TData2PC_GuiUpdate::AddLine(QStringLiteral("Retrieving recorder ID"));
    TData2PC_GuiUpdate::AddLine(QStringLiteral("Waiting"));
    TData2PC_GuiUpdate::ReplaceLine(0, QStringLiteral("Retrieving recorder ID..\tOK"));
    TData2PC_GuiUpdate::AddLine(QStringLiteral("Retrieving data"));
    TData2PC_GuiUpdate::SetLabel(TRDLabel::RequestedBytes, QStringLiteral("1500"));
    TData2PC_GuiUpdate::SetLabel(TRDLabel::ReceivedBytes, QStringLiteral("750"));
    TData2PC_GuiUpdate::SetLabel(TRDLabel::TotalTime, QStringLiteral("0:12"));
    TData2PC_GuiUpdate::SetProgressMax(1500);
    TData2PC_GuiUpdate::SetProgressPosition(750);
    // Disabled statistics grey L3 while L1 stays enabled, as the two checks below show.
    TData2PC_GuiUpdate::EnableStatistics(false);
    // The posts reach the form as queued events; processEvents delivers them before the checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(form.LogText(), QStringLiteral("Retrieving recorder ID..\tOK\nWaiting\nRetrieving data"));
    EXPECT_EQ(form.LabelText(TRDLabel::RequestedBytes), QStringLiteral("1500"));
    EXPECT_EQ(form.LabelText(TRDLabel::ReceivedBytes), QStringLiteral("750"));
    EXPECT_EQ(form.LabelText(TRDLabel::TotalTime), QStringLiteral("0:12"));
    EXPECT_EQ(form.findChild<QProgressBar *>(QStringLiteral("RDProgress"))->value(), 750);
    EXPECT_FALSE(form.findChild<QLabel *>(QStringLiteral("L3"))->isEnabled());
    EXPECT_TRUE(form.findChild<QLabel *>(QStringLiteral("L1"))->isEnabled());

    form.CancelButton()->click();
    // Cancel stops the link's delay through ComForm; the window itself stays.
    EXPECT_TRUE(ComForm().Delay().Stopped());
    form.show();
    // reject alone does not close the shown form; it closes only when the worker posts a modal
    // result, and that value becomes the form's result.
    form.reject();
    EXPECT_TRUE(form.isVisible());
    TData2PC_GuiUpdate::SetModalResult(ModalResultFault);
    QCoreApplication::processEvents();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), ModalResultFault);
}

TEST_F(RetrieveFormTest, ARetrievalFromTheWindowDownloadsAndLogsWhatCame)
{
    // The fake link is removed and a TForm2 with a virtual clock installed, so the retrieval talks
    // to the software recorder over its served port.
    RemoveFakeLink();
    InstallComForm(std::make_unique<TForm2>(TForm2::TParts{{}, {}, {}, std::make_shared<TVirtualClock>()}));
    InstallConversionServices();
    InstallSequenceServices();
    sim::TRecorderSim recorder(TesselZervaNr, 57);
    recorder.FillMemory(21, 1200);
    // Served until the test ends, also when it ends early: a check that
    // fails then fails the test instead of leaving the recorder's thread to
    // hold it.
    testing::ServedRecorder served(recorder);
    ASSERT_TRUE(served.Opened());
    test::UseRecorder(TesselZervaNr, 1);
    // The process id makes the folder this run's own; it is removed at the test's end.
    Core().DataDirectory = QDir::tempPath() + QStringLiteral("/pelagon-retrieve-form-") +
                           QString::number(QCoreApplication::applicationPid());
    Link().LinkBaudRate = static_cast<std::int32_t>(RecorderTypes[TesselZervaNr].BaudRate);
    Link().ComPortNumber = served.Path();
    ASSERT_EQ(RunConnectAndRetrieveId(0), 1);
    // The count the connect leaves in MemoryUsedBytes is the one the retrieval must return and
    // log.
    const std::int32_t used = Link().MemoryUsedBytes;

    EXPECT_EQ(RetrieveDataWithProgress(0, 0), used);

    EXPECT_TRUE(EventLogText().contains(QStringLiteral("]Recorder data retrieved: ") + QString::number(used) +
                                        QStringLiteral(" of ") + QString::number(used) + QStringLiteral(" bytes.\r\n")));
    // A retrieval from the window leaves the download, its measurement report and its converted
    // results beside the measurement base name.
    for (const char *extension : {".DAD", ".MIT", ".DAT", ".CIT"})
        EXPECT_TRUE(QFileInfo::exists(Link().MeasurementBaseName + QLatin1String(extension))) << extension;
    // The port is closed before the recorder's serving stops.
    CloseRecorderPort();
    served.Stop();
    QDir(Core().DataDirectory).removeRecursively();
    InstallRecordingSequenceServices();
}

// A retrieval that cannot keep the earlier download downloads nothing, says
// so in one box naming the file and the reason, and is logged as failed.
TEST_F(RetrieveFormTest, ARetrievalThatCannotKeepTheEarlierDownloadIsToldAndLoggedAsFailed)
{
    RemoveFakeLink();
    InstallComForm(std::make_unique<TForm2>(TForm2::TParts{{}, {}, {}, std::make_shared<TVirtualClock>()}));
    InstallConversionServices();
    InstallSequenceServices();
    sim::TRecorderSim recorder(TesselZervaNr, 57);
    recorder.FillMemory(23, 1200);
    // Served until the test ends, also when it ends early: a check that
    // fails then fails the test instead of leaving the recorder's thread to
    // hold it.
    testing::ServedRecorder served(recorder);
    ASSERT_TRUE(served.Opened());
    test::UseRecorder(TesselZervaNr, 1);
    // A temporary folder here, so the earlier download and its numbered names are removed however
    // the test ends.
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    Core().DataDirectory = data.path();
    Link().LinkBaudRate = static_cast<std::int32_t>(RecorderTypes[TesselZervaNr].BaudRate);
    Link().ComPortNumber = served.Path();
    ASSERT_EQ(RunConnectAndRetrieveId(0), 1);
    // Boxes of the connect are dropped, so only the retrieval's are counted.
    boxes.clear();
    const QString dad = Link().MeasurementBaseName + QStringLiteral(".DAD");
    const QFileInfo info(dad);
    Touch(dad, "17\r\n");
    // An earlier download exists and every name it could be kept under, 1# to 100# before its file
    // name, is taken, so it cannot be moved aside.
    for (int k = 1; k <= 100; ++k)
        Touch(info.path() + u'/' + QString::number(k) + u'#' + info.fileName(), "older");

    // Nothing downloaded: the retrieval returns 0 bytes.
    EXPECT_EQ(RetrieveDataWithProgress(0, 0), 0);

    const QString reason = QStringLiteral("Cannot keep the earlier download \"") + dad +
                           QStringLiteral("\": the numbers 1# to 100# of ") + info.fileName() + QStringLiteral(" and ") +
                           info.completeBaseName() + QStringLiteral(".MIT are all taken");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, reason + QStringLiteral("\rNothing was downloaded."));
    EXPECT_EQ(boxes[0].Caption, QStringLiteral("File handle error"));
    const QString log = EventLogText();
    EXPECT_TRUE(log.contains(QStringLiteral("]Data retrieval: ") + reason + QStringLiteral(". Nothing was downloaded.\r\n")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("]Failed to retrieve recorder data.\r\n")));
    EXPECT_FALSE(log.contains(QStringLiteral("Recorder data retrieved")));
    // The earlier download keeps its bytes and no .part file of a new one is left.
    EXPECT_EQ(Read(dad), QByteArray("17\r\n"));
    EXPECT_FALSE(QFileInfo::exists(dad + QStringLiteral(".part")));
    CloseRecorderPort();
    served.Stop();
    InstallRecordingSequenceServices();
}

TEST_F(RetrieveFormTest, TheRetrieveQuestionFollowsTheSettingAndRemembersTheAnswer)
{
    // 0 retrieves and 1 does not, both without a question.
    Core().AutoDataRetrieve = 0;
    EXPECT_TRUE(AskRetrieveRecorderData());
    Core().AutoDataRetrieve = 1;
    EXPECT_FALSE(AskRetrieveRecorderData());
    EXPECT_TRUE(questions.isEmpty());

    // 2 asks each time.
    Core().AutoDataRetrieve = 2;
    yesAnswer = false;
    rememberAnswer = false;
    // A no that is not remembered leaves the setting at 2.
    EXPECT_FALSE(AskRetrieveRecorderData());
    EXPECT_EQ(questions, QStringList{QStringLiteral("Retrieve recorder data?")});
    EXPECT_EQ(Core().AutoDataRetrieve, 2);

    yesAnswer = true;
    rememberAnswer = true;
    // A remembered yes sets the setting to 0; rememberAnswer stays true below, so a remembered no
    // sets it to 1.
    EXPECT_TRUE(AskRetrieveRecorderData());
    EXPECT_EQ(Core().AutoDataRetrieve, 0);
    Core().AutoDataRetrieve = 2;
    yesAnswer = false;
    EXPECT_FALSE(AskRetrieveRecorderData());
    EXPECT_EQ(Core().AutoDataRetrieve, 1);
}

TEST_F(RetrieveFormTest, ResultFilesAreCopiedIntoTheSequenceFolderUnderTheirZeroName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    test::UseRecorder(TesselTiltNr, 5);
    Core().CurrentLogger.SeqNumber = 7;
    MainWindow().SetDataPath(dir.path());
    // Sequence 7 and base 7T0042: the copies go into the folder 7 under the data path as 0-7T0042
    // with each extension.
    Link().MeasurementBaseName = dir.path() + QStringLiteral("/7T0042");
    // Each file holds its own extension as text, so every copy is checked to be of the right file.
    for (const char *extension : {".DAT", ".CIT", ".DAB", ".TNR", ".ACC", ".MAG", ".HAT"})
        Touch(dir.path() + QStringLiteral("/7T0042") + QLatin1String(extension), extension);

    ASSERT_TRUE(CopyResultFilesToSequenceFolder());

    const QDir folder(dir.path() + QStringLiteral("/7"));
    for (const char *extension : {".DAT", ".CIT", ".DAB", ".TNR", ".ACC", ".HAT"})
        EXPECT_EQ(Read(folder.filePath(QStringLiteral("0-7T0042") + QLatin1String(extension))),
                  QByteArray(extension));
    // The plain tilt recorder keeps no magnetic file; files that are not there are not made.
    EXPECT_FALSE(folder.exists(QStringLiteral("0-7T0042.MAG")));
    // No .OOR was made in the data path, so none appears in the sequence folder.
    EXPECT_FALSE(folder.exists(QStringLiteral("0-7T0042.OOR")));
}

} // namespace
} // namespace pelagon::test
