// The "&Recorder" menu as a user reaches it: the main window, the software
// recorder behind the fake port, each item triggered in turn. With
// PELAGON_SCREENSHOTS set, a picture of the window after each step goes to
// that folder.
#include "core/model/recorder_type_change.h"
#include "core/services/conversion_services.h"
#include "core/state/core_state.h"
#include "core/test_application.h"
#include "link/connect/connect_sequence.h"
#include "link/device/link_object.h"
#include "recorder-sim/memory_generator.h"
#include "recorder-sim/recorder_sim.h"
#include "sequences/sequence_services.h"
#include "shell/conversion_services.h"
#include "shell/main_form.h"
#include "shell/main_menu.h"
#include "shell/recorder_commands/recorder_operations.h"
#include "shell/start_application.h"
#include "shell_test_support.h"
#include "support/run_until.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

using namespace pelagon;
using namespace pelagon::test;

namespace {

class MainWindowRecorderTest : public ShellTest {
protected:
    // Every test starts from a reset connect state with NoSplashVariable set and every message box
    // answered IDOK, so confirmations go ahead without a user. The sequence and conversion
    // services are installed before Start builds the window.
    void SetUp() override
    {
        ShellTest::SetUp();
        ResetConnectState();
        qputenv(NoSplashVariable, "1");
        answerBox = [](const QString &) { return IDOK; };
        InstallSequenceServices();
        InstallConversionServices();
    }

    // The form is destroyed first, while the recorder port and services still exist. Then the port
    // is closed, the services SetUp replaced are swapped back and the sleep runner emptied. The
    // connect state is reset again so the next test sees nothing of this one.
    void TearDown() override
    {
        form.reset();
        CloseRecorderPort();
        SetConversionServices(nullptr);
        InstallRecordingSequenceServices();
        SetSleepModeRunner({});
        qunsetenv(NoSplashVariable);
        ResetConnectState();
        ShellTest::TearDown();
    }

    // Returns only after the port's power-on has ended, polled through RunUntil. A timeout is
    // recorded as a failure, but the test still goes on with the form. Pending events are
    // processed on both sides of the wait so queued start-up work has run.
    TMainForm &Start()
    {
        form = StartApplication(EditionAllowedTypes(), BuildEdition);
        QCoreApplication::processEvents();
        EXPECT_TRUE(pelagon::testing::RunUntil([this] { return !form->State().PortPowerOnRunning(); },
                                               "the port's power-on to end"));
        QCoreApplication::processEvents();
        return *form;
    }

    // Does nothing unless PELAGON_SCREENSHOTS names a folder. Events are processed first so the
    // grab shows the latest state. Files are numbered by call, so the connect test's first picture
    // is "1 connected and retrieved.png".
    void Shoot(const char *step)
    {
        const QByteArray folder = qgetenv("PELAGON_SCREENSHOTS");
        if (folder.isEmpty())
            return;
        QCoreApplication::processEvents();
        form->grab().save(QDir(QString::fromLocal8Bit(folder)).filePath(QString::number(++shots) + " " +
                                                                         QString::fromLatin1(step) + ".png"));
    }

    // Returns the MDI children's titles in the order the area lists them.
    QStringList ChildTitles() const
    {
        QStringList titles;
        for (QMdiSubWindow *child : form->MdiArea()->subWindowList())
            titles.append(child->windowTitle());
        return titles;
    }

    ScopedWidgetApplication application;
    std::unique_ptr<TMainForm> form;
    // Counts the pictures taken; it is pre-incremented, so numbering starts at 1.
    int shots = 0;
};

TEST_F(MainWindowRecorderTest, ConnectRetrievesAndSleepAnnouncesTheRecorderOffLine)
{
    TMainForm &mainForm = Start();
    mainForm.SetRecorderType(TesselZervaNr);
    Link().ComPortNumber = QString::fromLatin1(FakePortPath);
    sim::TRecorderSim recorder(TesselZervaNr, 57);
    recorder.UseRealisticMemory(sim::RealisticProfile(40));
    // Every byte the program writes to the fake port is fed to the simulator. The bytes it answers
    // with, and its delay, become the port's reply.
    port->SetFarEnd([&recorder](std::uint8_t byte) {
        const sim::TSimOutput out = recorder.Receive(byte);
        return TFakeRecorderPort::TReply{out.Bytes, out.DelayMs};
    });
    // Setting 0 retrieves on connect without asking. With ViewDatAfterConversion off, no chart
    // opens after the conversion.
    Core().AutoDataRetrieve = 0;
    Core().ViewDatAfterConversion = false;

    mainForm.MenuAction("RecorderConnectAndGetID")->trigger();
    QCoreApplication::processEvents();
    Shoot("connected and retrieved");

    const TCurrentLogger &logger = Core().CurrentLogger;
    ASSERT_FALSE(logger.RecorderID.isEmpty());
    EXPECT_TRUE(Core().RecorderOnLine);
    EXPECT_TRUE(ConnectState().NothingToRetrieve);
    EXPECT_TRUE(mainForm.windowTitle().contains(logger.RecorderID));
    const QString base = Link().MeasurementBaseName;
    // The recorder's report is named from the recorder base name and the measurement's report from
    // the measurement base name; both open as MDI children.
    EXPECT_TRUE(ChildTitles().contains(ConnectState().RecorderBaseName + ".RIT"));
    EXPECT_TRUE(ChildTitles().contains(base + ".CIT"));
    const QString sequenceFolder = MainWindow().GetDataPath() + QString::number(logger.SeqNumber);
    // The result is copied into the folder named by the sequence number, as "0-" followed by the
    // measurement base's file name.
    EXPECT_TRUE(QFile::exists(sequenceFolder + "/0-" + QFileInfo(base).fileName() + ".DAT"));
    EXPECT_EQ(Shell().RecentRecorders.value(0), ConnectState().RidPath);
    // While the recorder is on line, the recorder type cannot be changed from the File menu.
    EXPECT_FALSE(mainForm.MenuAction("FileNewRecorderType")->isEnabled());
    EXPECT_FALSE(Shell().OnlineRunning);

    // The menu follows the link: on line, its commands are offered.
    mainForm.Recorder1Click();
    EXPECT_TRUE(mainForm.MenuAction("RecorderDisconnect1")->isEnabled());
    EXPECT_TRUE(mainForm.MenuAction("MeasOnline")->isEnabled());

    // Everything is retrieved: the recorder is only told it is off line.
    boxes.clear();
    mainForm.MenuAction("RecorderDisconnect1")->trigger();
    QCoreApplication::processEvents();
    Shoot("put to sleep");
    // Nothing was left to retrieve, so the off-line announcement is the only box, with no question
    // before it.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "The recorder is now off-line!\rIt will go into sleep mode when\r"
                             "it is removed from the communication box");
    // The box keeps the port powered after the recorder goes off line.
    EXPECT_EQ(mainForm.PanelText(PowerPanel), "PowOn");
    EXPECT_FALSE(Core().RecorderOnLine);
    mainForm.Recorder1Click();
    EXPECT_FALSE(mainForm.MenuAction("RecorderDisconnect1")->isEnabled());
}

TEST_F(MainWindowRecorderTest, ARecorderThatDoesNotAnswerEndsWithTheLinkClosed)
{
    TMainForm &mainForm = Start();
    mainForm.SetRecorderType(TesselZervaNr);
    Link().ComPortNumber = QString::fromLatin1(FakePortPath);
    // Nothing answers on the port.
    mainForm.MenuAction("RecorderConnectAndGetID")->trigger();
    QCoreApplication::processEvents();
    // With no far end set, the port answers nothing. The connect gives up without the recorder on
    // line, and the type can be changed again.
    EXPECT_FALSE(Core().RecorderOnLine);
    EXPECT_FALSE(Shell().OnlineRunning);
    EXPECT_NE(mainForm.PanelText(PowerPanel), "On-line");
    EXPECT_TRUE(mainForm.MenuAction("FileNewRecorderType")->isEnabled());
    // The port was opened at least once before the connect gave up.
    EXPECT_FALSE(port->Events().filter("open").isEmpty());
}

TEST_F(MainWindowRecorderTest, ProductionTestF9WritesItsLineToTheTypesLog)
{
    // The mode entry is written before the start and must leave DebugMode on; outside that mode
    // the production test does nothing.
    WriteRegistryFile("[Mode]\r\nM=38\r\n");
    TMainForm &mainForm = Start();
    ASSERT_TRUE(Core().DebugMode);
    mainForm.SetRecorderType(TesselZervaNr);
    Link().ComPortNumber = QString::fromLatin1(FakePortPath);
    sim::TRecorderSim recorder(TesselZervaNr, 58);
    recorder.UseRealisticMemory(sim::RealisticProfile(20));
    port->SetFarEnd([&recorder](std::uint8_t byte) {
        const sim::TSimOutput out = recorder.Receive(byte);
        return TFakeRecorderPort::TReply{out.Bytes, out.DelayMs};
    });
    std::vector<TSleepModeRequest> requests;
    // The sleep runner only records each request and reports success.
    SetSleepModeRunner([&requests](QWidget *, const TSleepModeRequest &request) {
        requests.push_back(request);
        return true;
    });

    mainForm.MenuAction("RecorderF12Test")->trigger();
    QCoreApplication::processEvents();

    ASSERT_EQ(requests.size(), 1u);
    // The F9 test does not keep the sequence registers.
    EXPECT_FALSE(requests[0].KeepSequenceRegisters);
    EXPECT_EQ(mainForm.PanelText(PowerPanel), "PowOn");
    EXPECT_FALSE(Shell().OnlineRunning);
    QFile log(ProductionTestLogFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // Entries start at index 4, after the heading's four lines, and a form-feed line closes each
    // entry.
    const QStringList lines = QString::fromLatin1(log.readAll()).split("\r\n");
    ASSERT_GE(lines.size(), 6);
    // The recorder ID is right-justified to eight characters and followed by five spaces.
    EXPECT_TRUE(lines[4].startsWith("\t" + Core().CurrentLogger.RecorderID.rightJustified(8) + "     "))
        << lines[4].toStdString();
    EXPECT_TRUE(lines[4].endsWith("       OK"));
    EXPECT_EQ(lines[5], "\f");

    // The log is shown from View > Log Files.
    mainForm.MenuAction(QString::fromLatin1(F9LogItemName))->trigger();
    ASSERT_FALSE(mainForm.MdiArea()->subWindowList().empty());
    EXPECT_TRUE(mainForm.MdiArea()->subWindowList().last()->windowTitle() == ProductionTestLogFile());
}

} // namespace
