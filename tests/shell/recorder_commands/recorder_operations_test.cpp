/*
 * Drives the recorder commands (connect, retrieve, start, sleep, production test, menu states and
 * online windows) against a TRecordingOperationsHost that records each host call as a string. The
 * sequence start, sleep mode and USB device runners are replaced by lambdas. The fixture keeps the
 * runners it replaces in SetUp and restores them in TearDown, where it also empties the other
 * runners a test may set and resets the connect and sequence state, so no test sees another's
 * state. Boxes go to the base fixture's `boxes` and are answered by `answerBox`. Tests then check
 * box texts and captions, the host's calls and panel, and the shared Core, Link, ConnectState and
 * Shell state.
 */
#include "shell/recorder_commands/recorder_operations.h"

#include "core/groups/logger_group.h"
#include "core/model/memory_capacity.h"
#include "core/util/application_title.h"
#include "core/model/type_tables.h"
#include "core/services/chart_services.h"
#include "link/device/link_errors.h"
#include "link/connect/connect_sequence.h"
#include "link/device/link_object.h"
#include "platform/windows_1252.h"
#include "platform/write_fault.h"
#include "recording_host.h"
#include "sequences/sequence_definition.h"
#include "sequences/sequence_state.h"
#include "shell/groups/new_group_input.h"
#include "shell/recorder_commands/put_to_sleep.h"
#include "shell/retrieval/retrieve_command.h"
#include "shell/retrieval/retrieve_options.h"
#include "shell_test_support.h"
#include "support/recorder_setup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

namespace pelagon {
namespace {

using test::AskedBox;
using test::TRecordingOperationsHost;

// The recorder operations against a recorded main window, the fake port and
// answers chosen per test. The recorder is a Tessel zerva (type 5, box
// connected) with serial 1234 unless a test picks another.
class RecorderOperations : public test::ShellTest {
protected:
    // Both states are reset before Use names the recorder, so its IDs and base names are set on a
    // clean state. The temporary folder serves as both DataDirectory and the main window's data
    // path, so files the commands write are removed with it.
    void SetUp() override
    {
        ShellTest::SetUp();
        ResetConnectState();
        ResetSequenceState();
        ASSERT_TRUE(data_.isValid());
        Use(TesselZervaNr, 1234);
        Core().DataDirectory = data_.path();
        MainWindow().SetDataPath(data_.path());
        // The start runner records "start" among the host's calls and returns startResult; the
        // runner it replaces is kept for TearDown.
        previousStart_ = SetSequenceStartRunner([this](QWidget *, QString &) {
            host.calls.append(QStringLiteral("start"));
            return startResult;
        });
        // Sleep requests are only recorded; sleepResult decides whether the sleep is reported
        // done.
        previousSleep_ = SetSleepModeRunner([this](QWidget *, const TSleepModeRequest &request) {
            sleepRequests.push_back(request);
            return sleepResult;
        });
        // The chooser always returns no device, which a connect takes as the device choice being
        // cancelled.
        previousUsb_ = SetUsbDeviceChooser([this](std::uint16_t, std::uint16_t) {
            host.calls.append(QStringLiteral("choose USB"));
            return std::shared_ptr<ICommunicationDevice>();
        });
    }

    // The three saved runners come back and the others a test may set are emptied. The current
    // group is dropped so the next test starts without one.
    void TearDown() override
    {
        SetSequenceStartRunner(previousStart_);
        SetSleepModeRunner(previousSleep_);
        SetUsbDeviceChooser(previousUsb_);
        SetComPortStepRunner({});
        SetUplDefRunner({});
        SetNewGroupInputRunner({});
        TLoggerGroup::SetCurrent(nullptr);
        ResetConnectState();
        ResetSequenceState();
        ShellTest::TearDown();
    }

    // Names the recorder by type and serial and gives it two base names under /nowhere. The
    // measurement base has a "1" before the ID; the recorder base has none.
    static void Use(TLoggerType type, std::uint16_t serial)
    {
        TCurrentLogger &logger = test::UseRecorder(type, 1);
        logger.Serial = serial;
        logger.RecorderID = TCurrentLogger::MakeRecorderID(type, serial);
        Link().MeasurementBaseName = QStringLiteral("/nowhere/1") + logger.RecorderID;
        ConnectState().RecorderBaseName = QStringLiteral("/nowhere/") + logger.RecorderID;
    }

    // A recorder on line that holds data of a measurement not yet retrieved.
    static void OnLineWithUnretrievedData()
    {
        Core().RecorderOnLine = true;
        TConnectState &state = ConnectState();
        state.HasData = true;
        state.Measuring = true;
        state.NothingToRetrieve = false;
        // 600 bytes are in use; the tests that retrieve set host.retrievedBytes to the same 600.
        Link().MemoryUsedBytes = 600;
    }

    QStringList BoxTexts() const
    {
        QStringList texts;
        for (const AskedBox &box : boxes)
            texts.append(box.Text);
        return texts;
    }

    QStringList RecordedMainWindowCalls() const
    {
        // Casts the main window to the TRecordingMainWindow the fixture uses, to read the calls it
        // recorded as text.
        return static_cast<const TRecordingMainWindow &>(MainWindow()).Calls();
    }

    TRecordingOperationsHost host;
    std::vector<TSleepModeRequest> sleepRequests;
    // startResult and sleepResult are true by default, so starts and sleeps succeed unless a test
    // sets them false.
    bool startResult = true;
    bool sleepResult = true;
    QTemporaryDir data_;

private:
    TSequenceStartRunner previousStart_;
    TSleepModeRunner previousSleep_;
    TUsbDeviceChooser previousUsb_;
};

// ---- Connect ----

TEST_F(RecorderOperations, ConnectInWizardModeTakesAnOnLineRecorderAsConnected)
{
    Core().RecorderOnLine = true;
    // In wizard mode an on-line recorder counts as connected at once: no box is shown and the host
    // gets no connect call.
    EXPECT_TRUE(ConnectRecorder(host, false, WizardMode));
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(host.CallsStartingWith(QStringLiteral("connect")).isEmpty());
}

TEST_F(RecorderOperations, ConnectAsksBeforeReadingAnOnLineRecorderAgain)
{
    Core().RecorderOnLine = true;
    // Outside wizard mode a box asks first. With the fixture's default answer the RID is not read
    // again, yet the command still reports success.
    EXPECT_TRUE(ConnectRecorder(host, false, 0));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, QStringLiteral("The recorder is already on-line!\rWant to retrieve RID again?"));
    EXPECT_EQ(boxes[0].Caption, QStringLiteral("Connect to Recorder"));
    EXPECT_TRUE(host.CallsStartingWith(QStringLiteral("connect")).isEmpty());

    // OK reads it again, after the port was closed and the pause between attempts.
    boxes.clear();
    answerBox = [](const QString &) { return IDOK; };
    // The pause before the new attempt is DelBRetrys, so 150 shows up among the recorded waits.
    Link().DelBRetrys = 150;
    waits.clear();
    EXPECT_TRUE(ConnectRecorder(host, false, 0));
    EXPECT_EQ(host.CallsStartingWith(QStringLiteral("connect")), QStringList{QStringLiteral("connect 0")});
    EXPECT_NE(std::find(waits.begin(), waits.end(), 150), waits.end());
}

TEST_F(RecorderOperations, UsbRecorderAsksForUsbOnlyInProductionMode)
{
    struct Case {
        const char *Name;
        bool Production;
        int Answer;
        bool UsbAsked;
        bool DeviceChosen;
    };
    // In user mode the USB device chooser runs without a question. In production mode the user is
    // asked: Yes runs the chooser, and No connects over the port.
    for (const Case &c : {Case{"user mode", false, IDYES, false, true}, Case{"production, yes", true, IDYES, true, true},
                          Case{"production, no", true, IDNO, true, false}}) {
        SCOPED_TRACE(c.Name);
        // Use runs again in each case, so every case starts from the same recorder.
        Use(VostrelCTDnr, 77);
        Core().DebugMode = c.Production;
        boxes.clear();
        host.calls.clear();
        port->ClearEvents();
        answerBox = [&c](const QString &) { return c.Answer; };
        const bool connected = ConnectRecorder(host, false, 0);
        const bool asked = !boxes.empty() && boxes[0].Text == QStringLiteral("Use USB connection?");
        EXPECT_EQ(asked, c.UsbAsked);
        EXPECT_EQ(host.calls.contains(QStringLiteral("choose USB")), c.DeviceChosen);
        // The chooser returns no device, so whenever it runs, the connect fails.
        if (c.DeviceChosen) {
            // Cancelling the device choice ends the command before any port opens.
            EXPECT_FALSE(connected);
            EXPECT_TRUE(port->Events().filter(QStringLiteral("open")).isEmpty());
        } else {
            EXPECT_TRUE(connected);
            EXPECT_FALSE(port->Events().filter(QStringLiteral("open")).isEmpty());
        }
    }
}

TEST_F(RecorderOperations, ConnectWithoutAPortRunsTheComPortStep)
{
    // A port number of "0" leaves the connect without a port, so it runs the COM-port step instead
    // of connecting.
    Link().ComPortNumber = QStringLiteral("0");
    int steps = 0;
    // While the step asks about other ports the status bar no longer says
    // a recorder is on line.
    host.panel = QStringLiteral("On-line");
    QString panelDuringStep;
    SetComPortStepRunner([&](QWidget *) {
        ++steps;
        panelDuringStep = host.panel;
        // The step returning 0 ends the connect with no connect call made.
        return 0;
    });
    EXPECT_FALSE(ConnectRecorder(host, false, 0));
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(panelDuringStep, QString());
    EXPECT_TRUE(host.CallsStartingWith(QStringLiteral("connect")).isEmpty());

    // Without the wizard's step the link error is shown instead.
    SetComPortStepRunner({});
    boxes.clear();
    // Without the step, the helper shows the link error in one box and clears the panel.
    EXPECT_FALSE(OpenPortOrRunComPortWizard(host));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(host.panel, QString());
}

TEST_F(RecorderOperations, ConnectThatFailsLeavesPanelTwoSayingWhetherTheRecorderListens)
{
    host.connectResult = false;
    host.onConnect = [] { Core().RecorderOnLine = false; };
    // The box keeps the port open and powered.
    EXPECT_FALSE(ConnectRecorder(host, false, 0));
    EXPECT_EQ(host.panel, QStringLiteral("PowOn"));
    // No operation stays marked running after the failed connect.
    EXPECT_FALSE(Shell().OnlineRunning);
    // A cable recorder's port was closed by the failed wake-up.
    Use(VostrelQVnr, 900);
    host.onConnect = [] {
        Core().RecorderOnLine = false;
        CloseRecorderPort();
    };
    EXPECT_FALSE(ConnectRecorder(host, false, 0));
    EXPECT_EQ(host.panel, QString());

    // A recorder still on line after a failed connect keeps the panel at "On-line", here in wizard
    // mode.
    host.onConnect = [] { Core().RecorderOnLine = true; };
    EXPECT_FALSE(ConnectRecorder(host, false, WizardMode));
    EXPECT_EQ(host.panel, QStringLiteral("On-line"));
}

TEST_F(RecorderOperations, AConnectionMakesItsRecorderAndMeasurementCurrentAndDropsTheNumberedCopy)
{
    // Setting 1 never retrieves, so the connect changes only the file names checked here.
    Core().AutoDataRetrieve = 1;
    for (const bool connects : {false, true}) {
        SCOPED_TRACE(connects);
        // What was open before: another recorder, its measurement and a copy
        // the reconversion made of it.
        Shell().RecorderFile = QStringLiteral("/data/U0123.RID");
        MainWindow().SetDataFileName(QStringLiteral("/data/3U0123.DAT"));
        Shell().NumberedCopyMade = true;
        Shell().NumberedCopyFile = QStringLiteral("/data/3U0123/2-3U0123.DAT");
        host.calls.clear();
        host.connectResult = connects;
        // As the connect sequence names the recorder's and its measurement's files.
        host.onConnect = [connects] {
            ConnectState().RecorderBaseName = QStringLiteral("/data/C1234/C1234");
            ConnectState().RidPath = QStringLiteral("/data/C1234/C1234.RID");
            Link().MeasurementBaseName = QStringLiteral("/data/C1234/12C1234");
            if (connects)
                OnLineWithUnretrievedData();
        };
        EXPECT_EQ(ConnectRecorder(host, false, 0), connects);
        // On success, the recorder file and base come from the connect and the data file is the
        // measurement base with .MID. The numbered copy is dropped, with its name set to that same
        // .MID, and the host records "LF" with the RID path.
        if (connects) {
            EXPECT_EQ(Shell().RecorderFile, QStringLiteral("/data/C1234/C1234.RID"));
            EXPECT_EQ(Shell().RecorderFilesBase, QStringLiteral("/data/C1234/C1234"));
            EXPECT_EQ(MainWindow().DataFileName(), QStringLiteral("/data/C1234/12C1234.MID"));
            EXPECT_FALSE(Shell().NumberedCopyMade);
            EXPECT_EQ(Shell().NumberedCopyFile, QStringLiteral("/data/C1234/12C1234.MID"));
            EXPECT_TRUE(host.calls.contains(QStringLiteral("LF /data/C1234/C1234.RID"))) << host.calls.join(u'|').toStdString();
        } else {
            EXPECT_EQ(Shell().RecorderFile, QStringLiteral("/data/U0123.RID"));
            EXPECT_EQ(MainWindow().DataFileName(), QStringLiteral("/data/3U0123.DAT"));
            EXPECT_TRUE(Shell().NumberedCopyMade);
            EXPECT_EQ(Shell().NumberedCopyFile, QStringLiteral("/data/3U0123/2-3U0123.DAT"));
        }
    }
}

TEST_F(RecorderOperations, ConnectDoesTheMainWindowsShareAndRetrievesWhenAllowed)
{
    SetApplicationTitle(QStringLiteral("Pelagon 1.0"));
    Core().AutoDataRetrieve = 0;
    host.onConnect = [] { OnLineWithUnretrievedData(); };
    host.retrievedBytes = 600;
    EXPECT_TRUE(ConnectRecorder(host, false, 0));
    const QString id = Core().CurrentLogger.RecorderID;
    // The caption joins the title, display name, recorder ID and data path with " - ".
    EXPECT_EQ(host.caption, QStringLiteral("Pelagon 1.0 - ") + Core().CurrentLogger.GetDisplayName() +
                                QStringLiteral(" - ") + id + QStringLiteral(" - ") + MainWindow().GetDataPath());
    // The mode comes from RecorderStateText, which gives "measurement" unless register 45 holds 1
    // to 3.
    EXPECT_TRUE(EventLogText().contains(QStringLiteral("Connected to recorder (") + id +
                                        QStringLiteral(") Mode: measurement")));
    // Setting 0 retrieves without asking. The type update, the load of the measurement's MID and
    // both reports follow, and no operation is left running.
    EXPECT_TRUE(host.calls.contains(QStringLiteral("retrieve 0 0")));
    EXPECT_TRUE(host.calls.contains(QStringLiteral("new type 0")));
    EXPECT_TRUE(host.calls.contains(QStringLiteral("LM ") + Link().MeasurementBaseName + QStringLiteral(".MID")));
    const QStringList shown = RecordedMainWindowCalls().filter(QStringLiteral("ShowTextFile"));
    EXPECT_TRUE(shown.contains(QStringLiteral("ShowTextFile(/nowhere/") + id + QStringLiteral(".RIT, false)")));
    EXPECT_TRUE(shown.contains(QStringLiteral("ShowTextFile(") + Link().MeasurementBaseName +
                               QStringLiteral(".CIT, false)")));
    EXPECT_FALSE(Shell().OnlineRunning);

    // "Never" leaves the data where it is.
    host.calls.clear();
    Core().AutoDataRetrieve = 1;
    EXPECT_TRUE(ConnectRecorder(host, false, 0));
    EXPECT_TRUE(host.CallsStartingWith(QStringLiteral("retrieve")).isEmpty());
}

// The wizards settle the retrieval by their own steps: a connect in their
// mode asks "Retrieve recorder data?" for none of the settings and leaves
// the data to the wizard's next step; the menu's connect goes by the setting.
TEST_F(RecorderOperations, AConnectInWizardModeNeitherAsksNorRetrieves)
{
    const struct {
        int Mode;
        std::uint8_t Setting; // 0 always, 1 never, 2 ask
        bool Asked;
        bool Retrieved;
    } cases[] = {
        {WizardMode, 0, false, false}, {WizardMode, 1, false, false}, {WizardMode, 2, false, false},
        {0, 0, false, true},           {0, 1, false, false},          {0, 2, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.Mode << " setting " << int(c.Setting));
        // Starting each case off line keeps the "already on-line" question away. yesAnswer makes
        // the retrieval question answer Yes, and rememberAnswer leaves the setting unchanged.
        Core().RecorderOnLine = false;
        Core().AutoDataRetrieve = c.Setting;
        yesAnswer = true;
        rememberAnswer = false;
        questions.clear();
        host.calls.clear();
        host.onConnect = [] { OnLineWithUnretrievedData(); };
        host.retrievedBytes = 600;
        // ConnectRecorder succeeds in every case; only the question and the retrieval differ.
        EXPECT_TRUE(ConnectRecorder(host, false, c.Mode));
        EXPECT_EQ(questions.contains(QStringLiteral("Retrieve recorder data?")), c.Asked)
            << questions.join(u'|').toStdString();
        EXPECT_EQ(!host.CallsStartingWith(QStringLiteral("retrieve")).isEmpty(), c.Retrieved)
            << host.calls.join(u'|').toStdString();
    }
}

TEST_F(RecorderOperations, RetrieveQuestionRemembersTheAnswer)
{
    struct Case {
        bool Yes;
        bool Remember;
        std::uint8_t Stored;
    };
    // Yes with remember stores 0 (always), No with remember stores 1 (never). Without remember the
    // setting stays 2, whatever the answer.
    for (const Case &c : {Case{true, true, 0}, Case{false, true, 1}, Case{true, false, 2}, Case{false, false, 2}}) {
        SCOPED_TRACE(QStringLiteral("yes %1 remember %2").arg(c.Yes).arg(c.Remember).toStdString());
        Core().AutoDataRetrieve = 2;
        yesAnswer = c.Yes;
        rememberAnswer = c.Remember;
        questions.clear();
        EXPECT_EQ(AskRetrieveRecorderData(), c.Yes);
        EXPECT_EQ(questions, QStringList{QStringLiteral("Retrieve recorder data?")});
        EXPECT_EQ(Core().AutoDataRetrieve, c.Stored);
    }
    // Once remembered, nothing is asked.
    questions.clear();
    Core().AutoDataRetrieve = 1;
    EXPECT_FALSE(AskRetrieveRecorderData());
    EXPECT_TRUE(questions.isEmpty());
}

// ---- Retrieve ----

TEST_F(RecorderOperations, RetrieveFromAnEmptyMemory)
{
    Core().RecorderOnLine = true;
    // With no memory used, the command asks about older data. No ends it as done and Cancel as
    // failed; both log the empty memory, so the log holds that line twice after the loop.
    Link().MemoryUsedBytes = 0;
    struct Case {
        int Answer;
        bool Result;
    };
    for (const Case &c : {Case{IDNO, true}, Case{IDCANCEL, false}}) {
        answerBox = [&c](const QString &) { return c.Answer; };
        boxes.clear();
        EXPECT_EQ(RetrieveAndConvert(host, true, 0), c.Result);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Text, QStringLiteral("There are no measurements to retrieve\rDo you want to retrieve older data?"));
        EXPECT_EQ(boxes[0].Caption, QStringLiteral("Retrieve Data"));
    }
    EXPECT_EQ(EventLogText().count(QStringLiteral("No measurements to retrieve")), 2);
    EXPECT_TRUE(host.CallsStartingWith(QStringLiteral("retrieve")).isEmpty());

    // Yes asks how much; cancelled there, nothing is read either.
    answerBox = [](const QString &) { return IDYES; };
    // Yes leads to the amount form; returning false there reads nothing.
    SetUplDefRunner([](TUplDefState &) { return false; });
    EXPECT_FALSE(RetrieveAndConvert(host, true, 0));
    EXPECT_TRUE(host.CallsStartingWith(QStringLiteral("retrieve")).isEmpty());

    // OK there reads the amount chosen.
    SetUplDefRunner([](TUplDefState &state) {
        state.Amount = TRetrieveAmount::UserDefined;
        state.UserBytes = 512;
        return true;
    });
    // The user-defined amount leads to one retrieval, and its 512 bytes are stored as the user
    // count.
    host.retrievedBytes = 512;
    EXPECT_TRUE(RetrieveAndConvert(host, true, 0));
    EXPECT_EQ(host.CallsStartingWith(QStringLiteral("retrieve")), QStringList{QStringLiteral("retrieve 1 0")});
    EXPECT_EQ(ConnectState().UserByteCount, 512);
}

TEST_F(RecorderOperations, RetrieveConfirmationNamesTheAmount)
{
    Core().RecorderOnLine = true;
    Link().MemoryUsedBytes = 400;
    TConnectState &state = ConnectState();
    // The data is already retrieved and a user count is chosen, so the box asks whether to
    // retrieve by the user settings and names the amount. The fixture's default answer declines,
    // which is logged as cancelled by the user.
    state.HasData = true;
    state.DataRetrieved = true;
    state.NothingToRetrieve = true;
    state.UserByteCountChosen = true;
    state.UserByteCount = 0;
    EXPECT_FALSE(RetrieveAndConvert(host, true, 0));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, QStringLiteral("Data is already retrieved\rDo you want to retrieve data according to\r"
                                            "user settings, i.e. 100 data.\r"));
    EXPECT_TRUE(EventLogText().contains(QStringLiteral("Data retrieval canceled by user")));
    EXPECT_TRUE(host.CallsStartingWith(QStringLiteral("retrieve")).isEmpty());
}

TEST_F(RecorderOperations, RetrieveNotOnLineAndFailedRetrieval)
{
    // Not on line: the command is refused with one box and nothing is retrieved.
    EXPECT_FALSE(RetrieveAndConvert(host, true, 0));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, QStringLiteral("The recorder is not on-line!\rStart by connecting to the recorder"));

    // A recorder that vanished during the retrieval: the link closed, the
    // type may be changed again, and panel 2 says so.
    OnLineWithUnretrievedData();
    // Zero bytes come back while the link stays open: the panel stays On-line and no "new type 1"
    // call is made.
    host.retrievedBytes = 0;
    EXPECT_FALSE(RetrieveAndConvert(host, true, 0));
    EXPECT_EQ(host.panel, QStringLiteral("On-line"));
    EXPECT_FALSE(host.calls.contains(QStringLiteral("new type 1")));
    // RetrieveData closing the link mid-way empties the panel, and "new type 1" is recorded.
    struct TClosingHost : TRecordingOperationsHost {
        std::int32_t RetrieveData(bool, bool) override
        {
            TLogger::LinkClosed();
            return 0;
        }
    } closing;
    EXPECT_FALSE(RetrieveAndConvert(closing, true, 0));
    EXPECT_EQ(closing.panel, QString());
    EXPECT_TRUE(closing.calls.contains(QStringLiteral("new type 1")));
    EXPECT_FALSE(Shell().OnlineRunning);
}

TEST_F(RecorderOperations, RetrieveOptionsStoreTheCountChosen)
{
    Use(TesselZervaNr, 1234);
    std::int32_t measurements = 0;
    std::int32_t capacity = 0;
    // The capacity comes from GetMemoryCapacity for this type; it must be positive for the checks
    // below to mean anything.
    GetMemoryCapacity(measurements, capacity);
    ASSERT_GT(capacity, 0);
    TUplDefState state;
    // A fresh load shows "0" in both last-saved texts and starts on LastSaved, with the capacity
    // taken from the type.
    state.Load();
    EXPECT_EQ(state.LastSavedBytesText, QStringLiteral("0"));
    EXPECT_EQ(state.LastSavedMeasurementsText, QStringLiteral("0"));
    EXPECT_EQ(state.Amount, TRetrieveAmount::LastSaved);
    EXPECT_EQ(state.CapacityBytes, capacity);

    state.Amount = TRetrieveAmount::UserDefined;
    // Asking for MaxUserBytes stores the memory capacity as the user count.
    state.UserBytes = TUplDefState::MaxUserBytes;
    state.Store();
    EXPECT_TRUE(ConnectState().UserByteCountChosen);
    EXPECT_EQ(ConnectState().UserByteCount, capacity);

    // LastSaved clears the chosen flag but leaves the stored count as it was.
    state.Amount = TRetrieveAmount::LastSaved;
    state.Store();
    EXPECT_FALSE(ConnectState().UserByteCountChosen);
    EXPECT_EQ(ConnectState().UserByteCount, capacity);

    // OK saves the program settings; Cancel changes nothing.
    SetUplDefRunner([](TUplDefState &s) {
        s.Amount = TRetrieveAmount::WholeMemory;
        return true;
    });
    static_cast<TRecordingMainWindow &>(MainWindow()).ClearCalls();
    // OK returns 1 and saves the program settings once. Cancel returns 0 and leaves the flag as OK
    // set it, although the form chose LastSaved.
    EXPECT_EQ(ExecuteUplDefForm(), 1);
    EXPECT_TRUE(ConnectState().UserByteCountChosen);
    EXPECT_EQ(RecordedMainWindowCalls(), QStringList{QStringLiteral("SaveProgramSettings()")});
    SetUplDefRunner([](TUplDefState &s) {
        s.Amount = TRetrieveAmount::LastSaved;
        return false;
    });
    EXPECT_EQ(ExecuteUplDefForm(), 0);
    EXPECT_TRUE(ConnectState().UserByteCountChosen);
}

// ---- Start ----

TEST_F(RecorderOperations, TransmitterWithoutAGroupIsStartedInANewOne)
{
    Use(TesselHulmaRFNr, 2000);
    Core().RecorderOnLine = true;
    QStringList dialogs;
    // Accepts the New Group dialog with the name "Reef" and declines "Add Sequence To Group". A
    // group becomes current, but the recorder is not added to it.
    SetNewGroupInputRunner([&dialogs](TNewGroupInputState &state) {
        dialogs.append(state.Caption);
        if (state.Caption == QStringLiteral("New Group"))
            state.Name = QStringLiteral("Reef");
        return state.Caption == QStringLiteral("New Group");
    });
    // Without the recorder in a group, the start is refused with a box naming the model, and the
    // start runner never runs.
    EXPECT_FALSE(RunSnms(host));
    EXPECT_EQ(dialogs, (QStringList{QStringLiteral("New Group"), QStringLiteral("Add Sequence To Group")}));
    ASSERT_NE(TLoggerGroup::Current(), nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text,
              TCurrentLogger::ModelName(TesselHulmaRFNr, false) + QStringLiteral(" must be started in a group"));
    EXPECT_EQ(boxes[0].Caption, QString());
    EXPECT_FALSE(host.calls.contains(QStringLiteral("start")));
}

TEST_F(RecorderOperations, MemberIsTheNextSequenceModulo256)
{
    Use(TesselHulmaRFNr, 2000);
    Core().RecorderOnLine = true;
    // Sequence 255 is followed by 0: the member is looked up with (255 + 1) mod 256.
    Core().CurrentLogger.SeqNumber = 255;
    // A current group already exists, so the start adds the recorder to it instead of asking for a
    // new group.
    TLoggerGroup::CreateNewCurrent(QStringLiteral("Reef"), {}, {}, 3);
    SetNewGroupInputRunner([](TNewGroupInputState &state) {
        state.Name = QStringLiteral("Fin");
        return true;
    });
    EXPECT_TRUE(RunSnms(host));
    EXPECT_NE(TLoggerGroup::Current()->FindMember(0, 2000, int(TesselHulmaRFNr)), nullptr);
    EXPECT_TRUE(RecordedMainWindowCalls().contains(
        QStringLiteral("WithSequenceGroupMember(0, 2000, %1, -1)").arg(int(TesselHulmaRFNr))));
    // The Tessel line keeps the box powered.
    EXPECT_EQ(host.panel, QStringLiteral("PowOn"));
    // After the start, the recorder is off line and no operation is marked running.
    EXPECT_FALSE(Core().RecorderOnLine);
    EXPECT_FALSE(Shell().OnlineRunning);
}

TEST_F(RecorderOperations, AfterAStartTheStatusShowsTheSequenceTheRecorderNowRuns)
{
    // Both outcomes run from the same recorder and sequence 12.
    for (const bool started : {true, false}) {
        SCOPED_TRACE(started ? "started" : "failed");
        Use(TesselZervaNr, 1234);
        Core().RecorderOnLine = true;
        Core().CurrentLogger.SeqNumber = 12;
        host.sequencePanel = QStringLiteral("Meas.seq.no: 12");
        // As the start does: the recorder is programmed with the next number.
        SetSequenceStartRunner([started](QWidget *, QString &) {
            Sequences().NewSequenceNumber = 13;
            return started;
        });
        EXPECT_EQ(RunSnms(host), started);
        // Only a successful start moves the sequence panel to the new number 13.
        EXPECT_EQ(host.sequencePanel, started ? QStringLiteral("Meas.seq.no: 13") : QStringLiteral("Meas.seq.no: 12"));
        // The status shows the recorder's new sequence again later; the
        // current measurement keeps its own number.
        EXPECT_EQ(Core().CurrentLogger.StatusSeqNumber(), started ? 13 : 12);
        EXPECT_EQ(Core().CurrentLogger.SeqNumber, 12);
        // Reading a recorder or a measurement again ends what the start set.
        Core().CurrentLogger.SetReadSeqNumber(7);
        EXPECT_EQ(Core().CurrentLogger.StatusSeqNumber(), 7);
    }
}

TEST_F(RecorderOperations, PanelTwoAfterAFailedStart)
{
    struct Case {
        const char *Name;
        TLoggerType Type;
        std::function<void()> Fault;
        QString Panel;
        bool StillOnLine;
    };
    // Faults that leave the recorder listening keep the panel at On-line and the recorder on line.
    // The rest take it off line: a box type with its port powered shows PowOn, and every other
    // case shows an empty panel.
    const std::vector<Case> cases{
        {"link error 4", TesselZervaNr, [] { Link().LinkErrorCode = 4; }, QStringLiteral("On-line"), true},
        {"clock test", TesselZervaNr, [] { Link().TestFailedFlag = true; }, QStringLiteral("On-line"), true},
        {"start time", TesselZervaNr, [] { Sequences().SnmsStartTimeError = true; }, QStringLiteral("On-line"), true},
        {"stopped", TesselZervaNr, [] { ComForm().Delay().Stop(); }, QStringLiteral("On-line"), true},
        // A box type's failed start keeps the port powered, unless the port went away.
        {"other, box", TesselZervaNr, [] { Link().LinkErrorCode = 2; Link().PortPowered = true; },
         QStringLiteral("PowOn"), false},
        {"other, box, port gone", TesselZervaNr, [] { Link().LinkErrorCode = 8; Link().PortPowered = false; },
         QString(), false},
        {"other, cable", VostrelQVnr, [] { Link().LinkErrorCode = 2; }, QString(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case resets every fault flag and the delay's stop, so no fault carries into the
        // next case.
        Use(c.Type, 1234);
        Core().RecorderOnLine = true;
        Link().LinkErrorCode = 0;
        Link().TestFailedFlag = false;
        Sequences().SnmsStartTimeError = false;
        ComForm().Delay().ClearStopped();
        startResult = false;
        // The runner sets the case's fault, names a sequence base that the start never produced,
        // and fails.
        SetSequenceStartRunner([&c](QWidget *, QString &base) {
            c.Fault();
            base = QStringLiteral("/seq/2C1234");
            return false;
        });
        static_cast<TRecordingMainWindow &>(MainWindow()).ClearCalls();
        EXPECT_FALSE(RunSnms(host));
        EXPECT_EQ(host.panel, c.Panel);
        EXPECT_EQ(Core().RecorderOnLine, c.StillOnLine);
        // The report of the failed start is the recorder's: the sequence that
        // did not start has no file.
        const QStringList shown = RecordedMainWindowCalls().filter(QStringLiteral("ShowTextFile"));
        EXPECT_TRUE(shown.contains(QStringLiteral("ShowTextFile(/nowhere/") + Core().CurrentLogger.RecorderID +
                                   QStringLiteral(".RDT, false)")))
            << shown.join(u'|').toStdString();
        EXPECT_TRUE(shown.filter(QStringLiteral("2C1234")).isEmpty()) << shown.join(u'|').toStdString();
    }
    // Leaves the delay unstopped for the tests that follow.
    ComForm().Delay().ClearStopped();
}

TEST_F(RecorderOperations, StartCommandChecksTheDataFirst)
{
    // Not on line: the command is refused with a box under its own caption.
    EXPECT_FALSE(StartNewMeasSeqCommand(host, 0));
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().Caption, QStringLiteral("Start New Measurement Sequence Activation"));

    boxes.clear();
    OnLineWithUnretrievedData();
    // With unretrieved data, the box offers to retrieve it. The fixture's default answer declines,
    // so no start is made.
    EXPECT_FALSE(StartNewMeasSeqCommand(host, 0));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, QStringLiteral("The data in the recorder has not been retrieved\rDo you wish to retrieve it now?"));
    EXPECT_EQ(boxes[0].Caption, QStringLiteral("Data in logger"));

    // Multi mode asks whether to start anyway.
    boxes.clear();
    SequenceSettings().NmsMultiMode = true;
    // In multi mode the question is whether to start anyway, and it is declined again.
    EXPECT_FALSE(StartNewMeasSeqCommand(host, 0));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, QStringLiteral("Start a new measurement sequence anyway?"));

    // With nothing to retrieve the summary comes, and OK starts.
    boxes.clear();
    SequenceSettings().NmsMultiMode = false;
    ConnectState().NothingToRetrieve = true;
    answerBox = [](const QString &) { return IDOK; };
    // With nothing left to retrieve, the summary box comes and OK runs the start.
    EXPECT_TRUE(StartNewMeasSeqCommand(host, 0));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Caption, QStringLiteral("Start New Measurement Sequence Activation"));
    EXPECT_TRUE(host.calls.contains(QStringLiteral("start")));

    // The wizard starts without the summary.
    boxes.clear();
    // The start above took the recorder off line, so it is put on line again for the wizard's run.
    Core().RecorderOnLine = true;
    EXPECT_TRUE(StartNewMeasSeqCommand(host, WizardMode));
    EXPECT_TRUE(boxes.empty());
}

// Before any sequence is defined, the start offered is one the start takes
// (at least three minutes ahead, on a whole minute), not the moment the
// program began; a start the user defined stays as it is.
TEST_F(RecorderOperations, TheStartOfferedBeforeASequenceIsDefinedCanBeAccepted)
{
    // A start one hour in the past, split into the date and time settings as the whole and
    // fractional parts of the day.
    const TDateTime past(Now().value - 1.0 / 24);
    for (const bool defined : {false, true}) {
        SCOPED_TRACE(defined ? "defined" : "not defined");
        ResetSequenceState();
        Sequences().Nms.StartDefined = defined;
        SequenceSettings().NmsStartDate = TDateTime(std::floor(past.value));
        SequenceSettings().NmsStartTime = TDateTime(past.value - std::floor(past.value));
        Core().RecorderOnLine = true;
        ConnectState().NothingToRetrieve = true;
        boxes.clear();
        // Cancel on the summary ends the command, after the offered start has been shown and
        // stored in the settings.
        answerBox = [](const QString &) { return IDCANCEL; };
        const TDateTime before = Now();
        EXPECT_FALSE(StartNewMeasSeqCommand(host, 0));
        const TDateTime after = Now();
        ASSERT_EQ(boxes.size(), 1u);
        const TSequenceSettings &settings = SequenceSettings();
        const long double start = settings.NmsStartDate.value + settings.NmsStartTime.value;
        const QString shown = FormatDateTime(u"ddddd tt", TDateTime(start));
        EXPECT_TRUE(boxes[0].Text.contains(QStringLiteral("Start time: ") + shown + u'\r')) << boxes[0].Text.toStdString();
        if (defined) {
            EXPECT_NEAR(double(start), past.value, 1e-9);
            continue;
        }
        // Three minutes ahead at least (a start less than two ahead is refused),
        // on a whole minute.
        EXPECT_GE(double(start), before.value + 3.0 / MinsPerDay - 1e-9);
        // Example: if the command runs at 10:00:30, the start must lie between 10:03:30 and about
        // 10:04:30; on a whole minute that is 10:04.
        EXPECT_LE(double(start), after.value + 4.0 / MinsPerDay + 1e-9);
        const double minutes = double(start) * MinsPerDay;
        // The time in minutes must be within 1e-4 of a minute (about six milliseconds) of its
        // rounding, to allow for day-fraction arithmetic.
        EXPECT_NEAR(minutes, std::round(minutes), 1e-4);
    }
}

TEST_F(RecorderOperations, SequenceSummaryTexts)
{
    TSequenceSettings &settings = SequenceSettings();
    // Day 46000 plus half a day puts the start at noon of that date.
    settings.NmsStartDate = TDateTime(46000.0);
    settings.NmsStartTime = TDateTime(0.5);
    const QString head = QStringLiteral("The recorder\u00B4s new measurement sequence settings are:   \r\rStart time: ") +
                         FormatDateTime(u"ddddd tt", TDateTime(46000.5)) + u'\r';
    settings.MultiIntervalMode = false;
    settings.SingleIntervalHms = QStringLiteral("00:01:00");
    // With a single interval, the summary is the same for both arguments.
    EXPECT_EQ(SequenceSummaryText(true), head + QStringLiteral("Measurement interval [hms]: 00:01:00"));
    EXPECT_EQ(SequenceSummaryText(false), SequenceSummaryText(true));

    Use(TesselGPSNr, 100);
    // A GPS recorder adds its secondary count and filter on a line of their own.
    settings.SingleSecondaryCount = 6;
    settings.GpsDigitalFilter = 10;
    EXPECT_EQ(SequenceSummaryText(false),
              head + QStringLiteral("Measurement interval [hms]: 00:01:00\rGPS def: 6  Filter: 10"));

    Use(VostrelQVnr, 100);
    settings.MultiIntervalMode = true;
    settings.TwoIntervals = {0, 0, 10, 1000, 1, 0, 0, 20};
    // The eight values form two rows of four. Each row is passed to SingleIntervalText with a
    // trailing 0 and numbered 1 and 2.
    const QString rows = SingleIntervalText(1, {0, 0, 10, 1000, 0}) + SingleIntervalText(2, {1, 0, 0, 20, 0});
    // The heading and its rule depend on the argument: true gives a 45-dash rule, false a wider
    // heading with 66 dashes.
    EXPECT_EQ(SequenceSummaryText(true), head + QStringLiteral("  Recorder settings    : [hh:mm:ss] x  number\r") +
                                             QString(45, u'-') + u'\r' + rows);
    EXPECT_EQ(SequenceSummaryText(false), head +
                                              QStringLiteral(" Recorder settings           : [hh:mm:ss] x  number\r") +
                                              QString(66, u'-') + u'\r' + rows);

    Use(TesselZervaNr, 100);
    // For a Zerva the heading spacing differs again and the text ends with the interval sequence;
    // with false that line has leading spaces and a final \r.
    const QString start = SequenceSummaryText(false);
    EXPECT_TRUE(start.startsWith(head + QStringLiteral("  Recorder settings     :[hh:mm:ss] x  number\r") +
                                 QString(45, u'-') + u'\r'));
    EXPECT_TRUE(start.endsWith(QStringLiteral("\r\r  Measurement interval sequence: ") +
                               IntervalSequenceText(settings.IntervalSequence) + u'\r'));
    EXPECT_TRUE(SequenceSummaryText(true).endsWith(QStringLiteral("\r\rMeasurement interval sequence: ") +
                                                   IntervalSequenceText(settings.IntervalSequence)));
}

TEST_F(RecorderOperations, MultiModeConnectStartsAfterTheSummary)
{
    // In multi mode with nothing to retrieve, the connect shows the multi-start summary. The
    // fixture's default answer declines, which turns multi mode off and starts nothing.
    SequenceSettings().NmsMultiMode = true;
    host.onConnect = [] {
        Core().RecorderOnLine = true;
        ConnectState().NothingToRetrieve = true;
    };
    EXPECT_TRUE(ConnectRecorder(host, false, 0));
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().Caption, QStringLiteral("Multi Start Mode"));
    EXPECT_FALSE(SequenceSettings().NmsMultiMode);
    EXPECT_FALSE(host.calls.contains(QStringLiteral("start")));

    SequenceSettings().NmsMultiMode = true;
    answerBox = [](const QString &) { return IDOK; };
    // With OK, the connect goes on into the start.
    EXPECT_TRUE(ConnectRecorder(host, false, 0));
    EXPECT_TRUE(host.calls.contains(QStringLiteral("start")));
}

// ---- Sleep ----

TEST_F(RecorderOperations, SleepWritesTheStateThePartsAsk)
{
    Core().RecorderOnLine = true;
    ConnectState().Measuring = true;
    EXPECT_TRUE(PutRecorderToSleep(MainWindowSleepActions(host)));
    ASSERT_EQ(sleepRequests.size(), 1u);
    // Measuring with no unretrieved data writes this request with state 2 and leaves the panel at
    // PowOn.
    EXPECT_EQ(sleepRequests[0], (TSleepModeRequest{false, true, 2, false}));
    EXPECT_EQ(host.panel, QStringLiteral("PowOn"));

    // Unretrieved data, the user goes on: state 3.
    Core().RecorderOnLine = true;
    // With unretrieved data and OK to go on, the state written is 3.
    OnLineWithUnretrievedData();
    answerBox = [](const QString &) { return IDOK; };
    EXPECT_TRUE(PutRecorderToSleep(MainWindowSleepActions(host)));
    ASSERT_EQ(sleepRequests.size(), 2u);
    EXPECT_EQ(sleepRequests[1].StateValue, 3);

    // Register 45 already 3: nothing is written, the recorder is announced off line.
    Core().RecorderOnLine = true;
    // Register 45 already holds 3, so no request is written. The question and the off-line
    // announcement make two boxes, the second under the question's caption, and the panel is set
    // to PowOFF.
    Core().RidImage[45] = 3;
    boxes.clear();
    EXPECT_TRUE(PutRecorderToSleep(MainWindowSleepActions(host)));
    EXPECT_EQ(sleepRequests.size(), 2u);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].Text, QStringLiteral("The recorder is now off-line!\rIt will go into sleep mode when\r"
                                            "it is removed from the communication box"));
    EXPECT_EQ(boxes[1].Caption, QStringLiteral("No data-retrieval"));
    EXPECT_TRUE(host.calls.contains(QStringLiteral("panel PowOFF")));
}

TEST_F(RecorderOperations, SleepAfterARetrievalSinceTheConnectionAsksNothing)
{
    // The data was retrieved after the connection (or the recorder marks it
    // so itself): nothing is lost by sleeping, so nothing is asked.
    Core().RecorderOnLine = true;
    TConnectState &state = ConnectState();
    state.HasData = true;
    state.Measuring = true;
    state.NothingToRetrieve = true;
    state.DataRetrieved = false;
    EXPECT_TRUE(PutRecorderToSleep(MainWindowSleepActions(host)));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Caption, QStringLiteral("Sleep Mode Activation"));
    EXPECT_TRUE(boxes[0].Text.startsWith(QStringLiteral("The recorder is now off-line!")));
    // In this case nothing is written to the recorder.
    EXPECT_TRUE(sleepRequests.empty());
}

// ---- Production test ----

TEST_F(RecorderOperations, ProductionTestF9ClearsTheSequenceNumberAndF8KeepsIt)
{
    // The production test runs only with DebugMode on.
    Core().DebugMode = true;
    host.onConnect = [] { Core().RecorderOnLine = true; };
    host.retrievedBytes = 200;
    EXPECT_TRUE(RunProductionTest(host, true));
    EXPECT_TRUE(RunProductionTest(host, false));
    ASSERT_EQ(sleepRequests.size(), 2u);
    // The first call, with true, and the second, with false, produce requests that differ only in
    // their second field.
    EXPECT_EQ(sleepRequests[0], (TSleepModeRequest{true, false, 1, false}));
    EXPECT_EQ(sleepRequests[1], (TSleepModeRequest{true, true, 1, false}));
    // Each run retrieves once, recorded the same way.
    EXPECT_EQ(host.CallsStartingWith(QStringLiteral("retrieve")),
              (QStringList{QStringLiteral("retrieve 0 1"), QStringLiteral("retrieve 0 1")}));
    EXPECT_EQ(host.panel, QStringLiteral("PowOn"));
    EXPECT_FALSE(Shell().OnlineRunning);
    // The production test switches RidCrcTest on.
    EXPECT_TRUE(Link().RidCrcTest);

    // Outside production mode, or while another operation runs, nothing happens.
    Core().DebugMode = false;
    EXPECT_FALSE(RunProductionTest(host, true));
    Core().DebugMode = true;
    Shell().OnlineRunning = true;
    EXPECT_FALSE(RunProductionTest(host, true));
    Shell().OnlineRunning = false;
}

// A result the production log cannot take is not lost silently: the tester
// is told which file and why, and the event log keeps it.
TEST_F(RecorderOperations, AProductionResultTheLogCannotTakeIsToldAndLogged)
{
    Core().DebugMode = true;
    // A folder where the log file should be.
    const QString file = ProductionTestLogFile();
    // A folder at the log's path makes opening the file for writing fail.
    ASSERT_TRUE(QDir().mkpath(file));
    host.connectResult = false;
    // The run still reports true; the connect fault is the result it has to log.
    EXPECT_TRUE(RunProductionTest(host, true));
    const QString start = QStringLiteral("Cannot write file \"") + QDir::toNativeSeparators(file) + QStringLiteral("\": ");
    const auto told = std::find_if(boxes.begin(), boxes.end(), [&start](const AskedBox &box) {
        return box.Text.startsWith(start);
    });
    ASSERT_NE(told, boxes.end());
    // The text goes on past the prefix, so a reason follows the file name.
    EXPECT_GT(told->Text.size(), start.size()) << "no reason";
    EXPECT_EQ(told->Caption, QStringLiteral("Production Test"));
    EXPECT_EQ(told->Flags & MB_ICONMASK, MB_ICONERROR);
    EXPECT_TRUE(EventLogText().contains(QStringLiteral("Production Test: ") + told->Text)) << EventLogText().toStdString();
}

// The disk fills in the middle of the first entry: the tester hears the
// system's reason, and no empty log is left to lose its heading later.
TEST_F(RecorderOperations, AProductionEntryTheDiskTookInPartIsToldWithItsReason)
{
    Core().DebugMode = true;
    const QString file = ProductionTestLogFile();
    host.connectResult = false;
    {
        // Writes to the .LF9 file fail for the scope of this object, and the reason given is "No
        // space left on device".
        const ScopedWriteFault full({QStringLiteral(".LF9"), 1, 10});
        EXPECT_TRUE(RunProductionTest(host, true));
    }
    const QString told =
        QStringLiteral("Cannot write file \"%1\": No space left on device").arg(QDir::toNativeSeparators(file));
    EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [&told](const AskedBox &box) {
        return box.Text == told && box.Caption == QStringLiteral("Production Test");
    })) << (boxes.empty() ? std::string("no box") : boxes.back().Text.toStdString());
    // The partly written file is removed rather than left without its entry.
    EXPECT_FALSE(QFile::exists(file));

    // Without the fault, the next run writes the heading together with its first entry.
    EXPECT_TRUE(RunProductionTest(host, true));
    QFile log(file);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().startsWith("\tFilename: ")) << "the heading comes with the first entry kept";
}

TEST_F(RecorderOperations, ProductionTestLog)
{
    Core().DebugMode = true;
    const QString file = ProductionTestLogFile();
    // The log is named from the model's file name plus .LF9, so each type gets a log of its own.
    EXPECT_EQ(QFileInfo(file).fileName(),
              QString::fromLatin1(ModelFileNames[TesselZervaNr].data()) + QStringLiteral(".LF9"));

    // A connect fault, then a flash recorder that passes.
    host.connectResult = false;
    EXPECT_TRUE(RunProductionTest(host, true));
    Use(TesselSarvoFNr, 42);
    host.connectResult = true;
    host.onConnect = [] { Core().RecorderOnLine = true; };
    host.retrievedBytes = 200;
    // Page 255 and sector 15 appear in the OK entry as "P= 255 S= 15".
    Link().FlashErase.Page = 255;
    Link().FlashErase.Sector = 15;
    EXPECT_TRUE(RunProductionTest(host, true));
    EXPECT_TRUE(host.calls.contains(QStringLiteral("erase")));

    QFile log(file);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << file.toStdString();
    const QStringList lines = DecodeWindows1252(log.readAll()).split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 6);
    // The heading is the absolute file name, an empty line, the column titles, and a tab-led rule
    // of 60 dashes.
    EXPECT_EQ(lines[0], QStringLiteral("\tFilename: ") + QFileInfo(file).absoluteFilePath());
    EXPECT_EQ(lines[1], QString());
    EXPECT_EQ(lines[2], QStringLiteral("\tRecorder       Date    -&-   Time       Result   Description"));
    EXPECT_EQ(lines[3], u'\t' + QString(60, u'-'));
    // The connect fault leaves the ID blank: eight spaces plus the five separating ones.
    EXPECT_TRUE(lines[4].startsWith(u'\t' + QString(13, u' ')));
    EXPECT_TRUE(lines[4].endsWith(QString(7, u' ') + QStringLiteral("Error   F10 fault")));
    // A form-feed line closes each entry.
    EXPECT_EQ(lines[5], QStringLiteral("\f"));
    // The second file is the flash recorder's own.
    EXPECT_NE(ProductionTestLogFile(), file);
    QFile flashLog(ProductionTestLogFile());
    ASSERT_TRUE(flashLog.open(QIODevice::ReadOnly));
    const QStringList flashLines = DecodeWindows1252(flashLog.readAll()).split(QStringLiteral("\r\n"));
    ASSERT_GE(flashLines.size(), 6);
    EXPECT_TRUE(flashLines[4].startsWith(u'\t' + Core().CurrentLogger.RecorderID.rightJustified(8) + QString(5, u' ')));
    EXPECT_TRUE(flashLines[4].endsWith(QStringLiteral("       OK Erased P= 255 S= 15")));
}

TEST_F(RecorderOperations, ProductionLogLineLayout)
{
    const TDateTime moment(46000.25);
    // The date and time are right-justified to 20 characters.
    const QString when = FormatDateTime(u"ddddd tt", moment).rightJustified(20);
    struct Case {
        TProductionResult Result;
        QString Id;
        QString Text;
    };
    const std::vector<Case> cases{
        {TProductionResult::ConnectFault, QString(8, u' '), QStringLiteral("Error   F10 fault")},
        {TProductionResult::RetrievalFault, QStringLiteral("   C1234"), QStringLiteral("Error   Data Retrieval fault")},
        {TProductionResult::EraseFault, QStringLiteral("   C1234"), QStringLiteral("Error   Flash memory erase")},
        {TProductionResult::SleepFault, QStringLiteral("   C1234"), QStringLiteral("Error   IND->Recorder+Sleep")},
        {TProductionResult::Ok, QStringLiteral("   C1234"), QStringLiteral("OK")},
    };
    // Each line is a tab, the recorder ID right-justified to eight, five spaces, the date and
    // time, seven spaces, then the result text. For example, "C1234" becomes "   C1234"; a connect
    // fault blanks the ID.
    for (const Case &c : cases)
        EXPECT_EQ(ProductionTestLogLine(c.Result, QStringLiteral("C1234"), moment, QStringLiteral("OK")),
                  u'\t' + c.Id + QString(5, u' ') + when + QString(7, u' ') + c.Text);
}

// ---- Menus and windows per type ----

TEST_F(RecorderOperations, RecorderMenuItemsPerType)
{
    // An item missing from the list counts as hidden and disabled.
    const auto state = [](TLoggerType type, bool onLine, bool running, std::string_view name) {
        for (const TMenuItemState &item : RecorderMenuStates(type, onLine, running))
            if (item.Name == name)
                return item;
        return TMenuItemState{name, false, false};
    };
    struct Case {
        TLoggerType Type;
        bool OnLine;
        bool Running;
        std::string_view Name;
        bool Visible;
        bool Enabled;
    };
    // Each row gives the type, on line, running, the item name, and whether it should be visible
    // and enabled.
    const std::vector<Case> cases{
        {PTQuorvanNr, true, false, "TestControler", true, true},
        {TarnelTxNr, true, false, "TestControler", true, true},
        {TarnelRxNr, false, false, "TestControler", true, false},
        {TesselZervaNr, true, false, "TestControler", false, false},
        {PTQuorvanNr, false, false, "TestControler", true, false},
        {TarnelTxNr, true, false, "OnlineMeasurementTransmitandEcho1", true, true},
        {TarnelRxNr, true, true, "OnlineMeasurementTransmitandEcho1", true, false},
        {PTQuorvanNr, true, false, "OnlineMeasurementTransmitandEcho1", false, true},
        {TarnelRxNr, true, false, "Command11", true, true},
        {TarnelTxNr, true, false, "Command21", false, true},
        {TarnelTxNr, true, false, "RetrieveMESData1", true, true},
        {TarnelTxNr, false, false, "RetrieveMESData1", true, false},
        {TarnelRxNr, true, false, "RetrieveMESData1", false, true},
        {TesselZervaNr, true, false, "MeasOnline", true, true},
        {TesselZervaNr, true, true, "MeasOnline", false, false},
        {TesselZervaNr, false, false, "MeasOnline", false, false},
        {TesselHeartNr, true, false, "MeasOnline", false, false},  // no online measurement
        {TesselSarvoFNr, true, false, "MeasOnline", true, true},  // a window of its own
        {PTQuorvanNr, true, false, "OnlineSecondaryMeasurements", true, true},
        {TesselZervaNr, true, false, "OnlineSecondaryMeasurements", false, false},
        {TesselZervaNr, true, false, "RecorderRetrieveAndConvertData", true, true},
        {TesselZervaNr, false, false, "RecorderStartNewMeasSeq", true, false},
        {TesselZervaNr, false, false, "RecorderDisconnect1", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " type " + std::to_string(int(c.Type)));
        // Use makes the type the current recorder before the states are read.
        Use(c.Type, 1);
        const TMenuItemState item = state(c.Type, c.OnLine, c.Running, c.Name);
        EXPECT_EQ(item.Visible, c.Visible);
        EXPECT_EQ(item.Enabled, c.Enabled);
    }
}

// Charts whose online window ends as the test says and records the type it ran for.
class WindowCharts : public IChartServices {
public:
    // The given result is returned from every StartOnlineWindow call.
    explicit WindowCharts(TOnlineWindowResult answer) : answer_(std::move(answer)) {}
    IDataChartWindow *CreateDataChart(std::unique_ptr<TData>, bool) override { return nullptr; }
    TOnlineWindowResult StartOnlineWindow(TLoggerType type) override
    {
        types.push_back(type);
        // Records whether an operation was marked running while the window was open.
        runningDuringWindow = Shell().OnlineRunning;
        return answer_;
    }
    std::vector<TLoggerType> types;
    bool runningDuringWindow = false;

private:
    TOnlineWindowResult answer_;
};

TEST_F(RecorderOperations, OnlineWindowShowsTheFileItReportsOrClosesTheLinkOnFailure)
{
    // The file the window reports; a chart of it is expected only when the window ends well.
    const QString onl = data_.filePath(QStringLiteral("015T1234.ONL"));
    struct Case {
        const char *Name;
        TLoggerType Type;
        bool BinView;
        TOnlineWindowResult Answer;
        QStringList Charts;
        bool LinkErrorShown;
        bool SettingsSaved;
    };
    // Only the Vostrel CTD window with the binary view asks for chart 51; every other good ending
    // asks for 50. A failed start-up shows the link error and closes the link. A window that
    // reported its own file failure leaves the link as it was, and no window at all saves no
    // settings.
    const std::vector<Case> cases{
        {"window ended well", TesselSarvoFNr, false, {true, true, onl}, {QStringLiteral("chart %1 50").arg(onl)},
         false, true},
        {"binary view is the CTD window's only", TesselSarvoFNr, true, {true, true, onl},
         {QStringLiteral("chart %1 50").arg(onl)}, false, true},
        {"CTD window with the binary view", VostrelCTDnr, true, {true, true, onl},
         {QStringLiteral("chart %1 51").arg(onl)}, false, true},
        {"CTD window without it", VostrelCTDnr, false, {true, true, onl}, {QStringLiteral("chart %1 50").arg(onl)},
         false, true},
        {"start-up failed", TesselSarvoFNr, false, {true, false, onl}, {}, true, true},
        // The window told its file's failure itself; the link is no worse.
        {"its file not made", TesselSarvoFNr, false, {true, false, onl, true}, {}, false, true},
        {"no window opened", TesselSarvoFNr, false, {}, {}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Use(c.Type, 1234);
        Core().ViewOnlineAsBin = c.BinView;
        Core().RecorderOnLine = true;
        Link().PortPowered = true;
        // Link error 4 is set beforehand so a failure's box can be compared with
        // CommErrorMessage(4).
        Link().LinkErrorCode = 4;
        host.calls.clear();
        // A marker text shows whether the panel was touched.
        host.panel = QStringLiteral("(untouched)");
        boxes.clear();
        static_cast<TRecordingMainWindow &>(MainWindow()).ClearCalls();
        auto owned = std::make_unique<WindowCharts>(c.Answer);
        WindowCharts &charts = *owned;
        // The previous chart services are put back at the end of each case.
        auto before = SetChartServices(std::move(owned));

        EXPECT_EQ(RunOnlineMeasurementWindow(host), c.Answer.Started);
        EXPECT_EQ(charts.types, std::vector<TLoggerType>{c.Type});
        // The operation is marked running while the window is open and cleared afterwards.
        EXPECT_TRUE(charts.runningDuringWindow);
        EXPECT_FALSE(Shell().OnlineRunning);
        EXPECT_EQ(host.CallsStartingWith(QStringLiteral("chart")), c.Charts);
        EXPECT_EQ(RecordedMainWindowCalls().filter(QStringLiteral("SaveRecorderSettings")).size(),
                  c.SettingsSaved ? 1 : 0);
        // On failure, port power is off, the recorder is off line and the panel is empty.
        if (c.LinkErrorShown) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].Text, CommErrorMessage(4, QString()));
            EXPECT_EQ(boxes[0].Caption, QString::fromUtf8(CommFaultCaption));
            EXPECT_EQ(host.panel, QString());
            EXPECT_FALSE(Link().PortPowered);
            EXPECT_FALSE(Core().RecorderOnLine);
        } else {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(host.panel, QStringLiteral("(untouched)"));
            EXPECT_TRUE(Link().PortPowered);
            EXPECT_TRUE(Core().RecorderOnLine);
        }
        SetChartServices(std::move(before));
    }
    // Resets the shared settings that the cases changed.
    Core().ViewOnlineAsBin = false;
    Link().LinkErrorCode = 0;
}

// Charts whose online window runs the given exchange with the recorder.
class ExchangingCharts : public IChartServices {
public:
    // Each online window runs the exchange and reports a started window with no file.
    explicit ExchangingCharts(std::function<void()> exchange) : exchange_(std::move(exchange)) {}
    IDataChartWindow *CreateDataChart(std::unique_ptr<TData>, bool) override { return nullptr; }
    TOnlineWindowResult StartOnlineWindow(TLoggerType) override
    {
        exchange_();
        return {true, true, QString()};
    }

private:
    std::function<void()> exchange_;
};

TEST_F(RecorderOperations, LineErrorsDuringTheOnlineWindowAreShown)
{
    Core().RecorderOnLine = true;
    // The port starts with no line errors counted.
    port->SetLineErrorCounts(SerialLineErrorCounts{0, 0});
    ASSERT_TRUE(OpenRecorderPort(TesselZervaNr));
    // The driver counts an overrun while the window reads from the recorder.
    const auto readWithAnOverrun = [this] {
        // Raises the overrun count by one before reading one queued byte, so that read meets a new
        // overrun.
        const SerialLineErrorCounts before = *port->LineErrorCounts();
        port->SetLineErrorCounts(SerialLineErrorCounts{before.Overrun + 1, before.BufferOverrun});
        port->QueueInbound({0x55});
        std::uint8_t byte = 0;
        ComForm().ReadBytes(std::span(&byte, 1));
    };
    auto before = SetChartServices(std::make_unique<ExchangingCharts>(readWithAnOverrun));

    EXPECT_TRUE(RunOnlineMeasurementWindow(host));
    ASSERT_EQ(boxes.size(), 1u);
    // The overrun is reported once, under "Communication device error".
    EXPECT_EQ(boxes[0].Text, QStringLiteral("An overrun has occured"));
    EXPECT_EQ(boxes[0].Caption, QStringLiteral("Communication device error"));
    EXPECT_FALSE(Link().ComErrorReporting) << "reported only while the window runs";
    boxes.clear();
    // After the window, the same new overrun brings no box.
    readWithAnOverrun();
    EXPECT_TRUE(boxes.empty());

    SetChartServices(std::move(before));
    // The port opened for this test is closed again.
    CloseRecorderPort();
}

TEST_F(RecorderOperations, OnlineWindowAndControllerPerType)
{
    struct Case {
        int Type;
        bool TVariant;
        std::uint8_t Edition;
        std::string_view Class;
        TOnlineChoiceKind Kind;
    };
    using enum TOnlineChoiceKind;
    // Types are given as numbers. The edition matters for type 15: edition 3 gets the temperature
    // window and edition 2 the TD window. The T-variant flag picks TOnlineT for type 5.
    const std::vector<Case> cases{
        {0, false, 3, "OnlineTemperatureMeasurement", ModalWindow},
        {35, false, 3, "OnlineLoadMeasurement", ModalWindow},
        {33, false, 3, "TOnlineTarnel_MeasurementBinaryTemperaturePressure2Pc", Frame},
        {34, false, 3, "TOnlineTarnel_MeasurementBinaryTemperaturePressure2Pc", Frame},
        {31, false, 3, "TOnlineVostrelTD", Frame},
        {1, false, 3, "TOnlineVostrelQVJX", Frame},
        {30, false, 3, "TOnlineVostrelQVJX", Frame},
        {32, false, 3, "TOnlinePTQuorvanPrimary", Frame},
        {5, true, 3, "TOnlineT", Frame},
        {16, false, 3, "TOnlineTD", Frame},
        {8, false, 3, "Online3DMeasurement", ModalWindow},
        {22, false, 3, "OnlineTLMeasurement", ModalWindow},
        {25, false, 3, "OnlineVostrelCTDMeasurement", ModalWindow},
        {6, false, 3, "OnlineCTDMeasurement", ModalWindow},
        {15, false, 3, "OnlineTemperatureMeasurement", ModalWindow},
        {15, false, 2, "OnlineTDMeasurement", ModalWindow},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Type);
        const TOnlineWindowChoice choice = OnlineWindowFor(TLoggerType(c.Type), c.TVariant, c.Edition);
        EXPECT_EQ(choice.ClassName, c.Class);
        EXPECT_EQ(choice.Kind, c.Kind);
    }
    // Only these three types have a test controller; a Zerva has none.
    EXPECT_EQ(TestControllerFor(PTQuorvanNr), "CreateArgosControllerFrame");
    EXPECT_EQ(TestControllerFor(TarnelTxNr), "ShowTxControlerFrame");
    EXPECT_EQ(TestControllerFor(TarnelRxNr), "ShowRxControlerFrame");
    EXPECT_EQ(TestControllerFor(TesselZervaNr), std::nullopt);
}

// ---- Helpers ----

TEST_F(RecorderOperations, PathAndStateHelpers)
{
    const QString deep = data_.path() + QStringLiteral("/a/b/c");
    // EnsurePath creates every missing folder along the path.
    EXPECT_TRUE(EnsurePath(deep));
    EXPECT_TRUE(QDir(deep).exists());
    QFile blocker(data_.path() + QStringLiteral("/file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A file named "file" blocks the folder, so this path cannot be made.
    const QString impossible = data_.path() + QStringLiteral("/file/sub");
    EXPECT_FALSE(EnsurePath(impossible));
    // The failure is one stop-icon box with no caption; the event log gets the same text with a
    // space instead of the \r.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, QStringLiteral("There was an error creating the path:\r") + impossible);
    EXPECT_EQ(boxes[0].Caption, QString());
    EXPECT_EQ(boxes[0].Flags & MB_ICONMASK, MB_ICONSTOP);
    EXPECT_TRUE(EventLogText().contains(QStringLiteral("]There was an error creating the path: ") + impossible +
                                        QStringLiteral("\r\n")))
        << EventLogText().toStdString();

    for (int value : {0, 1, 2, 3, 4}) {
        Core().RidImage[45] = std::uint8_t(value);
        // Register 45 values from 1 to 3 read as sleep; any other value reads as measurement.
        EXPECT_EQ(RecorderStateText(), value >= 1 && value <= 3 ? QStringLiteral("sleep") : QStringLiteral("measurement"));
    }
}

TEST_F(RecorderOperations, ResultFilesAreCopiedIntoTheSequenceFolder)
{
    Core().CurrentLogger.SeqNumber = 3;
    const QString id = Core().CurrentLogger.RecorderID;
    // The measurement base is the data path, the sequence number 3 and the ID.
    Link().MeasurementBaseName = MainWindow().GetDataPath() + QStringLiteral("3") + id;
    for (const char *extension : {".DAT", ".CIT"}) {
        QFile file(Link().MeasurementBaseName + QString::fromLatin1(extension));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    // Each existing result file is copied into folder "3/" as "0-" plus its base file name; a
    // missing extension such as .DAB is skipped.
    ASSERT_TRUE(CopyResultFilesToSequenceFolder());
    const QString folder = MainWindow().GetDataPath() + QStringLiteral("3/");
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("0-3") + id + QStringLiteral(".DAT")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("0-3") + id + QStringLiteral(".CIT")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("0-3") + id + QStringLiteral(".DAB")));
}

// The result files a failed conversion left are an older retrieval's: they
// are not copied into the sequence folder, nor their report and chart shown
// as this retrieval's.
TEST_F(RecorderOperations, AfterARetrievalOnlyResultsItsConversionPutInPlaceAreCopiedAndShown)
{
    struct Case {
        const char *Name;
        bool Converted;
    };
    Core().CurrentLogger.SeqNumber = 3;
    Core().ViewDatAfterConversion = true;
    const QString id = Core().CurrentLogger.RecorderID;
    const QString base = MainWindow().GetDataPath() + QStringLiteral("3") + id;
    // Where the conversion's DAT copy lands in the sequence folder.
    const QString copy = MainWindow().GetDataPath() + QStringLiteral("3/0-3") + id + QStringLiteral(".DAT");
    Link().MeasurementBaseName = base;
    // Older DAT and CIT files already exist at the base when the retrieval runs.
    for (const char *extension : {".DAT", ".CIT"}) {
        QFile file(base + QString::fromLatin1(extension));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("older");
    }
    for (const Case &c : {Case{"converted", true}, Case{"not converted", false}}) {
        SCOPED_TRACE(c.Name);
        // The copy is removed so each case sees only what its own run made.
        QFile::remove(copy);
        static_cast<TRecordingMainWindow &>(MainWindow()).ClearCalls();
        host.calls.clear();
        OnLineWithUnretrievedData();
        host.retrievedBytes = 600;
        // resultsConverted decides whether the host's conversion puts its results in place.
        host.resultsConverted = c.Converted;

        EXPECT_TRUE(RetrieveAndConvert(host, true, 0));

        const QStringList shown = RecordedMainWindowCalls().filter(QStringLiteral("ShowTextFile"));
        // The MIT report is shown either way. The CIT report, the "chart base.DAT 1" call and the
        // copy come only after a conversion.
        EXPECT_TRUE(shown.contains(QStringLiteral("ShowTextFile(") + base + QStringLiteral(".MIT, false)")));
        EXPECT_EQ(shown.contains(QStringLiteral("ShowTextFile(") + base + QStringLiteral(".CIT, false)")), c.Converted);
        EXPECT_EQ(host.CallsStartingWith(QStringLiteral("chart")),
                  c.Converted ? QStringList{QStringLiteral("chart ") + base + QStringLiteral(".DAT 1")} : QStringList());
        EXPECT_EQ(QFile::exists(copy), c.Converted);
    }
}

// The sequence folder holds one retrieval's files: a copy into it that
// cannot be written is named with the system's reason, and every older copy
// stays, those before the failing one too.
TEST_F(RecorderOperations, ACopyIntoTheSequenceFolderThatCannotBeWrittenLeavesEveryOlderCopy)
{
    Core().CurrentLogger.SeqNumber = 3;
    const QString id = Core().CurrentLogger.RecorderID;
    const QString base = MainWindow().GetDataPath() + QStringLiteral("3") + id;
    const QString folder = MainWindow().GetDataPath() + QStringLiteral("3/");
    Link().MeasurementBaseName = base;
    const QStringList extensions{QStringLiteral(".DAT"), QStringLiteral(".CIT"), QStringLiteral(".DAB"),
                                 QStringLiteral(".OOR")};
    // Each of the four extensions takes its turn as the copy that fails.
    for (const QString &failing : extensions) {
        SCOPED_TRACE(failing.toStdString());
        boxes.clear();
        ASSERT_TRUE(QDir().mkpath(folder));
        // Every result file is written new, and every older copy holds "older copy".
        for (const QString &extension : extensions) {
            QFile result(base + extension);
            ASSERT_TRUE(result.open(QIODevice::WriteOnly));
            result.write("new");
            QFile older(folder + QStringLiteral("0-3") + id + extension);
            ASSERT_TRUE(older.open(QIODevice::WriteOnly));
            older.write("older copy");
        }
        OnLineWithUnretrievedData();
        host.retrievedBytes = 600;
        {
            // The fault hits only the copy with the failing extension.
            ScopedWriteFault fault({QStringLiteral("/0-3") + id + failing});
            // The retrieval still succeeds; the failure is told in one box.
            EXPECT_TRUE(RetrieveAndConvert(host, false, 0));
        }
        ASSERT_EQ(boxes.size(), 1u);
        // Which files are written, and which copies not.
        QStringList copies;
        QStringList results;
        for (const QString &extension : extensions) {
            copies.append(QStringLiteral("0-3") + id + extension);
            results.append(QStringLiteral("3") + id + extension);
        }
        // The box names the failing copy with its reason and lists every copy as not made and
        // every result as written, each list with its folder.
        EXPECT_EQ(boxes[0].Text, QStringLiteral("Cannot write file \"") + folder + QStringLiteral("0-3") + id + failing +
                                     QStringLiteral("\": No space left on device\rNone of the copies was made, and no "
                                                    "file was replaced: ") +
                                     copies.join(QStringLiteral(", ")) + QStringLiteral(" in \"") +
                                     QFileInfo(folder + copies[0]).path() +
                                     QStringLiteral("\".\rThe result files themselves are written: ") +
                                     results.join(QStringLiteral(", ")) + QStringLiteral(" in \"") +
                                     QFileInfo(base).path() + QStringLiteral("\"."));
        EXPECT_EQ(boxes[0].Caption, QStringLiteral("Retrieve Data"));
        // Every older copy keeps its old content, including those before the failing one.
        for (const QString &extension : extensions) {
            QFile kept(folder + QStringLiteral("0-3") + id + extension);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << extension.toStdString();
            EXPECT_EQ(kept.readAll(), QByteArray("older copy")) << extension.toStdString();
        }
        // The folder holds just the four copies, so no other file, hidden or not, is left behind.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), extensions.size());
    }
}

} // namespace
} // namespace pelagon
