#pragma once

#include "core/model/logger_type.h"
#include "platform/date_time.h"
#include "shell/wizards/wizard_mode.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

class QWidget;

namespace pelagon {

// What the recorder operations ask of the main window: the workers behind
// their progress windows, the status bar, the recent lists and the menu. The
// main window is the real one; tests record the calls. Files are shown and
// settings saved through MainWindow().
class IRecorderOperationsHost {
public:
    virtual ~IRecorderOperationsHost() = default;
    // The parent of the windows and boxes the operations open.
    virtual QWidget *Parent() = 0;
    // Runs work (a port opening, a pause) away from the GUI thread and returns
    // when it is done; the window keeps answering meanwhile.
    virtual void RunInWorker(const std::function<void()> &work) = 0;
    // The connect worker behind "Connecting and Retrieving ID"; true when connected.
    virtual bool ConnectAndRetrieveId(bool quiet) = 0;
    // The retrieval worker behind "Retrieve Data from Recorder"; the bytes received.
    virtual std::int32_t RetrieveData(bool userByteCount, bool testRetrieval) = 0;
    // The total flash erase behind its window; true when erased.
    virtual bool EraseTotalFlash() = 0;
    // The sleep sequence of the oldest recorders behind "Sleep Mode".
    virtual bool RunOldSleepSequence() = 0;
    // Status panel 1 (the measurement sequence), panel 2 (power state) and
    // panel 3 (the link indicator).
    virtual void SetSequencePanel(const QString &text) = 0;
    virtual void SetPowerPanel(const QString &text) = 0;
    virtual void ShowLinkIndicator() = 0;
    // The window caption from the application title, the recorder and the data path.
    virtual void SetCaption(const QString &caption) = 0;
    // The recent lists: recorder files (LF) and measurements (LM).
    virtual void AddRecentRecorder(const QString &fileName) = 0;
    virtual void AddRecentMeasurement(const QString &fileName) = 0;
    // The LM menu items from the list as it is now.
    virtual void RefreshRecentMeasurements() = 0;
    // "New Recorder Type", in the File menu and wherever else it is offered.
    virtual void EnableNewRecorderType(bool enabled) = 0;
    // A result file in a chart window; kind as the file's extension (1 .DAT,
    // 50 .ONL, 51 .ONB).
    virtual void ViewDataFile(const QString &fileName, int kind) = 0;
    virtual void Repaint() {}
};

// ---- Hooks the operations reach other subsystems' routines through ----

// The start of a new measurement sequence (its worker and window). True when
// started; sequenceFileBase receives the new sequence's file base (its .MDT
// is shown either way), empty for the current measurement's.
using TSequenceStartRunner = std::function<bool(QWidget *parent, QString &sequenceFileBase)>;
// Installs runner (an empty one restores the default, which logs that the
// start is not available and fails) and returns the previous one.
TSequenceStartRunner SetSequenceStartRunner(TSequenceStartRunner runner);

// How the recorder is sent to sleep by the current recorders' own sequence.
struct TSleepModeRequest {
    bool ClockTest = false;
    // The sequence number registers 43-44 stay; false clears them.
    bool KeepSequenceRegisters = true;
    // What register 45 becomes: 1, 2 (data retrieved) or 3 (put to sleep unretrieved).
    int StateValue = 2;
    bool UpdateBattery = false;
    // Written with the PC time when UpdateBattery is set; 0xFFFF is full.
    std::uint16_t BatteryFraction = 0xFFFF;

    bool operator==(const TSleepModeRequest &) const = default;
};
using TSleepModeRunner = std::function<bool(QWidget *parent, const TSleepModeRequest &request)>;
// Installs runner (an empty one restores the default: "not available",
// false) and returns the previous one.
TSleepModeRunner SetSleepModeRunner(TSleepModeRunner runner);
bool RunSleepMode(QWidget *parent, const TSleepModeRequest &request);

// The COM-port step of the wizards: 1 when a port is now open, 0 to give up.
using TComPortStepRunner = std::function<int(QWidget *parent)>;
// Installs runner (an empty one restores the default: the link error box,
// 0) and returns the previous one.
TComPortStepRunner SetComPortStepRunner(TComPortStepRunner runner);

// ---- The operations ----


// Wakes and identifies the recorder and does the main window's share: the
// caption, the event log, the recent lists and the recorder's settings, the
// reports, an automatic retrieval and, in multi mode, the start. True when
// connected (or, outside the wizard, when an on-line recorder is left as it is).
bool ConnectRecorder(IRecorderOperationsHost &host, bool skipPort, int mode);
// "Retrieve and Convert Data". True when data came, or when the user chose
// not to retrieve an empty memory.
bool RetrieveAndConvert(IRecorderOperationsHost &host, bool showReports, int mode);
// "Start New Measurement Sequence": the checks and the summary, then RunSnms.
bool StartNewMeasSeqCommand(IRecorderOperationsHost &host, int mode);
// The start itself, in the recorder's group where its type wants one.
bool RunSnms(IRecorderOperationsHost &host);
// Opens the recorder port, or runs the wizard's COM-port step when it cannot
// be opened. True when the port is open.
bool OpenPortOrRunComPortWizard(IRecorderOperationsHost &host);

// Status panel 2 after an operation that did not end as planned: "On-line"
// while the recorder still listens, else "PowOn" for a box type whose port
// is powered, else empty.
QString LinkStatePanelText();

// The summary of the sequence about to be started, as the connect command's
// multi mode (forConnect) or the start command shows it.
QString SequenceSummaryText(bool forConnect);

// ---- The production test (F9 clears the sequence number, F8 keeps it) ----

enum class TProductionResult : std::uint8_t { Ok = 0, ConnectFault = 1, RetrievalFault = 2, EraseFault = 3,
                                              SleepFault = 4 };
// Runs the test and writes its line to the log. Production mode only, and
// not while another operation runs; false when it did not run.
bool RunProductionTest(IRecorderOperationsHost &host, bool clearSequenceNumber);

// The result text of the log line; okText is used for Ok.
QString ProductionResultText(TProductionResult result, const QString &okText);
// One result line of the log (without its line ending): TAB, the recorder
// ID right-aligned in 8 (8 blanks for a connect fault), 5 blanks, the moment
// "ddddd tt" right-aligned in 20, 7 blanks and the result text.
QString ProductionTestLogLine(TProductionResult result, const QString &recorderId, TDateTime moment,
                              const QString &okText);
// The log of the current type: program folder + ModelFileNames + ".LF9".
QString ProductionTestLogFile();
// Appends a result to the log, starting a new file with its head. A file that
// cannot be written is told in a box naming it and the reason, and logged;
// false then.
bool WriteProductionTestLog(TProductionResult result, const QString &okText = QStringLiteral("OK"));

// ---- Menu states and the per-type windows ----

// A "&Recorder" menu item as opening the menu leaves it.
struct TMenuItemState {
    std::string_view Name;
    bool Visible = true;
    bool Enabled = true;

    bool operator==(const TMenuItemState &) const = default;
};
std::vector<TMenuItemState> RecorderMenuStates(TLoggerType type, bool onLine, bool onlineRunning);

// What "&Online Measurements" opens for a type.
enum class TOnlineChoiceKind : std::uint8_t { ModalWindow, Frame };
struct TOnlineWindowChoice {
    std::string_view ClassName;
    TOnlineChoiceKind Kind = TOnlineChoiceKind::ModalWindow;
};
TOnlineWindowChoice OnlineWindowFor(TLoggerType type, bool tVariant, std::uint8_t edition);
// Whether the window or frame is in this build; an item whose window is not
// stays disabled.
bool OnlineWindowBuilt(const TOnlineWindowChoice &choice);
// "&Online Measurements" for a type whose online run is a window of its own
// (OnlineRunning is set while it runs). A run that ended well shows the file
// the window wrote: as .ONB (kind 51) for type 25 with the binary view on,
// else as .ONL (50). After a failed start-up the port is closed, panel 2
// emptied, the link error shown and the link closed. The recorder's settings
// are saved after a run. False when the charts opened no window.
bool RunOnlineMeasurementWindow(IRecorderOperationsHost &host);

// What "Test Controller" opens for a type; none outside types 32 to 34.
std::optional<std::string_view> TestControllerFor(TLoggerType type);
bool TestControllerBuilt(std::string_view name);

} // namespace pelagon
