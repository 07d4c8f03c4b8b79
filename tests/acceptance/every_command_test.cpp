// Every command the menus offer, tried in the states a user meets: the
// program as first started, connected to a recorder, after a retrieval and
// after Window > Close All; and, for each recorder type of the edition, after
// a retrieval in production mode, where the most commands are offered with a
// current measurement. Each command that is shown and enabled is chosen
// once; it must open a window, show a box, or do what it is for (Connect puts
// the recorder on line, Disconnect off line, Exit closes the program). A
// command that does nothing fails, as does a box that names a file by its
// extension alone, an error box that is not among the ones the command is
// known to show in that state, a box that says a file does not exist unless
// it is the file the command is for (the one its menu caption names) of the
// current measurement or recorder and is indeed not there, and, where there
// is a current measurement (after a retrieval, after Close All), a box that
// says there is none. Every window a command opens is closed again: dialogs
// are cancelled as soon as they show, so the run never waits for a user.
#include "command_states.h"

#include "charts/widgets/online_window.h"
#include "core/services/chart_services.h"
#include "core/services/event_log.h"
#include "core/services/main_window_services.h"
#include "core/util/kelvara_utils.h"
#include "platform/utf8_text.h"
#include "shell/wizards/step_wizards.h"

#include <QFileDialog>
#include <QHash>
#include <QMainWindow>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStatusBar>

#include <algorithm>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace pelagon::test {
namespace {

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
// file does not exist is checked against the command and the disk instead
// (MissingFileFault).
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

bool ExpectedError(const QString &command, TMenuState state, const QString &text)
{
    return std::any_of(std::begin(ExpectedErrors), std::end(ExpectedErrors), [&](const TExpectedError &e) {
        return (!e.Command || command == QLatin1String(e.Command)) && (!e.State || *e.State == state) &&
               text.startsWith(QLatin1String(e.TextStart));
    });
}

// With a current measurement (after a retrieval, after Close All) a box
// that says there is none is wrong.
QString WrongAboutCurrentFiles(const QString &text, bool measurementCurrent)
{
    if (measurementCurrent)
        for (const char *none : {"No measurement is current", "No recorder is open", "No recorder or measurement is open"})
            if (text.startsWith(QLatin1String(none)))
                return QStringLiteral("says there is no current file");
    return {};
}

// The file a "<file> does not exist." box names, or empty for any other box.
QString MissingFileOf(const QString &text)
{
    static const QRegularExpression missing(QStringLiteral("^(.+) does not exist\\."));
    const QRegularExpressionMatch match = missing.match(text);
    return match.hasMatch() ? match.captured(1) : QString();
}

// The kinds of file a command is for, as the user reads them in its menu
// caption: "Conversion Information (CIT)", a "Current" entry under "Data
// (DAT)", "MNR"; the few captions that name no file are listed.
QStringList FileKindsOf(const QAction &action)
{
    static const QHash<QString, QStringList> named{
        {QStringLiteral("Lastmeasurementsettings1"), {QStringLiteral("MIT")}},
        {QStringLiteral("ViewONLCurrent"), {QStringLiteral("ONL"), QStringLiteral("ONB")}},
        // The register listings the measurement's images are shown as.
        {QStringLiteral("ViewMETandMRT"),
         {QStringLiteral("MET"), QStringLiteral("MRT"), QStringLiteral("MDR"), QStringLiteral("DMD")}},
        // In production mode with the listing of the image the start wrote.
        {QStringLiteral("ViewRecorderDownloadSNMS"), {QStringLiteral("RDT"), QStringLiteral("RDR")}},
        {QStringLiteral("ViewDownloadDefinition"), {QStringLiteral("MDT"), QStringLiteral("MDR")}},
    };
    if (named.contains(action.objectName()))
        return named.value(action.objectName());
    static const QRegularExpression inBrackets(QStringLiteral("\\(([A-Z0-9, ]+)\\)\\s*$"));
    static const QRegularExpression alone(QStringLiteral("^[A-Z0-9]{3}$"));
    const auto kinds = [](QString caption) {
        caption = caption.remove(u'&').trimmed();
        if (const QRegularExpressionMatch match = inBrackets.match(caption); match.hasMatch()) {
            QStringList list = match.captured(1).split(u',', Qt::SkipEmptyParts);
            for (QString &kind : list)
                kind = kind.trimmed();
            return list;
        }
        return alone.match(caption).hasMatch() ? QStringList{caption} : QStringList{};
    };
    QStringList found = kinds(action.text());
    if (found.isEmpty())
        if (const auto *menu = qobject_cast<const QMenu *>(action.parent()))
            found = kinds(menu->title());
    return found;
}

// A "Current" entry of View > Data Trend and Table.
bool IsDataTrendCommand(const QAction &action)
{
    for (const TMenuRow *row : MenuChildren("DataTrend1"))
        if (action.objectName() == Utf8ToQString(row->Name) + QStringLiteral("Current"))
            return true;
    return false;
}

// The files a command is for: those of the kinds its caption names, of the
// current measurement and of the current recorder; the logs are the
// program's own.
QStringList FilesOf(const QAction &action)
{
    if (action.objectName() == QStringLiteral("MarluneLog1"))
        return {EventLog::LogPath()};
    if (action.objectName() == QStringLiteral("ViewSNMSLog"))
        return {EventLog::TypeLogPath(Core().CurrentLogger.GetLoggerType())};
    if (action.objectName() == QLatin1String(F9LogItemName))
        return {ProductionTestLogFile()};
    QStringList bases;
    if (const QString measurement = MainWindow().DataFileName(); !measurement.isEmpty())
        bases.append(ChangeFileExt(measurement, QString()));
    // The charts of Data Trend and Table show the numbered copy a
    // conversion just made in place of the measurement's own files.
    if (IsDataTrendCommand(action) && Shell().NumberedCopyMade && !Shell().NumberedCopyFile.isEmpty())
        bases.append(ChangeFileExt(Shell().NumberedCopyFile, QString()));
    if (const QString recorder = Shell().RecorderFile; !recorder.isEmpty())
        bases.append(ChangeFileExt(recorder, QString()));
    QStringList files;
    for (const QString &base : bases)
        for (const QString &kind : FileKindsOf(action))
            files.append(base + u'.' + kind);
    return files;
}

// A box saying a file does not exist is right only about a file the command
// is for that is indeed not there: a command that looks for another file, or
// misses one that is there, is wrong. Empty when right (or no such box).
QString MissingFileFault(const QAction &action, const QString &text)
{
    const QString file = MissingFileOf(text);
    if (file.isEmpty())
        return {};
    if (QFileInfo::exists(file))
        return QStringLiteral("says a file that is there does not exist");
    // By name: QFileInfo takes any two missing files for the same one.
    const auto full = [](const QString &path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); };
    const QStringList own = FilesOf(action);
    if (std::any_of(own.begin(), own.end(), [&](const QString &path) { return full(path) == full(file); }))
        return {};
    return QStringLiteral("names a file that is not one it is for (")
           + (own.isEmpty() ? QStringLiteral("none") : own.join(QStringLiteral(", "))) + u')';
}

// The main window's bars on the screen.
QRect ScreenRect(const QWidget &widget)
{
    return {widget.mapToGlobal(QPoint(0, 0)), widget.size()};
}

// A dialog that hides the main window's menu bar, or one that fits between
// the menu bar and the status bar yet covers the status bar: what it covers,
// empty when neither.
QString CoveredBars(const QRect &dialog, const QMainWindow &mainWindow)
{
    const QRect menu = ScreenRect(*mainWindow.menuBar());
    if (dialog.intersects(menu))
        return QStringLiteral("covers the menu bar");
    const QStatusBar *status = mainWindow.statusBar();
    if (status->isVisible() && dialog.intersects(ScreenRect(*status)) &&
        dialog.height() <= status->mapToGlobal(QPoint(0, 0)).y() - menu.bottom() - 1)
        return QStringLiteral("covers the status bar, though it fits above it");
    return {};
}

class EveryCommandTest : public CommandStatesTest {
protected:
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
        EXPECT_TRUE(RunUntil([] { return QApplication::activeModalWidget() == nullptr; },
                             "the close of the command's modal windows"))
            << name.toStdString();
        Settle();

        QStringList outcome;
        for (std::size_t i = boxesBefore; i < boxes.size(); ++i) {
            const QString &text = boxes[i].Text;
            outcome.append(QStringLiteral("box \"") + QString(text).left(60).replace(u'\r', u' ') + u'"');
            if (NamesAnEmptyFile(text))
                problems.append(name + QStringLiteral(": a box names a file without a name: ") + text);
            if (!MissingFileOf(text).isEmpty()) {
                if (const QString wrong = MissingFileFault(*action, text); !wrong.isEmpty())
                    problems.append(name + QStringLiteral(": a box ") + wrong + QStringLiteral(": ") + text);
            } else if (IsErrorBox(boxes[i].Flags) && !ExpectedError(name, state, text)) {
                problems.append(name + QStringLiteral(": an error box it is not known to show: ") + text);
            }
            const bool measurementCurrent = state == TMenuState::AfterRetrieval || state == TMenuState::AfterCloseAll;
            if (const QString wrong = WrongAboutCurrentFiles(text, measurementCurrent); !wrong.isEmpty())
                problems.append(name + QStringLiteral(": a box ") + wrong + QStringLiteral(": ") + text);
        }
        for (qsizetype i = questionsBefore; i < questions.size(); ++i)
            outcome.append(QStringLiteral("question \"") + questions[i] + u'"');
        for (const TShownWindow &window : watch.shown) {
            QString seen = QStringLiteral("window \"") + window.Name + u'"';
            if (window.Dialog && window.Frame) {
                const QRect &frame = *window.Frame;
                seen += QStringLiteral(" %1x%2 at (%3,%4)")
                            .arg(frame.width())
                            .arg(frame.height())
                            .arg(frame.x())
                            .arg(frame.y());
                if (const QString covered = CoveredBars(frame, *form); !covered.isEmpty())
                    problems.append(name + QStringLiteral(": the dialog ") + seen + u' ' + covered);
            }
            outcome.append(seen);
        }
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
        EXPECT_TRUE(RunUntil([] { return !Shell().OnlineRunning; }, "the online run's end")) << name.toStdString();
        return outcome.join(QStringLiteral("; "));
    }

};

TEST_P(EveryCommandTest, EachOfferedCommandOpensAWindowShowsABoxOrDoesItsJob)
{
    const TStateCase &state = GetParam();
    ServeAndEnterState(state);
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
            EnterState(state, *served_);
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
    ASSERT_TRUE(RunUntil([] { return !Shell().OnlineRunning; }, "the online run's end"));
    Settle();
    const QStringList after = OfferedCommands();
    for (const QString &name : talking) {
        if (before.contains(name)) {
            EXPECT_TRUE(after.contains(name)) << name.toStdString() << " not offered again after the run";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(States, EveryCommandTest, ::testing::ValuesIn(StateCases()),
                         [](const ::testing::TestParamInfo<TStateCase> &info) { return info.param.Name; });

} // namespace
} // namespace pelagon::test
