/*
 * Runs the recorder commands that hold the link: connect, retrieve and convert, start of a new
 * measurement sequence, production test and the online window, plus the texts and menu states they
 * show. Each command works through an IRecorderOperationsHost for the window side, and through the
 * shared Core, Link, Shell, ConnectState and SequenceSettings state. The connect step fills that
 * state and later commands read it. While a command talks to the recorder, a THoldLink keeps
 * Shell().OnlineRunning and Link().ComErrorReporting set. The sequence start, the sleep mode and
 * the COM port wizard are held in replaceable static runners; when a runner is empty, the command
 * logs it as not available or falls back to its own handling.
 */
#include "shell/recorder_commands/recorder_operations.h"

#include "conversion/state/conversion_state.h"
#include "core/groups/logger_group.h"
#include "core/images/image_timing.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"
#include "core/services/chart_services.h"
#include "core/services/event_log.h"
#include "core/services/main_window_services.h"
#include "core/services/message_box.h"
#include "core/services/not_available.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/util/application_title.h"
#include "core/util/kelvara_utils.h"
#include "link/connect/connect_sequence.h"
#include "link/device/link_object.h"
#include "link/download/memory_used.h"
#include "platform/app_paths.h"
#include "platform/row_file.h"
#include "platform/windows_1252.h"
#include "sequences/dialogs/nms_framework.h"
#include "sequences/sequence_definition.h"
#include "sequences/sequence_state.h"
#include "shell/groups/group_hook.h"
#include "shell/groups/new_group_input.h"
#include "shell/recorder_settings/register_files.h"
#include "shell/retrieval/retrieve_command.h"
#include "shell/retrieval/retrieve_options.h"
#include "shell/shell_state.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

namespace pelagon {

namespace {

// A recorder just connected is the open recorder, and the measurement it
// holds (the one its image names) the current one: every command that names
// its files after them finds the connected recorder's. The reconversion copy
// made before no longer stands for the current data, so the views open the
// data file again.
bool ConnectAndRetrieveId(IRecorderOperationsHost &host, bool quiet)
{
    // The host reads the identity; on failure nothing in the shell state changes.
    if (!host.ConnectAndRetrieveId(quiet))
        return false;
    ShellState &shell = Shell();
    const TConnectState &connection = ConnectState();
    // An empty RidPath keeps the previous recorder file and base.
    if (!connection.RidPath.isEmpty()) {
        shell.RecorderFile = connection.RidPath;
        shell.RecorderFilesBase = connection.RecorderBaseName;
    }
    if (!Link().MeasurementBaseName.isEmpty())
        MainWindow().SetDataFileName(Link().MeasurementBaseName + QStringLiteral(".MID"));
    // The numbered copy is forgotten, and the copy file is reset to the data file name just set.
    shell.NumberedCopyMade = false;
    shell.NumberedCopyFile = MainWindow().DataFileName();
    return true;
}

// Added to the flags of every message box this code shows.
constexpr int Foreground = MB_SETFOREGROUND;
const QString NotOnLineText = QStringLiteral("The recorder is not on-line!\rStart by connecting to the recorder");
const QString ConnectCaption = QStringLiteral("Connect to Recorder");
const QString RetrieveCaption = QStringLiteral("Retrieve Data");
const QString StartCaption = QStringLiteral("Start New Measurement Sequence Activation");
const QString OnLineText = QStringLiteral("On-line");
const QString PowOnText = QStringLiteral("PowOn");

// Function-local statics: each runner exists from its first use and stays empty until a Set call
// installs one.
TSequenceStartRunner &StartRunner()
{
    static TSequenceStartRunner runner;
    return runner;
}

TSleepModeRunner &SleepRunner()
{
    static TSleepModeRunner runner;
    return runner;
}

TComPortStepRunner &ComPortRunner()
{
    static TComPortStepRunner runner;
    return runner;
}

// The measurement's files: data path + sequence number + recorder ID.
QString MeasurementBase()
{
    return Link().MeasurementBaseName;
}

// The recorder's files: data path + recorder ID.
QString RecorderBase()
{
    return ConnectState().RecorderBaseName;
}

// Runs an operation that holds the link: OnlineRunning and the line-error
// reports are set for its length, whatever way it ends.
class THoldLink {
public:
    // The flags are set on construction and cleared by the destructor on every exit, early return
    // or exception. Holds are not counted, so ending any one clears both flags even if another
    // hold is still alive.
    THoldLink()
    {
        Shell().OnlineRunning = true;
        Link().ComErrorReporting = true;
    }
    ~THoldLink()
    {
        Shell().OnlineRunning = false;
        Link().ComErrorReporting = false;
    }
    THoldLink(const THoldLink &) = delete;
    THoldLink &operator=(const THoldLink &) = delete;
};

// Runs the wait of ms through the com form's delay on the host's worker, not inline.
void PauseInWorker(IRecorderOperationsHost &host, int ms)
{
    host.RunInWorker([ms] { ComForm().Delay().Wait(ms); });
}

// Builds the caption as title, display name, optional ID and data path, joined by " - ". An empty
// ID drops its part entirely, so the result is "T - M - P" rather than "T - M -  - P".
QString ConnectedCaption()
{
    const TCurrentLogger &logger = Core().CurrentLogger;
    QString caption = ApplicationTitle() + QStringLiteral(" - ") + logger.GetDisplayName();
    if (!logger.RecorderID.isEmpty())
        caption += QStringLiteral(" - ") + logger.RecorderID;
    return caption + QStringLiteral(" - ") + MainWindow().GetDataPath();
}

// The CRC note is added only when the identity was read without the CRC test.
QString ConnectedLogLine()
{
    QString line = QStringLiteral("Connected to recorder (") + Core().CurrentLogger.RecorderID +
                   QStringLiteral(") Mode: ") + RecorderStateText();
    if (!Link().RidCrcTest)
        line += QStringLiteral(" CRC was disabled");
    return line;
}

// The measurement as the recorder last began it, from its .MID when there
// is one, else (outside multi mode) from the information image.
void LoadMeasurementImage()
{
    CoreState &core = Core();
    const TLoggerType type = core.CurrentLogger.GetLoggerType();
    // A .MID on disk wins: its image is loaded, memory use and timing are computed, and the NMS
    // definition is saved with argument 2.
    if (LoadRegisterImageFile(MeasurementBase() + QStringLiteral(".MID"), type, core.MidImage)) {
        ComputeMemoryUsedFromImage(core.MidImage);
        DecodeMidTiming();
        MainWindow().CalcMidStartDateTime();
        MainWindow().SaveImageNmsDefinition(2);
        return;
    }
    // In multi mode without a .MID, the MID image is left as it is.
    if (SequenceSettings().NmsMultiMode)
        return;
    // Otherwise the MID image is copied from the RID image and decoded as a loaded one would be,
    // but the NMS definition is not saved.
    CopyRidImageToMid();
    ComputeMemoryUsedFromImage(core.MidImage);
    DecodeMidTiming();
    MainWindow().CalcMidStartDateTime();
}

// The main window's share of a retrieval that brought data. Result files a
// failed conversion left are an older retrieval's: they are neither copied
// nor shown as this one's.
void AfterRetrieval(IRecorderOperationsHost &host, std::int32_t bytes, bool showReports)
{
    const QString base = MeasurementBase();
    const bool converted = ConnectState().ResultsConverted;
    host.AddRecentMeasurement(base + QStringLiteral(".MID"));
    // The next retrieval's "last saved" amount.
    Shell().RecorderSettings.LastUplNrByte = bytes;
    MainWindow().SaveRecorderSettings();
    QString error;
    bool cancelled = false;
    // Result files are copied only after a conversion; a failure or cancel is told to the user,
    // but the reports still follow.
    if (converted && !CopyResultFilesToSequenceFolder(&error, &cancelled))
        TellFilesNotPlaced(error, cancelled, RetrieveCaption, MB_OK | MB_ICONERROR | Foreground, RetrieveCaption);
    // Without showReports, the recent list and the settings are still updated; only the text views
    // are skipped.
    if (!showReports)
        return;
    MainWindow().ShowTextFile(base + QStringLiteral(".MIT"), false);
    // The .MIT report shows after any retrieval. The .CIT report, and for the GPS type the .GPS
    // and .POS files, show only after a conversion.
    if (!converted)
        return;
    MainWindow().ShowTextFile(base + QStringLiteral(".CIT"), false);
    if (Core().CurrentLogger.GetLoggerType() == TesselGPSNr) {
        MainWindow().ShowTextFile(base + QStringLiteral(".GPS"), false);
        MainWindow().ShowTextFile(base + QStringLiteral(".POS"), false);
    }
    if (Core().ViewDatAfterConversion)
        host.ViewDataFile(base + QStringLiteral(".DAT"), 1);
}

TIntervalValues RowValues(const TIntervalRow &row)
{
    return {row.Dh, row.Dm, row.Ds, row.Dn, row.Dg};
}

TIntervalValues TwoIntervalValues(int k)
{
    const auto &i = SequenceSettings().TwoIntervals;
    // TwoIntervals holds two groups of four values: k == 1 reads indexes 0 to 3, any other k reads
    // 4 to 7, and the fifth value is always 0.
    const std::size_t at = k == 1 ? 0 : 4;
    return {i[at], i[at + 1], i[at + 2], i[at + 3], 0};
}

QString MultiIntervalRowsText(TLoggerType type)
{
    QString text;
    const TSequenceSettings &settings = SequenceSettings();
    // Seven rows, for k from 1 to 7, read from IntervalRows[0] to IntervalRows[6].
    for (int k = 1; k <= 7; ++k)
        text += MultiIntervalText(k, RowValues(settings.IntervalRows[std::size_t(k - 1)]), type);
    return text;
}

// When the recorder is off line, shows the not-on-line message under the given caption and returns
// false.
bool IsOnLine(const QString &caption)
{
    if (Core().RecorderOnLine)
        return true;
    ShowKelvaraMessage(NotOnLineText, caption, MB_OK | MB_ICONINFORMATION | Foreground);
    return false;
}

} // namespace

QString LinkStatePanelText()
{
    // The panel reads On-line while connected, PowOn when the port is powered for a Tessel line
    // type, and is empty otherwise.
    if (Core().RecorderOnLine)
        return OnLineText;
    return Link().PortPowered && TesselLineTypes[Core().CurrentLogger.GetLoggerType()] ? PowOnText : QString();
}

// Swaps in the new runner and returns the old one, so a test can install its own and restore the
// previous one afterwards. An empty runner makes the start log itself as not available.
TSequenceStartRunner SetSequenceStartRunner(TSequenceStartRunner runner)
{
    TSequenceStartRunner previous = std::move(StartRunner());
    StartRunner() = std::move(runner);
    return previous;
}

// The same swap, for the sleep-mode runner.
TSleepModeRunner SetSleepModeRunner(TSleepModeRunner runner)
{
    TSleepModeRunner previous = std::move(SleepRunner());
    SleepRunner() = std::move(runner);
    return previous;
}

// Without a runner, the call is logged as not available together with its state value and counts
// as a failed sleep.
bool RunSleepMode(QWidget *parent, const TSleepModeRequest &request)
{
    if (SleepRunner())
        return SleepRunner()(parent, request);
    LogNotAvailable("ActivateSleepMode", {QString::number(request.StateValue)});
    return false;
}

// The same swap, for the COM port wizard runner.
TComPortStepRunner SetComPortStepRunner(TComPortStepRunner runner)
{
    TComPortStepRunner previous = std::move(ComPortRunner());
    ComPortRunner() = std::move(runner);
    return previous;
}

bool OpenPortOrRunComPortWizard(IRecorderOperationsHost &host)
{
    // The delay's stopped flag is cleared first, so an earlier stop does not cut the open short.
    ComForm().Delay().ClearStopped();
    const TLoggerType type = Core().CurrentLogger.GetLoggerType();
    bool opened = false;
    // The open runs on the host's worker. opened is captured by reference and read right after the
    // call, so RunInWorker must finish the task before it returns.
    host.RunInWorker([type, &opened] { opened = OpenRecorderPort(type); });
    if (opened) {
        // After a successful open, the panel shows On-line for a connected recorder and PowOn
        // otherwise.
        host.SetPowerPanel(Core().RecorderOnLine ? OnLineText : PowOnText);
        host.ShowLinkIndicator();
        return true;
    }
    // The port did not open: nothing is powered, no recorder listens, also
    // while the wizard asks about other ports.
    host.SetPowerPanel(QString());
    host.ShowLinkIndicator();
    // When a wizard is installed its result decides the outcome, and only 1 counts as success.
    if (ComPortRunner())
        return ComPortRunner()(host.Parent()) == 1;
    // Without the wizard the user is told what went wrong with the port.
    ComForm().ShowCommError(QString());
    return false;
}

bool ConnectRecorder(IRecorderOperationsHost &host, bool skipPort, int mode)
{
    CoreState &core = Core();
    LinkState &link = Link();
    ShellState &shell = Shell();
    TForm2 &com = ComForm();
    const TLoggerType type = core.CurrentLogger.GetLoggerType();

    // The port choice is made only while SkipPortChoice is off. Non-USB types release any USB
    // device. USB types use USB without asking outside debug mode; in debug mode, only when the
    // user answers Yes.
    if (!shell.SkipPortChoice) {
        if (!UsbTypes[type]) {
            com.ReleaseUsbDevice();
        } else {
            const bool useUsb = !core.DebugMode ||
                                ShowKelvaraMessage(QStringLiteral("Use USB connection?"), ConnectCaption,
                                                   MB_YESNO | MB_ICONINFORMATION | Foreground) == IDYES;
            if (useUsb) {
                com.SelectUsbDevice();
                // A USB device that did not become active ends the connect with false.
                if (!com.IsUsbActive())
                    return false;
            } else {
                com.ReleaseUsbDevice();
            }
        }
    }

    // Both the wizard mode and skipPort skip the data-folder check and the port open.
    if (mode != WizardMode && !skipPort) {
        if (!EnsurePath(core.DataDirectory))
            return false;
        if (!OpenPortOrRunComPortWizard(host))
            return false;
    }

    // The recorder is already on line. A wizard simply counts it as connected. Otherwise any
    // answer but OK returns true with nothing redone; OK closes a powered port and waits
    // DelBRetrys before the identity is read again.
    if (core.RecorderOnLine) {
        if (mode == WizardMode)
            return true;
        if (ShowKelvaraMessage(QStringLiteral("The recorder is already on-line!\rWant to retrieve RID again?"),
                               ConnectCaption, MB_OKCANCEL | MB_ICONINFORMATION | Foreground) != IDOK)
            return true;
        if (link.PortPowered) {
            CloseRecorderPort();
            host.SetPowerPanel(QString());
            TLogger::LinkClosed();
            PauseInWorker(host, link.DelBRetrys);
        }
    }
    // A cable recorder wakes at the power-up of the port.
    if (CableTypes[type] && link.PortPowered) {
        CloseRecorderPort();
        host.SetPowerPanel(QString());
        PauseInWorker(host, link.DelBRetrys);
    }

    {
        // The hold covers the identity read, the reports and the optional retrieval, and it ends
        // before the multi-mode question.
        THoldLink hold;
        if (!ConnectAndRetrieveId(host, false)) {
            // On failure the panel follows the link state, so a powered Tessel line port still
            // shows PowOn.
            host.SetPowerPanel(LinkStatePanelText());
            return false;
        }

        host.SetCaption(ConnectedCaption());
        EventLog::Add(ConnectedLogLine());
        // Only a recorder that is now on line becomes the recent recorder. For it the recent
        // measurements are cleared, its settings are loaded, and ReconAllData is set for the
        // conversion.
        if (core.RecorderOnLine) {
            host.AddRecentRecorder(shell.RecorderFile);
            MainWindow().SaveProgramSettings();
            host.EnableNewRecorderType(false);
            core.CurrentLogger.NotConnected = false;
            Conversion().ReconAllData = true;
            shell.RecentMeasurements.clear();
            if (QFileInfo::exists(core.CurrentLogger.GetIniFileName()))
                MainWindow().LoadRecorderSettings();
            host.RefreshRecentMeasurements();
            MainWindow().LoadRecorderSettings();
        }
        const TConnectState &connection = ConnectState();
        // The measurement image is loaded only when no data is pending.
        if (connection.NothingToRetrieve || connection.DataRetrieved)
            LoadMeasurementImage();

        // The recorder's .RIT and .RCI reports are shown after every successful identity read.
        MainWindow().ShowTextFile(RecorderBase() + QStringLiteral(".RIT"), false);
        MainWindow().ShowTextFile(RecorderBase() + QStringLiteral(".RCI"), false);
        // Without the CRC check the images were compared; the differences are in the .DMD.
        const QString dmd = MeasurementBase() + QStringLiteral(".DMD");
        if (!link.RidCrcTest && QFileInfo::exists(dmd))
            MainWindow().ShowTextFile(dmd, false);

        // A line lost since the identity was read leaves nothing to retrieve
        // from. A wizard settles the retrieval by its own steps (its retrieve
        // step, or the start's question about data not yet retrieved): its
        // connect neither asks nor retrieves.
        if (mode != WizardMode && core.RecorderOnLine && link.MemoryUsedBytes > 0 && connection.HasData &&
            connection.Measuring && !connection.NothingToRetrieve && AskRetrieveRecorderData(host.Parent())) {
            // The retrieval runs only after the user agreed. A positive byte count means data
            // came. Zero or less sets the panel from the link state, and re-enables the recorder
            // type choice when the link has dropped.
            if (const std::int32_t bytes = host.RetrieveData(false, false); bytes > 0) {
                AfterRetrieval(host, bytes, true);
            } else {
                host.SetPowerPanel(LinkStatePanelText());
                if (!core.RecorderOnLine)
                    host.EnableNewRecorderType(true);
            }
        }
    }

    // Multi mode offers the start right after a connect. Cancel turns multi mode off and still
    // reports the connect as done; OK starts the sequence, and that start's result is ignored.
    if (SequenceSettings().NmsMultiMode && mode != WizardMode && core.RecorderOnLine) {
        if (ShowKelvaraMessage(SequenceSummaryText(true), QStringLiteral("Multi Start Mode"),
                               MB_OKCANCEL | MB_ICONQUESTION | Foreground) != IDOK) {
            SequenceSettings().NmsMultiMode = false;
            return true;
        }
        RunSnms(host);
    }
    return true;
}

bool RetrieveAndConvert(IRecorderOperationsHost &host, bool showReports, int mode)
{
    CoreState &core = Core();
    TConnectState &connection = ConnectState();
    // Needs the data folder to exist and the recorder to be on line.
    if (!EnsurePath(core.DataDirectory))
        return false;
    if (!IsOnLine(RetrieveCaption))
        return false;
    EventLog::Add(QStringLiteral("Retrieving data from recorder (") + core.CurrentLogger.RecorderID +
                  QStringLiteral(")."));

    // No memory used and no user byte count. Yes opens the retrieval definition form, and only a
    // result of 1 there goes on. No returns true; Cancel or a cancelled form returns false. Each
    // of these stops is logged.
    if (!connection.UserByteCountChosen && Link().MemoryUsedBytes <= 0) {
        const int answer =
            ShowKelvaraMessage(QStringLiteral("There are no measurements to retrieve\rDo you want to retrieve older data?"),
                               RetrieveCaption, MB_YESNOCANCEL | MB_ICONQUESTION | Foreground);
        if (answer != IDYES || ExecuteUplDefForm(host.Parent()) != 1) {
            EventLog::Add(QStringLiteral("No measurements to retrieve"));
            return answer == IDNO;
        }
    } else if (connection.DataRetrieved || connection.NothingToRetrieve || connection.UserByteCountChosen) {
        const std::int32_t lastBytes = Shell().RecorderSettings.LastUplNrByte;
        QString text;
        if (connection.DataRetrieved || connection.NothingToRetrieve)
            text = QStringLiteral("Data is already retrieved");
        else if (lastBytes != 0)
            text = QStringLiteral("Data retrieval according to user definition");
        else
            text = QStringLiteral("There is no data to load");
        QString amount;
        if (connection.UserByteCountChosen) {
            // A chosen count of zero or less is shown as 100.
            amount = QString::number(connection.UserByteCount > 0 ? connection.UserByteCount : 100);
        } else {
            // The amount is the last saved bytes divided by the type's bytes per measurement,
            // truncated. For example, 1000 bytes at 8 per measurement shows 125, and a type with 0
            // shows 0.
            const float perMeasurement = BytesPerMeasurement[core.CurrentLogger.GetLoggerType()];
            amount = QString::number(perMeasurement > 0 ? std::int64_t(lastBytes / perMeasurement) : 0);
        }
        text += QStringLiteral("\rDo you want to retrieve data according to\ruser settings, i.e. ") + amount +
                QStringLiteral(" data.\r");
        if (QFileInfo::exists(MeasurementBase() + QStringLiteral(".DAT")))
            text += QStringLiteral("Note that previous data-file will be renamed/numbered and saved");
        if (ShowKelvaraMessage(text, RetrieveCaption, MB_OKCANCEL | MB_ICONQUESTION | Foreground) != IDOK) {
            EventLog::Add(QStringLiteral("Data retrieval canceled by user"));
            return false;
        }
        // When no data was found, a MID is built from the RID image and written, and the
        // reconversion takes its intervals from it.
        if (!connection.HasData) {
            CopyRidImageToMid();
            DecodeMidTiming();
            MainWindow().CalcMidStartDateTime();
            WriteMidFile();
            Conversion().ReconIntervalsFromMid = true;
        }
    }

    // The hold starts only after the questions, so OnlineRunning stays clear while the user
    // decides.
    THoldLink hold;
    if (const std::int32_t bytes = host.RetrieveData(true, false); bytes > 0) {
        // In the wizard mode the reports show whatever showReports says.
        AfterRetrieval(host, bytes, mode == WizardMode || showReports);
        return true;
    }
    host.SetPowerPanel(LinkStatePanelText());
    if (!core.RecorderOnLine)
        host.EnableNewRecorderType(true);
    return false;
}

// Builds either the start confirmation text (forConnect false) or the multi-mode question shown on
// connect (true). The two differ in headers and dash widths, and only the start text carries the
// GPS extras.
QString SequenceSummaryText(bool forConnect)
{
    const TSequenceSettings &settings = SequenceSettings();
    const TLoggerType type = Core().CurrentLogger.GetLoggerType();
    const bool gps = type == TesselGPSNr;
    QString text = QStringLiteral("The recorder\u00B4s new measurement sequence settings are:   \r\rStart time: ") +
                   FormatDateTime(u"ddddd tt", TDateTime(settings.NmsStartDate.value + settings.NmsStartTime.value)) +
                   u'\r';
    // Classic Vostrel types in multi-interval mode list only the two intervals held in
    // TwoIntervals.
    if (settings.MultiIntervalMode && ClassicVostrelTypes[type]) {
        text += forConnect ? QStringLiteral("  Recorder settings    : [hh:mm:ss] x  number\r") + QString(45, u'-')
                           : QStringLiteral(" Recorder settings           : [hh:mm:ss] x  number\r") + QString(66, u'-');
        text += u'\r' + SingleIntervalText(1, TwoIntervalValues(1)) + SingleIntervalText(2, TwoIntervalValues(2));
    } else if (settings.MultiIntervalMode) {
        const QString sequence = IntervalSequenceText(settings.IntervalSequence);
        if (forConnect) {
            text += QStringLiteral("  Recorder settings    : [hh:mm:ss] x  number\r") + QString(45, u'-') + u'\r' +
                    MultiIntervalRowsText(type) + QStringLiteral("\r\rMeasurement interval sequence: ") + sequence;
        } else {
            text += QStringLiteral("  Recorder settings     :[hh:mm:ss] x  number");
            if (gps)
                text += QStringLiteral(" x  Secondary");
            text += u'\r' + QString(gps ? 52 : 45, u'-') + u'\r' + MultiIntervalRowsText(type) +
                    QStringLiteral("\r\r  Measurement interval sequence: ") + sequence + u'\r';
            if (gps)
                text += QStringLiteral("  Digital filter: ") + QString::number(settings.GpsDigitalFilter);
        }
    } else {
        // For a single interval the stored hms text is shown; the GPS count and filter are added
        // only to the start text.
        text += QStringLiteral("Measurement interval [hms]: ") + settings.SingleIntervalHms;
        if (gps && !forConnect)
            text += QStringLiteral("\rGPS def: ") + QString::number(settings.SingleSecondaryCount) +
                    QStringLiteral("  Filter: ") + QString::number(settings.GpsDigitalFilter);
    }
    return text;
}

bool StartNewMeasSeqCommand(IRecorderOperationsHost &host, int mode)
{
    if (!EnsurePath(Core().DataDirectory))
        return false;
    if (!IsOnLine(StartCaption))
        return false;
    const TConnectState &connection = ConnectState();
    const bool multiMode = SequenceSettings().NmsMultiMode;
    // Outside multi mode, pending data must be retrieved first. Any answer but Yes stops. The
    // start goes on only if the retrieval succeeded and left nothing to retrieve.
    if (!connection.NothingToRetrieve && !multiMode) {
        if (ShowKelvaraMessage(QStringLiteral("The data in the recorder has not been retrieved\rDo you wish to retrieve it now?"),
                               QStringLiteral("Data in logger"), MB_YESNO | MB_ICONQUESTION | Foreground) != IDYES)
            return false;
        if (!RetrieveAndConvert(host, true, mode) || !ConnectState().NothingToRetrieve)
            return false;
    }
    // In multi mode, pending data only brings a warning that the user can accept.
    if (!connection.NothingToRetrieve && !connection.DataRetrieved && multiMode) {
        if (ShowKelvaraMessage(QStringLiteral("Start a new measurement sequence anyway?"),
                               QStringLiteral("Data is Not Retrieved"),
                               MB_OKCANCEL | MB_ICONWARNING | Foreground) != IDOK)
            return false;
    }
    // Without a sequence defined, the start shown and used is one that can
    // be accepted, not the moment the program began.
    ProposeStartIfUndefined();
    // The wizard mode skips the summary confirmation.
    if (mode != WizardMode &&
        ShowKelvaraMessage(SequenceSummaryText(false), StartCaption, MB_OKCANCEL | MB_ICONQUESTION | Foreground) !=
            IDOK)
        return false;
    return RunSnms(host);
}

bool RunSnms(IRecorderOperationsHost &host)
{
    CoreState &core = Core();
    TCurrentLogger &logger = core.CurrentLogger;
    const TLoggerType type = logger.GetLoggerType();
    const bool transmitter = TransmitterTypes[type];
    // Transmitter types need a group, so one is created when none is current.
    if (!TLoggerGroup::Current() && transmitter)
        NewGroup();

    // The next sequence number wraps at 256; for example, 255 gives 0.
    const auto nextSequence = static_cast<std::uint8_t>((logger.SeqNumber + 1) % 256);
    // A failed add stops only transmitter types; other types start without a group.
    if (!AddSequenceToGroup(0, nextSequence, logger.Serial, int(type)) && transmitter) {
        ShowKelvaraMessage(TCurrentLogger::ModelName(type, logger.VariantFlag != 0) +
                               QStringLiteral(" must be started in a group"),
                           QString(), MB_OK | MB_ICONSTOP | Foreground);
        return false;
    }

    THoldLink hold;
    QString sequenceFileBase;
    bool started = false;
    // Without a runner, the start is logged as not available and counts as failed.
    if (StartRunner()) {
        started = StartRunner()(host.Parent(), sequenceFileBase);
    } else {
        LogNotAvailable("StartNewMeasurementSequence");
    }
    // An empty base from the runner falls back to the measurement base.
    if (sequenceFileBase.isEmpty())
        sequenceFileBase = MeasurementBase();

    if (started) {
        // The status follows the recorder to the sequence it now runs; the
        // current measurement, with its number, stays the one retrieved.
        logger.StartedSeqNumber = Sequences().NewSequenceNumber;
        // StartedSeqNumber is stored before the panel text reads the status number.
        host.SetSequencePanel(QStringLiteral("Meas.seq.no: ") + QString::number(logger.StatusSeqNumber()));
        host.SetPowerPanel(TesselLineTypes[type] ? PowOnText : QString());
        TLogger::LinkClosed();
        MainWindow().ShowTextFile(RecorderBase() + QStringLiteral(".RDT"), false);
        if (SequenceSettings().SnmsMeasuredDuration > 0)
            MainWindow().SaveProgramSettings();
        // The next connect checks the CRC again.
        Link().RidCrcTest = true;
        // Each group member of this sequence gets the started .MDD copied, using the base captured
        // by value.
        CopyToSequenceGroup(nextSequence, logger.Serial, type, [sequenceFileBase](TLoggerGroup &, TGroupMember &member) {
            CopyStartedMddToGroup(member, sequenceFileBase);
        });
        return true;
    }
    const LinkState &link = Link();
    // A link error code of 4, a failed test, a start-time error or a stopped delay keeps the
    // On-line panel, provided the recorder is still on line.
    if (Core().RecorderOnLine && (link.LinkErrorCode == 4 || link.TestFailedFlag || Sequences().SnmsStartTimeError ||
                                  ComForm().Delay().Stopped())) {
        // The recorder is still in communication mode.
        host.SetPowerPanel(OnLineText);
    } else {
        // A port lost during the start was closed: nothing is powered then.
        host.SetPowerPanel(TesselLineTypes[type] ? PoweredPanelText() : QString());
        TLogger::LinkClosed();
    }
    // A start that failed leaves no file of its sequence: its report is the
    // recorder's.
    MainWindow().ShowTextFile(RecorderBase() + QStringLiteral(".RDT"), false);
    return false;
}

// Ok uses the caller's text; each fault has a fixed text.
QString ProductionResultText(TProductionResult result, const QString &okText)
{
    switch (result) {
    case TProductionResult::Ok: return okText;
    case TProductionResult::ConnectFault: return QStringLiteral("Error   F10 fault");
    case TProductionResult::RetrievalFault: return QStringLiteral("Error   Data Retrieval fault");
    case TProductionResult::EraseFault: return QStringLiteral("Error   Flash memory erase");
    case TProductionResult::SleepFault: return QStringLiteral("Error   IND->Recorder+Sleep");
    }
    // Reached only for a value outside the listed cases.
    return okText;
}

QString ProductionTestLogLine(TProductionResult result, const QString &recorderId, TDateTime moment,
                              const QString &okText)
{
    // A connect fault has no ID, so eight blanks keep the columns aligned. Any other result
    // right-justifies the ID to 8 characters and does not cut a longer one.
    const QString id = result == TProductionResult::ConnectFault ? QString(8, u' ') : recorderId.rightJustified(8);
    // The columns are a tab, the ID, five blanks, date and time right-justified to 20, seven
    // blanks, and the result text.
    return u'\t' + id + QString(5, u' ') + FormatDateTime(u"ddddd tt", moment).rightJustified(20) +
           QString(7, u' ') + ProductionResultText(result, okText);
}

QString ProductionTestLogFile()
{
    // One log per model: the type's file name with .LF9, placed in the data folder.
    const std::string_view name = ModelFileNames[Core().CurrentLogger.GetLoggerType()];
    return DataFolder() + u'/' + QString::fromLatin1(name.data(), qsizetype(name.size())) + QStringLiteral(".LF9");
}

bool WriteProductionTestLog(TProductionResult result, const QString &okText)
{
    const QString fileName = ProductionTestLogFile();
    // A result the log did not take is lost to the production record: the
    // tester is told, and the event log keeps it.
    QString error;
    if (!EnsureFolder(QFileInfo(fileName).absolutePath(), &error)) {
        ShowLoggedFailure(error, QStringLiteral("Production Test"));
        return false;
    }
    // A new file gets its header first: the file name, the column titles and 60 dashes.
    const bool fresh = !QFileInfo::exists(fileName);
    QString text;
    if (fresh)
        text += QStringLiteral("\tFilename: ") + QFileInfo(fileName).absoluteFilePath() +
                QStringLiteral("\r\n\r\n\tRecorder       Date    -&-   Time       Result   Description\r\n\t") +
                QString(60, u'-') + QStringLiteral("\r\n");
    // Each entry ends with CR LF, a form feed and CR LF, and the whole text is encoded as
    // Windows-1252 before it is appended.
    text += ProductionTestLogLine(result, Core().CurrentLogger.RecorderID, Now(), okText) +
            QStringLiteral("\r\n\f\r\n");
    if (!AppendRowsToFile(fileName, EncodeWindows1252(text), &error)) {
        ShowLoggedFailure(error, QStringLiteral("Production Test"));
        return false;
    }
    return true;
}

bool RunProductionTest(IRecorderOperationsHost &host, bool clearSequenceNumber)
{
    CoreState &core = Core();
    LinkState &link = Link();
    // Runs only in debug mode while no other operation holds the link. Once it has run it returns
    // true, whatever the test result.
    if (!core.DebugMode || Shell().OnlineRunning)
        return false;
    // The echo and confirm checks are forced on for the test and restored afterwards, whatever the
    // outcome.
    const bool echoCheck = link.DataEchoCheck;
    const bool confirmCheck = link.ConfirmCheck;
    link.DataEchoCheck = true;
    link.ConfirmCheck = true;

    {
        THoldLink hold;
        // Every outcome writes one log line; a failed write is told to the user but does not
        // change the return value.
        const auto finish = [&](TProductionResult result, const QString &okText = QStringLiteral("OK")) {
            WriteProductionTestLog(result, okText);
        };
        // The recorder is connected quietly only when it is off line. The steps run in order and
        // the first one that fails is the result logged.
        if (!core.RecorderOnLine && !ConnectAndRetrieveId(host, true)) {
            finish(TProductionResult::ConnectFault);
        } else {
            if (core.RecorderOnLine)
                EventLog::Add(ConnectedLogLine());
            if (host.RetrieveData(false, true) <= 0) {
                finish(TProductionResult::RetrievalFault);
            } else if (core.CurrentLogger.GetLoggerType() == TesselSarvoFNr && !host.EraseTotalFlash()) {
                finish(TProductionResult::EraseFault);
            } else {
                // The sleep runs with the clock test and state value 1, and clears the sequence
                // registers only when asked to.
                TSleepModeRequest request;
                request.ClockTest = true;
                request.KeepSequenceRegisters = !clearSequenceNumber;
                request.StateValue = 1;
                request.UpdateBattery = false;
                if (!RunSleepMode(host.Parent(), request)) {
                    finish(TProductionResult::SleepFault);
                } else if (core.CurrentLogger.GetLoggerType() == TesselSarvoFNr) {
                    finish(TProductionResult::Ok, QStringLiteral("OK Erased P= ") +
                                                      QString::number(link.FlashErase.Page) + QStringLiteral(" S= ") +
                                                      QString::number(link.FlashErase.Sector));
                } else {
                    finish(TProductionResult::Ok);
                }
            }
        }
    }

    link.DataEchoCheck = echoCheck;
    link.ConfirmCheck = confirmCheck;
    // Whatever the outcome, the CRC check is re-enabled, the panel shows PowOn and the link is
    // recorded as closed.
    link.RidCrcTest = true;
    host.SetPowerPanel(PowOnText);
    TLogger::LinkClosed();
    host.Repaint();
    return true;
}

// Each entry pairs a menu name with two flags computed from the type and the link state. live
// needs the recorder on line, a type with an online measurement, and no operation holding the
// link.
std::vector<TMenuItemState> RecorderMenuStates(TLoggerType type, bool onLine, bool onlineRunning)
{
    const int t = int(type);
    const bool live = onLine && HasOnlineMeasurement[type] && !onlineRunning;
    const TCurrentLogger &logger = Core().CurrentLogger;
    const bool onlineBuilt = OnlineWindowBuilt(OnlineWindowFor(type, logger.IsTVariant(), Core().Edition));
    const std::optional<std::string_view> controller = TestControllerFor(type);
    return {
        {"TestControler", controller.has_value(), onLine && controller && TestControllerBuilt(*controller)},
        {"OnlineMeasurementTransmitandEcho1", TarnelTypes[type], live},
        {"Command11", t == 34, live},
        {"Command21", t == 34, live},
        {"RetrieveMESData1", t == 33, onLine},
        {"MeasOnline", live, live && onlineBuilt},
        {"OnlineSecondaryMeasurements", live && t == 32, live && t == 32},
        {"RecorderRetrieveAndConvertData", true, onLine},
        {"RecorderStartNewMeasSeq", true, onLine},
        {"RecorderDisconnect1", true, onLine},
    };
}

// Picks the window by type number. The T variant chooses TOnlineT over TOnlineTD, and for unlisted
// types edition 3 chooses the temperature window.
TOnlineWindowChoice OnlineWindowFor(TLoggerType type, bool tVariant, std::uint8_t edition)
{
    using enum TOnlineChoiceKind;
    switch (int(type)) {
    case 0: return {"OnlineTemperatureMeasurement", ModalWindow};
    case 35: return {"OnlineLoadMeasurement", ModalWindow};
    case 33:
    case 34: return {"TOnlineTarnel_MeasurementBinaryTemperaturePressure2Pc", Frame};
    case 31: return {"TOnlineVostrelTD", Frame};
    case 1:
    case 30: return {"TOnlineVostrelQVJX", Frame};
    case 32: return {"TOnlinePTQuorvanPrimary", Frame};
    case 2:
    case 4:
    case 5:
    case 16: return {tVariant ? "TOnlineT" : "TOnlineTD", Frame};
    case 8: return {"Online3DMeasurement", ModalWindow};
    case 22: return {"OnlineTLMeasurement", ModalWindow};
    case 25: return {"OnlineVostrelCTDMeasurement", ModalWindow};
    case 6: return {"OnlineCTDMeasurement", ModalWindow};
    default: return {edition == 3 ? "OnlineTemperatureMeasurement" : "OnlineTDMeasurement", ModalWindow};
    }
}

// Every choice counts as built, so the second MeasOnline flag depends on live alone.
bool OnlineWindowBuilt(const TOnlineWindowChoice &)
{
    // The frames run in the chart window, the windows are the charts' own.
    return true;
}

bool RunOnlineMeasurementWindow(IRecorderOperationsHost &host)
{
    const TLoggerType type = Core().CurrentLogger.GetLoggerType();
    TOnlineWindowResult result;
    {
        // The hold ends before the settings are saved, and also on the early return when the
        // program exits.
        const THoldLink hold;
        result = ChartServices().StartOnlineWindow(type);
        // The program ends: the link goes with it, nothing more to show.
        if (result.EndedByExit)
            return true;
        if (result.Started) {
            if (result.Succeeded) {
                if (!result.OnlineFile.isEmpty())
                    host.ViewDataFile(result.OnlineFile, type == VostrelCTDnr && Core().ViewOnlineAsBin ? 51 : 50);
            } else if (!result.FileFailed) {
                // Its polls failed: the link is taken down and its fault told.
                // A file that could not be made was told by the window.
                CloseRecorderPort();
                host.SetPowerPanel(QString());
                ComForm().ShowCommError(QString());
                TLogger::LinkClosed();
            }
        }
    }
    // The settings are saved for any window that started, whether or not it succeeded.
    if (result.Started)
        MainWindow().SaveRecorderSettings();
    return result.Started;
}

// Only three type numbers have a test controller.
std::optional<std::string_view> TestControllerFor(TLoggerType type)
{
    switch (int(type)) {
    case 32: return "CreateArgosControllerFrame";
    case 33: return "ShowTxControlerFrame";
    case 34: return "ShowRxControlerFrame";
    default: return std::nullopt;
    }
}

// True for exactly the names TestControllerFor returns, so any controller it names counts as
// built.
bool TestControllerBuilt(std::string_view name)
{
    return name == "CreateArgosControllerFrame" || name == "ShowTxControlerFrame" || name == "ShowRxControlerFrame";
}

} // namespace pelagon
