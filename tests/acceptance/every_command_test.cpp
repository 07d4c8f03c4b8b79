// Every command the menus offer, tried in the states a user meets: the
// program as first started, connected to a recorder, after a retrieval and
// after Window > Close All. Each command that is shown and enabled is chosen
// once; it must open a window, show a box, or do what it is for (Connect puts
// the recorder on line, Disconnect off line, Exit closes the program). A
// command that does nothing fails, as does a box that names a file by its
// extension alone, an error box that is not among the ones the command is
// known to show in that state, a box that says a file which is there does
// not exist, and, where there is a current measurement (after a retrieval,
// after Close All), a box that says there is none. Every window a command opens is closed
// again: dialogs are cancelled as soon as they show, so the run never waits
// for a user.
#include "acceptance_fixture.h"

#include "core/services/chart_services.h"
#include "core/util/kelvara_utils.h"
#include "shell/wizards/step_wizards.h"

#include <QDialog>
#include <QFileDialog>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStatusBar>

#include <algorithm>
#include <iostream>
#include <optional>

namespace pelagon::test {
namespace {

enum class TMenuState { FirstStart, Connected, ConnectedHeartRate, AfterRetrieval, AfterCloseAll };

struct TStateCase {
    const char *Name;
    TMenuState State;
    TLoggerType Type;
};

const TStateCase StateCases[] = {
    {"FirstStart", TMenuState::FirstStart, TesselZervaNr},
    {"Connected", TMenuState::Connected, TesselZervaNr},
    {"ConnectedHeartRate", TMenuState::ConnectedHeartRate, TesselHeartNr},
    {"AfterRetrieval", TMenuState::AfterRetrieval, TesselZervaNr},
    {"AfterCloseAll", TMenuState::AfterCloseAll, TesselZervaNr},
};

// The windows a recorder operation shows while it works and closes itself.
bool ClosesItself(const QWidget &window)
{
    static const QStringList titles{QStringLiteral("Connecting and Retrieving ID"),
                                    QStringLiteral("Retrieve Data from Recorder"),
                                    QStringLiteral("Start New Measurement Sequence"),
                                    QStringLiteral("Please Wait !"),
                                    QStringLiteral("Sleep Mode"),
                                    QStringLiteral("Erase Total Flash in Sarvo-F "),
                                    QStringLiteral("Restore Recorder Backup Data ")};
    return titles.contains(window.windowTitle());
}

// A box that names a file by its extension alone: the name it was to carry was
// empty. "a .RDT file" speaks of a kind of file, not of one file, and passes.
bool NamesAnEmptyFile(const QString &text)
{
    static const QRegularExpression bare(QStringLiteral("(^|[\\s:/\\\\\"'])\\.[A-Za-z0-9]{2,4}\\b(?! file\\b)"));
    return bare.match(text).hasMatch();
}

// An error box a command shows by design: the command (any when null), the
// state (any when empty) and how its text begins.
struct TExpectedError {
    const char *Command;
    std::optional<TMenuState> State;
    const char *TextStart;
};

// The error boxes the commands show by design in these states; any other is
// a fault that the command's box only seemed to answer. A box saying that a
// file does not exist is checked against the disk instead (MissingFileFault).
const TExpectedError ExpectedErrors[] = {
    // Before a recorder or measurement is open, and where none is current.
    {nullptr, std::nullopt, "No measurement is current, so there is no "},
    {nullptr, std::nullopt, "No recorder is open, so there is no "},
    {nullptr, std::nullopt, "No recorder or measurement is open, so there is no "},
    // The help files are not installed where the tests run.
    {nullptr, std::nullopt, "The help file "},
    // Reconvert Data > Current before any retrieval: no download to convert.
    {"Current16", TMenuState::Connected, "Not found: "},
    {"Current16", TMenuState::ConnectedHeartRate, "Not found: "},
};

bool IsErrorBox(int flags)
{
    return (flags & MB_ICONMASK) == MB_ICONERROR;
}

// "<file> does not exist." about a file that is indeed not there.
bool TellsAMissingFile(const QString &text)
{
    static const QRegularExpression missing(QStringLiteral("^(.+) does not exist\\."));
    const QRegularExpressionMatch match = missing.match(text);
    return match.hasMatch() && !QFileInfo::exists(match.captured(1));
}

bool ExpectedError(const QString &command, TMenuState state, const QString &text)
{
    if (TellsAMissingFile(text))
        return true;
    return std::any_of(std::begin(ExpectedErrors), std::end(ExpectedErrors), [&](const TExpectedError &e) {
        return (!e.Command || command == QLatin1String(e.Command)) && (!e.State || *e.State == state) &&
               text.startsWith(QLatin1String(e.TextStart));
    });
}

// A box that names a file which is there as missing is wrong in any state;
// with a current measurement (after a retrieval, after Close All) so is one
// that says there is none.
QString WrongAboutFiles(const QString &text, bool measurementCurrent)
{
    if (measurementCurrent)
        for (const char *none : {"No measurement is current", "No recorder is open", "No recorder or measurement is open"})
            if (text.startsWith(QLatin1String(none)))
                return QStringLiteral("says there is no current file");
    static const QRegularExpression missing(QStringLiteral("^(.+) does not exist\\."));
    const QRegularExpressionMatch match = missing.match(text);
    if (match.hasMatch() && QFileInfo::exists(match.captured(1)))
        return QStringLiteral("says a file that is there does not exist");
    return {};
}

// Records every window shown while it lives, and cancels each dialog that a
// user would have to answer as soon as it shows.
class TWindowWatch : public QObject {
public:
    explicit TWindowWatch(QWidget &mainWindow) : mainWindow_(mainWindow) { qApp->installEventFilter(this); }
    ~TWindowWatch() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        const bool child = qobject_cast<QMdiSubWindow *>(widget) != nullptr;
        if (widget == &mainWindow_ || (!child && !widget->isWindow()) || qobject_cast<QMenu *>(widget) ||
            widget->windowType() == Qt::ToolTip || widget->windowType() == Qt::Popup)
            return false;
        const QString name = widget->windowTitle().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                             : widget->windowTitle();
        shown.append(name);
        if (child)
            return false;
        windows.append(widget);
        if (!ClosesItself(*widget))
            QTimer::singleShot(0, widget, [window = QPointer<QWidget>(widget)] {
                if (!window || !window->isVisible())
                    return;
                if (auto *dialog = qobject_cast<QDialog *>(window.data()))
                    dialog->reject();
                else
                    window->close();
            });
        return false;
    }

    // Closes what is still open of the windows shown.
    void CloseAll()
    {
        for (const QPointer<QWidget> &window : windows)
            if (window && window->isVisible()) {
                if (auto *dialog = qobject_cast<QDialog *>(window.data()))
                    dialog->reject();
                else
                    window->close();
            }
        windows.clear();
    }

    QStringList shown;
    QList<QPointer<QWidget>> windows;

private:
    QWidget &mainWindow_;
};

class EveryCommandTest : public AcceptanceTest, public ::testing::WithParamInterface<TStateCase> {
protected:
    void TearDown() override
    {
        SetShellOpener(previousOpener_);
        AcceptanceTest::TearDown();
    }

    // Brings the program into the state of the case.
    void EnterState(const TStateCase &state, testing::ServedRecorder &served)
    {
        Start(state.Type, served.Path());
        ASSERT_EQ(Core().CurrentLogger.GetLoggerType(), state.Type);
        // The retrieval is the user's own step.
        Core().AutoDataRetrieve = 1;
        Core().ViewDatAfterConversion = false;
        answerBox = RetrieveWhenOffered;
        if (state.State == TMenuState::FirstStart)
            return;
        ASSERT_TRUE(Choose("RecorderConnectAndGetID"));
        ASSERT_TRUE(Core().RecorderOnLine);
        if (state.State == TMenuState::Connected || state.State == TMenuState::ConnectedHeartRate)
            return;
        ASSERT_TRUE(Choose("RecorderRetrieveAndConvertData"));
        ASSERT_TRUE(QFileInfo::exists(Link().MeasurementBaseName + QStringLiteral(".DAT")));
        if (state.State == TMenuState::AfterCloseAll) {
            ASSERT_TRUE(Choose("WindowCloseAll1"));
        }
    }

    void OpenMenusAbove(QAction &action)
    {
        QList<QMenu *> menus;
        for (QObject *at = action.parent(); at; at = at->parent())
            if (auto *menu = qobject_cast<QMenu *>(at))
                menus.prepend(menu);
        for (QMenu *menu : menus)
            emit menu->aboutToShow();
    }

    static bool Reachable(const QAction &action)
    {
        if (!action.isVisible() || !action.isEnabled())
            return false;
        for (const QObject *at = action.parent(); at; at = at->parent())
            if (const auto *menu = qobject_cast<const QMenu *>(at))
                if (!menu->isEnabled() || !menu->menuAction()->isEnabled() || !menu->menuAction()->isVisible())
                    return false;
        return true;
    }

    // Every command of the menu bar, menu by menu (the window list excepted).
    QStringList AllCommands() const
    {
        QStringList names;
        std::function<void(QMenu &)> walk = [&](QMenu &menu) {
            emit menu.aboutToShow();
            for (QAction *action : menu.actions()) {
                if (action->isSeparator())
                    continue;
                if (action->menu()) {
                    walk(*action->menu());
                    continue;
                }
                if (!action->objectName().isEmpty())
                    names.append(action->objectName());
            }
        };
        for (QAction *top : form->menuBar()->actions())
            if (top->menu())
                walk(*top->menu());
        return names;
    }

    // The commands offered now, in menu order, with the ones that change the
    // state the others are tried in put last.
    QStringList OfferedCommands()
    {
        QStringList offered;
        for (const QString &name : AllCommands()) {
            QAction *action = form->MenuAction(name);
            if (!action)
                continue;
            OpenMenusAbove(*action);
            if (Reachable(*action))
                offered.append(name);
        }
        static const QStringList first{QStringLiteral("WindowClose1")};
        // An entry of a recent list opens a stored recorder or measurement
        // in place of the one of the state: it comes after the others.
        static const QRegularExpression recent(QStringLiteral("^L[FM][0-9]+$"));
        QStringList ordered;
        for (const QString &name : first)
            if (offered.contains(name))
                ordered.append(name);
        for (const QString &name : offered)
            if (!first.contains(name) && !Last().contains(name) && !recent.match(name).hasMatch())
                ordered.append(name);
        for (const QString &name : offered)
            if (recent.match(name).hasMatch())
                ordered.append(name);
        for (const QString &name : Last())
            if (offered.contains(name))
                ordered.append(name);
        return ordered;
    }

    // The commands that change the state the others are tried in.
    static const QStringList &Last()
    {
        static const QStringList last{QStringLiteral("CloseAll1"), QStringLiteral("WindowCloseAll1"),
                                      QStringLiteral("RecorderRetrieveAndConvertData"),
                                      QStringLiteral("RecorderStartNewMeasSeq"),
                                      QStringLiteral("RecorderDisconnect1"),
                                      QStringLiteral("RecorderConnectAndGetID"), QStringLiteral("FileExit1")};
        return last;
    }

    // Chooses one command and says what came of it; empty when nothing did.
    QString Try(const QString &name, TMenuState state, QStringList &problems)
    {
        QAction *action = form->MenuAction(name);
        OpenMenusAbove(*action);
        if (!Reachable(*action))
            return QStringLiteral("(no longer offered)");
        const std::size_t boxesBefore = boxes.size();
        const qsizetype questionsBefore = questions.size();
        const QList<QMdiSubWindow *> childrenBefore = form->MdiArea()->subWindowList();
        const qsizetype openedBefore = opened.size();
        const bool onLineBefore = Core().RecorderOnLine;
        const bool statusBarBefore = form->statusBar()->isVisible();
        const bool exit = name == QStringLiteral("FileExit1");
        TWindowWatch watch(*form);
        // The cautious answer to every box, but the quit question of Exit.
        answerBox = nullptr;
        if (exit)
            answerBox = [](const QString &) { return IDOK; };
        action->trigger();
        Settle();
        // Dialogs cancelled from the event loop finish here.
        RunUntil([] { return QApplication::activeModalWidget() == nullptr; });
        Settle();

        QStringList outcome;
        for (std::size_t i = boxesBefore; i < boxes.size(); ++i) {
            outcome.append(QStringLiteral("box \"") + boxes[i].Text.left(60).replace(u'\r', u' ') + u'"');
            if (NamesAnEmptyFile(boxes[i].Text))
                problems.append(name + QStringLiteral(": a box names a file without a name: ") + boxes[i].Text);
            if (IsErrorBox(boxes[i].Flags) && !ExpectedError(name, state, boxes[i].Text))
                problems.append(name + QStringLiteral(": an error box it is not known to show: ") + boxes[i].Text);
            const bool measurementCurrent = state == TMenuState::AfterRetrieval || state == TMenuState::AfterCloseAll;
            if (const QString wrong = WrongAboutFiles(boxes[i].Text, measurementCurrent); !wrong.isEmpty())
                problems.append(name + QStringLiteral(": a box ") + wrong + QStringLiteral(": ") + boxes[i].Text);
        }
        for (qsizetype i = questionsBefore; i < questions.size(); ++i)
            outcome.append(QStringLiteral("question \"") + questions[i] + u'"');
        for (const QString &window : watch.shown)
            outcome.append(QStringLiteral("window \"") + window + u'"');
        const QList<QMdiSubWindow *> children = form->MdiArea()->subWindowList();
        const auto kept = std::count_if(childrenBefore.begin(), childrenBefore.end(),
                                        [&children](QMdiSubWindow *child) { return children.contains(child); });
        if (kept < childrenBefore.size())
            outcome.append(QStringLiteral("closed %1 window(s)").arg(childrenBefore.size() - kept));
        for (qsizetype i = openedBefore; i < opened.size(); ++i)
            outcome.append(QStringLiteral("opened ") + opened[i]);
        if (Core().RecorderOnLine != onLineBefore)
            outcome.append(Core().RecorderOnLine ? QStringLiteral("on line") : QStringLiteral("off line"));
        if (!exit && form->statusBar()->isVisible() != statusBarBefore) {
            outcome.append(QStringLiteral("status bar shown or hidden"));
            action->trigger();
        }
        if (exit && !form->isVisible())
            outcome.append(QStringLiteral("program closed"));

        // Back to the state: every window the command opened closed again.
        answerBox = RetrieveWhenOffered;
        watch.CloseAll();
        if (!exit)
            for (QMdiSubWindow *child : form->MdiArea()->subWindowList())
                if (!childrenBefore.contains(child))
                    child->close();
        Settle();
        RunUntil([] { return !Shell().OnlineRunning; });
        return outcome.join(QStringLiteral("; "));
    }

    QStringList opened;
    TShellOpener previousOpener_;
};

TEST_P(EveryCommandTest, EachOfferedCommandOpensAWindowShowsABoxOrDoesItsJob)
{
    const TStateCase &state = GetParam();
    sim::TRecorderSim recorder(state.Type, Serial);
    recorder.UseRealisticMemory(sim::RealisticProfile(20));
    testing::ServedRecorder served(recorder);
    ASSERT_TRUE(served.Opened());
    previousOpener_ = SetShellOpener([this](const QUrl &url) {
        opened.append(url.toString());
        return true;
    });
    EnterState(state, served);
    if (HasFatalFailure())
        return;
    const bool onLine = Core().RecorderOnLine;

    const QStringList offered = OfferedCommands();
    ASSERT_FALSE(offered.isEmpty());
    QStringList problems;
    for (const QString &name : offered) {
        QStringList found;
        const QString outcome = Try(name, state.State, found);
        std::cout << "[ command  ] " << state.Name << "\t" << name.toStdString() << "\t"
                  << (outcome.isEmpty() ? std::string("NOTHING") : outcome.toStdString()) << "\n";
        if (outcome.isEmpty())
            found.append(name + QStringLiteral(": nothing happened"));
        problems.append(found);
        if (!form->isVisible())
            break;
        // A command that took the recorder on or off line on its way (the
        // wizards do) leaves the others a state of its own: the state is
        // entered again for them.
        if (Core().RecorderOnLine != onLine && !Last().contains(name)) {
            std::cout << "[ command  ] " << state.Name << "\t(state entered again)\n";
            EnterState(state, served);
            if (HasFatalFailure())
                return;
        }
    }
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

// While an online measurement runs, no command that talks to the recorder is
// offered, in whatever menu it is; once the run has ended each is offered
// again as before.
class OnlineRunCommandTest : public EveryCommandTest {};

TEST_F(OnlineRunCommandTest, WhileAnOnlineRunHoldsTheLinkNoCommandThatTalksToTheRecorderIsOffered)
{
    sim::TRecorderSim recorder(TesselZervaNr, Serial);
    testing::ServedRecorder served(recorder);
    ASSERT_TRUE(served.Opened());
    EnterState(TStateCase{"Connected", TMenuState::Connected, TesselZervaNr}, served);
    if (HasFatalFailure())
        return;
    QStringList talking{QStringLiteral("RecorderConnectAndGetID"), QStringLiteral("RecorderRetrieveAndConvertData"),
                        QStringLiteral("RecorderStartNewMeasSeq"), QStringLiteral("RecorderDisconnect1"),
                        QStringLiteral("MeasOnline"), QStringLiteral("BrowseRBD")};
    for (const std::string_view name : WizardLinkItems)
        talking.append(QString::fromLatin1(name.data(), qsizetype(name.size())));
    const QStringList before = OfferedCommands();
    for (const char *name : {"SimpleWizard1", "Wizard_StartRecorder", "Wizard_QuickRetrieveandRestartRecorder",
                             "Wizard_ComBoxConnection", "RecorderStartNewMeasSeq"})
        EXPECT_TRUE(before.contains(QLatin1String(name))) << name << " not offered before the run";

    ASSERT_TRUE(Choose("MeasOnline"));
    ASSERT_TRUE(Shell().OnlineRunning);
    const QStringList during = OfferedCommands();
    for (const QString &name : talking)
        EXPECT_FALSE(during.contains(name)) << name.toStdString() << " offered while the run holds the link";

    ChartServices().EndOnlineMeasurements();
    ASSERT_TRUE(RunUntil([] { return !Shell().OnlineRunning; }));
    Settle();
    const QStringList after = OfferedCommands();
    for (const QString &name : talking) {
        if (before.contains(name)) {
            EXPECT_TRUE(after.contains(name)) << name.toStdString() << " not offered again after the run";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(States, EveryCommandTest, ::testing::ValuesIn(StateCases),
                         [](const ::testing::TestParamInfo<TStateCase> &info) {
                             return std::string(info.param.Name);
                         });

} // namespace
} // namespace pelagon::test
