/*
 * Tests the step wizards that the register functions build (start recorder, retrieve and view,
 * quick retrieve, com port and RF) and the single steps they are made of. WizardTest replaces the
 * wizard operations with lambdas that log to calls. Each test sets answers for message boxes, step
 * results or the picked type, then runs a wizard or a step and compares the call log and the boxes
 * shown. Tests that set Core().RecorderOnLine set it back to false before they end. A last test
 * checks which Wizards menu items show, and with which captions, for each type, line state and
 * production mode.
 */
#include "wizard_fixture.h"

#include "core/model/type_families.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/test_application.h"
#include "sequences/sequence_definition.h"
#include "shell/main_frame_state.h"
#include "shell/on_line_refusal.h"
#include "shell/type_change/select_recorder_type.h"

#include <QAction>

namespace pelagon::test {
namespace {

using StepWizardsTest = WizardTest;

TEST_F(StepWizardsTest, EachWizardCallsItsOperationsInWizardMode)
{
    // Off-line box recorder, OK at the insert box, multi mode off.
    answerBox = [](const QString &) { return IDOK; };
    UseType(TLoggerType(5));
    // One row per wizard: how to register it, how to read the registered handler back, and the
    // title, step captions and call log expected. The -1 in each expected call is the mode the
    // handler passes to a step in wizard mode.
    struct Run {
        const char *name;
        std::function<void()> reg;
        std::function<TWizardHandler *()> wizard;
        QString title;
        QStringList captions;
        QStringList calls;
    };
    // Start: IDOK passes the insert box with no call, and without multi mode the repeat step asks
    // nothing. Retrieve: "Retrieve 1 -1" asks for reports, and the Disconnect step logs Sleep.
    // Quick: reports off and mode 0. Its repeat question gets IDOK, which is not IDYES, so nothing
    // is posted.
    const std::vector<Run> runs{
        {"start", [] { RegisterStartRecorderWizard(nullptr); }, [] { return StepWizards().StartRecorder.get(); },
         "Start Recorder",
         {"Recorder Type", "Insert Recorder", "Connection", "Define Measurement Sequence", "Start Recorder",
          "Repeat Wizard"},
         {"SelectType -1", "Connect -1", "Define -1", "Start -1"}},
        {"retrieve", [] { RegisterRetrieveAndViewWizard(nullptr); },
         [] { return StepWizards().RetrieveAndView.get(); }, "Retrieve and View Data",
         {"Recorder Type", "Insert Recorder", "Connection", "Retrieve Data", "Disconnect", "Repeat Wizard"},
         {"SelectType -1", "Connect -1", "Retrieve 1 -1", "Sleep"}},
        {"quick", [] { RegisterQuickRetrieveWizard(nullptr); }, [] { return StepWizards().QuickRetrieve.get(); },
         "Quick Retrieve and Restart Recorder",
         {"Connection", "Retrieve Data", "Define Measurement Sequence", "Start Recorder", "Repeat Wizard"},
         // The quick wizard asks to repeat even without multi mode; No here.
         {"Connect -1", "Retrieve 0 0", "Define -1", "Start -1"}},
    };
    for (const Run &run : runs) {
        SCOPED_TRACE(run.name);
        // calls and boxes are fixture members shared by all rows, so each row starts from empty
        // lists.
        calls.clear();
        boxes.clear();
        // Registering fills the matching slot of StepWizards(), and the next line reads that slot.
        run.reg();
        TWizardHandler *wizard = run.wizard();
        ASSERT_NE(wizard, nullptr);
        EXPECT_EQ(wizard->Title(), run.title);
        QStringList captions;
        // Steps are counted and captioned through the handler itself, so the captions come from
        // the built wizard rather than from the table.
        for (int i = 0; i < wizard->GetStepCount(); ++i)
            captions.append(wizard->GetStepCaption(i));
        EXPECT_EQ(captions, run.captions);
        // Run returns only after the steps have run, so the log can be compared at once.
        wizard->Run();
        EXPECT_EQ(calls, run.calls);
    }
}

TEST_F(StepWizardsTest, AFailedStepEndsTheWizard)
{
    answerBox = [](const QString &) { return IDOK; };
    // One false answer makes every connect call fail. The wizard stops after Connect, so Define
    // and Start are never logged.
    results["Connect"] = {false};
    RegisterStartRecorderWizard(nullptr);
    StepWizards().StartRecorder->Run();
    EXPECT_EQ(calls, (QStringList{"SelectType -1", "Connect -1"}));
}

TEST_F(StepWizardsTest, StartRecorderOnAnOnLineRecorderSkipsTheTypeAndTheInsertBox)
{
    Core().RecorderOnLine = true;
    bool picked = false;
    // Swaps the logged type step for the real SelectNewRecorderType with a picker that only flags
    // a call. That is why no "SelectType" entry is expected; picked staying false shows that no
    // dialog was offered.
    WizardOperations().SelectNewRecorderType = [&](int mode) {
        return SelectNewRecorderType(
            mode, [&](const std::vector<TLoggerType> &, TLoggerType &) { return picked = true; },
            [](TLoggerType) {});
    };
    RegisterStartRecorderWizard(nullptr);
    StepWizards().StartRecorder->Run();
    EXPECT_FALSE(picked);
    // No insert box, no repeat question without multi mode.
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(calls, (QStringList{"Connect -1", "Define -1", "Start -1"}));
}

TEST_F(StepWizardsTest, RepeatStepAsksOnlyInMultiModeAndRunsTheItemAgainOnYes)
{
    // A widget application is needed because the QAction below is a widget-side object.
    ScopedWidgetApplication app;
    QAction item;
    // The object name is what the logged PostMenuCommand writes after "Post".
    item.setObjectName(QStringLiteral("Wizard_StartRecorder"));
    struct Case {
        bool onlyInMulti;
        bool multi;
        int answer;
        bool asked;
        bool posted;
    };
    // Fields: repeat only in multi mode, multi mode on, answer given, box expected, item posted.
    // Row 1 asks nothing because multi mode is off. Row 3 asks, but IDNO posts nothing. Row 4 asks
    // even without multi mode because onlyInMulti is false.
    const std::vector<Case> cases{
        {true, false, IDYES, false, false},
        {true, true, IDYES, true, true},
        {true, true, IDNO, true, false},
        {false, false, IDYES, true, true},
    };
    for (const Case &c : cases) {
        calls.clear();
        boxes.clear();
        SequenceSettings().NmsMultiMode = c.multi;
        answerBox = [&c](const QString &) { return c.answer; };
        // RepeatStep returns 1 in every case, whether or not it asks and whatever the answer.
        EXPECT_EQ(RepeatStep(&item, c.onlyInMulti), 1);
        ASSERT_EQ(boxes.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(boxes[0].Caption, QStringLiteral("Repeat wizard"));
            EXPECT_EQ(boxes[0].Text, QStringLiteral("Would you like to repeat this wizard for another logger?"));
            // Only the button-type and icon bits are compared, so other flag bits in the box don't
            // matter.
            EXPECT_EQ(boxes[0].Flags & (MB_TYPEMASK | MB_ICONMASK), MB_YESNO | MB_ICONQUESTION);
        }
        EXPECT_EQ(calls, c.posted ? QStringList{"Post Wizard_StartRecorder"} : QStringList{});
    }
}

TEST_F(StepWizardsTest, TheRealRepeatTriggersTheItemOnlyAfterTheWizardHasEnded)
{
    ScopedWidgetApplication app;
    // Restores the real operations, so PostMenuCommand is the real one rather than the logging
    // lambda.
    ResetWizardOperations();
    QAction item;
    int triggered = 0;
    QObject::connect(&item, &QAction::triggered, [&] { ++triggered; });
    answerBox = [](const QString &) { return IDYES; };
    // On IDYES the real post does not trigger the action straight away, so it cannot run inside
    // the wizard that is still ending.
    EXPECT_EQ(RepeatStep(&item, false), 1);
    EXPECT_EQ(triggered, 0);
    // The trigger was queued for the event loop; one pass of it fires it exactly once.
    QCoreApplication::processEvents();
    EXPECT_EQ(triggered, 1);
}

// Fixture with a fake system port list. Probing logs "Probe name rate" and fails for ports in
// busy. Opening the recorder port logs the port currently named in Link().ComPortNumber, so each
// "Open X" shows the step had already set the setting to X.
class ComPortSearchTest : public WizardTest {
protected:
    void SetUp() override
    {
        WizardTest::SetUp();
        // The settings start at a port that is absent from the list and busy, so it is probed
        // first and fails.
        Link().ComPortNumber = QStringLiteral("/dev/ttyS9");
        TWizardOperations &ops = WizardOperations();
        ops.ListSerialPorts = [this] { return ports; };
        ops.OpenTxPort = [this](const QString &port, int rate) {
            calls.append(QStringLiteral("Probe %1 %2").arg(Name(port)).arg(rate));
            return !busy.contains(port);
        };
        ops.OpenRecorderPort = [this](TLoggerType) {
            calls.append(QStringLiteral("Open ") + Name(Link().ComPortNumber));
            return true;
        };
        ops.CloseRecorderPort = [this] { calls.append(QStringLiteral("Close")); };
    }
    QStringList ports{"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyUSB1"};
    // The port of the settings (not a port the system lists) has gone.
    QStringList busy{"/dev/ttyS0", "/dev/ttyS9"};
};

// The answer is Yes only for the ttyUSB1 question. Trace: Close, then ttyS9 and ttyS0 fail.
// ttyUSB0 opens and gets No, then ttyUSB1 opens and gets Yes. That powers the panel, shows the
// indicator, saves the settings and returns 1, with two boxes shown.
TEST_F(ComPortSearchTest, YesKeepsThePortPowersItAndSavesTheSettings)
{
    UseType(TLoggerType(5));
    answerBox = [](const QString &text) { return text.startsWith(QStringLiteral("ttyUSB1")) ? IDYES : IDNO; };
    EXPECT_EQ(ComPortSearchStep(nullptr, WizardMode), 1);
    EXPECT_EQ(Link().ComPortNumber, QStringLiteral("/dev/ttyUSB1"));
    // All probes use 9600, whatever the type.
    EXPECT_EQ(calls, (QStringList{"Close", "Probe ttyS9 9600", "Probe ttyS0 9600", "Probe ttyUSB0 9600", "Open ttyUSB0",
                                  "Probe ttyUSB1 9600", "Open ttyUSB1", "Panel2 PowOn", "Indicator", "SaveSettings"}));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].Caption, QStringLiteral("Com Port Wizard"));
    EXPECT_EQ(boxes[0].Text, QStringLiteral("ttyUSB0\rDid the yellow PC-com light turn on?"));
    EXPECT_EQ(boxes[0].Flags & (MB_TYPEMASK | MB_ICONMASK), MB_YESNOCANCEL | MB_ICONQUESTION);
}

TEST_F(ComPortSearchTest, NoPortLeftShowsTheMessageOnceAndKeepsTheOldPort)
{
    // Type 1 asks about the cable instead of the yellow light.
    UseType(TLoggerType(1));
    answerBox = [](const QString &) { return IDNO; };
    // No to both open ports leaves none, so the step returns 0 and the setting goes back to
    // /dev/ttyS9.
    EXPECT_EQ(ComPortSearchStep(nullptr, WizardMode), 0);
    EXPECT_EQ(Link().ComPortNumber, QStringLiteral("/dev/ttyS9"));
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].Text, QStringLiteral("ttyUSB0\rIs the KelvaraCom cable connected to this port?"));
    EXPECT_EQ(boxes[2].Text, QString::fromLatin1(NoOtherPortsText));
    EXPECT_EQ(boxes[2].Caption, QString());
    EXPECT_EQ(boxes[2].Flags & MB_ICONMASK, MB_ICONWARNING);
    // After the search fails, the port is closed, the panel shows -Off- and the indicator is
    // updated, in that order. The settings are not saved.
    EXPECT_EQ(calls.mid(calls.size() - 3), (QStringList{"Close", "Panel2 -Off-", "Indicator"}));
    EXPECT_FALSE(calls.contains(QStringLiteral("SaveSettings")));

    // Not one port opens: the same single message.
    boxes.clear();
    // With every port busy nothing opens, so no port question comes before the one warning.
    busy.append(ports);
    EXPECT_EQ(ComPortSearchStep(nullptr, WizardMode), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, QString::fromLatin1(NoOtherPortsText));
}

TEST_F(ComPortSearchTest, CancelRestoresTheOldPortClosedAndOffWithoutTheMessage)
{
    UseType(TLoggerType(5));
    // Cancel at the first question stops the search at ttyUSB0. No further probe follows and no
    // "no other ports" message is shown.
    answerBox = [](const QString &) { return IDCANCEL; };
    EXPECT_EQ(ComPortSearchStep(nullptr, WizardMode), 0);
    EXPECT_EQ(Link().ComPortNumber, QStringLiteral("/dev/ttyS9"));
    EXPECT_EQ(boxes.size(), 1u);
    // Cancel ends like the failed search, with Close, -Off- and Indicator, but only one box was
    // shown.
    EXPECT_EQ(calls, (QStringList{"Close", "Probe ttyS9 9600", "Probe ttyS0 9600", "Probe ttyUSB0 9600", "Open ttyUSB0",
                                  "Close", "Panel2 -Off-", "Indicator"}));
}

// The search starts from the port the settings name (after a lost line, the
// one the user looks for), a pseudo-terminal the system does not list too,
// named as the status bar names it; a port the system lists is offered once.
TEST_F(ComPortSearchTest, TheSearchStartsFromThePortOfTheSettings)
{
    UseType(TLoggerType(5));
    struct Case {
        const char *Setting;
        QStringList Probes;
        const char *FirstQuestion;
    };
    // Fields: the setting, the ports probed in order, and the port named in the first question.
    // With this list a bare "3" resolves to /dev/ttyUSB1. In the "0" row the first question names
    // ttyUSB0 because ttyS0 is busy.
    const Case cases[] = {
        {"/dev/pts/3", {"/dev/pts/3", "/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyUSB1"}, "pts/3"},
        {"/dev/ttyUSB1", {"/dev/ttyUSB1", "/dev/ttyS0", "/dev/ttyUSB0"}, "ttyUSB1"},
        // A bare number is the system's port of that number.
        {"3", {"/dev/ttyUSB1", "/dev/ttyS0", "/dev/ttyUSB0"}, "ttyUSB1"},
        // None set: the system's order.
        {"0", {"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyUSB1"}, "ttyUSB0"},
    };
    // Only ttyS0 fails, so every other probed port opens and gets a question.
    busy = {"/dev/ttyS0"};
    QStringList probes;
    // Logs full paths rather than short names, to compare with the Probes column.
    WizardOperations().OpenTxPort = [&](const QString &port, int) {
        probes.append(port);
        return !busy.contains(port);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Setting);
        Link().ComPortNumber = QString::fromLatin1(c.Setting);
        probes.clear();
        boxes.clear();
        answerBox = [](const QString &) { return IDNO; };
        EXPECT_EQ(ComPortSearchStep(nullptr, WizardMode), 0);
        EXPECT_EQ(probes, c.Probes);
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes[0].Text,
                  QString::fromLatin1(c.FirstQuestion) + QStringLiteral("\rDid the yellow PC-com light turn on?"));
        // Every answer is No, so each run ends with the setting back where it started.
        EXPECT_EQ(Link().ComPortNumber, QString::fromLatin1(c.Setting));
    }
}

// From the Wizards menu the port search is refused while the recorder is
// on-line, with the box Settings > Communication gives: nothing closed,
// probed or changed. Off line it searches as before.
TEST_F(ComPortSearchTest, TheMenusPortWizardIsRefusedWhileTheRecorderIsOnLine)
{
    UseType(TLoggerType(5));
    // The same step and answers on-line and off line. Both return 0: refused on-line, cancelled
    // off line.
    for (const bool onLine : {true, false}) {
        SCOPED_TRACE(onLine ? "on-line" : "off line");
        Core().RecorderOnLine = onLine;
        calls.clear();
        boxes.clear();
        answerBox = [](const QString &) { return IDCANCEL; };
        // Cancel at the first off-line question makes 0 the expected result there too.
        EXPECT_EQ(ComPortWizardStep(nullptr, WizardMode), 0);
        ASSERT_FALSE(boxes.empty());
        if (onLine) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].Text, QString::fromLatin1(PortOnLineRefusal));
            EXPECT_EQ(boxes[0].Caption, QString());
            EXPECT_EQ(boxes[0].Flags & MB_ICONMASK, MB_ICONWARNING);
            EXPECT_TRUE(calls.isEmpty()) << calls.join(u'|').toStdString();
            EXPECT_EQ(Link().ComPortNumber, QStringLiteral("/dev/ttyS9"));
        } else {
            EXPECT_EQ(boxes[0].Caption, QStringLiteral("Com Port Wizard"));
            EXPECT_TRUE(calls.contains(QStringLiteral("Probe ttyUSB0 9600")));
        }
    }
    Core().RecorderOnLine = false;
    // The menu's wizard has this step.
    RegisterComPortWizard(nullptr, TLoggerType(5));
    // The wizard is registered off line and goes on-line only before Run, which shows the check is
    // made when the step runs, not when it is registered.
    Core().RecorderOnLine = true;
    boxes.clear();
    calls.clear();
    StepWizards().ComPort->Run();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, QString::fromLatin1(PortOnLineRefusal));
    EXPECT_TRUE(calls.isEmpty()) << calls.join(u'|').toStdString();
    Core().RecorderOnLine = false;
}

// Title and first caption follow the type passed at registration: type 0 gets the cable texts and
// type 5 the com box texts.
TEST_F(ComPortSearchTest, TheWizardIsTitledByTheTypeAtStartUp)
{
    RegisterComPortWizard(nullptr, TLoggerType(0));
    EXPECT_EQ(StepWizards().ComPort->Title(), QStringLiteral("Cable Connection"));
    EXPECT_EQ(StepWizards().ComPort->GetStepCaption(0), QStringLiteral("Check Cable"));
    RegisterComPortWizard(nullptr, TLoggerType(5));
    EXPECT_EQ(StepWizards().ComPort->Title(), QStringLiteral("Com Box Connection"));
    EXPECT_EQ(StepWizards().ComPort->GetStepCaption(0), QStringLiteral("Check Yellow Light"));
}

TEST_F(StepWizardsTest, RfTypeStepOffersTheRadioTypesOfTheEdition)
{
    // Of the three types given, the step offers only 24 and 27, starting at the current model 24.
    Core().CurrentLogger = TCurrentLogger({TLoggerType(5), TLoggerType(24), TLoggerType(27)});
    Core().CurrentLogger.Model = TLoggerType(24);
    struct Case {
        std::optional<TLoggerType> answer;
        std::uint8_t result;
        QStringList calls;
    };
    // No answer cancels and returns 0. Picking the current type returns 1 without a change.
    // Picking 27 returns 1 and changes the type.
    const std::vector<Case> cases{
        {std::nullopt, 0, {"Pick 24,27 at 24"}},
        {TLoggerType(24), 1, {"Pick 24,27 at 24"}},
        {TLoggerType(27), 1, {"Pick 24,27 at 24", "Change 27"}},
    };
    for (const Case &c : cases) {
        calls.clear();
        pickAnswer = c.answer;
        EXPECT_EQ(RfRecorderTypeStep(nullptr, WizardMode), c.result);
        EXPECT_EQ(calls, c.calls);
    }
    // An on-line recorder keeps its type: the step passes without a dialog.
    Core().RecorderOnLine = true;
    calls.clear();
    pickAnswer = TLoggerType(27);
    EXPECT_EQ(RfRecorderTypeStep(nullptr, WizardMode), 1);
    EXPECT_TRUE(calls.isEmpty()) << calls.join(u'|').toStdString();
    EXPECT_EQ(Core().CurrentLogger.GetLoggerType(), TLoggerType(24));
    Core().RecorderOnLine = false;
}

TEST_F(StepWizardsTest, RfWizardStartsRecorderAfterRecorderUntilCancelAtTheInsertBox)
{
    Core().CurrentLogger = TCurrentLogger({TLoggerType(24)});
    UseType(TLoggerType(24));
    pickAnswer = TLoggerType(24);
    int inserts = 0;
    // The first three insert boxes get OK and the fourth gets Cancel. That gives three
    // Connect/Start rounds after one pick, NewGroup and Define, and four boxes in all.
    answerBox = [&](const QString &) { return ++inserts <= 3 ? IDOK : IDCANCEL; };
    RegisterRfWizard(nullptr);
    EXPECT_EQ(StepWizards().Rf->Title(), QStringLiteral("RF-Wizard"));
    StepWizards().Rf->Run();
    EXPECT_EQ(calls, (QStringList{"Pick 24 at 24", "NewGroup", "Define -1", "Connect -1", "Start -1", "Connect -1",
                                  "Start -1", "Connect -1", "Start -1"}));
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[3].Caption, QStringLiteral("Wizard: Insert recorder"));

    // A failed start ends it at once.
    calls.clear();
    boxes.clear();
    answerBox = [](const QString &) { return IDOK; };
    // The first start succeeds and every later one fails. The second round ends at its Start, with
    // no further insert box.
    results["Start"] = {true, false};
    StepWizards().Rf->Run();
    // mid(3) skips the pick, NewGroup and Define, which don't depend on the start results.
    EXPECT_EQ(calls.mid(3), (QStringList{"Connect -1", "Start -1", "Connect -1", "Start -1"}));
}

TEST_F(StepWizardsTest, CompanionQueryAnswersSixtyWhileModalElseQueuesTheRfWizard)
{
    RegisterRfWizard(nullptr);
    // While a modal window is open the query answers 60 and neither runs nor queues the wizard.
    modalOpen = true;
    EXPECT_EQ(HandleRfWizardQuery({}), 60u);
    EXPECT_TRUE(queued.empty());
    EXPECT_TRUE(calls.isEmpty());

    modalOpen = false;
    // With no pick answer, the queued run stops at its type step, so "Pick..." is the last call.
    pickAnswer.reset();
    // Otherwise it answers 30 and hands the wizard run to Post, which the fixture queues rather
    // than runs.
    EXPECT_EQ(HandleRfWizardQuery(QByteArray("x")), 30u);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(calls, QStringList{"Queued"});
    // The queued request runs the wizard (cancelled at its type here).
    queued.front()();
    ASSERT_FALSE(calls.empty());
    EXPECT_TRUE(calls.last().startsWith(QStringLiteral("Pick")));
    // Running the RF wizard directly through HandleRunRfWizard returns 1.
    EXPECT_EQ(HandleRunRfWizard({}), 1u);
}

TEST_F(StepWizardsTest, WizardsMenuFollowsTypeLineAndMode)
{
    struct Case {
        int type;
        bool onLine;
        bool production;
        QString connection;
        bool convert;
        bool constants;
        QString port;
        bool portShown;
        bool rf;
    };
    // Fields per row: type, on-line, production, connection caption, whether convert, constants,
    // port wizard and RF are shown, and the port wizard caption. In these rows the connection item
    // reads "Recorder Wizard" only on-line, and convert shows only in production.
    const std::vector<Case> cases{
        {0, false, false, "Connection Wizard", false, true, "Cable Connection", true, false},
        {5, true, false, "Recorder Wizard", false, false, "ComBox Connection", true, false},
        {24, false, true, "Connection Wizard", true, false, "ComBox Connection", true, true},
        {26, false, false, "Connection Wizard", false, false, "ComBox Connection", true, true},
        {27, false, false, "Connection Wizard", false, false, "ComBox Connection", true, true},
        {31, false, false, "Connection Wizard", false, false, "Cable Connection", false, false},
        {31, false, true, "Connection Wizard", true, false, "Cable Connection", true, false},
        {25, true, false, "Recorder Wizard", false, false, "Cable Connection", false, false},
        {1, false, false, "Connection Wizard", false, false, "Cable Connection", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        const auto items = WizardMenuItems(TLoggerType(c.type), c.onLine, c.production);
        // Returns a copy of the named item. If the name is missing it records a failure and
        // returns a default item, so the remaining checks in the row still run.
        const auto find = [&](std::string_view name) {
            for (const TPerTypeMenuItem &item : items)
                if (item.Name == name)
                    return item;
            ADD_FAILURE() << name;
            return TPerTypeMenuItem{};
        };
        EXPECT_EQ(find("SimpleWizard1").Caption, c.connection);
        EXPECT_EQ(find("Wizard_ConvertAllFilesInDirectory").Shown, c.convert);
        EXPECT_EQ(find("InsertNewConstants").Shown, c.constants);
        EXPECT_EQ(find("Wizard_ComBoxConnection").Caption, c.port);
        EXPECT_EQ(find("Wizard_ComBoxConnection").Shown, c.portShown);
        EXPECT_EQ(find("WizardTelemetry").Shown, c.rf);
    }
}

} // namespace
} // namespace pelagon::test
