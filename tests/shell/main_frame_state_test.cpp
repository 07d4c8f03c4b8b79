/*
 * Tests for the main frame's state and the free helpers around it. They cover status panel texts
 * and the link indicator, the quit and close questions, and the startup prompt. They also cover
 * opening and powering the recorder port on a worker while the GUI loop keeps turning, the
 * measurement start read from register images, and creation from the registry and settings. Type
 * changes and saving on close, a full disk included, are tested as well. The ShellTest fixture
 * supplies the recorded message boxes, the scripted answers (answerBox), the fake port, the system
 * port list and the recorded pauses. Creation runs CreateBeforeShow before CreateAfterShow, as the
 * main window would.
 */
#include "shell/main_frame_state.h"

#include "core/groups/logger_group.h"
#include "core/services/gui_posting.h"
#include "core/test_application.h"
#include "core/util/kelvara_utils.h"
#include "core/state/link_state.h"
#include "link/device/link_errors.h"
#include "link/device/link_object.h"
#include "platform/app_paths.h"
#include "platform/write_fault.h"
#include "shell/groups/group_listeners.h"
#include "shell/program_settings.h"
#include "shell/registry_values.h"
#include "shell/shell_state.h"
#include "shell_test_support.h"
#include "support/full_disk.h"
#include "support/run_until.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>
#include <memory>

using namespace pelagon;
using namespace pelagon::test;

namespace {

// The status posts of the workers, delivered to a state as the main window
// delivers them to its own.
class StatusToState : public QObject, public IMainFormStatusReceiver {
public:
    // Attaching in the constructor and detaching in the destructor ties delivery to this object's
    // lifetime, so posts stop reaching the state once the receiver goes out of scope.
    explicit StatusToState(MainFrameState &state) : state_(state)
    {
        TGuiReceivers::Attach(this, static_cast<IMainFormStatusReceiver *>(this));
    }
    ~StatusToState() override { TGuiReceivers::Detach(static_cast<IMainFormStatusReceiver *>(this)); }

    // Records for the link panel carry no usable text here; the state rebuilds that panel itself
    // from the port it holds, so they only trigger ShowLinkIndicator. Every other panel takes the
    // posted text unchanged.
    void SetStatusText(std::unique_ptr<RMainForm_StatusBar> record) override
    {
        if (record->Panel == LinkPanel)
            state_.ShowLinkIndicator();
        else
            state_.SetPanelText(record->Panel, record->Text);
    }

private:
    // Held by reference, so the receiver must be destroyed before the state it feeds.
    MainFrameState &state_;
};

class MainFrameStateTest : public ShellTest {
protected:
    // The port at start-up, run to its end with the GUI thread's loop turning.
    static void PowerOn(MainFrameState &state)
    {
        StatusToState receiver(state);
        // Returns false when a power-on cannot start, for instance while another recorder
        // operation runs; asserting here stops a test that would otherwise wait for nothing.
        ASSERT_TRUE(state.OpenPortAndPowerOn());
        ASSERT_TRUE(pelagon::testing::RunUntil([&state] { return !state.PortPowerOnRunning(); },
                                               "the port's power-on to end"));
        // RunUntil sees the worker finish, but the worker's last status posts may still be queued;
        // one more turn of the loop delivers them before the receiver goes away.
        QCoreApplication::processEvents();
    }

    // Gives every test a core application, so the queued posts and timers that the power-on tests
    // depend on can run.
    ScopedCoreApplication application;
};

TEST_F(MainFrameStateTest, SetDataPathAddsOneSeparatorToAPathWithoutOne)
{
    struct Case {
        QString path;
        QString stored;
    };
    // One separator is appended only when the path lacks one: a trailing slash is kept as is, the
    // empty path stays empty, and the root "/" is not doubled.
    const Case cases[] = {
        {"/data/Tessel hulma", "/data/Tessel hulma/"},
        {"/data/Tessel hulma/", "/data/Tessel hulma/"},
        {"", ""},
        {"/", "/"},
    };
    for (const Case &c : cases) {
        MainWindow().SetDataPath(c.path);
        EXPECT_EQ(MainWindow().GetDataPath(), c.stored) << c.path.toStdString();
    }
}

TEST_F(MainFrameStateTest, StatusPanelsStartWithTheirDesignTexts)
{
    const MainFrameState state;
    EXPECT_EQ(state.PanelText(0), "Tips");
    EXPECT_EQ(state.PanelText(1), "Meas.seq.nr: 9999");
    EXPECT_EQ(state.PanelText(2), "Online");
    EXPECT_EQ(state.PanelText(3), "Com");
    EXPECT_EQ(state.PanelText(4), "Dummy");
    // Five panels in all, with fixed pixel widths; indices 0..4 are the only valid panels.
    EXPECT_EQ(StatusPanelWidths, (std::array<int, 5>{360, 120, 50, 50, 10}));
}

TEST_F(MainFrameStateTest, PanelsOutsideTheBarAreIgnored)
{
    MainFrameState state;
    int changes = 0;
    state.PanelChanged = [&](int) { ++changes; };
    // Indices outside 0..4, on either side, are dropped without calling PanelChanged, so a stray
    // panel number cannot write past the bar.
    state.SetPanelText(5, "x");
    state.SetPanelText(-1, "x");
    EXPECT_EQ(changes, 0);
    state.SetPanelText(2, "PowOn");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(state.PanelText(2), "PowOn");
}

TEST_F(MainFrameStateTest, LinkIndicatorShowsUsbPortOrDashes)
{
    struct Case {
        TLoggerType type;
        bool production;
        bool open;
        QString text;
    };
    // USB-linked types show "USB" whatever the port state unless in production mode. There, and
    // for box types, an open port shows its name ("3" gives "COM3") and a closed one shows "---".
    const Case cases[] = {
        {VostrelCTDnr, false, false, "USB"}, {VostrelTDNr, false, true, "USB"},  {PTQuorvanNr, false, false, "USB"},
        {VostrelCTDnr, true, true, "COM3"},  {PTQuorvanNr, true, false, "---"}, {TesselHulmaNr, false, true, "COM3"},
        {TesselHulmaNr, false, false, "---"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LinkIndicatorText(c.type, c.production, c.open, "3"), c.text) << TypeNumber(c.type);
}

TEST_F(MainFrameStateTest, TheIndicatorNamesANumberedPortByNumberAndADeviceByItsName)
{
    struct Case {
        QString setting;
        QString name;
    };
    // A bare number is taken as a COM port number; a "/dev/" prefix is stripped, leaving any
    // sub-path such as "pts/7"; any other path is shown whole.
    const Case cases[] = {
        {"3", "COM3"},       {"12", "COM12"},       {"/dev/ttyUSB0", "ttyUSB0"},
        {"/dev/pts/7", "pts/7"}, {"/tmp/simport", "/tmp/simport"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PortIndicatorName(c.setting), c.name) << c.setting.toStdString();
}

TEST_F(MainFrameStateTest, BatteryPanelShowsTheRemainingPercentOnlyWhileOnLine)
{
    EXPECT_EQ(BatteryRemainingText(true, 85), "Battery Remaining: 85%");
    EXPECT_EQ(BatteryRemainingText(false, 85), "");

    MainFrameState state;
    // Each tick reads the on-line flag and the battery percent from the core state at that moment,
    // so changing them between ticks is enough to drive both branches.
    Core().RecorderOnLine = true;
    Core().BatteryCalcResult.BatteryNowPercent = 42;
    state.BatteryRemainingTimerTick();
    EXPECT_EQ(state.PanelText(BatteryPanel), "Battery Remaining: 42%");
    EXPECT_EQ(state.PanelText(LinkPanel), "Com");

    // Holding a USB device with the recorder off line empties the battery panel and makes the same
    // tick show "USB" in the link panel, where the first tick left the design text "Com".
    ComForm().HoldUsbDevice(std::make_shared<TFakeRecorderPort>(clock));
    Core().RecorderOnLine = false;
    state.BatteryRemainingTimerTick();
    EXPECT_EQ(state.PanelText(BatteryPanel), "");
    EXPECT_EQ(state.PanelText(LinkPanel), "USB");
}

TEST_F(MainFrameStateTest, ImportPatternsFollowTheEdition)
{
    // The caption embeds the pattern list of the given edition; edition 1 offers the most
    // extensions and edition 2 a subset.
    EXPECT_EQ(BrowseForImportCaption(3), "Browse for Datafile to Import (*.DAT;*.DAB;*.TSD;*.ROC;*.A90)");
    EXPECT_EQ(ImportPatterns(1), "*.DAT;*.DAB;*.TSD;*.ROC;*.BCD;*.BPD;*.A90;*.TNR;*.ACC;*.MAG");
    EXPECT_EQ(ImportPatterns(2), "*.DAT;*.DAB;*.TSD;*.ROC;*.BPD;*.A90");
}

TEST_F(MainFrameStateTest, QuitQuestionTextsForCableAndBoxTypes)
{
    struct Case {
        bool powered;
        bool cable;
        TKelvaraMessageBox box;
    };
    const int ask = MB_OKCANCEL | MB_SETFOREGROUND;
    // Only a powered port with a cable-connected type gets the unplug warning and the exclamation
    // icon. A powered box type gets a trailing "\r" after the question, and an unpowered port gets
    // the bare question whatever the link type.
    const Case cases[] = {
        {true, true,
         {"Quit Pelagon?\rIMPORTANT!\rUnplug cable from recorder before quitting!", "Exit Pelagon",
          ask | MB_ICONEXCLAMATION}},
        {true, false, {"Quit Pelagon?\r", "Exit Pelagon", ask | MB_ICONQUESTION}},
        {false, true, {"Quit Pelagon?", "Exit Pelagon", ask | MB_ICONQUESTION}},
        {false, false, {"Quit Pelagon?", "Exit Pelagon", ask | MB_ICONQUESTION}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QuitQuestionBox("Pelagon", c.powered, c.cable), c.box) << c.powered << c.cable;
}

// An old-type recorder on line blocks closing outright: one "Sorry!" box is shown, no quit
// question is asked even though answerBox would say OK, and nothing is logged as closed.
TEST_F(MainFrameStateTest, ClosingIsRefusedWhileAnOldTypeRecorderIsOnLine)
{
    Core().CurrentLogger.Model = VostrelOrviNr;
    Core().RecorderOnLine = true;
    Link().OldRecorderFlag = true;
    answerBox = [](const QString &) { return IDOK; };

    EXPECT_FALSE(MainFormCloseQuery());
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].Text,
              "The recorder is on-line!\rPlease put the recorder to sleep or start a new measurement sequence");
    EXPECT_EQ(boxes[0].Caption, "Sorry!");
    EXPECT_EQ(boxes[0].Flags, MB_OK | MB_ICONEXCLAMATION | MB_SETFOREGROUND);
    EXPECT_FALSE(EventLogText().contains("Closed Pelagon"));
}

// With the old-recorder flag clear, being on line does not block; the plain quit question follows
// because no port is powered.
TEST_F(MainFrameStateTest, AnOnLineRecorderOfNewerKindOnlyAsksToQuit)
{
    Core().CurrentLogger.Model = VostrelOrviNr;
    Core().RecorderOnLine = true;
    Link().OldRecorderFlag = false;
    answerBox = [](const QString &) { return IDOK; };

    EXPECT_TRUE(MainFormCloseQuery());
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].Text, "Quit Pelagon?");
}

TEST_F(MainFrameStateTest, QuittingWithAPoweredCablePortWarnsClosesThePortAndLogs)
{
    // The model decides the cable case of the question; opening the port through the fixture is
    // what makes it count as powered.
    Core().CurrentLogger.Model = VostrelQVnr; // cable-connected
    ASSERT_TRUE(OpenRecorderPort(VostrelQVnr));
    answerBox = [](const QString &) { return IDOK; };

    EXPECT_TRUE(MainFormCloseQuery());
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].Text, "Quit Pelagon?\rIMPORTANT!\rUnplug cable from recorder before quitting!");
    EXPECT_EQ(boxes[0].Caption, "Exit Pelagon");
    // Accepting the quit closes and unpowers the port before the close is logged.
    EXPECT_FALSE(port->IsOpen());
    EXPECT_FALSE(Link().PortPowered);
    EXPECT_TRUE(EventLogText().contains("]Closed Pelagon\r\n"));
}

// A group whose record lacks what it holds, and still cannot be written:
// the quit asks whether to end all the same, and No keeps the program.
TEST_F(MainFrameStateTest, NoToEndingWithAGroupsRecordUnwrittenKeepsTheProgram)
{
    // The group is created and its save fails under the first fault. The throw does not clear it
    // as current, so a group whose record was never written is left for the quit to find.
    Core().CurrentLogger.Model = TesselHulmaNr;
    {
        const ScopedWriteFault refused({QStringLiteral("/Trip.GRP"), 1, 0, EIO});
        EXPECT_THROW(TLoggerGroup::CreateNewCurrent(QStringLiteral("Trip"), {}, {&FileGroupListener()}, 3),
                     EGroupSaveError);
    }
    // A second fault on the same file makes the save during the quit fail as well.
    const ScopedWriteFault refused({QStringLiteral("/Trip.GRP"), 1, 0, EIO});
    // OK to the quit question and No to every other box, so the second box, the file error,
    // decides the outcome.
    answerBox = [](const QString &text) { return text.startsWith("Quit ") ? IDOK : IDNO; };

    EXPECT_FALSE(MainFormCloseQuery());
    ASSERT_EQ(boxes.size(), 2U);
    EXPECT_EQ(boxes[1].Caption, "File handle error");
    EXPECT_TRUE(boxes[1].Text.endsWith("\rEnd the program all the same?")) << boxes[1].Text.toStdString();
    EXPECT_NE(TLoggerGroup::Current(), nullptr);
    EXPECT_FALSE(EventLogText().contains("Closed Pelagon"));
    // The current group is process-wide state; clearing it keeps the group out of the tests that
    // follow.
    TLoggerGroup::SetCurrent(nullptr);
}

TEST_F(MainFrameStateTest, CancelKeepsTheProgramAndThePort)
{
    Core().CurrentLogger.Model = TesselHulmaNr;
    ASSERT_TRUE(OpenRecorderPort(TesselHulmaNr));
    answerBox = [](const QString &) { return IDCANCEL; };

    EXPECT_FALSE(MainFormCloseQuery());
    ASSERT_EQ(boxes.size(), 1U);
    // A box type with a powered port: the question ends in "\r" and asks without the exclamation
    // icon. Cancel leaves the port open and powered.
    EXPECT_EQ(boxes[0].Text, "Quit Pelagon?\r");
    EXPECT_EQ(boxes[0].Flags, MB_OKCANCEL | MB_ICONQUESTION | MB_SETFOREGROUND);
    EXPECT_TRUE(port->IsOpen());
    EXPECT_TRUE(Link().PortPowered);
    EXPECT_FALSE(EventLogText().contains("Closed Pelagon"));
}

TEST_F(MainFrameStateTest, StartupPromptFollowsTheRegistryAndRemembersTheAnswer)
{
    struct Case {
        int startup;
        bool yes;
        bool remember;
        TStartupAction action;
        bool asked;
        int storedAfter;
    };
    using enum TStartupAction;
    // A stored value of 0 asks each time. Yes runs the wizard and No opens and powers the port;
    // with "remember" ticked the choice is stored as 2 or 1, so the next start skips the question.
    // A stored 1 or 2 acts without asking, and any other value, such as 7, does nothing and stays
    // unchanged.
    const Case cases[] = {
        {0, true, true, RunConnectionWizard, true, 2},    {0, true, false, RunConnectionWizard, true, 0},
        {0, false, true, OpenPortAndPowerOn, true, 1},    {0, false, false, None, true, 0},
        {1, true, true, OpenPortAndPowerOn, false, 1},    {2, false, false, RunConnectionWizard, false, 2},
        {7, true, true, None, false, 7},
    };
    for (const Case &c : cases) {
        std::int32_t startup = c.startup;
        int asked = 0;
        // The callback gets the question text and returns Yes or No; it reports the "remember"
        // tick through its reference parameter, which StartupPromptAction reads after the call.
        const TStartupAction action = StartupPromptAction(startup, [&](const QString &text, bool &remember) {
            ++asked;
            EXPECT_EQ(text, "Run recorder connection wizard?");
            remember = c.remember;
            return c.yes;
        });
        EXPECT_EQ(action, c.action) << c.startup << c.yes << c.remember;
        EXPECT_EQ(asked, c.asked ? 1 : 0);
        EXPECT_EQ(startup, c.storedAfter);
    }
}

TEST_F(MainFrameStateTest, APortThatCannotBeOpenedAtStartIsReported)
{
    struct Case {
        const char *what;
        QString setting;
        bool openFails;
        QString portLine;
    };
    // A numeric setting picks a port from the system list counting from 1, so "2" needs a second
    // entry. "0" names none, and a path is tried as given. The port line of the message shows
    // which of these applied.
    const Case cases[] = {
        {"the default setting names no port", "0", false, "Port: none set"},
        {"a number past the system's port list", "2", false, "Port: 2 (no such port)"},
        {"the device refuses to open", FakePortPath, true, "Port: /dev/fake0"},
        {"a number picks a system port that refuses", "2", true, "Port: /dev/fake0"},
    };
    for (const Case &c : cases) {
        // Each case starts from a fresh fixture, so the link state, the port's injected fault and
        // the recorded boxes from the previous case do not carry over.
        Reset();
        boxes.clear();
        systemPorts = {"/dev/ttyS0"};
        if (c.openFails)
            systemPorts.append(FakePortPath);
        Link().ComPortNumber = c.setting;
        // The fault is armed on the fake port; it takes effect only when the chosen setting
        // actually reaches the fake device path.
        if (c.openFails)
            port->InjectFault(TFakeRecorderPort::TFault::OpenFails);
        MainFrameState state;
        PowerOn(state);
        ASSERT_EQ(boxes.size(), 1U) << c.what;
        // The box's own lines, then the port tried and where it is set.
        EXPECT_EQ(boxes[0].Text, "Device error\rUnable to access the communication port\rPort disable /Power off!\r" +
                                     c.portLine + "\rSet as Port in [Communication] of " + Shell().ProgramSettingsFile)
            << c.what;
        EXPECT_EQ(boxes[0].Caption, "Communication Fault!");
        EXPECT_EQ(boxes[0].Flags, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
        EXPECT_EQ(Link().LinkErrorCode, LinkDeviceError) << c.what;
        EXPECT_FALSE(Link().PortPowered) << c.what;
        EXPECT_FALSE(port->IsOpen()) << c.what;
        // After the failure the power panel reads "-Off-" and the link panel "---", as for a
        // closed port.
        EXPECT_EQ(state.PanelText(PowerPanel), "-Off-") << c.what;
        EXPECT_EQ(state.PanelText(LinkPanel), "---") << c.what;
    }
}

TEST_F(MainFrameStateTest, StartUpOpensThePortOfTheSettingsAndPowersTheRecorder)
{
    // The port path is written to the type's settings file, so this test checks that creation
    // reads it into the link state.
    WritePortSetting(TesselHulmaNr, FakePortPath);
    MainFrameState state;
    state.CreateBeforeShow({});
    state.CreateAfterShow();
    EXPECT_EQ(Link().ComPortNumber, FakePortPath);
    // Creation alone does not open the port; the indicator shows the closed state until PowerOn.
    EXPECT_EQ(state.PanelText(LinkPanel), "---");

    PowerOn(state);
    EXPECT_TRUE(boxes.empty());
    // A box type: RTS powers the box, DTR stays low without a KelvaraCom
    // cable; then the power-on pause.
    EXPECT_EQ(port->Events(), (QStringList{"0: open /dev/fake0 4800", "0: purge", "0: DTR off", "0: RTS on"}));
    // One pause of 500 ms follows raising RTS; Link().PowOn is left at its default here, and the
    // next test sets it to 2000 to change the pause.
    EXPECT_EQ(waits, std::vector<int>{500});
    EXPECT_TRUE(Link().PortPowered);
    EXPECT_EQ(Link().LinkErrorCode, LinkOK);
    EXPECT_EQ(state.PanelText(PowerPanel), "PowOn");
    EXPECT_EQ(state.PanelText(LinkPanel), "fake0");
}

TEST_F(MainFrameStateTest, TheGuiThreadKeepsRunningWhileThePowerOnPauseRuns)
{
    using namespace std::chrono_literals;
    Link().ComPortNumber = FakePortPath;
    // The pause length comes from PowOn, as the observer's check of 2000 ms below confirms.
    Link().PowOn = 2000;
    // The pause holds until the GUI thread has answered a queued call. Were
    // the pause on the GUI thread, nothing would answer and the hold would
    // give up after a while.
    std::promise<void> answer;
    std::shared_future<void> answered = answer.get_future().share();
    std::atomic<bool> pausing = false;
    std::atomic<bool> heldUntilAnswered = false;
    // The observer runs on the thread that pauses. It blocks there until the GUI thread fulfils
    // the promise, and records whether that came before HangDeadline.
    ComForm().Delay().SetWaitObserver([&](int ms, bool) {
        EXPECT_EQ(ms, 2000);
        pausing = true;
        heldUntilAnswered = answered.wait_for(test::HangDeadline) == std::future_status::ready;
    });

    MainFrameState state;
    StatusToState receiver(state);
    ASSERT_TRUE(state.OpenPortAndPowerOn());
    // OnlineRunning is set before OpenPortAndPowerOn returns, so any command checked right after
    // it already sees an operation in progress.
    EXPECT_TRUE(Shell().OnlineRunning);

    bool sawPause = false;
    QTimer queued;
    // A zero-interval timer fires on every turn of the GUI loop; the guard lets it act once, on
    // the first turn after the pause has begun.
    queued.callOnTimeout([&] {
        if (!pausing || sawPause)
            return;
        sawPause = true;
        // Meanwhile no command may start a second exchange.
        EXPECT_FALSE(state.OpenPortAndPowerOn());
        EXPECT_TRUE(state.PortPowerOnRunning());
        EXPECT_EQ(state.PanelText(PowerPanel), "Online");
        // Releasing the worker from the GUI thread proves that the GUI loop was still turning
        // during the pause.
        answer.set_value();
    });
    queued.start(0);
    ASSERT_TRUE(pelagon::testing::RunUntil([&state] { return !state.PortPowerOnRunning(); },
                                           "the port's power-on to end"));
    QCoreApplication::processEvents();

    EXPECT_TRUE(sawPause);
    EXPECT_TRUE(heldUntilAnswered);
    // The running flag is cleared once the worker ends, which is what lets a later power-on start.
    EXPECT_FALSE(Shell().OnlineRunning);
    EXPECT_TRUE(Link().PortPowered);
    EXPECT_EQ(state.PanelText(PowerPanel), "PowOn");
    EXPECT_EQ(state.PanelText(LinkPanel), "fake0");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainFrameStateTest, NoPowerOnStartsWhileAnotherRecorderOperationRuns)
{
    Link().ComPortNumber = FakePortPath;
    Shell().OnlineRunning = true;
    MainFrameState state;
    // A flag set by another operation refuses the request without opening the port. The refusal
    // leaves that flag set, since it belongs to the other operation.
    EXPECT_FALSE(state.OpenPortAndPowerOn());
    EXPECT_FALSE(state.PortPowerOnRunning());
    EXPECT_FALSE(port->IsOpen());
    EXPECT_TRUE(Shell().OnlineRunning);
}

TEST_F(MainFrameStateTest, AStateThatGoesWhilePoweringOnCutsThePauseAndWaits)
{
    using namespace std::chrono_literals;
    Link().ComPortNumber = FakePortPath;
    std::promise<void> entered;
    // Fulfilling the promise from the observer signals that the worker has reached the pause, so
    // the state below is destroyed while it is mid-pause.
    ComForm().Delay().SetWaitObserver([&](int, bool) { entered.set_value(); });
    {
        MainFrameState state;
        ASSERT_TRUE(state.OpenPortAndPowerOn());
        ASSERT_EQ(entered.get_future().wait_for(test::HangDeadline), std::future_status::ready);
    }
    EXPECT_FALSE(Shell().OnlineRunning);
    EXPECT_TRUE(port->IsOpen());
}

TEST_F(MainFrameStateTest, APortNumberFromOlderSettingsPicksThatSystemPort)
{
    // Settings written by older versions hold a port number; "2" selects the second system port,
    // here the fake device.
    systemPorts = {"/dev/ttyS0", "/dev/fake0"};
    Link().ComPortNumber = "2";
    Core().CurrentLogger.Model = VostrelQVnr; // cable-connected: DTR too
    Link().LinkBaudRate = 38400;
    MainFrameState state;
    PowerOn(state);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(port->Events(), (QStringList{"0: open /dev/fake0 38400", "0: purge", "0: DTR on", "0: RTS on"}));
    EXPECT_EQ(state.PanelText(PowerPanel), "PowOn");
    // The indicator names the port by the setting, so the number shows as "COM2" rather than the
    // device name.
    EXPECT_EQ(state.PanelText(LinkPanel), "COM2");
}

// A MID image of type 4 (TesselHulmaNr) with the start registers 18..23
// (day, month, year - 2000, second, minute, hour) and the delay registers.
RegisterImage OldStartImage(int day, int month, int year2000, int hour, int minute, int second, int delayWord,
                            int delayMinutes = 0, int delaySeconds = 0)
{
    // 319 bytes, the size creation gives the RID image; unset registers stay zero. The delay word
    // is stored low byte first at 62..63, followed by delay minutes at 64 and delay seconds at 65.
    RegisterImage mid(319);
    mid[18] = static_cast<std::uint8_t>(day);
    mid[19] = static_cast<std::uint8_t>(month);
    mid[20] = static_cast<std::uint8_t>(year2000);
    mid[21] = static_cast<std::uint8_t>(second);
    mid[22] = static_cast<std::uint8_t>(minute);
    mid[23] = static_cast<std::uint8_t>(hour);
    mid[62] = static_cast<std::uint8_t>(delayWord & 0xFF);
    mid[63] = static_cast<std::uint8_t>(delayWord >> 8);
    mid[64] = static_cast<std::uint8_t>(delayMinutes);
    mid[65] = static_cast<std::uint8_t>(delaySeconds);
    return mid;
}

TMeasurementStart At(int year, int month, int day, int hour, int minute, int second)
{
    // Builds the expected start from calendar fields with zero milliseconds, in the same encoding
    // CalcMidStartDateTime returns.
    return {EncodeDate(year, month, day), EncodeTime(hour, minute, second, 0)};
}

TEST_F(MainFrameStateTest, MeasurementStartAddsTheDelayWithCalendarCarries)
{
    constexpr std::uint8_t oldFirmware = 5;  // below both thresholds of type 4
    constexpr std::uint8_t newFirmware = 12; // delay in minutes, no full start date
    struct Case {
        const char *what;
        RegisterImage mid;
        std::uint8_t firmware;
        TMeasurementStart start;
    };
    // Old firmware counts the delay word in hours, plus the minute and second registers. For
    // example, 1080 hours is 45 days: from 20 January, 11 days reach 31 January and 28 more reach
    // 28 February, so the last 6 land on 6 March. Likewise 23:59:30 on 31 January plus 45 seconds
    // gives 00:00:15 on 1 February, and 22:00 on 31 December plus 3 hours gives 01:00 on 1 January
    // of the next year.
    const Case cases[] = {
        {"seconds carry into the next month", OldStartImage(31, 1, 23, 23, 59, 30, 0, 0, 45), oldFirmware,
         At(2023, 2, 1, 0, 0, 15)},
        {"15 days from the 20th of a 30-day month", OldStartImage(20, 4, 23, 8, 0, 0, 360), oldFirmware,
         At(2023, 5, 5, 8, 0, 0)},
        {"45 days from 20 January of a common year", OldStartImage(20, 1, 23, 8, 0, 0, 1080), oldFirmware,
         At(2023, 3, 6, 8, 0, 0)},
        {"month and day 0 read as 1 January", OldStartImage(0, 0, 255, 0, 0, 0, 0), oldFirmware,
         At(2255, 1, 1, 0, 0, 0)},
        {"minute delay counts from 1", OldStartImage(10, 6, 23, 10, 0, 0, 61), newFirmware,
         At(2023, 6, 10, 11, 0, 0)},
        {"hours past midnight at the year's end", OldStartImage(31, 12, 23, 22, 0, 0, 3, 0, 0), oldFirmware,
         At(2024, 1, 1, 1, 0, 0)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CalcMidStartDateTime(c.mid, TesselHulmaNr, c.firmware, true), c.start) << c.what;
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainFrameStateTest, MeasurementStartOfNewFirmwareIsTheImageStartDate)
{
    RegisterImage mid(319);
    // Firmware 17 takes the start directly from registers 24..29, in the order year - 2000, month,
    // day, hour, minute and second, with no delay added.
    const std::uint8_t fields[] = {23, 6, 15, 12, 30, 45};
    for (int i = 0; i < 6; ++i)
        mid[24 + i] = fields[i];
    EXPECT_EQ(CalcMidStartDateTime(mid, TesselHulmaNr, 17, true), At(2023, 6, 15, 12, 30, 45));
    EXPECT_TRUE(boxes.empty());

    // An impossible month is replaced by January whether or not a box may be shown; the last
    // argument only decides whether "Error in recorder start date" is reported.
    mid[25] = 13; // no such month
    EXPECT_EQ(CalcMidStartDateTime(mid, TesselHulmaNr, 17, false), At(2023, 1, 15, 12, 30, 45));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(CalcMidStartDateTime(mid, TesselHulmaNr, 17, true), At(2023, 1, 15, 12, 30, 45));
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].Text, "Error in recorder start date");
}

TEST_F(MainFrameStateTest, AStartInNextYearIsKeptOneTwoYearsAheadBecomesThisYear)
{
    const int thisYear = QDate::currentDate().year();
    RegisterImage mid(319);
    // The year is relative to today, so the test keeps its meaning as the calendar moves on.
    const std::uint8_t fields[] = {static_cast<std::uint8_t>(thisYear + 1 - 2000), 3, 10, 8, 0, 0};
    for (int i = 0; i < 6; ++i)
        mid[24 + i] = fields[i];
    EXPECT_EQ(CalcMidStartDateTime(mid, TesselHulmaNr, 17, true), At(thisYear + 1, 3, 10, 8, 0, 0));
    EXPECT_TRUE(boxes.empty());

    // A start two years ahead is taken as an error: the year falls back to the current one and the
    // box is shown.
    mid[24] = static_cast<std::uint8_t>(thisYear + 2 - 2000);
    EXPECT_EQ(CalcMidStartDateTime(mid, TesselHulmaNr, 17, true), At(thisYear, 3, 10, 8, 0, 0));
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].Text, "Error in recorder start date");
}

TEST_F(MainFrameStateTest, MeasurementStartOfAShortImageKeepsTheInitialValues)
{
    // An empty image is too short to read any register, so the initial date and time come back
    // untouched and no box is raised.
    EXPECT_EQ(CalcMidStartDateTime(RegisterImage(), TesselHulmaNr, 5, true),
              (TMeasurementStart{TDateTime(2000.0), TDateTime(0.0)}));
}

TEST_F(MainFrameStateTest, CreationReadsTheTypeFromTheRegistry)
{
    struct Case {
        const char *registry;
        TLoggerType type;
    };
    // Each case reloads the registry file and creates a fresh state; a type number that is out of
    // range or not offered falls back to the first allowed type, TesselZervaNr.
    const Case cases[] = {
        {"", TesselHulmaNr},                      // default 5 in edition 3
        {"[Recorder]\r\nNr=1\r\n", TesselZervaNr},   // type 0 is not offered: the first allowed type
        {"[Recorder]\r\nNr=0\r\n", TesselZervaNr},   // no type at all
        {"[Recorder]\r\nNr=24\r\n", TesselHeartNr},  // type 23
        {"[Recorder]\r\nNr=200\r\n", TesselZervaNr},
    };
    for (const Case &c : cases) {
        Reset();
        WriteRegistryFile(c.registry);
        ASSERT_TRUE(LoadRegistryValues());
        MainFrameState state;
        state.CreateBeforeShow({});
        EXPECT_EQ(Core().CurrentLogger.GetLoggerType(), c.type) << c.registry;
    }
}

TEST_F(MainFrameStateTest, ProductionModeComesFromTheRegistryOrTheKeyword)
{
    struct Case {
        const char *registry;
        QStringList arguments;
        bool production;
    };
    // The keyword counts only as the first argument, in any letter case; the same word in second
    // place does not switch the mode on. The registry's M value is the other way in.
    const Case cases[] = {
        {"", {}, false},
        {"[Mode]\r\nM=99\r\n", {}, false},
        {"[Mode]\r\nM=38\r\n", {}, true},
        {"", {"QUIVEL"}, true},
        {"", {"quiVel"}, true},
        {"", {"other", "QUIVEL"}, false},
    };
    for (const Case &c : cases) {
        Reset();
        WriteRegistryFile(c.registry);
        ASSERT_TRUE(LoadRegistryValues());
        MainFrameState state;
        state.CreateBeforeShow(c.arguments);
        EXPECT_EQ(Core().DebugMode, c.production) << c.registry << c.arguments.join(' ').toStdString();
    }
}

TEST_F(MainFrameStateTest, CreationSetsUpTheFoldersOfTheType)
{
    Core().CurrentLogger.RecorderID = "U1234";
    Core().CurrentLogger.SeqNumber = 7;
    MainFrameState state;
    state.CreateBeforeShow({});
    state.CreateAfterShow();

    // The type's data folder is the data folder plus the type's name, and GetDataPath gives it
    // with one trailing separator.
    const QString typeFolder = DataFolder() + "/Tessel hulma";
    EXPECT_EQ(state.ExeDir, ProgramFolder());
    EXPECT_EQ(state.ArcDir, DataFolder());
    EXPECT_EQ(Shell().DefaultDataDir, typeFolder);
    EXPECT_EQ(Core().DataDirectory, typeFolder);
    EXPECT_EQ(MainWindow().GetDataPath(), typeFolder + "/");
    EXPECT_EQ(Shell().ProgramSettingsFile, ProgramSettingsFile(TesselHulmaNr));
    EXPECT_TRUE(QFileInfo::exists(ProgramSettingsFile(TesselHulmaNr)));
    EXPECT_TRUE(QFileInfo(typeFolder).isDir());
    EXPECT_TRUE(QFileInfo(state.NmsDir).isDir());
    EXPECT_TRUE(QFileInfo(state.RbdDir).isDir());
    EXPECT_EQ(state.TempletsFile, DataFolder() + "/Templets.INI");
    // Creation resets the current recorder to not connected, with no ID, sequence 0 and the type's
    // default firmware, so nothing of a recorder from an earlier run shows.
    EXPECT_TRUE(Core().CurrentLogger.NotConnected);
    EXPECT_EQ(Core().CurrentLogger.RecorderID, "");
    EXPECT_EQ(Core().CurrentLogger.SeqNumber, 0);
    EXPECT_EQ(Core().CurrentLogger.FirmwareVersion, DefaultFirmwareVersion[TesselHulmaNr]);
    EXPECT_EQ(Core().RidImage.size(), 319U);
    EXPECT_EQ(Core().RidImage[1], 1);
    EXPECT_TRUE(EventLogText().contains("]Started Pelagon\r\n"));

    // Once created, every panel is empty except the link indicator, which shows "---" for the
    // unopened port.
    EXPECT_EQ(state.PanelText(0), "");
    EXPECT_EQ(state.PanelText(1), "");
    EXPECT_EQ(state.PanelText(2), "");
    EXPECT_EQ(state.PanelText(3), "---");
    EXPECT_EQ(state.PanelText(4), "");

    SetApplicationTitle("Pelagon 4.00");
    // The caption joins the application title, the type name and the data path, separated by " -
    // ".
    EXPECT_EQ(state.Caption(), "Pelagon 4.00 - Tessel hulma - " + typeFolder + "/");
}

TEST_F(MainFrameStateTest, ADataFolderThatCannotBeMadeStopsCreation)
{
    // A file where the data folder should be.
    QFile blocker(home_.path() + "/data");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    MainFrameState state;
    try {
        state.CreateBeforeShow({});
        FAIL() << "no exception";
    } catch (const EKelvaraError &error) {
        // The message names both the folder that failed and where the data folder setting comes
        // from, so the user can see which environment variable to change.
        EXPECT_EQ(error.Message(), "Cannot create " + DataFolder() + "/Tessel hulma\r\rThe data folder " +
                                       DataFolder() + " is set by the environment variable PELAGON_HOME (" +
                                       home_.path() + ").");
    }
}

TEST_F(MainFrameStateTest, TheDefaultDataFolderTakenInsteadLetsCreationGoOn)
{
    QFile blocker(home_.path() + "/data");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QTemporaryDir homeFolder; // HOME, below which the default data folder lies
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", homeFolder.path().toLocal8Bit());
    // The one box asks whether to fall back to the default folder; answering Yes makes creation go
    // on below the temporary HOME.
    answerBox = [](const QString &) { return IDYES; };

    MainFrameState state;
    EXPECT_NO_THROW(state.CreateBeforeShow({}));
    const QString folder = homeFolder.path() + "/.local/share/Kelvara/Pelagon/Tessel hulma";
    EXPECT_EQ(Core().DataDirectory, folder);
    EXPECT_EQ(MainWindow().GetDataPath(), folder + u'/');
    EXPECT_EQ(boxes.size(), 1U);
    // The fallback choice and HOME are both process-wide, so they are restored before the
    // following tests run.
    UseDefaultDataFolder(false);
    qputenv("HOME", savedHome);
}

TEST_F(MainFrameStateTest, ATypeChangeSwitchesFoldersSettingsAndRegistry)
{
    MainFrameState state;
    state.CreateBeforeShow({});
    state.CreateAfterShow();
    MainWindow().SetDataFileName("/x/1U1234.MID");
    Shell().RecorderFile = "/x/U1234.RID";
    Shell().RecorderFilesBase = "/x/U1234";
    state.SetPanelText(SequencePanel, "Meas.seq.no: 1");
    // Everything set here belongs to a recorder of the old type and should be cleared by the
    // change.
    Shell().RecentMeasurements = QStringList{"/x/1U1234.MID"};
    // The new type's own settings file, as edited by hand.
    ASSERT_TRUE(EnsureFolder(ProgramSettingsFolder()));
    {
        QFile file(ProgramSettingsFile(TesselZervaNr));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Formats]\r\nTD=4\r\n[History]\r\nLastRecorder1=/d/Z1.RID\r\n");
    }

    // The change reads the new type's own settings file, hence 4 decimals and the one recent
    // recorder listed in it. It also rewrites the registry with the new type's number and name.
    state.ChangeRecorderType(TesselZervaNr);
    EXPECT_EQ(Core().CurrentLogger.GetLoggerType(), TesselZervaNr);
    EXPECT_EQ(Core().DataDirectory, DataFolder() + "/Tessel zerva");
    EXPECT_EQ(MainWindow().GetDataPath(), DataFolder() + "/Tessel zerva/");
    EXPECT_EQ(MainWindow().DataFileName(), "");
    // The recorder of the other type is no longer open.
    EXPECT_EQ(Shell().RecorderFile, "");
    EXPECT_EQ(Shell().RecorderFilesBase, "");
    EXPECT_EQ(state.PanelText(SequencePanel), "");
    EXPECT_EQ(Core().TemperatureUnits.Decimals, 4);
    EXPECT_EQ(Shell().RecentRecorders, QStringList{"/d/Z1.RID"});
    EXPECT_TRUE(Shell().RecentMeasurements.isEmpty());
    const IniFile registry(RegistryFileName());
    EXPECT_EQ(registry.ReadInteger("Recorder", "Nr", 0), 6);
    EXPECT_EQ(registry.ReadString("Recorder", "Type", ""), "Tessel zerva-T");
}

TEST_F(MainFrameStateTest, ATypeChangeClosesAPoweredPortAndTakesTheNewSpeed)
{
    MainFrameState state;
    state.CreateBeforeShow({});
    state.CreateAfterShow();
    // The type created by default links at 4800 baud; the change below must replace that speed
    // with the new type's own.
    EXPECT_EQ(Link().LinkBaudRate, 4800);
    Link().ComPortNumber = FakePortPath;
    PowerOn(state);
    ASSERT_TRUE(Link().PortPowered);

    // A powered port is closed and unpowered by a type change. The power panel is blanked with
    // spaces instead of showing "-Off-", and no box is raised.
    state.ChangeRecorderType(TesselIrvaNr);
    EXPECT_FALSE(port->IsOpen());
    EXPECT_FALSE(Link().PortPowered);
    EXPECT_EQ(state.PanelText(PowerPanel), "     ");
    EXPECT_EQ(Link().LinkBaudRate, 2400);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainFrameStateTest, ClosingSavesTheSettingsAndTheRegistryWithTheType)
{
    Core().CurrentLogger.Model = TesselIrvaNr;
    Core().TemperatureUnits.Decimals = 3;
    Shell().RegistryValues.WizardStartup = 2;
    MainFrameState state;
    // SaveOnClose writes the type to the registry, the wizard startup value alongside it, and the
    // format settings to the type's own settings file.
    state.SaveOnClose();
    const IniFile registry(RegistryFileName());
    EXPECT_EQ(registry.ReadInteger("Recorder", "Nr", 0), 17);
    EXPECT_EQ(registry.ReadString("Recorder", "Type", ""), "Tessel irva-T");
    EXPECT_EQ(registry.ReadInteger("Connection Wizard", "Startup", 0), 2);
    EXPECT_EQ(IniFile(ProgramSettingsFile(TesselIrvaNr)).ReadInteger("Formats", "TD", 0), 3);
}

TEST_F(MainFrameStateTest, FilesThatCannotBeWrittenAtClosingAreShownAndLogged)
{
    Core().CurrentLogger.Model = TesselIrvaNr;
    // Folders where the files should be.
    ASSERT_TRUE(EnsureFolder(ProgramSettingsFile(TesselIrvaNr)));
    ASSERT_TRUE(EnsureFolder(RegistryFileName()));
    MainFrameState state;
    state.SaveOnClose();
    // Both failures are gathered into a single box and written to the event log, so one failed
    // file does not hide the other.
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_TRUE(boxes[0].Text.startsWith("The settings could not be saved:\r")) << boxes[0].Text.toStdString();
    EXPECT_TRUE(boxes[0].Text.contains(ProgramSettingsFile(TesselIrvaNr)));
    EXPECT_TRUE(boxes[0].Text.contains(RegistryFileName()));
    EXPECT_EQ(boxes[0].Flags, MB_OK | MB_ICONERROR);
    const QString log = EventLogText();
    EXPECT_TRUE(log.contains(ProgramSettingsFile(TesselIrvaNr))) << log.toStdString();
    EXPECT_TRUE(log.contains(RegistryFileName())) << log.toStdString();
}

namespace {

QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened yields a marker distinct from any settings content, so a
    // vanished file cannot compare equal to the bytes it held before.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

// Closing on a full disk: both settings files keep what the last save wrote
// (the type and the port with them), and the message names each file.
class FullDiskClosingTest : public MainFrameStateTest {
protected:
    void SaveThenCloseOnAFullDisk(const std::function<void()> &fillDisk)
    {
        // A first save on a healthy disk sets the baseline bytes that the failing save must leave
        // intact.
        Core().CurrentLogger.Model = TesselIrvaNr;
        Core().TemperatureUnits.Decimals = 3;
        MainFrameState state;
        state.SaveOnClose();
        ASSERT_TRUE(boxes.empty());
        const QString settings = ProgramSettingsFile(TesselIrvaNr);
        const QByteArray registryBefore = FileBytes(RegistryFileName());
        const QByteArray settingsBefore = FileBytes(settings);
        ASSERT_TRUE(registryBefore.contains("Nr=17"));
        ASSERT_TRUE(settingsBefore.contains("TD=3"));

        // Changing the values ensures that a save reaching the disk would alter the files, so
        // unchanged bytes prove that nothing was written.
        Core().TemperatureUnits.Decimals = 5;
        Shell().RegistryValues.WizardStartup = 2;
        fillDisk();
        ASSERT_EQ(boxes.size(), 1U);
        EXPECT_TRUE(boxes[0].Text.startsWith("The settings could not be saved:\r")) << boxes[0].Text.toStdString();
        EXPECT_TRUE(boxes[0].Text.contains("Cannot write file \"" + settings + "\": " + reason_));
        EXPECT_TRUE(boxes[0].Text.contains("Cannot write file \"" + RegistryFileName() + "\": " + reason_));
        EXPECT_EQ(FileBytes(RegistryFileName()), registryBefore);
        EXPECT_EQ(FileBytes(settings), settingsBefore);
        // Only the settings file remains in its folder, hidden files included, so a failed save
        // leaves no partial or temporary file beside it.
        EXPECT_EQ(QDir(ProgramSettingsFolder()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QFileInfo(settings).fileName()});
    }

    QString reason_;
};

TEST_F(FullDiskClosingTest, WithAFailingWriterTheSettingsFilesStayAsTheyWere)
{
    reason_ = QStringLiteral("File too large");
    SaveThenCloseOnAFullDisk([] {
        // The file size limit lasts only for this save; any write past 20 bytes fails with the
        // reason set above.
        test::ScopedFileSizeLimit limit(20);
        MainFrameState().SaveOnClose();
    });
}

TEST_F(FullDiskClosingTest, OnAFullFileSystemTheSettingsFilesStayAsTheyWere)
{
    // A small tmpfs mounted over the configuration folder; where mounting is not possible the test
    // is skipped, not failed.
    test::ScopedTmpfs disk(ConfigFolder(), 64 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.SkipReason();
    reason_ = QStringLiteral("No space left on device");
    SaveThenCloseOnAFullDisk([&] {
        // Filling the disk after the baseline save means the failing save is the only write to
        // meet the full file system.
        ASSERT_TRUE(disk.Fill());
        MainFrameState().SaveOnClose();
    });
}

TEST_F(MainFrameStateTest, StartupFirmwareIsTheNewestKnownExceptForType0)
{
    // VostrelOrviNr starts at a fixed version 17, while TesselHulmaNr takes its entry from
    // DefaultFirmwareVersion.
    EXPECT_EQ(StartupFirmwareVersion(VostrelOrviNr), 17);
    EXPECT_EQ(StartupFirmwareVersion(TesselHulmaNr), DefaultFirmwareVersion[TesselHulmaNr]);
}

} // namespace
