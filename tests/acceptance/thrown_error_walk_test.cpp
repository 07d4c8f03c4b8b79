// What a menu's handler throws is told, never left to end the program, and
// logged under the path the user reached it by, written out here: every
// command of every window that has a menu (the main window in each state
// that offers commands, the group viewer, the chart window), every menu's
// opening and closing and every context menu. The handler is made to throw
// through the guard's seam, inside the guard as the handler's own throw
// would be; a handler that does not run through the guard never meets the
// seam, and fails. The cancelled wait, told under its own caption whatever
// the handler, is thrown from the commands' own boxes (ThrownErrorCommandTest),
// where the throw comes from deep inside the handler.
#include "command_states.h"

#include "charts/widgets/data_chart.h"
#include "core/groups/logger_group.h"
#include "core/services/event_log.h"
#include "core/util/application_title.h"
#include "core/util/kelvara_utils.h"
#include "core/widgets/menu_command.h"
#include "shell/groups/group_viewer_form.h"
#include "support/menu_seam.h"

#include <QDockWidget>
#include <QHash>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidgetAction>

#include <algorithm>
#include <iostream>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

// A namespace of its own: the acceptance files are built together.
namespace pelagon::test::thrown_walk {
namespace {

// What a handler throws, and the box's text it must be told with.
struct TThrownKind {
    const char *Name;
    std::function<void()> Throw;
    QString Text;
    bool Cancelled = false;
};

const std::vector<TThrownKind> &Kinds()
{
    static const std::vector<TThrownKind> kinds{
        {"program error", [] { throw EKelvaraError(QStringLiteral("G1.DAT could not be copied: No space left on device")); },
         QStringLiteral("G1.DAT could not be copied: No space left on device")},
        {"cancelled wait", [] { throw EWaitCancelled(QStringLiteral("G1 was held; the copy was not made.")); },
         QStringLiteral("G1 was held; the copy was not made."), true},
        {"standard error", [] { throw std::out_of_range("register 45 lies beyond the image"); },
         QStringLiteral("register 45 lies beyond the image")},
        {"out of memory", [] { throw std::bad_alloc(); },
         QStringLiteral("There was not enough memory to finish the operation.")},
    };
    return kinds;
}

// The kinds told under the handler's path; a cancelled wait is told and
// logged under its own caption instead, whatever the handler.
std::vector<const TThrownKind *> PathKinds()
{
    std::vector<const TThrownKind *> kinds;
    for (const TThrownKind &kind : Kinds())
        if (!kind.Cancelled)
            kinds.push_back(&kind);
    return kinds;
}

// When a row holds: a command whose caption follows the link has a row for
// each; one the production mode adds, a row for that.
enum class TWhen { Always, OffLine, OnLine, ProductionMode };

bool Holds(TWhen when)
{
    switch (when) {
    case TWhen::Always:
        return true;
    case TWhen::OffLine:
        return !Core().RecorderOnLine;
    case TWhen::OnLine:
        return Core().RecorderOnLine;
    case TWhen::ProductionMode:
        return Core().DebugMode;
    }
    return false;
}

// The lead a command's throw is logged under: its path as the user reads it
// in the menus, by the command's object name (by its caption where it has
// none), in menu order; a window's table has every command of the window.
struct TCommandLead {
    const char *Name;
    const char *Lead;
    TWhen When = TWhen::Always;
};

using TCommandLeads = std::span<const TCommandLead>;

const TCommandLead MainWindowLeads[] = {
    {"FileNewRecorderType", "File > New Recorder Type"},
    {"BrowseforrecorderinformationfileRID1", "File > Select Recorder > Browse for recorder information file (RID)"},
    {"FileOpenMID", "File > Select Measurement > Browse for measurement file (MID)"},
    {"FileOpenLatestMeasurement", "File > Select Measurement > Latest Measurement"},
    {"Current16", "File > Reconvert Data > Current"},
    {"Previous16", "File > Reconvert Data > Previous"},
    {"BrowseforImport", "File > Import Data File > Browse for Datafile to Import (*.DAT;*.DAB;*.TSD;*.ROC;*.A90)"},
    {"FilePrintPreview1", "File > Print Preview"},
    {"FilePrint1", "File > Print"},
    {"CloseAll1", "File > Close All"},
    {"FileExit1", "File > Exit"},
    {"NewGrp", "Group > New Group"},
    {"OpenGrp", "Group > Open Group"},
    {"Send2Quillane", "Group > Send Group To > Send To Quillane"},
    {"Send2Pevo", "Group > Send Group To > Send To Pevo"},
    {"CloseGrp", "Group > Close Group"},
    {"ShowGrp", "Group > Show Group View"},
    {"SetStartTime1", "Edit > New Measurement Seq. Def."},
    {"EditReconvertDataDefinition", "Edit > Reconvert Definitions > Data Definition"},
    {"EditReconTemp", "Edit > Reconvert Definitions > Temperature Definition"},
    {"EditReconInnerTemp", "Edit > Reconvert Definitions > Inner Temperature Definition"},
    {"EditReconPres", "Edit > Reconvert Definitions > Pressure Definition"},
    {"ReconLightDef", "Edit > Reconvert Definitions > Light Definition"},
    {"ReconSaltDef", "Edit > Reconvert Definitions > Conductivity/Salinity Def."},
    {"EditRecon3D", "Edit > Reconvert Definitions > 3D"},
    {"EditRecon2D", "Edit > Reconvert Definitions > Compass-U,V"},
    {"EditReconGPS", "Edit > Reconvert Definitions > GPS Definition"},
    {"Position", "Edit > Reconvert Definitions > Magnetic filed Definition"},
    {"ReconHeartDef", "Edit > Reconvert Definitions > HR Definition"},
    {"IDI1", "View > Recorder Information (RIT)"},
    {"ViewRCI", "View > Recorder Calibration Information (RCI)"},
    {"Lastmeasurementsettings1", "View > Last measurement settings"},
    {"ViewDATCurrent", "View > Data Trend and Table > Data (DAT) > Current"},
    {"ViewDATPrevious", "View > Data Trend and Table > Data (DAT) > Previous"},
    {"ViewTSDCurrent", "View > Data Trend and Table > Time Synchrone Data (TSD) > Current"},
    {"ViewTSDPrevious", "View > Data Trend and Table > Time Synchrone Data (TSD) > Previous"},
    {"ViewROCCurrent", "View > Data Trend and Table > Rate Of Change (ROC) > Current"},
    {"ViewROCPrevious", "View > Data Trend and Table > Rate Of Change (ROC) > Previous"},
    {"ViewDABCurrent", "View > Data Trend and Table > Data (DAB) > Current"},
    {"ViewDABPrevious", "View > Data Trend and Table > Data (DAB) > Previous"},
    {"ViewTNRCurrent", "View > Data Trend and Table > Tilt Normalized-Relative Data (TNR) > Current"},
    {"ViewTNRPrevious", "View > Data Trend and Table > Tilt Normalized-Relative Data (TNR) > Previous"},
    {"ViewMNRCurrent", "View > Data Trend and Table > MNR > Current"},
    {"ViewMNRPrevious", "View > Data Trend and Table > MNR > Previous"},
    {"ViewMHNCurrent", "View > Data Trend and Table > MHN > Current"},
    {"ViewMHNPrevious", "View > Data Trend and Table > MHN > Previous"},
    {"ViewAccelCurrent", "View > Data Trend and Table > Acceleration (ACC) > Current"},
    {"ViewAccelPrevious", "View > Data Trend and Table > Acceleration (ACC) > Previous"},
    {"ViewMagCurrent", "View > Data Trend and Table > Magnetic (MAG) > Current"},
    {"ViewMagPrevious", "View > Data Trend and Table > Magnetic (MAG) > Previous"},
    {"ViewPressCorrCurrent", "View > Data Trend and Table > Pressure bin Temp. Corr. (BPD) > Current"},
    {"ViewPressCorrPrevious", "View > Data Trend and Table > Pressure bin Temp. Corr. (BPD) > Previous"},
    {"ViewCondCorrCurrent", "View > Data Trend and Table > Conductivity Correction (BCD) > Current"},
    {"ViewCondCorrPrevious", "View > Data Trend and Table > Conductivity Correction (BCD) > Previous"},
    {"ilt90A901Current", "View > Data Trend and Table > Tilt 90° (A90) > Current"},
    {"ilt90A901Previous", "View > Data Trend and Table > Tilt 90° (A90) > Previous"},
    {"ShowBMDCurrent", "View > Data Trend and Table > Magnetic bin Temp. Corr (BMD) > Current"},
    {"ShowBMDPrevious", "View > Data Trend and Table > Magnetic bin Temp. Corr (BMD) > Previous"},
    {"ShowBADCurrent", "View > Data Trend and Table > Acc/Tilt bin Temp. Corr (BAD) > Current"},
    {"ShowBADPrevious", "View > Data Trend and Table > Acc/Tilt bin Temp. Corr (BAD) > Previous"},
    {"Hat1Current", "View > Data Trend and Table > Heart Meas.Buffer(HAT) > Current"},
    {"Hat1Previous", "View > Data Trend and Table > Heart Meas.Buffer(HAT) > Previous"},
    {"Has1Current", "View > Data Trend and Table > HAS > Current"},
    {"Has1Previous", "View > Data Trend and Table > HAS > Previous"},
    {"ViewTempTiCorrCurrent", "View > Data Trend and Table > Temp. bin Ti Correction (BTD) > Current"},
    {"ViewTempTiCorrPrevious", "View > Data Trend and Table > Temp. bin Ti Correction (BTD) > Previous"},
    {"ViewVOHCurrent", "View > Data Trend and Table > VOH > Current"},
    {"ViewVOHPrevious", "View > Data Trend and Table > VOH > Previous"},
    {"PressurebinTempTiCorrBPI1Current", "View > Data Trend and Table > Pressure bin Temp Ti Corr (BPI) > Current"},
    {"PressurebinTempTiCorrBPI1Previous", "View > Data Trend and Table > Pressure bin Temp Ti Corr (BPI) > Previous"},
    {"MeasCITCurrent", "View > Measurement Data > Conversion Information (CIT) > Current"},
    {"MeasCITPrevious", "View > Measurement Data > Conversion Information (CIT) > Previous"},
    {"MeasDABCurrent", "View > Measurement Data > Data (DAB) > Current"},
    {"MeasDABPrevious", "View > Measurement Data > Data (DAB) > Previous"},
    {"MeasDATCurrent", "View > Measurement Data > Data (DAT) > Current"},
    {"MeasDATPrevious", "View > Measurement Data > Data (DAT) > Previous"},
    {"MeasTSDCurrent", "View > Measurement Data > Time Synchrone Data (TSD) > Current"},
    {"MeasTSDPrevious", "View > Measurement Data > Time Synchrone Data (TSD) > Previous"},
    {"MeasROCCurrent", "View > Measurement Data > Rate Of Change (ROC) > Current"},
    {"MeasROCPrevious", "View > Measurement Data > Rate Of Change (ROC) > Previous"},
    {"MeasTNRCurrent", "View > Measurement Data > Tilt Normalized-Relative Data (TNR) > Current"},
    {"MeasTNRPrevious", "View > Measurement Data > Tilt Normalized-Relative Data (TNR) > Previous"},
    {"MeasMNRCurrent", "View > Measurement Data > MNR > Current"},
    {"MeasMNRPrevious", "View > Measurement Data > MNR > Previous"},
    {"MeasMHNCurrent", "View > Measurement Data > MHN > Current"},
    {"MeasMHNPrevious", "View > Measurement Data > MHN > Previous"},
    {"MeasACCCurrent", "View > Measurement Data > Acceleration (ACC) > Current"},
    {"MeasACCPrevious", "View > Measurement Data > Acceleration (ACC) > Previous"},
    {"MeasMAGCurrent", "View > Measurement Data > Magnetic (MAG) > Current"},
    {"MeasMAGPrevious", "View > Measurement Data > Magnetic (MAG) > Previous"},
    {"MeasBPDCurrent", "View > Measurement Data > Pressure bin Temp. Corr. (BPD) > Current"},
    {"MeasBPDPrevious", "View > Measurement Data > Pressure bin Temp. Corr. (BPD) > Previous"},
    {"MeasBCDCurrent", "View > Measurement Data > Conductivity Correction (BCD) > Current"},
    {"MeasBCDPrevious", "View > Measurement Data > Conductivity Correction (BCD) > Previous"},
    {"MeasA90Current", "View > Measurement Data > Tilt 90° (A90) > Current"},
    {"MeasA90Previous", "View > Measurement Data > Tilt 90° (A90) > Previous"},
    {"MeasBMDCurrent", "View > Measurement Data > Magnetic bin Temp. Corr (BMD) > Current"},
    {"MeasBMDPrevious", "View > Measurement Data > Magnetic bin Temp. Corr (BMD) > Previous"},
    {"MeasBADCurrent", "View > Measurement Data > Acc/Tilt bin Temp. Corr (BAD) > Current"},
    {"MeasBADPrevious", "View > Measurement Data > Acc/Tilt bin Temp. Corr (BAD) > Previous"},
    {"MeasHATCurrent", "View > Measurement Data > Heart Meas.Buffer(HAT) > Current"},
    {"MeasHATPrevious", "View > Measurement Data > Heart Meas.Buffer(HAT) > Previous"},
    {"MeasBTDCurrent", "View > Measurement Data > Temp. bin Ti Correction (BTD) > Current"},
    {"MeasBTDPrevious", "View > Measurement Data > Temp. bin Ti Correction (BTD) > Previous"},
    {"ViewOOR", "View > Measurement Data > Out Of Range  Data (OOR)"},
    {"ViewDAC", "View > Measurement Data > Raw Data (DAC)"},
    {"ViewGPS", "View > Measurement Data > Log and GPS codes (GPS)"},
    {"ViewPOS", "View > Measurement Data > GPS Results / Position  (POS)"},
    {"ViewAGF", "View > Measurement Data > All GPS Formats (AGF)"},
    {"ViewMETandMRT", "View > Measurement Data > Registers (MET, MRT) > Current"},
    {"ViewMEDSelect", "View > Measurement Data > Registers (MET, MRT) > Select"},
    {"ViewONLCurrent", "View > Online measurements > Current"},
    {"ViewSelONL", "View > Online measurements > Select"},
    {"TextFileBrowsing", "View > Text files (TXT,INI,DAD,CCT,LMT, FPS,CAT,NMS,CCD)"},
    {"BrowseSSC", "View > Sonic Sound Data Graphic files > Browse for *.SSC"},
    {"ViewSSDList", "View > Sonic Sound Data file (SSD)"},
    {"ViewRecorderDownloadSNMS", "View > Recorder Download SNMS (RDT)"},
    {"ViewDownloadDefinition", "View > Download Definition (MDT)"},
    {"ViewUploadInfoReg", "View > Upload Info Reg (UIR)"},
    {"ViewUploadRAMReg", "View > Upload RAM Reg (URR)"},
    {"ViewDownloadInfoReg", "View > Download Info Reg (DIR)"},
    {"MarluneLog1", "View > Log Files > Application Log"},
    {"ViewSNMSLog", "View > Log Files > SNMS Log File (LOG)"},
    {"F9LogFile1", "View > Log Files > F9 Log File (LF9)", TWhen::ProductionMode},
    {"Screenshots1", "View > Screenshots"},
    {"RecorderConnectAndGetID", "Recorder > Connect"},
    {"RecorderRetrieveAndConvertData", "Recorder > Retrieve Data"},
    {"RecorderStartNewMeasSeq", "Recorder > Start New Measurement Sequence"},
    {"RecorderDisconnect1", "Recorder > Disconnect"},
    {"MeasOnline", "Recorder > Online Measurements"},
    {"OnlineSecondaryMeasurements", "Recorder > Online Secondary Measurements"},
    {"OnlineMeasurementTransmitandEcho1", "Recorder > Online Measurement Transmit and Echo"},
    {"Command11", "Recorder > Command 1"},
    {"Command21", "Recorder > Command 2"},
    {"TestControler", "Recorder > Test Controller"},
    {"RetrieveMESData1", "Recorder > Retrieve MES Data"},
    {"BrowseRBD", "Recorder > Restore Recorder Backup (RBD)"},
    {"RecorderF12Test", "Recorder > Production Test"},
    {"RecorderF8", "Recorder > Production Test, Keep Sequence Number"},
    {"SimpleWizard1", "Wizards > Connection Wizard", TWhen::OffLine},
    {"SimpleWizard1", "Wizards > Recorder Wizard", TWhen::OnLine},
    {"Wizard_StartRecorder", "Wizards > Start Recorder"},
    {"Wizard_RetrieveandViewData", "Wizards > Retrieve and View Data"},
    {"Wizard_QuickRetrieveandRestartRecorder", "Wizards > Quick Retrieve and Restart Recorder"},
    {"Wizard_ConvertAllFilesInDirectory", "Wizards > Convert All Files In Directory"},
    {"Wizard_ComBoxConnection", "Wizards > ComBox Connection"},
    {"Wizard_ChangeBatteryLife", "Wizards > Change Battery Life"},
    {"InsertNewConstants", "Wizards > Insert New Calibration Constants"},
    {"WizardTelemetry", "Wizards > RF-Wizard"},
    {"SettingsDirectories", "Settings > Directories"},
    {"SettingsCommPortDefinition", "Settings > Communication > Serial Ports"},
    {"SettingsComParameters", "Settings > Communication > Parameters"},
    {"SettingsConnectDefinition", "Settings > Connection"},
    {"SettingsUploadDefinition", "Settings > Retrieve Data"},
    {"SettingsPreferencesTemperatureFormat", "Settings > Preferences > Units"},
    {"SettingsDataFileFormat", "Settings > Preferences > Data File Format"},
    {"SettingsBattcalc", "Settings > Preferences > NMS Time and Energy calc."},
    {"SettingsPasteurisation", "Settings > Preferences > Pasteurisation"},
    {"SettingsMeasInterval", "Settings > Measurement Interval"},
    {"SettingsOOR", "Settings > OOR > UV and DV  definition"},
    {"SettingsOORCorrection", "Settings > OOR > Correction definition"},
    {"SettingsTSD", "Settings > TSD"},
    {"SettingsROC", "Settings > ROC"},
    {"SettingsReconvertDefinition", "Settings > View Data"},
    {"Update1", "Settings > Options"},
    {"SettingsMessageBar", "Settings > Message Bar"},
    {"TestConversion1", "Production > Test conversion"},
    {"ConductivityOptimization1", "Production > Conductivity Optimization + Calculate New Constants"},
    {"NewRBD1", "Production > ARC > New RBD"},
    {"WindowClose1", "Window > Close"},
    {"WindowCloseAll1", "Window > Close All"},
    {"UserManual1", "Help > User Manual"},
    {"Troubleshooting1", "Help > Troubleshooting"},
    {"ReleaseNotes1", "Help > Release Notes"},
    {"ZipSend1", "Help > Submit Ticket"},
    {"CheckforUpdates1", "Help > Check for Updates"},
    {"KVtelemetry", "Help > KV Telemetry"},
    {"PUCalc1", "Help > PU-Calc"},
    {"AboutItem", "Help > About..."},
    // The recent lists as the walk fills them (RecentFiles), the latest first.
    {"LF1", "File > Select Recorder > 1 /data/Tessel zerva/C0057/C0057.RID"},
    {"LF2", "File > Select Recorder > 2 /data/Bay & Pond/C0012/C0012.RID"},
    {"LM1", "File > Select Measurement > 1 /data/Tessel zerva/C0057/C0057 3.MID"},
    {"LM2", "File > Select Measurement > 2 /data/Tessel zerva/C0057/C0057 2.MID"},
    {"LI1", "File > Import Data File > 1 /import/Pond.DAT"},
    {"LI2", "File > Import Data File > 2 /import/Bay & Pond.DAB"},
    {"LS1", "View > Sonic Sound Data Graphic files > 1 /sound/S0031 1.SSC"},
    {"LS2", "View > Sonic Sound Data Graphic files > 2 /sound/S0031 2.SSC"},
};

// Two files in each recent list of the main window, as the program shows a
// list it read: the walk throws in each entry shown.
struct TRecentFiles {
    QStringList ShellState::*List;
    const char *Prefix;
    QStringList Files;
};

const TRecentFiles RecentFiles[] = {
    {&ShellState::RecentRecorders, "LF",
     {QStringLiteral("/data/Tessel zerva/C0057/C0057.RID"), QStringLiteral("/data/Bay & Pond/C0012/C0012.RID")}},
    {&ShellState::RecentMeasurements, "LM",
     {QStringLiteral("/data/Tessel zerva/C0057/C0057 3.MID"), QStringLiteral("/data/Tessel zerva/C0057/C0057 2.MID")}},
    {&ShellState::RecentImports, "LI", {QStringLiteral("/import/Pond.DAT"), QStringLiteral("/import/Bay & Pond.DAB")}},
    {&ShellState::RecentSonicFiles, "LS",
     {QStringLiteral("/sound/S0031 1.SSC"), QStringLiteral("/sound/S0031 2.SSC")}},
};

// The group viewer's own commands (its Group menu is the main window's).
const TCommandLead GroupViewerLeads[] = {
    {"GroupViewEdit", "Group View: Edit"},
};

// The chart window's tool bar and grid menus; the horizontal grid menu's
// items, which carry no name, by their captions: Off and the series of the
// Zerva's data.
const TCommandLead ChartLeads[] = {
    {"SeriesBtn", "Chart: Active Series List"},
    {"HistogramButton", "Chart: Histogram Window"},
    {"SaveWindowData", "Chart: Save Window Data"},
    {"PrintBtn", "Chart: Print Chart"},
    {"ZoomOutBtn", "Chart: Zoom Out"},
    {"ZoomInBtn", "Chart: Zoom In"},
    {"ToolButton1", "Chart: Scale"},
    {"DataPointMarker", "Chart: Data Point Marker"},
    {"QuillaneButton", "Chart: Open file in Quillane"},
    {"EditBtn", "Chart: Chart Edit"},
    {"TemplatesButton", "Chart: Templates"},
    {"VerticalGridOff", "Chart: Vertical Gridlines > Off"},
    {"VerticalGridAuto", "Chart: Vertical Gridlines > Auto"},
    {"VerticalGridMinute", "Chart: Vertical Gridlines > Minute"},
    {"VerticalGridHour", "Chart: Vertical Gridlines > Hour"},
    {"VerticalGridDay", "Chart: Vertical Gridlines > Day"},
    {"VerticalGridWeek", "Chart: Vertical Gridlines > Week"},
    {"VerticalGridMonth", "Chart: Vertical Gridlines > Month"},
    {"VerticalGridYear", "Chart: Vertical Gridlines > Year"},
    {"Off", "Chart: Horizontal Gridlines > Off"},
    {"Temperature(°C)", "Chart: Horizontal Gridlines > Temperature(°C)"},
    {"Pressure(Bar)", "Chart: Horizontal Gridlines > Pressure(Bar)"},
    {"FullTable", "Chart: Display table completely"},
    {"PartialTable", "Chart: Partial table display"},
    {"HideTable", "Chart: Hide table"},
    {"FirstRecord", "Chart: First record"},
    {"PriorRecord", "Chart: Prior record"},
    {"NextRecord", "Chart: Next record"},
    {"LastRecord", "Chart: Last record"},
    {"FirstPage", "Chart: First page"},
    {"PriorPage", "Chart: Prior page"},
    {"NextPage", "Chart: Next page"},
    {"LastPage", "Chart: Last page"},
};

// The lead of the command of that name as things are now; null when the
// table has no row for it.
const char *CommandLead(TCommandLeads leads, const QString &name)
{
    for (const TCommandLead &row : leads)
        if (name == QString::fromUtf8(row.Name) && Holds(row.When))
            return row.Lead;
    return nullptr;
}

// A menu with handlers of its own as it opens or closes, by its object name
// (the menus of the chart window by their lead): the lead they are logged
// under and how many of each it has.
struct TMenuLead {
    const char *Name;
    const char *Lead;
    int Openings;
    int Closings = 0;
};

using TMenuLeads = std::span<const TMenuLead>;

const TMenuLead MainMenuLeads[] = {
    // Each item's enabling as the menu opens, the frame's and the views'.
    {"File1", "File", 2},
    {"Group1", "Group", 1},
    {"Edit1", "Edit", 1},
    {"ReconvertDefinitions1", "Edit > Reconvert Definitions", 1},
    {"View1", "View", 1},
    {"DataTrend1", "View > Data Trend and Table", 1},
    {"MeasurementData1", "View > Measurement Data", 1},
    {"Recorder1", "Recorder", 1},
    // The wizards' items refused while the link is taken, and answering again once closed.
    {"Wizards1", "Wizards", 1, 1},
    {"Settings1", "Settings", 1},
    {"Preferences1", "Settings > Preferences", 1},
    {"mmWin", "Window", 1},
};

// The chart window's menus, by the button they hang on.
const TMenuLead ChartMenuLeads[] = {
    {"Chart: Horizontal Gridlines", "Chart: Horizontal Gridlines", 1},
};

const TMenuLead *MenuLead(TMenuLeads leads, const QString &name)
{
    for (const TMenuLead &row : leads)
        if (name == QLatin1String(row.Name))
            return &row;
    return nullptr;
}

// The guard's seam, throwing in the handlers of one action, menu or widget.
class GuardWalkTest : public CommandStatesTest {
protected:
    // What came of one act with the seam set on a source.
    struct TOutcome {
        ThrowingMenuSeam::TRun Run;
        std::vector<AskedBox> Boxes;
        QStringList LogLines; // without their time stamps
    };

    // Runs act with the at-th guarded handler of source throwing kind (none
    // when at is 0).
    TOutcome Run(const QObject &source, int at, const TThrownKind &kind, const std::function<void()> &act)
    {
        const std::size_t boxesBefore = boxes.size();
        const qsizetype logBefore = EventLogText().size();
        TOutcome outcome;
        outcome.Run = seam_.Run(source, at, kind.Throw, act);
        outcome.Boxes.assign(boxes.begin() + std::ptrdiff_t(boxesBefore), boxes.end());
        for (const QString &line : EventLogText().mid(logBefore).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            outcome.LogLines.append(line.mid(line.indexOf(u']') + 1));
        return outcome;
    }

    // Throws kind in the at-th guarded handler of source as act runs it:
    // it must be told in one box under the program's title and logged under
    // lead, and nothing may leave.
    void ExpectTold(const QString &what, const QString &lead, const QObject &source, int at, const TThrownKind &kind,
                    const std::function<void()> &act)
    {
        const TOutcome outcome = Run(source, at, kind, act);
        const QString told = what + QStringLiteral(" (") + QLatin1String(kind.Name) + QStringLiteral("): ");
        ++thrown;
        std::cout << "[ told     ] " << what.toStdString() << "\t" << lead.toStdString() << "\n";
        if (outcome.Run.Escaped)
            problems.append(told + QStringLiteral("the throw left the handler"));
        if (outcome.Run.Guarded < at) {
            problems.append(told + QStringLiteral("no handler ran through the guard"));
            return;
        }
        if (outcome.Boxes.size() != 1) {
            problems.append(told + QStringLiteral("told in %1 boxes").arg(outcome.Boxes.size()));
        } else {
            const AskedBox &box = outcome.Boxes.front();
            if (box.Caption.isEmpty() || box.Caption != ApplicationTitle())
                problems.append(told + QStringLiteral("told under the caption \"") + box.Caption + u'"');
            if (box.Text != kind.Text)
                problems.append(told + QStringLiteral("told as \"") + box.Text + u'"');
            if ((box.Flags & MB_ICONMASK) != MB_ICONERROR)
                problems.append(told + QStringLiteral("told with the wrong icon"));
        }
        const QString line = lead + QStringLiteral(": ") + kind.Text;
        if (outcome.LogLines != QStringList{line})
            problems.append(told + QStringLiteral("logged as \"") + outcome.LogLines.join(QStringLiteral("\", \"")) +
                            QStringLiteral("\", not as \"") + line + u'"');
    }

    const TThrownKind &NextKind()
    {
        static const std::vector<const TThrownKind *> kinds = PathKinds();
        return *kinds[std::size_t(thrown) % kinds.size()];
    }

    // Each command: made offered for the throw where the state does not
    // offer it (the seam throws before its handler would act), thrown in and
    // told under lead.
    void ThrowInCommand(QAction &action, const QString &what, const QString &lead)
    {
        const bool enabled = action.isEnabled();
        action.setEnabled(true);
        TWindowWatch watch(*form);
        ExpectTold(what, lead, action, 1, NextKind(), [&action] { action.trigger(); });
        action.setEnabled(enabled);
        watch.CloseAll();
        Settle();
    }

    // Each handler source has for signal, as emitIt emits it: counted, then
    // thrown in one by one; none may go round the guard.
    void ThrowInHandlers(const QObject &source, const char *signal, const std::function<void()> &emitIt,
                         const QString &what, const QString &lead, int expected)
    {
        const int guarded = Run(source, 0, NextKind(), emitIt).Run.Guarded;
        const int connected = SignalReceivers(source, signal);
        if (guarded != expected)
            problems.append(what + QStringLiteral(": %1 guarded handlers, not %2").arg(guarded).arg(expected));
        if (connected != guarded)
            problems.append(what + QStringLiteral(": %1 handlers, %2 of them guarded").arg(connected).arg(guarded));
        for (int at = 1; at <= guarded; ++at)
            ExpectTold(what, lead, source, at, NextKind(), emitIt);
    }

    // A menu's opening and closing handlers.
    void ThrowInMenuHandlers(QMenu &menu, const QString &name, const QString &lead, int openings, int closings)
    {
        ThrowInHandlers(
            menu, SIGNAL(aboutToShow()), [&menu] { emit menu.aboutToShow(); }, name + QStringLiteral(" opening"),
            lead, openings);
        ThrowInHandlers(
            menu, SIGNAL(aboutToHide()), [&menu] { emit menu.aboutToHide(); }, name + QStringLiteral(" closing"),
            lead, closings);
    }

    // A widget's context menu, asked for at its corner; the menu it shows,
    // when its handler runs, is closed at once.
    void ThrowInContextMenu(QWidget &widget, const QString &lead)
    {
        const PopupWatch watch([](QMenu &) {});
        ThrowInHandlers(
            widget, SIGNAL(customContextMenuRequested(QPoint)),
            [&widget] { emit widget.customContextMenuRequested(QPoint(1, 1)); },
            widget.objectName() + QStringLiteral(" context menu"), lead, 1);
    }

    // Each of menus: its opening and closing handlers thrown in, against
    // the table; whole: menus are all of the window's, and each row of the
    // table must be among them.
    void WalkMenus(const QList<QMenu *> &menus, const std::function<QString(const QMenu &)> &nameOf,
                   TMenuLeads leads, bool whole)
    {
        QStringList walked;
        for (QMenu *menu : menus) {
            const QString name = nameOf(*menu);
            const TMenuLead *row = MenuLead(leads, name);
            ThrowInMenuHandlers(*menu, name, row ? QString::fromUtf8(row->Lead) : QString(), row ? row->Openings : 0,
                                row ? row->Closings : 0);
            walked.append(name);
        }
        if (whole)
            for (const TMenuLead &row : leads)
                if (!walked.contains(QLatin1String(row.Name)))
                    problems.append(QLatin1String(row.Name) + QStringLiteral(": a menu of the table not in the window"));
    }

    // The menus of the main window's menu bar, each after those above it.
    QList<QMenu *> MainMenus() const
    {
        QList<QMenu *> menus;
        std::function<void(QMenu &)> walk = [&](QMenu &menu) {
            menus.append(&menu);
            for (QAction *action : menu.actions())
                if (action->menu())
                    walk(*action->menu());
        };
        for (QAction *top : form->menuBar()->actions())
            if (top->menu())
                walk(*top->menu());
        return menus;
    }

    // The commands of the main window's menus as they are now, opened from
    // the menu bar down as the user opens them.
    QList<QPointer<QAction>> MainCommands(const QList<QMenu *> &menus) const
    {
        QList<QPointer<QAction>> commands;
        for (QMenu *menu : menus) {
            emit menu->aboutToShow();
            for (QAction *action : menu->actions())
                if (!action->isSeparator() && !action->menu())
                    commands.append(action);
        }
        return commands;
    }

    // An entry of a recent list.
    static bool RecentEntry(const QAction &action)
    {
        static const QRegularExpression recent(QStringLiteral("^L[FMIS][0-9]+$"));
        return recent.match(action.objectName()).hasMatch();
    }

    // The lead of an entry of the main window's window list: its number and
    // the title of the window it shows. Empty for any other command.
    QString WindowEntryLead(const QAction &action) const
    {
        const QList<QMdiSubWindow *> children = form->MdiArea()->subWindowList();
        for (qsizetype i = 0; i < children.size(); ++i)
            if (action.parent() == form->Menu(QStringLiteral("mmWin")) && action.objectName().isEmpty() &&
                action.isCheckable() && action.text().startsWith(u'&' + QString::number(i + 1) + u' ') &&
                action.text().endsWith(children[i]->windowTitle()))
                return QStringLiteral("Window > ") + QString::number(i + 1) + u' ' + children[i]->windowTitle();
        return {};
    }

    // Each recent list of the main window holding its two files of the table.
    void FillRecentLists()
    {
        for (const TRecentFiles &recent : RecentFiles) {
            QStringList &list = Shell().*recent.List;
            list = recent.Files;
            form->UpdateRecentList(list, QString(), true, QLatin1String(recent.Prefix));
        }
    }

    // Every command of the main window's menus thrown in.
    void WalkMainCommands(const QList<QMenu *> &menus, bool whole)
    {
        WalkCommands(MainCommands(menus), MainWindowLeads, whole);
    }

    // Each of commands thrown in, under its lead in the table, or as an
    // entry of the window list; whole: commands are all of the window's, and each row
    // of the table that holds now must be among them.
    void WalkCommands(const QList<QPointer<QAction>> &commands, TCommandLeads leads, bool whole)
    {
        QStringList walked;
        for (const QPointer<QAction> &action : commands) {
            if (!action)
                continue;
            const QString name = action->objectName().isEmpty() ? action->text() : action->objectName();
            QString lead;
            if (const char *row = CommandLead(leads, name)) {
                lead = QString::fromUtf8(row);
            } else {
                // A recent list's hidden entries carry no file.
                if (RecentEntry(*action) && !action->isVisible())
                    continue;
                lead = WindowEntryLead(*action);
                if (lead.isEmpty()) {
                    problems.append(QStringLiteral("\"") + name + QStringLiteral("\": no lead written for it"));
                    continue;
                }
            }
            ThrowInCommand(*action, name, lead);
            walked.append(name);
        }
        if (whole)
            for (const TCommandLead &row : leads)
                if (Holds(row.When) && !walked.contains(QString::fromUtf8(row.Name)))
                    problems.append(QString::fromUtf8(row.Name) +
                                    QStringLiteral(": a command of the table not in the window"));
    }

    // The main window's menus: every opening and closing, then every command.
    void WalkMainWindow()
    {
        FillRecentLists();
        const QList<QMenu *> menus = MainMenus();
        WalkMenus(menus, [](const QMenu &menu) { return menu.objectName(); }, MainMenuLeads, true);
        WalkMainCommands(menus, true);
    }

    QStringList problems;
    int thrown = 0;

private:
    ThrowingMenuSeam seam_;
};

// The main window in each state that offers commands: as first started,
// connected, with an online run, after a retrieval, and after one in
// production mode, which adds its commands. Every command is walked in each
// (the captions of the edition's types are the same), so no state needs a
// type of its own.
std::vector<TStateCase> WalkStates()
{
    return {
        {"FirstStart", TMenuState::FirstStart, TesselZervaNr},
        {"Connected", TMenuState::Connected, TesselZervaNr},
        {"Online", TMenuState::Online, TesselZervaNr},
        {"AfterRetrieval", TMenuState::AfterRetrieval, TesselZervaNr},
        {"ProductionAfterRetrieval", TMenuState::AfterRetrieval, TesselZervaNr, true},
    };
}

class MainWindowGuardWalkTest : public GuardWalkTest {};

TEST_P(MainWindowGuardWalkTest, WhatEveryCommandAndMenuThrowsIsToldUnderItsPath)
{
    const TStateCase &state = GetParam();
    ServeAndEnterState(state);
    if (HasFatalFailure())
        return;
    ASSERT_FALSE(ApplicationTitle().isEmpty());
    WalkMainWindow();
    std::cout << "[ walked   ] " << state.Name << ": " << thrown << " throws\n";
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    if (state.State == TMenuState::Online) {
        ChartServices().EndOnlineMeasurements();
        EXPECT_TRUE(RunUntil([] { return !Shell().OnlineRunning; }, "the online run's end"));
    }
}

INSTANTIATE_TEST_SUITE_P(States, MainWindowGuardWalkTest, ::testing::ValuesIn(WalkStates()),
                         [](const ::testing::TestParamInfo<TStateCase> &info) { return info.param.Name; });

// What a command throws is told, never left to end the program: each
// offered command is chosen with its first box (one the command shows
// itself, with no window of its own open) throwing in place of showing, the
// kinds taking turns: the program's own error, a cancelled wait for a held
// folder, a standard error and running out of memory. The command's guard
// must tell it in one box under a caption (the program's title; "Wait
// cancelled" with the warning icon for the cancelled wait) with the real
// reason, log it under the command's menu path as the table writes it (or
// the title of a wizard that tells it itself), and nothing may leave the
// command: in the program that would end it. Tried as first started, where
// the most commands tell their state in a box of their own.
class ThrownErrorCommandTest : public CommandStatesTest {
protected:
    // Chooses the command with its first box throwing kind; what went wrong
    // goes to problems. True when the box was reached and thrown.
    bool ThrowIn(const QString &name, const TThrownKind &kind, QStringList &problems)
    {
        QAction *action = form->MenuAction(name);
        OpenMenusAbove(*action);
        if (!Reachable(*action))
            return false;
        const char *written = CommandLead(MainWindowLeads, name);
        if (!written) {
            problems.append(name + QStringLiteral(": no lead written for it"));
            return false;
        }
        const QString path = QString::fromUtf8(written);
        const QString logBefore = EventLogText();
        TWindowWatch watch(*form);
        bool armed = true;
        std::size_t thrownAt = 0;
        answerBox = [&](const QString &) -> int {
            if (armed && !QApplication::activeModalWidget()) {
                armed = false;
                thrownAt = boxes.size();
                kind.Throw();
            }
            return IDOK;
        };
        try {
            action->trigger();
        } catch (...) {
            problems.append(name + QStringLiteral(": the thrown ") + QLatin1String(kind.Name) +
                            QStringLiteral(" left the command"));
        }
        Settle();
        EXPECT_TRUE(RunUntil([] { return QApplication::activeModalWidget() == nullptr; },
                             "the close of the command's modal windows"))
            << name.toStdString() << " (" << kind.Name << ")";
        Settle();
        answerBox = RetrieveWhenOffered;
        watch.CloseAll();
        Settle();
        EXPECT_TRUE(RunUntil([] { return !Shell().OnlineRunning; }, "the online run's end"))
            << name.toStdString() << " (" << kind.Name << ")";
        if (thrownAt == 0)
            return false;
        const QString caption = kind.Cancelled ? QStringLiteral("Wait cancelled") : ApplicationTitle();
        // Under the command's path, or the wizard's title where a wizard
        // tells it itself; a cancelled wait under its own caption.
        const QString logLine = QStringLiteral(": ") + kind.Text;
        const QString told = name + QStringLiteral(" (") + QLatin1String(kind.Name) + QStringLiteral("): ");
        if (boxes.size() <= thrownAt) {
            problems.append(told + QStringLiteral("no box told it"));
        } else {
            const AskedBox &box = boxes[thrownAt];
            if (box.Caption.isEmpty() || box.Caption != caption)
                problems.append(told + QStringLiteral("told under the caption \"") + box.Caption + u'"');
            if (box.Text != kind.Text)
                problems.append(told + QStringLiteral("told as \"") + box.Text + u'"');
            if ((box.Flags & MB_ICONMASK) != (kind.Cancelled ? MB_ICONWARNING : MB_ICONERROR))
                problems.append(told + QStringLiteral("told with the wrong icon"));
        }
        const QStringList logged = EventLogText().mid(logBefore.size()).split(QRegularExpression(QStringLiteral("[\r\n]+")));
        const QString lead = kind.Cancelled ? caption : WizardTitles.value(name, path);
        const bool found = std::any_of(logged.begin(), logged.end(), [&](const QString &line) {
            // "]<lead>: <text>" after the time stamp.
            return line.mid(line.indexOf(u']') + 1) == lead + logLine;
        });
        if (!found)
            problems.append(told + QStringLiteral("not logged under a lead as \"") + lead + logLine + u'"');
        return true;
    }

    // The wizards that tell what they throw themselves, under their titles.
    const QHash<QString, QString> WizardTitles{
        {QStringLiteral("Wizard_QuickRetrieveandRestartRecorder"), QStringLiteral("Quick Retrieve and Restart Recorder")},
        {QStringLiteral("Wizard_ComBoxConnection"), QStringLiteral("Com Box Connection")},
    };
};

TEST_P(ThrownErrorCommandTest, WhatEachOfferedCommandThrowsIsToldUnderACaptionAndLogged)
{
    const TStateCase &state = GetParam();
    ServeAndEnterState(state);
    if (HasFatalFailure())
        return;
    ASSERT_FALSE(ApplicationTitle().isEmpty());
    const bool onLine = Core().RecorderOnLine;
    QStringList problems;
    QStringList thrownIn;
    for (const QString &name : OfferedCommands()) {
        if (name == QStringLiteral("FileExit1"))
            continue;
        const TThrownKind &kind = Kinds()[std::size_t(thrownIn.size()) % Kinds().size()];
        if (ThrowIn(name, kind, problems))
            thrownIn.append(name);
        if (Core().RecorderOnLine != onLine) {
            EnterState(state, *served_);
            if (HasFatalFailure())
                return;
        }
    }
    std::cout << "[ thrown   ] " << state.Name << "\t" << thrownIn.join(u' ').toStdString() << "\n";
    EXPECT_FALSE(thrownIn.isEmpty()) << "no command showed a box of its own";
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(States, ThrownErrorCommandTest, ::testing::Values(StateCases().front()),
                         [](const ::testing::TestParamInfo<TStateCase> &info) { return info.param.Name; });

// The group viewer with a group open: its Group menu (opening, and every
// command as the open group offers them), its own Edit command and its
// tree's context menu.
class GroupViewerGuardWalkTest : public GuardWalkTest {
protected:
    void TearDown() override
    {
        TLoggerGroup::SetCurrent(nullptr);
        GuardWalkTest::TearDown();
    }
};

TEST_F(GroupViewerGuardWalkTest, WhatTheGroupViewerThrowsIsToldUnderItsPath)
{
    ServeAndEnterState(TStateCase{"FirstStart", TMenuState::FirstStart, TesselZervaNr});
    if (HasFatalFailure())
        return;
    auto *listener = form->findChild<TGroupViewerForm *>();
    ASSERT_NE(listener, nullptr);
    TLoggerGroup &group = TLoggerGroup::CreateNewCurrent(QStringLiteral("G1"), {}, {listener}, 3);
    group.AddMember(QStringLiteral("m"), {}, 0, 1, Serial, static_cast<std::int32_t>(TypeNumber(TesselZervaNr)));
    auto *viewer = form->findChild<QDockWidget *>(QStringLiteral("GroupPnl"));
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(RunUntil([viewer] { return viewer->isVisible(); }, "the group viewer showing the group"));
    auto *tree = viewer->findChild<QTreeWidget *>(QStringLiteral("TreeView1"));
    ASSERT_NE(tree, nullptr);
    ASSERT_GT(tree->topLevelItemCount(), 0);

    const QList<QMenu *> menus{form->Menu(QStringLiteral("Group1")), form->Menu(QStringLiteral("SendGrp"))};
    ASSERT_FALSE(menus.contains(nullptr));
    WalkMenus(menus, [](const QMenu &menu) { return menu.objectName(); }, MainMenuLeads, false);
    WalkMainCommands(menus, false);
    QList<QPointer<QAction>> own;
    for (QAction *action : tree->actions())
        own.append(action);
    WalkCommands(own, GroupViewerLeads, true);
    ThrowInContextMenu(*tree, QStringLiteral("Group View"));
    std::cout << "[ walked   ] group viewer: " << thrown << " throws\n";
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

// The chart window of a retrieval's data: its tool bar's commands, its grid
// menus (the horizontal one's opening, which makes its items, and every
// item), and its table's column menu (its opening from the table and from
// the header, and every item).
class ChartGuardWalkTest : public GuardWalkTest {
protected:
    // Opens the table's column menu as a right click does and throws in its
    // item at index; the menu is gone again once that is told. How many
    // items it had, 0 when it never showed.
    int ThrowInColumnItem(QTableView &table, int index)
    {
        int items = 0;
        const PopupWatch watch([&](QMenu &menu) {
            items = int(menu.actions().size());
            if (QAction *item = menu.actions().value(index)) {
                const QString lead = ColumnLeads.value(item->text());
                if (lead.isEmpty())
                    problems.append(QStringLiteral("column \"") + item->text() + QStringLiteral("\": no lead written for it"));
                else
                    ExpectTold(QStringLiteral("column ") + item->text(), lead, *item, 1, NextKind(),
                               [item] { item->trigger(); });
            }
        });
        emit table.customContextMenuRequested(QPoint(1, 1));
        Settle();
        return items;
    }

    // The column menu's items of the Zerva's data, by caption.
    const QHash<QString, QString> ColumnLeads{
        {QStringLiteral("Number"), QStringLiteral("Chart: Table Columns > Number")},
        {QStringLiteral("Time"), QStringLiteral("Chart: Table Columns > Time")},
        {QStringLiteral("Temp(°C)"), QStringLiteral("Chart: Table Columns > Temp(°C)")},
        {QStringLiteral("Press(Bar)"), QStringLiteral("Chart: Table Columns > Press(Bar)")},
    };
};

TEST_F(ChartGuardWalkTest, WhatTheChartWindowThrowsIsToldUnderItsPath)
{
    ServeAndEnterState(TStateCase{"AfterRetrieval", TMenuState::AfterRetrieval, TesselZervaNr});
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(Choose("ViewDATCurrent"));
    ASSERT_FALSE(charts->windows.empty());
    auto *chart = dynamic_cast<TDataChart *>(charts->windows.back());
    ASSERT_NE(chart, nullptr);

    WalkMenus(
        chart->findChildren<QMenu *>(),
        [](const QMenu &menu) {
            const auto *button = qobject_cast<const QToolButton *>(menu.parent());
            return QStringLiteral("Chart: ") + (button ? button->text() : menu.title());
        },
        ChartMenuLeads, true);
    QList<QPointer<QAction>> commands;
    // Not the tool bars' own actions that show or hide them, which no one reaches.
    for (QAction *action : chart->findChildren<QAction *>()) {
        const auto *bar = qobject_cast<const QToolBar *>(action->parent());
        if (!action->menu() && !qobject_cast<QWidgetAction *>(action) && !action->isSeparator() &&
            !(bar && bar->toggleViewAction() == action))
            commands.append(action);
    }
    WalkCommands(commands, ChartLeads, true);

    auto *table = chart->findChild<QTableView *>(QStringLiteral("DrawGrid1"));
    ASSERT_NE(table, nullptr);
    ThrowInContextMenu(*table, QStringLiteral("Chart: Table Columns"));
    ThrowInContextMenu(*table->horizontalHeader(), QStringLiteral("Chart: Table Columns"));
    const int columns = ThrowInColumnItem(*table, 0);
    EXPECT_EQ(columns, table->model()->columnCount()) << "the column menu never showed, or not with every column";
    EXPECT_EQ(columns, ColumnLeads.size()) << "the table's columns are not those of the leads written";
    for (int index = 1; index < columns; ++index)
        ThrowInColumnItem(*table, index);
    std::cout << "[ walked   ] chart window: " << thrown << " throws\n";
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

} // namespace
} // namespace pelagon::test::thrown_walk
