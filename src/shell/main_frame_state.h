#pragma once

#include "core/model/logger_type.h"
#include "platform/date_time.h"
#include "platform/register_image.h"

#include <QRgb>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

class QThread;

namespace pelagon {

// The main window's status bar: five panels, their design texts and widths.
inline constexpr int StatusPanelCount = 5;
inline constexpr std::array<std::string_view, StatusPanelCount> StatusPanelDesignTexts{
    "Tips", "Meas.seq.nr: 9999", "Online", "Com", "Dummy"};
inline constexpr std::array<int, StatusPanelCount> StatusPanelWidths{360, 120, 50, 50, 10};
inline constexpr int HintPanel = 0;
inline constexpr int SequencePanel = 1;
inline constexpr int PowerPanel = 2;
inline constexpr int LinkPanel = 3;
inline constexpr int BatteryPanel = 4;

// Texts of the power panel.
inline constexpr char PowerOnText[] = "PowOn";
inline constexpr char PowerFailedText[] = "-Off-";
// The context of the "Communication Fault!" box when the port cannot be opened at start.
inline constexpr char PortAtStartContext[] = "Port disable /Power off!";

// The lines added below that context: which port was tried, and where it is
// set. portSetting is the "Port" setting, devicePath the device it names
// (empty when it names none).
QString PortAtStartLines(const QString &portSetting, const QString &devicePath, const QString &settingsFile);

// Work-space colour of the main window in edition 3.
inline constexpr QRgb Edition3WorkspaceColor = qRgb(192, 220, 192);

// The main window's client area at creation.
inline constexpr int MainClientWidth = 954;
inline constexpr int MainClientHeight = 611;

inline constexpr int BatteryTimerInterval = 1000; // ms

// The recorder port as the link indicator names it: a port number from older
// settings as "COM" and the number, a device path without its "/dev/".
QString PortIndicatorName(const QString &portSetting);
// Panel 3: "USB" for the USB types outside production mode, else the port's
// name while the port is open, "---" while it is closed.
QString LinkIndicatorText(TLoggerType type, bool productionMode, bool portOpen, const QString &portSetting);
// Panel 4 while a recorder is on-line: "Battery Remaining: 85%"; else empty.
QString BatteryRemainingText(bool recorderOnLine, int percentRemaining);
// Application title, display name and data path joined by " - ".
QString MainCaptionText(const QString &applicationTitle, const QString &displayName, const QString &dataPath);

// The data-file patterns that the edition imports.
QString ImportPatterns(std::uint8_t edition);
// "Browse for Datafile to Import (" + patterns + ")"
QString BrowseForImportCaption(std::uint8_t edition);

// Firmware version assumed for a type until a recorder is connected.
std::uint8_t StartupFirmwareVersion(TLoggerType type);

// A message box as the main window shows it.
struct TKelvaraMessageBox {
    QString Text;
    QString Caption;
    int Flags = 0;

    bool operator==(const TKelvaraMessageBox &) const = default;
};

// The box that keeps the window open while an early Vostrel orvi (serial
// number 549 or below) is still on line.
TKelvaraMessageBox OnLineRefusalBox();
// "Quit Pelagon?" with the unplug warning for cable-connected types while the
// port is powered.
TKelvaraMessageBox QuitQuestionBox(const QString &programName, bool portPowered, bool cableType);

// Asks what closing the main window asks, on the program-wide state and the
// link. When the user agrees: closes the port when it was powered, logs
// "Closed " + program name and answers true.
bool MainFormCloseQuery();

// The start-up prompt.
enum class TStartupAction { None, RunConnectionWizard, OpenPortAndPowerOn };
inline constexpr char ConnectionWizardQuestion[] = "Run recorder connection wizard?";
// Asks the yes/no question with a "remember" box; true for Yes.
using TAskRemember = std::function<bool(const QString &text, bool &remember)>;
// From the registry value "Connection Wizard"/"Startup": asks when it is 0
// and sets it to the remembered answer (2 for Yes, 1 for No).
TStartupAction StartupPromptAction(std::int32_t &startup, const TAskRemember &ask);

// The first line of the box when the settings cannot be saved at closing;
// the reasons (each naming its file) follow.
inline constexpr char SettingsNotSavedText[] = "The settings could not be saved:";

// Runs a load or save of the settings or registry files. Such a failure does
// not stop the program; its reason goes to the event log. False on failure.
bool LogFailure(bool (*step)(QString *errorText));

// Runs a save of the settings or registry file fileName. A failure goes to
// the event log and, the first time in the run for that file, to a box with
// SettingsNotSavedText and the reason naming the file: a setting just changed
// is not to seem kept until the closing says otherwise. False on failure.
bool TellSaveFailure(bool (*step)(QString *errorText), const QString &fileName);

// The measurement start from MidImage: the date (whole days) and the time of
// day. 2000.0 and 0 when the image is too short or the date cannot be formed.
struct TMeasurementStart {
    TDateTime Date{2000.0};
    TDateTime Time{0.0};

    bool operator==(const TMeasurementStart &) const = default;
};
inline constexpr char MidStartDateError[] = "Error in recorder MID start date";
inline constexpr char MidStartTimeError[] = "Error in recorder MID start time";
inline constexpr char ImageStartDateError[] = "Error in recorder start date";
TMeasurementStart CalcMidStartDateTime(const RegisterImage &mid, TLoggerType type, std::uint8_t firmwareVersion,
                                       bool showErrors);

// What a change of recorder type leaves in the recorder and conversion
// settings: no recorder open, the options of a new recorder of the type.
void ResetAfterTypeChange(TLoggerType type);

// What the main window keeps besides its widgets: the folders of the program,
// the measurement start and the status-bar texts. The data path and the
// measurement file belong to the main-window services (MainWindow()), the
// folders and recent lists of the type to the shell state (Shell()).
class MainFrameState {
public:
    MainFrameState();
    // Waits for a power-on still running, cutting its pause short.
    ~MainFrameState();
    MainFrameState(const MainFrameState &) = delete;
    MainFrameState &operator=(const MainFrameState &) = delete;

    QString PanelText(int panel) const;
    // Panels outside 0..4 are ignored.
    void SetPanelText(int panel, const QString &text);
    // Runs after every panel change.
    std::function<void(int panel)> PanelChanged;

    // Panel 3 from the current type and the link.
    void ShowLinkIndicator();
    // The battery timer: panel 4, then "USB" on panel 3 while a USB device is held.
    void BatteryRemainingTimerTick();
    // The port at start-up: opens the port of the settings and powers the
    // recorder on a worker thread, so that the power-on pause never holds up
    // the window. The worker posts panel 2 and the link indicator (panel 3)
    // to the status receiver; when it has ended, a port that could not be
    // opened is reported here, on the GUI thread. Needs an application
    // object. False, doing nothing, while a recorder operation holds the
    // link (Shell().OnlineRunning); the power-on holds it until it ends.
    bool OpenPortAndPowerOn();
    bool PortPowerOnRunning() const { return powerOn_ != nullptr; }
    // Ends the pause of a running power-on at once (the program is closing).
    void CutPortPowerOnShort();
    // Runs on the GUI thread when a power-on has ended, after its box.
    std::function<void()> PortPowerOnEnded;

    // Creation of the main window, the steps that need no widget: before the
    // window is shown (type and production mode from the registry values as
    // loaded at start-up, folders, settings of the type) and after.
    // arguments are the command-line arguments without the program name.
    // Throws EKelvaraError "Cannot create " + folder.
    void CreateBeforeShow(const QStringList &arguments);
    void CreateAfterShow();

    // The window caption of the current state.
    QString Caption() const;

    // The main window's part of changing the recorder type. Throws
    // EKelvaraError "Cannot create " + folder; the steps before it stay done.
    void ChangeRecorderType(TLoggerType type);

    // Closing: the program settings and the registry values, with the
    // current type. A file that cannot be written is logged and shown.
    void SaveOnClose();

    QString ExeDir;
    QString NmsDir;
    QString RbdDir;
    QString ArcDir;
    QString TempletsFile;

    TDateTime MeasStartDate{2000.0};
    TDateTime MeasStartTime{0.0};

private:
    void FinishPortPowerOn(bool opened);
    void EndPortPowerOn();

    std::array<QString, StatusPanelCount> panels_;
    QThread *powerOn_ = nullptr;
    bool powerOnCut_ = false;
};

} // namespace pelagon
