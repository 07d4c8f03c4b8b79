/*
 * Tests TWizardHandler, which runs a list of step functions with a caption each, and
 * TWizardHandlerForm, the docked panel that shows them. A step gets a context pointer and the mode
 * and returns a byte: 1 moves on, 0 ends the wizard, and 2 or 7 run the same step again. While it
 * runs, the handler tells its view to show the steps, highlight each step before it runs, and hide
 * at the end, including after a thrown error. Further tests cover the title, renaming the menu
 * item, refusing a nested run, the insert recorder step and the panel layout.
 */
#include "shell/wizards/wizard_handler.h"
#include "shell/wizards/wizard_handler_form.h"

#include "core/model/logger_type.h"
#include "core/state/core_state.h"
#include "core/test_application.h"
#include "core/util/kelvara_utils.h"
#include "shell_test_support.h"

#include <QAction>
#include <QDockWidget>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>

#include <stdexcept>

namespace pelagon::test {
namespace {

// What the panel was told, in order.
class RecordingView : public IWizardView {
public:
    void ShowSteps(const QString &title, const QStringList &captions) override
    {
        events.append(QStringLiteral("show ") + title + u':' + captions.join(u','));
        shown = true;
    }
    void HighlightStep(int index) override { events.append(QStringLiteral("step %1").arg(index)); }
    void HideWizard() override
    {
        events.append(QStringLiteral("hide"));
        shown = false;
    }
    QStringList events;
    bool shown = false;
};

// A step that answers from a list, then 0, counting its calls.
TWizardStep Answers(std::vector<std::uint8_t> answers, int &calls, std::vector<int> *modes = nullptr)
{
    return [answers = std::move(answers), &calls, modes](QString *context, int mode) -> std::uint8_t {
        // Every step call must get a context pointer.
        EXPECT_NE(context, nullptr);
        if (modes)
            modes->push_back(mode);
        const std::size_t at = std::size_t(calls++);
        return at < answers.size() ? answers[at] : 0;
    };
}

using WizardHandlerTest = ShellTest;

TEST_F(WizardHandlerTest, StepResultsGoOnRepeatOrEndInWizardMode)
{
    struct Case {
        const char *name;
        std::vector<std::uint8_t> first;
        std::vector<std::uint8_t> second;
        int firstCalls;
        int secondCalls;
        QStringList events;
    };
    // Fields: the answers of both steps, how often each runs, and the view log. {2, 7, 1} runs
    // step 0 three times. {0} hides before step 1 ever runs. {2, 0} at step 1 runs it twice, then
    // hides.
    const std::vector<Case> cases{
        {"one goes on", {1}, {1}, 1, 1,
         {"show T:A,B", "step 0", "step 1", "hide"}},
        {"two repeats the step", {2, 7, 1}, {1}, 3, 1,
         {"show T:A,B", "step 0", "step 0", "step 0", "step 1", "hide"}},
        {"zero at the first step hides at once", {0}, {1}, 1, 0, {"show T:A,B", "step 0", "hide"}},
        {"zero at the last step", {1}, {2, 0}, 1, 2, {"show T:A,B", "step 0", "step 1", "step 1", "hide"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int firstCalls = 0;
        int secondCalls = 0;
        std::vector<int> modes;
        // Set before each run so that the check after it shows the handler clears the switch
        // whichever way the wizard ends.
        Core().FullBatterySwitch = true;
        TWizardHandler wizard(nullptr, {Answers(c.first, firstCalls, &modes), Answers(c.second, secondCalls, &modes)},
                              {QStringLiteral("A"), QStringLiteral("B")}, QStringLiteral("T"));
        RecordingView view;
        RunWizard(wizard, &view);
        EXPECT_EQ(firstCalls, c.firstCalls);
        EXPECT_EQ(secondCalls, c.secondCalls);
        EXPECT_EQ(view.events, c.events);
        EXPECT_FALSE(Core().FullBatterySwitch);
        // RunWizard runs the steps in wizard mode, which reaches each step as -1.
        for (int mode : modes)
            EXPECT_EQ(mode, -1);
    }
}

TEST_F(WizardHandlerTest, AThrowingStepHidesThePanelClearsTheSwitchAndShowsTheMessage)
{
    // Both the library's error type and a standard exception are caught. RunWizard returns
    // normally, and the panel hides, the switch is cleared and the message text is shown with an
    // error icon.
    for (const bool kelvara : {true, false}) {
        boxes.clear();
        Core().FullBatterySwitch = true;
        TWizardHandler wizard(nullptr,
                              {[kelvara](QString *, int) -> std::uint8_t {
                                  if (kelvara)
                                      throw EKelvaraError(QStringLiteral("Cannot create /x"));
                                  throw std::runtime_error("Cannot create /x");
                              }},
                              {QStringLiteral("A")}, QStringLiteral("T"));
        RecordingView view;
        RunWizard(wizard, &view);
        EXPECT_EQ(view.events, (QStringList{"show T:A", "step 0", "hide"}));
        EXPECT_FALSE(Core().FullBatterySwitch);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Text, QStringLiteral("Cannot create /x"));
        EXPECT_EQ(boxes[0].Flags & MB_ICONMASK, MB_ICONERROR);
    }
}

TEST_F(WizardHandlerTest, HandlerKeepsCaptionsAndTitleAndRenamesItsMenuItem)
{
    ScopedWidgetApplication app;
    QAction item(QStringLiteral("Old"));
    int calls = 0;
    TWizardHandler wizard(&item, {Answers({1}, calls), Answers({1}, calls)},
                          {QStringLiteral("Recorder Type"), QStringLiteral("Insert Recorder")},
                          QStringLiteral("Start Recorder"));
    EXPECT_EQ(wizard.GetStepCount(), 2);
    EXPECT_EQ(wizard.GetStepCaption(1), QStringLiteral("Insert Recorder"));
    // An index past the last caption gives an empty string rather than failing.
    EXPECT_EQ(wizard.GetStepCaption(2), QString());
    wizard.SetTitle(QStringLiteral("Cable Connection"));
    EXPECT_EQ(wizard.Title(), QStringLiteral("Cable Connection"));
    // SetTitle also renames the menu item the handler was built with.
    EXPECT_EQ(item.text(), QStringLiteral("Cable Connection"));
}

TEST_F(WizardHandlerTest, AWizardStartedFromAStepOfAnotherDoesNotRun)
{
    int innerCalls = 0;
    TWizardHandler inner(nullptr, {Answers({1}, innerCalls)}, {QStringLiteral("X")}, QStringLiteral("Inner"));
    RecordingView view;
    TWizardHandler outer(nullptr,
                         {[&](QString *, int) -> std::uint8_t {
                             // The inner wizard is started while the outer one is still running,
                             // so it is refused: its step never runs and it adds nothing to the
                             // view log.
                             RunWizard(inner, &view);
                             return 1;
                         }},
                         {QStringLiteral("A")}, QStringLiteral("Outer"));
    RunWizard(outer, &view);
    EXPECT_EQ(innerCalls, 0);
    EXPECT_EQ(view.events, (QStringList{"show Outer:A", "step 0", "hide"}));
    // Once it has ended the other one runs.
    RunWizard(inner, &view);
    EXPECT_EQ(innerCalls, 1);
}

TEST_F(WizardHandlerTest, ACaptionWithoutItsStepEndsTheWizardThere)
{
    int calls = 0;
    // Two captions but one step: after step 0 returns 1 there is no step 1, so the wizard hides
    // there.
    TWizardHandler wizard(nullptr, {Answers({1}, calls)}, {QStringLiteral("A"), QStringLiteral("B")},
                          QStringLiteral("T"));
    RecordingView view;
    RunWizard(wizard, &view);
    EXPECT_EQ(calls, 1);
    ASSERT_FALSE(view.events.empty());
    EXPECT_EQ(view.events.last(), QStringLiteral("hide"));
}

TEST_F(WizardHandlerTest, InsertRecorderStepAsksForTheBoxOrTheCableUnlessOnLine)
{
    struct Case {
        TLoggerType type;
        bool onLine;
        int answer;
        std::uint8_t result;
        const char *text; // nullptr: no box
    };
    // Fields: type, on-line, box answer, expected result, and expected box text. On-line the step
    // returns 1 without asking. Off line, type 5 asks about the box and types 1 and 31 about the
    // cable; OK gives 1 and Cancel gives 0.
    const std::vector<Case> cases{
        {VostrelOrviNr, true, IDCANCEL, 1, nullptr},
        {TLoggerType(5), false, IDOK, 1, InsertIntoBoxText},
        {TLoggerType(5), false, IDCANCEL, 0, InsertIntoBoxText},
        {TLoggerType(1), false, IDOK, 1, ConnectCableText},
        {TLoggerType(31), false, IDCANCEL, 0, ConnectCableText},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.type));
        boxes.clear();
        UseType(c.type);
        Core().RecorderOnLine = c.onLine;
        answerBox = [&c](const QString &) { return c.answer; };
        EXPECT_EQ(InsertRecorderStep(nullptr, WizardMode), c.result);
        if (!c.text) {
            EXPECT_TRUE(boxes.empty());
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Caption, QStringLiteral("Wizard: Insert recorder"));
        EXPECT_EQ(boxes[0].Text, QString::fromLatin1(c.text));
        EXPECT_EQ(boxes[0].Flags & MB_TYPEMASK, MB_OKCANCEL);
        EXPECT_EQ(boxes[0].Flags & MB_ICONMASK, MB_ICONINFORMATION);
    }
}

// A title that wraps onto more lines than the usual 64 pixels hold makes
// the title panel higher: the label gets the height its text needs.
TEST_F(WizardHandlerTest, TheLongestTitleShowsWhole)
{
    ScopedWidgetApplication app;
    QMainWindow window;
    // The form is parented to the window but deleted by hand, which lets the test check what
    // deleting it does.
    auto *form = new TWizardHandlerForm(&window);
    for (const char *title : {"Quick", "Quick Retrieve and Restart Recorder", "Insert New Calibration Constants"}) {
        SCOPED_TRACE(title);
        form->ShowSteps(QString::fromLatin1(title), {QStringLiteral("Connection")});
        // Applies the layout now, so the heights below are the ones the title needs.
        form->TitlePnl->layout()->activate();
        EXPECT_GE(form->TitlePnl->height(), 64);
        const QLabel *label = form->TitleLbl;
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    }
    delete form;
}

TEST_F(WizardHandlerTest, PanelShowsTheStepsStressesTheCurrentOneAndASecondWizardReplacesThem)
{
    ScopedWidgetApplication app;
    QMainWindow window;
    auto *form = new TWizardHandlerForm(&window);
    // Building the form makes it the panel that WizardHandlerForm() returns.
    EXPECT_EQ(WizardHandlerForm(), form);
    EXPECT_EQ(form->WizardPnl->width(), WizardPanelWidth);
    EXPECT_EQ(window.dockWidgetArea(form->Dock()), Qt::LeftDockWidgetArea);

    int calls = 0;
    QStringList boldDuringSecond;
    // Run() gets no view here, so the registered form serves as the panel. Step 1 records which
    // labels are bold while it runs and returns 0, so step 2 never runs.
    TWizardHandler first(nullptr,
                         {Answers({1}, calls),
                          [&](QString *, int) -> std::uint8_t {
                              for (QLabel *label : form->StepLabels())
                                  if (label->styleSheet().contains(QStringLiteral("bold;")))
                                      boldDuringSecond.append(label->text());
                              EXPECT_TRUE(form->Dock()->isVisibleTo(&window));
                              return 0;
                          },
                          Answers({}, calls)},
                         {QStringLiteral("Connection"), QStringLiteral("Retrieve Data"), QStringLiteral("Repeat Wizard")},
                         QStringLiteral("Quick"));
    first.Run();
    // Only the running step's label is bold, so "Retrieve Data" is stressed and "Connection" is no
    // longer.
    EXPECT_EQ(boldDuringSecond, QStringList{QStringLiteral("Retrieve Data")});
    EXPECT_FALSE(form->Dock()->isVisibleTo(&window));
    // The labels stay until the next run.
    EXPECT_EQ(form->StepLabels().size(), 3);
    EXPECT_EQ(form->TitleLbl->text(), QStringLiteral("Quick"));

    // A second wizard replaces the first one's three labels and title with its own.
    TWizardHandler second(nullptr, {Answers({0}, calls)}, {QStringLiteral("Settings/Source")},
                          QStringLiteral("Convert All Files In Directory"));
    second.Run();
    ASSERT_EQ(form->StepLabels().size(), 1);
    EXPECT_EQ(form->StepLabels().at(0)->text(), QStringLiteral("Settings/Source"));
    EXPECT_EQ(form->TitleLbl->text(), QStringLiteral("Convert All Files In Directory"));
    // Deleting the form clears the registered panel, which the next line checks.
    delete form;
    EXPECT_EQ(WizardHandlerForm(), nullptr);
}

} // namespace
} // namespace pelagon::test
