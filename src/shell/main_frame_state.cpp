/*
 * Keeps the main window's state apart from the window: the status-panel texts, the power-on of the
 * recorder port, start-up and close, and recorder-type changes, with free helpers that build the
 * captions, indicator texts, message boxes and the measurement start. The window reads panels
 * through PanelText and hears of changes through the PanelChanged callback, so no method here
 * touches a widget. The port power-on runs on its own thread and holds Shell().OnlineRunning until
 * FinishPortPowerOn or the destructor releases it. CreateBeforeShow must run before the window is
 * shown and CreateAfterShow after it, since the second reads the data directory the first sets.
 */
#include "shell/main_frame_state.h"

#include "conversion/state/conversion_state.h"
#include "core/images/rid_ranges.h"
#include "core/model/memory_capacity.h"
#include "core/model/model_table.h"
#include "core/model/recorder_type_change.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"
#include "core/results/conversion_helpers.h"
#include "core/services/chart_services.h"
#include "core/services/event_log.h"
#include "core/services/guarded_call.h"
#include "core/services/gui_posting.h"
#include "core/services/main_window_services.h"
#include "core/services/message_box.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/util/kelvara_utils.h"
#include "link/device/link_object.h"
#include "platform/app_paths.h"
#include "platform/set_commit.h"
#include "sequences/sequence_definition.h"
#include "sequences/sequence_state.h"
#include "shell/edition.h"
#include "shell/groups/group_record.h"
#include "shell/program_settings.h"
#include "shell/registry_values.h"
#include "shell/shell_state.h"
#include "shell/update/update_apply.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace pelagon {

namespace {

// Expects month 1..12, because it indexes the table with month - 1; February of a leap year gives
// 29, so (2024, 2) gives 29 and (2023, 2) gives 28.
int DaysInMonth(int year, int month)
{
    static constexpr std::array<int, 12> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[static_cast<std::size_t>(month - 1)];
}

double WholeDays(TDateTime dateTime)
{
    return std::trunc(dateTime.value);
}

// The whole days become the date and the fraction the time, so 45000.75 splits into 45000 and
// 0.75.
TMeasurementStart SplitDateTime(TDateTime dateTime)
{
    const double days = WholeDays(dateTime);
    return {TDateTime(days), TDateTime(dateTime.value - days)};
}

// The start from registers 24..29 (year - 2000, month, day, hour, minute,
// second) of an image whose firmware codes the full start date. Fields out
// of range are replaced; one box tells about it when errors are shown.
TMeasurementStart ImageStartDateTime(const RegisterImage &image, bool showErrors)
{
    int year = image[24] + 2000;
    int month = image[25];
    int day = image[26];
    int hour = image[27];
    int minute = image[28];
    int second = image[29];
    bool replaced = false;
    const int thisYear = QDate::currentDate().year();
    // Only a year later than next year is replaced; an earlier year stays as the register gives
    // it.
    if (year > thisYear + 1) {
        year = thisYear;
        replaced = true;
    }
    // The month is made valid before the day is checked, because DaysInMonth needs a month in
    // 1..12 to index its table.
    if (month < 1 || month > 12) {
        month = 1;
        replaced = true;
    }
    if (day < 1 || day > DaysInMonth(year, month)) {
        day = 1;
        replaced = true;
    }
    if (hour > 23) {
        hour = 0;
        replaced = true;
    }
    if (minute > 59) {
        minute = 0;
        replaced = true;
    }
    if (second > 59) {
        second = 0;
        replaced = true;
    }
    // One box covers every replaced field, however many fields were out of range.
    if (replaced && showErrors)
        ShowKelvaraMessage(QString::fromLatin1(ImageStartDateError), QString(), MB_OK | MB_ICONINFORMATION);
    return {EncodeDate(year, month, day), EncodeTime(hour, minute, second, 0)};
}

// Calendar fields that carry over into the next month and year.
struct TCalendarMoment {
    int Year = 2000;
    int Month = 1;
    int Day = 1;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;

    // Loops because one day count can span several months: Day 71 in January of 2023 becomes
    // February 40, then March 12.
    void NormaliseDay()
    {
        while (Day > DaysInMonth(Year, Month)) {
            Day -= DaysInMonth(Year, Month);
            if (++Month > 12) {
                Month = 1;
                ++Year;
            }
        }
    }
    // One subtraction is enough for the hours, minutes and seconds this code adds, since each
    // starts in range and the delay part added is below one unit of the next field.
    void CarryHour()
    {
        if (Hour >= 24) {
            Hour -= 24;
            ++Day;
            NormaliseDay();
        }
    }
    void CarryMinute()
    {
        if (Minute >= 60) {
            Minute -= 60;
            ++Hour;
            CarryHour();
        }
    }
    void CarrySecond()
    {
        if (Second >= 60) {
            Second -= 60;
            ++Minute;
            CarryMinute();
        }
    }
};

// The paths and settings of the current type; a folder that cannot be made
// ends the caller as the class library would.
void InitRecorderTypeSettingsOrThrow()
{
    // InitRecorderTypeSettings fills error with the text the exception carries when it fails.
    QString error;
    if (!InitRecorderTypeSettings(&error))
        throw EKelvaraError(error);
}

} // namespace

// "/dev/ttyUSB0" gives "ttyUSB0", another absolute path is kept whole, and a bare number such as
// "3" gives "COM3".
QString PortIndicatorName(const QString &portSetting)
{
    const QString setting = portSetting.trimmed();
    const QString devices = QStringLiteral("/dev/");
    if (setting.startsWith(u'/'))
        return setting.startsWith(devices) ? setting.mid(devices.size()) : setting;
    return QStringLiteral("COM") + setting;
}

// A found device path wins; an empty setting or "0" reads "none set", and any other setting is
// shown with "(no such port)". The lines are joined with \r, as the message boxes here expect.
QString PortAtStartLines(const QString &portSetting, const QString &devicePath, const QString &settingsFile)
{
    const QString setting = portSetting.trimmed();
    QString port;
    if (!devicePath.isEmpty())
        port = devicePath;
    else if (setting.isEmpty() || setting == QStringLiteral("0"))
        port = QStringLiteral("none set");
    else
        port = setting + QStringLiteral(" (no such port)");
    return QStringLiteral("Port: ") + port + QStringLiteral("\rSet as Port in [Communication] of ") + settingsFile;
}

// USB types show "USB" except in production mode, where the port name or "---" for a closed port
// is shown as for the other types.
QString LinkIndicatorText(TLoggerType type, bool productionMode, bool portOpen, const QString &portSetting)
{
    if (UsbTypes[type] && !productionMode)
        return QStringLiteral("USB");
    return portOpen ? PortIndicatorName(portSetting) : QStringLiteral("---");
}

// Empty while no recorder is on-line, so the battery panel is blanked rather than showing a stale
// percentage.
QString BatteryRemainingText(bool recorderOnLine, int percentRemaining)
{
    if (!recorderOnLine)
        return {};
    return QStringLiteral("Battery Remaining: ") + QString::number(percentRemaining) + u'%';
}

QString MainCaptionText(const QString &applicationTitle, const QString &displayName, const QString &dataPath)
{
    return applicationTitle + QStringLiteral(" - ") + displayName + QStringLiteral(" - ") + dataPath;
}

// Edition 1 gets the widest list, edition 3 the narrowest, and every other edition the default
// list.
QString ImportPatterns(std::uint8_t edition)
{
    switch (edition) {
    case 3:
        return QStringLiteral("*.DAT;*.DAB;*.TSD;*.ROC;*.A90");
    case 1:
        return QStringLiteral("*.DAT;*.DAB;*.TSD;*.ROC;*.BCD;*.BPD;*.A90;*.TNR;*.ACC;*.MAG");
    default:
        return QStringLiteral("*.DAT;*.DAB;*.TSD;*.ROC;*.BPD;*.A90");
    }
}

QString BrowseForImportCaption(std::uint8_t edition)
{
    return QStringLiteral("Browse for Datafile to Import (") + ImportPatterns(edition) + u')';
}

// VostrelOrviNr starts at 17; every other type takes its entry in DefaultFirmwareVersion.
std::uint8_t StartupFirmwareVersion(TLoggerType type)
{
    return type == VostrelOrviNr ? 17 : DefaultFirmwareVersion[type];
}

TKelvaraMessageBox OnLineRefusalBox()
{
    return {QStringLiteral("The recorder is on-line!\rPlease put the recorder to sleep or start a new measurement "
                           "sequence"),
            QStringLiteral("Sorry!"), MB_OK | MB_ICONEXCLAMATION | MB_SETFOREGROUND};
}

// With the port unpowered the box only asks; with it powered, cable types add the unplug warning
// and the exclamation icon, and other types keep the question icon with an empty line after the
// question.
TKelvaraMessageBox QuitQuestionBox(const QString &programName, bool portPowered, bool cableType)
{
    const QString question = QStringLiteral("Quit ") + programName + u'?';
    const QString caption = QStringLiteral("Exit ") + programName;
    if (!portPowered)
        return {question, caption, MB_OKCANCEL | MB_ICONQUESTION | MB_SETFOREGROUND};
    const QString extra = cableType ? QStringLiteral("IMPORTANT!\rUnplug cable from recorder before quitting!")
                                    : QString();
    const int icon = cableType ? MB_ICONEXCLAMATION : MB_ICONQUESTION;
    return {question + u'\r' + extra, caption, MB_OKCANCEL | icon | MB_SETFOREGROUND};
}

// Returns false to keep the window open: an on-line VostrelOrviNr with the old-recorder flag is
// refused outright, and a cancelled question or an open group that cannot be ended stops the close
// as well.
bool MainFormCloseQuery()
{
    const CoreState &core = Core();
    const TLoggerType type = core.CurrentLogger.GetLoggerType();
    if (core.RecorderOnLine && type == VostrelOrviNr && Link().OldRecorderFlag) {
        const TKelvaraMessageBox box = OnLineRefusalBox();
        ShowKelvaraMessage(box.Text, box.Caption, box.Flags);
        return false;
    }
    const bool powered = Link().PortPowered;
    const TKelvaraMessageBox box = QuitQuestionBox(ProgramName(), powered, CableTypes[type]);
    // EndOpenGroup runs only after OK, because the || stops at the first true condition.
    if (ShowKelvaraMessage(box.Text, box.Caption, box.Flags) != IDOK || !EndOpenGroup())
        return false;
    // An online run would hold the port and keep its window after the main
    // window: it ends first, then the port closes.
    ChartServices().EndOnlineMeasurements();
    if (powered || ComForm().RecorderPort().IsOpen())
        CloseRecorderPort();
    EventLog::Add(QStringLiteral("Closed ") + ProgramName());
    return true;
}

// startup is read and written: 0 asks; yes runs the wizard and, if remembered, stores 2; no with
// remember stores 1 and opens the port. Values 1 and 2 act without asking, and any other value
// does nothing.
TStartupAction StartupPromptAction(std::int32_t &startup, const TAskRemember &ask)
{
    switch (startup) {
    case 0: {
        bool remember = false;
        if (ask(QString::fromLatin1(ConnectionWizardQuestion), remember)) {
            if (remember)
                startup = 2;
            return TStartupAction::RunConnectionWizard;
        }
        // A plain no leaves startup at 0, so the question comes again at the next start.
        if (!remember)
            return TStartupAction::None;
        startup = 1;
        return TStartupAction::OpenPortAndPowerOn;
    }
    case 1:
        return TStartupAction::OpenPortAndPowerOn;
    case 2:
        return TStartupAction::RunConnectionWizard;
    default:
        return TStartupAction::None;
    }
}

// Runs step, writes its error text to the event log on failure, and passes on the step's result.
bool LogFailure(bool (*step)(QString *errorText))
{
    QString error;
    if (step(&error))
        return true;
    EventLog::Add(error);
    return false;
}

// As LogFailure, but also shows a box, at most once for each file name while SaveFailuresTold
// keeps that name.
bool TellSaveFailure(bool (*step)(QString *errorText), const QString &fileName)
{
    QString error;
    if (step(&error))
        return true;
    EventLog::Add(error);
    QStringList &told = Shell().SaveFailuresTold;
    if (!told.contains(fileName)) {
        told.append(fileName);
        ShowKelvaraMessage(QString::fromLatin1(SettingsNotSavedText) + u'\r' + error, ApplicationTitle(),
                           MB_OK | MB_ICONERROR);
    }
    return false;
}

// Two layouts: firmware at or above StartDateVersion codes the full start in registers 24..29;
// older firmware gives a programmed time in registers 18..23 plus a delay in 62..65, added here
// with carries.
TMeasurementStart CalcMidStartDateTime(const RegisterImage &mid, TLoggerType type, std::uint8_t firmwareVersion,
                                       bool showErrors)
{
    TMeasurementStart start;
    // A shorter image returns start without touching it.
    if (mid.size() < 65)
        return start;

    if (firmwareVersion >= StartDateVersion[type])
        return ImageStartDateTime(mid, showErrors);

    TCalendarMoment moment;
    moment.Year = mid[20] + 2000;
    // Day, month and year are in bytes 18, 19 and 20 and second, minute and hour in 21, 22 and 23;
    // zero or too large values fall back to 1 or 0.
    moment.Month = mid[19] == 0 || mid[19] > 12 ? 1 : mid[19];
    moment.Day = mid[18] == 0 || mid[18] > 31 ? 1 : mid[18];
    moment.Hour = mid[23] > 23 ? 0 : mid[23];
    moment.Minute = mid[22] > 59 ? 0 : mid[22];
    moment.Second = mid[21] > 59 ? 0 : mid[21];

    int delayDays = 0;
    int delayHours = 0;
    int delayMinutes = 0;
    int delaySeconds = 0;
    // Byte 62 is the low byte and 63 the high byte: 1 and 2 give 2 * 256 + 1 = 513.
    const int delayWord = mid[63] * 256 + mid[62];
    if (firmwareVersion >= NewFirmwareVersion[type]) {
        // Minutes, counted from 1.
        const int minutes = delayWord > 0 ? delayWord - 1 : 0;
        delayDays = minutes / MinsPerDay;
        delayHours = (minutes % MinsPerDay) / MinsPerHour;
        delayMinutes = minutes % MinsPerHour;
    } else {
        // Here the word counts hours: 50 gives 2 days and 2 hours, and the minutes and seconds
        // come from bytes 64 and 65.
        delayDays = delayWord / HoursPerDay;
        delayHours = delayWord - HoursPerDay * delayDays;
        delayMinutes = mid[64] > 59 ? 0 : mid[64];
        delaySeconds = mid[65] > 59 ? 0 : mid[65];
    }

    // The days go in first and each finer field carries into the coarser ones, so a carry from the
    // seconds can still roll over the day, month and year.
    moment.Day += delayDays;
    moment.NormaliseDay();
    moment.Hour += delayHours;
    moment.CarryHour();
    moment.Minute += delayMinutes;
    moment.CarryMinute();
    moment.Second += delaySeconds;
    moment.CarrySecond();

    // A date or time that cannot be encoded leaves that field of start unset and, when errors are
    // shown, is reported in a logged box.
    TDateTime date;
    if (TryEncodeDate(moment.Year, moment.Month, moment.Day, date))
        start.Date = date;
    else if (showErrors)
        ShowLoggedFailure(QString::fromLatin1(MidStartDateError), QString(), MB_OK | MB_ICONSTOP);
    TDateTime time;
    if (TryEncodeTime(moment.Hour, moment.Minute, moment.Second, 0, time))
        start.Time = time;
    else if (showErrors)
        ShowLoggedFailure(QString::fromLatin1(MidStartTimeError), QString(), MB_OK | MB_ICONSTOP);
    return start;
}

// The panels start with their design texts until CreateAfterShow blanks them.
MainFrameState::MainFrameState()
{
    for (int i = 0; i < StatusPanelCount; ++i) {
        const std::string_view text = StatusPanelDesignTexts[static_cast<std::size_t>(i)];
        panels_[static_cast<std::size_t>(i)] = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    }
}

QString MainFrameState::PanelText(int panel) const
{
    if (panel < 0 || panel >= StatusPanelCount)
        return {};
    return panels_[static_cast<std::size_t>(panel)];
}

// An index out of range is ignored; otherwise the text is kept and PanelChanged, when set, lets
// the window redraw that panel.
void MainFrameState::SetPanelText(int panel, const QString &text)
{
    if (panel < 0 || panel >= StatusPanelCount)
        return;
    panels_[static_cast<std::size_t>(panel)] = text;
    if (PanelChanged)
        PanelChanged(panel);
}

void MainFrameState::ShowLinkIndicator()
{
    SetPanelText(LinkPanel, LinkIndicatorText(Core().CurrentLogger.GetLoggerType(), Core().DebugMode,
                                              ComForm().RecorderPort().IsOpen(), Link().ComPortNumber));
}

// While USB is active the link panel reads "USB", whatever ShowLinkIndicator last wrote.
void MainFrameState::BatteryRemainingTimerTick()
{
    const CoreState &core = Core();
    SetPanelText(BatteryPanel, BatteryRemainingText(core.RecorderOnLine, core.BatteryCalcResult.BatteryNowPercent));
    if (ComForm().IsUsbActive())
        SetPanelText(LinkPanel, QStringLiteral("USB"));
}

// A power-on still running is cut short and waited for; deleting the thread object drops its
// queued finished handler, so EndPortPowerOn is called here to release the link, without the
// failure box or PortPowerOnEnded.
MainFrameState::~MainFrameState()
{
    if (!powerOn_)
        return;
    CutPortPowerOnShort();
    powerOn_->wait();
    delete powerOn_;
    powerOn_ = nullptr;
    EndPortPowerOn();
}

// Shell().OnlineRunning serves as the link lock: it is taken here and released by EndPortPowerOn,
// so a second call before the end returns false.
bool MainFrameState::OpenPortAndPowerOn()
{
    ShellState &shell = Shell();
    if (shell.OnlineRunning)
        return false;
    shell.OnlineRunning = true;
    powerOnCut_ = false;
    const TLoggerType type = Core().CurrentLogger.GetLoggerType();
    // Shared so that the worker's result outlives this function and reaches the finished handler.
    auto opened = std::make_shared<bool>(false);
    // The power-on pause (500 ms and more) runs here, away from the GUI
    // thread; the worker touches only the link and the posting functions.
    powerOn_ = QThread::create([type, opened] {
        GuardedWorker(QStringLiteral("Port power-on"), [&] {
            *opened = OpenRecorderPort(type);
            TF10GuiUpdate::SetStatusText(QString::fromLatin1(*opened ? PowerOnText : PowerFailedText), PowerPanel);
            TF10GuiUpdate::SetStatusText(QString(), LinkPanel);
        });
    });
    powerOn_->setObjectName(QStringLiteral("PortPowerOn"));
    // The thread object lives on the GUI thread, so the end is handled there,
    // after the worker's posts.
    QObject::connect(powerOn_, &QThread::finished, powerOn_, [this, opened] { FinishPortPowerOn(*opened); });
    powerOn_->start();
    return true;
}

// Stopping the delay ends the power-on pause early; powerOnCut_ makes a second call do nothing.
void MainFrameState::CutPortPowerOnShort()
{
    if (!powerOn_ || powerOnCut_)
        return;
    powerOnCut_ = true;
    ComForm().Delay().Stop();
}

// Only when the pause was cut are the delay's event and stopped state reset; the link lock is
// released either way.
void MainFrameState::EndPortPowerOn()
{
    if (powerOnCut_) {
        // Only the pause was cut; later exchanges run as usual.
        ComForm().Delay().ResetEvent();
        ComForm().Delay().ClearStopped();
        powerOnCut_ = false;
    }
    Shell().OnlineRunning = false;
}

// Runs on the GUI thread once the worker has ended: it drops the thread, releases the link, names
// the port in an error box when the opening failed, then calls PortPowerOnEnded.
void MainFrameState::FinishPortPowerOn(bool opened)
{
    // deleteLater, because this runs inside a slot of the thread object's own finished signal.
    powerOn_->deleteLater();
    powerOn_ = nullptr;
    EndPortPowerOn();
    if (!opened) {
        TForm2 &form = ComForm();
        const QString setting = Link().ComPortNumber;
        form.ShowCommError(QString::fromLatin1(PortAtStartContext) + u'\r' +
                           PortAtStartLines(setting, form.PortDevicePath(setting), Shell().ProgramSettingsFile));
    }
    if (PortPowerOnEnded)
        PortPowerOnEnded();
}

// Sets up the folders, paths, start time and recorder type before the window is shown; throws
// EKelvaraError when the type's settings cannot be set up.
void MainFrameState::CreateBeforeShow(const QStringList &arguments)
{
    CoreState &core = Core();
    ShellState &shell = Shell();
    TCurrentLogger &logger = core.CurrentLogger;

    ExeDir = ProgramFolder();
    EventLog::Add(QStringLiteral("Started ") + ProgramName());

    logger.NotConnected = true;
    shell.ProgramSettingsFile.clear();
    shell.RecentRecorders.clear();
    shell.RecentMeasurements.clear();
    shell.RecentImports.clear();
    shell.RecentSonicFiles.clear();

    // The program folder is read-only: everything the program writes lives
    // in the user's data folder.
    const QString dataFolder = DataFolder();
    // Calibration runs are data the user brings, never part of the program.
    ArcDir = dataFolder;
    NmsDir = dataFolder + QStringLiteral("/NMS");
    RbdDir = RbdFolder();
    EnsureFolder(NmsDir);
    EnsureFolder(RbdDir);
    TempletsFile = dataFolder + QStringLiteral("/Templets.INI");

    shell.DefaultDataDir = dataFolder;
    core.DataDirectory = dataFolder;
    // The path is set through the main-window services and read back, so UserDataDir holds the
    // form those services keep.
    MainWindow().SetDataPath(dataFolder);

    logger.RecorderID.clear();
    logger.SetReadSeqNumber(0);
    shell.UserDataDir = MainWindow().GetDataPath();

    const TMeasurementStart now = SplitDateTime(Now());
    MeasStartDate = now.Date;
    MeasStartTime = now.Time;

    // The registry's type is chosen before InitRecorderTypeSettingsOrThrow, which sets up the
    // paths and settings of the current type.
    SelectRegistryRecorderType();
    const bool production = RegistryAsksProductionMode() || ArgumentsAskProductionMode(arguments);
    core.DebugMode = production;
    core.ProductionMode = production;

    InitRecorderTypeSettingsOrThrow();
}

// Blanks the panels, sizes the images for the type and restores interrupted replacements; throws
// EKelvaraError when the data directory cannot be made.
void MainFrameState::CreateAfterShow()
{
    CoreState &core = Core();
    TCurrentLogger &logger = core.CurrentLogger;
    const TLoggerType type = logger.GetLoggerType();

    SetPanelText(HintPanel, QString());
    SetPanelText(SequencePanel, QString());
    SetPanelText(PowerPanel, QString());
    ShowLinkIndicator();
    SetPanelText(BatteryPanel, QString());

    SizeRecorderImages(type);
    Link().LinkBaudRate = static_cast<std::int32_t>(RecorderTypes[type].BaudRate);
    // The folder must exist before the recovery below walks it.
    if (!EnsureFolder(core.DataDirectory))
        throw EKelvaraError(CannotCreate(core.DataDirectory));
    // A replacement of files the program's end interrupted is restored (and
    // told) before anything reads those files: the program's own, where an
    // update was applied; then in the data folders, down to the recorder
    // type's, the recorder's and the sequence's folders.
    RecoverInterruptedUpdate(ProgramUpdatesFolder(), QCoreApplication::applicationFilePath());
    constexpr int RecorderFolderDepth = 3;
    RecoverInterruptedCommits({DataFolder(), core.DataDirectory, MainWindow().GetDataPath(), Shell().UserDataDir},
                              RecorderFolderDepth);
    logger.FirmwareVersion = StartupFirmwareVersion(type);
    core.RemoveFutureTimestamps = true;
}

QString MainFrameState::Caption() const
{
    return MainCaptionText(ApplicationTitle(), Core().CurrentLogger.GetDisplayName(), MainWindow().GetDataPath());
}

// Puts the reconversion range, correction switches and link checks back to the state of a start
// with no recorder open.
void ResetAfterTypeChange(TLoggerType type)
{
    CoreState &core = Core();
    ConversionState &conversion = Conversion();
    TCurrentLogger &logger = core.CurrentLogger;
    ShellState &shell = Shell();

    // No recorder is open after a change of type.
    shell.SeqReconNr = 0;
    shell.NumberedCopyMade = false;
    conversion.ReconFirstNr = 1;
    // MaxMeasurements is unsigned, so it is capped to fit: 4294967295 gives 2147483647.
    conversion.ReconLastNr = std::int32_t(std::min<std::uint32_t>(RecorderTypes[type].MaxMeasurements, INT32_MAX));
    conversion.ReconAllData = true;
    SequenceSettings().NmsMultiMode = false;

    core.CalibrationSource = 0;
    MainWindow().SetDataFileName(QString());
    shell.RecorderFile.clear();
    shell.RecorderFilesBase.clear();
    // The backup image of the recorder that was open went with the resized images.
    RidDecoding().BackupImageLoaded = false;
    logger.NotConnected = true;
    logger.SetReadSeqNumber(0);
    logger.FirmwareVersion = 1;
    conversion.OutOfRange.DvOorMethod = 0;
    core.OldImageQV = false;
    core.OldImageCTD = false;
    core.OldImageMagnetic = false;
    core.OldImageHeart = false;
    SetDefaultCDSet();
    conversion.Formulas.LoadCorrectionOn = false;
    ResetConductivityLinearCorrection();
    conversion.Formulas.ConductivityLinearFirst = 1;
    ResetPressureLinearCorrection();
    ResetTimeLinearCorrection();
    SetMeasurementTimesToOneDay();
    core.FixedTemperatureReference = false;
    conversion.Recon.TempCorPonly = false;
    Link().DataEchoCheck = true;
    Link().ConfirmCheck = true;
    core.ViewOnlineAsBin = false;
    core.CalcMemorySizeIndex = -1;
    logger.FirmwareVersion = StartupFirmwareVersion(type);
    conversion.Formulas.FreezeDef = TFreezeDef{false, 1, 100, 19.49L};
    // The correction outside the temperature calibration range stays as the
    // type's settings file gave it, as at a start.
    conversion.Formulas.FixedTemperatureReferenceValue = 20.0L;
    core.NoTemperatureCorrection = false;
    core.DiveResponseShiftEnabled = false;
    core.RemoveFutureTimestamps = true;
    Sequences().Nms.Options.HeartExtraMeasurements = false;
}

// A request for the type already in use changes nothing.
void MainFrameState::ChangeRecorderType(TLoggerType type)
{
    CoreState &core = Core();
    TCurrentLogger &logger = core.CurrentLogger;
    if (type == logger.GetLoggerType())
        return;

    // Selects the type (or the edition's first), sizes the images and resets
    // the link and conversion switches.
    pelagon::ChangeRecorderType(type, false);
    // Read back, because the call may have chosen the edition's first type instead of type.
    const TLoggerType current = logger.GetLoggerType();

    // A powered port belongs to the old type, so it is closed and the power panel blanked.
    if (Link().PortPowered) {
        CloseRecorderPort();
        SetPanelText(PowerPanel, QStringLiteral("     "));
    }
    logger.ChosenVariant = false;
    InitRecorderTypeSettingsOrThrow();
    Shell().RecentMeasurements.clear();
    SetPanelText(SequencePanel, QString());

    // A registry that cannot be written is logged and told once per file; the type change goes on.
    TellSaveFailure(StoreRecorderTypeInRegistry, RegistryFileName());
    Link().LinkBaudRate = static_cast<std::int32_t>(RecorderTypes[current].BaudRate);
    MainWindow().SetDataFileName(QString());
    ResetAfterTypeChange(current);
}

// Both saves are tried even when the first fails, and all failures go into the log and one box.
void MainFrameState::SaveOnClose()
{
    // What is not saved now is lost: the user hears of it, not only the log.
    QStringList failures;
    QString error;
    if (!SaveProgramSettings(&error))
        failures.append(error);
    NoteRecorderTypeInRegistry();
    error.clear();
    if (!SaveRegistryValues(&error))
        failures.append(error);
    if (failures.isEmpty())
        return;
    for (const QString &failure : failures)
        EventLog::Add(failure);
    ShowKelvaraMessage(QString::fromLatin1(SettingsNotSavedText) + u'\r' + failures.join(u'\r'), ApplicationTitle(),
                       MB_OK | MB_ICONERROR);
}

} // namespace pelagon
