/*
 * Connects the main window's sleep, backup-restore and production calibration commands to their
 * menu items. It also installs the runners that the recorder operations call for the sequence
 * start and the sleep mode. Commands that use the link first check Shell().OnlineRunning and do
 * nothing while another operation holds it. They set Link().ComErrorReporting only for their own
 * length. The calibration tools take ARC files from an open dialog, run only in production mode,
 * and report each run's failure without stopping the others.
 */
#include "shell/recorder_commands/recorder_commands.h"

#include "conversion/production/conductivity_test_conversion.h"
#include "core/images/image_errors.h"
#include "core/results/data_table.h"
#include "core/services/chart_services.h"
#include "core/services/event_log.h"
#include "core/services/main_window_services.h"
#include "core/services/message_box.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/util/kelvara_utils.h"
#include "core/widgets/menu_command.h"
#include "link/device/link_object.h"
#include "sequences/files/sequence_files.h"
#include "sequences/recorder_checks.h"
#include "sequences/widgets/maintenance_forms.h"
#include "sequences/widgets/nms_form.h"
#include "shell/main_form_host.h"
#include "shell/main_frame_state.h"
#include "shell/open_files/browse_backup.h"
#include "shell/open_files/open_dialog.h"
#include "shell/recorder_commands/recorder_operations.h"
#include "shell/recorder_commands/transceiver_steps.h"
#include "shell/shell_state.h"

#include <QAction>
#include <QMainWindow>

#include <utility>
#include <vector>

namespace pelagon {
namespace {

// Passed as the degree to both conductivity test conversions of every run.
constexpr int TestDegree = 7;

// Does nothing while another operation holds the link. The host's sleep code sets OnlineRunning
// itself, so it is cleared here in all cases afterwards, and RidCrcTest is switched back on for
// the next connect.
void PutRecorderToSleepCommand(IMainFormHost &form)
{
    ShellState &shell = Shell();
    if (shell.OnlineRunning)
        return;
    Link().ComErrorReporting = true;
    // The event is logged only when the recorder slept or was told it is off line.
    if (form.PutRecorderToSleep())
        EventLog::Add(QStringLiteral("Disconnected recorder (") + Core().CurrentLogger.RecorderID + u')');
    Link().ComErrorReporting = false;
    shell.OnlineRunning = false;
    Link().RidCrcTest = true;
}

// The restore of the backup the user chose, behind its log form; the
// recorder stays busy for other commands meanwhile.
bool RestoreChosenBackup(IMainFormHost &form)
{
    // Uses the same guard as the sleep command. OnlineRunning is set before the restore so other
    // commands stay out, and it is cleared afterwards whatever the result.
    ShellState &shell = Shell();
    if (shell.OnlineRunning)
        return false;
    shell.OnlineRunning = true;
    Link().ComErrorReporting = true;
    const bool restored = RunRestoreRecorderBackup(form.Window());
    if (restored) {
        EventLog::Add(QStringLiteral("Backup restored (") + Core().CurrentLogger.RecorderID + u')');
        // A restored backup also ends the connection.
        TLogger::LinkClosed();
    }
    Link().ComErrorReporting = false;
    shell.OnlineRunning = false;
    return restored;
}

} // namespace

// A multi-select dialog over the given folder that shows only .SSM files.
QStringList SelectArcFiles(QWidget *parent, const QString &folder)
{
    TOpenDialogRequest request;
    request.Title = QStringLiteral("Select ARC file");
    request.Directory = folder;
    request.Filter = QStringLiteral("(*.SSM)|*.SSM");
    request.MultiSelect = true;
    return RunOpenDialog(request, parent);
}

void RunConductivityTestConversions(const QStringList &runFiles)
{
    // Outside production mode nothing runs and nothing is shown, whatever files were passed.
    if (!Core().ProductionMode)
        return;
    for (const QString &runFile : runFiles) {
        // Each recorder's comparison opens in a chart window of its own,
        // without point markers; the charts of a run, fit and no fit per
        // recorder, then lie side by side.
        std::vector<IDataChartWindow *> charts;
        // When no chart can be created for a table, that table is not kept in the tiled set.
        const TChartSink show = [&charts](std::unique_ptr<TData> table, const QString &caption) {
            if (IDataChartWindow *chart = ChartServices().CreateDataChart(std::move(table), false)) {
                chart->SetCaption(caption);
                charts.push_back(chart);
            }
        };
        QString failure;
        QStringList summaries;
        // The true run goes first. If it throws, the false run is skipped and only the charts and
        // summaries made before the error are tiled.
        try {
            summaries << ConductivityTestConversion(runFile, TestDegree, true, show);
            summaries << ConductivityTestConversion(runFile, TestDegree, false, show);
        } catch (const EKelvaraError &error) {
            failure = error.Message();
        }
        // The summaries, shown as text, stay in sight beside the charts.
        ChartServices().TileDataCharts(charts, summaries);
        // The failure is reported after the tiling, and the loop then continues with the next
        // file.
        if (!failure.isEmpty()) {
            ShowLoggedFailure(failure, QStringLiteral("Test conversion"), MB_OK | MB_ICONERROR, QString());
        }
    }
}

void RunNewRbd(const QStringList &runFiles)
{
    if (!Core().ProductionMode)
        return;
    // Each file converts on its own; an error is reported and the remaining files still run.
    for (const QString &runFile : runFiles) {
        try {
            ArcToRbd(runFile);
        } catch (const EKelvaraError &error) {
            ShowLoggedFailure(error.Message(), QStringLiteral("New RBD"), MB_OK | MB_ICONERROR);
        }
    }
    // Shown once after the loop, even when some files failed or the list was empty.
    ShowKelvaraMessage(QStringLiteral("OK"), QStringLiteral("New RBD"), MB_OK | MB_ICONINFORMATION);
}

void ConnectRecorderCommands(IMainFormHost &form)
{
    // The main window's start command runs the sequence start behind its
    // window and shows the report of the sequence it named.
    SetSequenceStartRunner([](QWidget *parent, QString &sequenceFileBase) {
        // Only a result of 1 from the start dialog counts as started; the sequence file base is
        // passed back either way.
        const bool started = StartNewMeasurementSequence(parent) == 1;
        sequenceFileBase = SequenceFileBase();
        return started;
    });
    // The pop-up recorder's start writes its transceiver program or loader.
    InstallTransceiverUpload();
    // Maps the request onto the dialog's arguments: KeepSequenceRegisters is inverted and the
    // state value is narrowed to a byte.
    SetSleepModeRunner([](QWidget *parent, const TSleepModeRequest &request) {
        return RunActivateSleepMode(parent, request.ClockTest, !request.KeepSequenceRegisters,
                                    static_cast<std::uint8_t>(request.StateValue), request.BatteryFraction,
                                    request.UpdateBattery);
    });
    // Connects the menu action with the given object name to the handler, passing the main window
    // along.
    const auto on = [&form](const char *name, auto handler) {
        ConnectMenuCommand(form.MenuAction(QString::fromLatin1(name)), form.Window(), handler);
    };
    on("RecorderDisconnect1", [&form] { PutRecorderToSleepCommand(form); });
    // The restore is registered as a callback rather than tied to a menu item here.
    SetRestoreRecorderBackup([&form] { return RestoreChosenBackup(form); });
    // Both items run the same tools.
    const auto testConversion = [&form] {
        RunConductivityTestConversions(SelectArcFiles(form.Window(), form.State().ArcDir));
    };
    on("TestConversion1", testConversion);
    on("ConductivityOptimization1", testConversion);
    on("NewRBD1", [&form] { RunNewRbd(SelectArcFiles(form.Window(), form.State().ArcDir)); });
}

} // namespace pelagon
