#include "shell/recorder_commands/recorder_commands.h"

#include "conversion/production/conductivity_test_conversion.h"
#include "core/model/type_families.h"
#include "core/results/data_table.h"
#include "core/services/event_log.h"
#include "core/services/gui_posting.h"
#include "core/services/main_window_services.h"
#include "core/services/message_box.h"
#include "core/services/not_available.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/util/kelvara_utils.h"
#include "link/device/link_object.h"
#include "sequences/files/sequence_files.h"
#include "sequences/sequence_state.h"
#include "sequences/widgets/nms_form.h"
#include "shell/groups/group_hook.h"
#include "shell/main_form.h"
#include "shell/recorder_commands/put_to_sleep.h"
#include "shell/shell_state.h"

#include <QAction>
#include <QFileDialog>

namespace pelagon {
namespace {

constexpr int TestDegree = 7;
constexpr std::int32_t LinkStatePanel = 2;

// The chart window comes with the charts; until then the table stays in its .DAT.
void ShowComparisonChart(std::unique_ptr<TData>)
{
    LogNotAvailable("TDataChart.Create");
}

void PutRecorderToSleepCommand(TMainForm &form)
{
    ShellState &shell = Shell();
    if (shell.OnlineRunning)
        return;
    Link().ComErrorReporting = true;
    const TSleepActions actions = MainWindowSleepActions(
        &form, [](const QString &text) { TF10GuiUpdate::SetStatusText(text, LinkStatePanel); });
    if (PutRecorderToSleep(actions))
        EventLog::Add(QStringLiteral("Disconnected recorder (") + Core().CurrentLogger.RecorderID + u')');
    Link().ComErrorReporting = false;
    shell.OnlineRunning = false;
}

// Until the main window's own start command comes: refuses a recorder that
// is not on line, else starts it and shows the report of the attempt.
void StartNewSequenceCommand(TMainForm &form)
{
    ShellState &shell = Shell();
    if (shell.OnlineRunning)
        return;
    if (!Core().RecorderOnLine) {
        ShowKelvaraMessage(QStringLiteral("The recorder is not on-line!\rStart by connecting to the recorder"),
                           QStringLiteral("Start New Measurement Sequence Activation"),
                           MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
        return;
    }
    shell.OnlineRunning = true;
    Link().ComErrorReporting = true;
    const bool started = StartNewMeasurementSequence(&form) == 1;
    Link().ComErrorReporting = false;
    const bool boxType = TesselLineTypes[Core().CurrentLogger.GetLoggerType()];
    const auto panel = [](const QString &text) { TF10GuiUpdate::SetStatusText(text, LinkStatePanel); };
    // A recorder that refused or was stopped is still in communication mode.
    const bool stillOnLine = !started && (Link().LinkErrorCode == 4 || Link().LinkErrorCode == 5 ||
                                          Link().TestFailedFlag || Sequences().SnmsStartTimeError);
    if (stillOnLine) {
        panel(QStringLiteral("On-line"));
    } else {
        panel(boxType ? QStringLiteral("PowOn") : QString());
        TLogger::LinkClosed();
    }
    if (started) {
        const TCurrentLogger &logger = Core().CurrentLogger;
        const QString sequenceBase = SequenceFileBase();
        try {
            WithSequenceGroupMember(Sequences().NewSequenceNumber, logger.Serial, logger.Model, -1,
                                    [&sequenceBase](TLoggerGroup &, TGroupMember &member) {
                                        CopyStartedMddToGroup(member, sequenceBase);
                                    });
        } catch (const EKelvaraError &error) {
            EventLog::Add(error.Message());
        }
        MainWindow().ShowTextFile(RecorderFileBase() + QStringLiteral(".RDT"), false);
        if (Sequences().Nms.Settings.SnmsMeasuredDuration > 0)
            MainWindow().SaveProgramSettings();
    } else if (!SequenceFileBase().isEmpty()) {
        MainWindow().ShowTextFile(SequenceFileBase() + QStringLiteral(".MDT"), false);
    }
    shell.OnlineRunning = false;
}

} // namespace

QStringList SelectArcFiles(QWidget *parent, const QString &folder)
{
    return QFileDialog::getOpenFileNames(parent, QStringLiteral("Select ARC file"), folder,
                                         QStringLiteral("(*.SSM) (*.SSM)"));
}

void RunConductivityTestConversions(const QStringList &runFiles)
{
    if (!Core().ProductionMode)
        return;
    for (const QString &runFile : runFiles) {
        try {
            ConductivityTestConversion(runFile, TestDegree, true, ShowComparisonChart);
            ConductivityTestConversion(runFile, TestDegree, false, ShowComparisonChart);
        } catch (const EKelvaraError &error) {
            EventLog::Add(error.Message());
            ShowKelvaraMessage(error.Message(), QStringLiteral("Test conversion"), MB_OK | MB_ICONERROR);
        }
    }
}

void RunNewRbd(const QStringList &runFiles)
{
    if (!Core().ProductionMode)
        return;
    for (const QString &runFile : runFiles) {
        try {
            ArcToRbd(runFile);
        } catch (const EKelvaraError &error) {
            EventLog::Add(error.Message());
            ShowKelvaraMessage(error.Message(), QStringLiteral("New RBD"), MB_OK | MB_ICONERROR);
        }
    }
    ShowKelvaraMessage(QStringLiteral("OK"), QStringLiteral("New RBD"), MB_OK | MB_ICONINFORMATION);
}

void ConnectRecorderCommands(TMainForm &form)
{
    const auto on = [&form](const char *name, auto handler) {
        if (QAction *action = form.MenuAction(QString::fromLatin1(name)))
            QObject::connect(action, &QAction::triggered, &form, handler);
    };
    on("RecorderDisconnect1", [&form] { PutRecorderToSleepCommand(form); });
    on("RecorderStartNewMeasSeq", [&form] { StartNewSequenceCommand(form); });
    // Both items run the same tools.
    const auto testConversion = [&form] {
        RunConductivityTestConversions(SelectArcFiles(&form, form.State().ArcDir));
    };
    on("TestConversion1", testConversion);
    on("ConductivityOptimization1", testConversion);
    on("NewRBD1", [&form] { RunNewRbd(SelectArcFiles(&form, form.State().ArcDir)); });
}

} // namespace pelagon
