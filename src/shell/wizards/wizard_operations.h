#pragma once

#include "core/model/logger_type.h"
#include "platform/date_time.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class QAction;

namespace pelagon {

// The main window's operations that the wizards' steps call. The main window
// fills what it has; every other entry logs "... is not available in this
// version" and answers failure, so a wizard ends there instead of passing a
// step it never ran. Tests replace them.
struct TWizardOperations {
    // "Recorder Type" in wizard mode: 1 done or skipped, 0 cancelled.
    std::function<std::uint8_t(int mode)> SelectNewRecorderType;
    // Connects the recorder; with mode -1 asks nothing the wizard settled.
    std::function<bool(int mode)> ConnectRecorder;
    // The interval mode, sequence dialog and battery report (DefineNmsAndReport).
    std::function<bool(int mode)> DefineNmsAndReport;
    std::function<bool(int mode)> StartNewMeasSeqCommand;
    std::function<bool(bool showReports, int mode)> RetrieveAndConvert;
    // The sleep command with its event-log line.
    std::function<void()> PutRecorderToSleep;
    // Triggers the menu item once the running wizard has ended.
    std::function<void(QAction *item)> PostMenuCommand;
    // The group viewer's "New Group": true when a new group became current.
    std::function<bool()> NewGroup;
    // The Select Recorder Type dialog over types; true on OK with type the choice.
    std::function<bool(const std::vector<TLoggerType> &types, TLoggerType &type)> PickRecorderType;
    std::function<void(TLoggerType type)> ChangeRecorderType;

    // The directory conversion: a recorder file opened quietly, without
    // choosing a measurement; a measurement opened quietly without its
    // trend; the reconversion of the current measurement without reports
    // or trend; a result file in a chart (kind 1 .DAT, 4 .DAB).
    std::function<bool(const QString &ridFile)> OpenRecorderFile;
    std::function<bool(const QString &midFile)> SelectMeasurement;
    std::function<void()> ReconvertQuietly;
    std::function<void(const QString &fileName, int kind)> ViewDataFile;

    // The port search: the serial ports of the system (device paths), the
    // probe and recorder ports of the link, the status bar and the settings.
    std::function<QStringList()> ListSerialPorts;
    std::function<bool(const QString &port, int baudRate)> OpenTxPort;
    std::function<bool(TLoggerType type)> OpenRecorderPort;
    std::function<void()> CloseRecorderPort;
    std::function<void(const QString &text)> SetPowerPanel;
    std::function<void()> ShowLinkIndicator;
    std::function<void()> SaveProgramSettings;

    // The connection wizard: connect through the device just chosen, with
    // no port step; open and power the port of the settings; the Recorder
    // page's "Program and start recorder" and "Restart recorder with the
    // same sampling interval".
    std::function<bool(int mode)> ConnectWithoutPortChoice;
    std::function<void()> OpenPortAndPowerOn;
    std::function<bool()> ProgramAndStart;
    // "Interval Definition": 0 cancelled, 1 single, 2 multiple.
    std::function<int()> AskIntervalModeView;
    // "Recorder Start Date & Time": edits start, true on OK.
    std::function<bool(TDateTime &start)> AskStartDateTimeView;
    std::function<bool()> RestartWithSameInterval;

    // Whether a modal window is open (the companion's wizard request).
    std::function<bool()> ModalWindowOpen;
    // Runs fn on the GUI thread once the current call has returned.
    std::function<void(std::function<void()> fn)> Post;
};

// The program's operations; the main window fills them at its creation.
TWizardOperations &WizardOperations();
// Back to the defaults: the link's and the sequences' own where this layer
// reaches them, else "not available" (tests, and the main window's end).
void ResetWizardOperations();

} // namespace pelagon
