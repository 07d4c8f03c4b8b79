/*
 * Decides how the connected recorder is put to sleep, and leaves the doing to a TSleepActions set
 * so the decision can run without the main window. PutRecorderToSleep reads the core, link and
 * connect state and asks the user through message boxes. It then picks one of three routes: the
 * old sleep sequence, an off-line announcement, or ActivateSleepMode with one of two
 * state-register values. MainWindowSleepActions fills the actions from an IRecorderOperationsHost
 * whose reference each lambda captures, so the host must outlive them. Shell().OnlineRunning is
 * set true before any sleep sequence runs, and nothing here clears it again.
 */
#include "shell/recorder_commands/put_to_sleep.h"

#include "core/model/type_families.h"
#include "core/services/message_box.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "link/connect/connect_sequence.h"
#include "link/device/link_object.h"
#include "link/sleep/sleep_mode.h"
#include "shell/recorder_commands/recorder_operations.h"
#include "shell/shell_state.h"

namespace pelagon {
namespace {

// Added to the flags of each message box PutRecorderToSleep shows, so the box comes to the
// foreground.
constexpr int AnswerFlags = MB_SETFOREGROUND;
// Values of the state register the other recorders' sleep leaves.
constexpr int NothingToKeepState = 2;
constexpr int UnretrievedState = 3;

// Data is pending when the connection found data that is not marked as nothing to retrieve; for
// example, HasData true with NothingToRetrieve false gives true.
bool HasUnretrievedData()
{
    const TConnectState &connection = ConnectState();
    return connection.HasData && !connection.NothingToRetrieve;
}

} // namespace

bool PutRecorderToSleep(const TSleepActions &actions)
{
    const QString sleepCaption = QStringLiteral("Sleep Mode Activation");
    const QString noRetrievalCaption = QStringLiteral("No data-retrieval");
    // Every route below needs the recorder on line; this return leaves OnlineRunning and the panel
    // untouched.
    if (!Core().RecorderOnLine) {
        ShowKelvaraMessage(QStringLiteral("The recorder is not on-line!\rStart by connecting to the recorder"),
                           sleepCaption, MB_OK | MB_ICONINFORMATION | AnswerFlags);
        return false;
    }
    ShellState &shell = Shell();
    // Old-sequence recorders never sleep while data is pending, and the user is not offered the
    // choice to go on.
    if (UsesOldSleepSequence()) {
        if (HasUnretrievedData()) {
            ShowKelvaraMessage(QStringLiteral("The data in the recorder has not been retrieved\rRetrieve the data "
                                              "before putting the recorder to sleep"),
                               noRetrievalCaption, MB_OK | MB_ICONWARNING | AnswerFlags);
            return false;
        }
        // Marks the link busy before the sequence runs, so other commands stay out of it
        // meanwhile.
        shell.OnlineRunning = true;
        // On success the panel shows the port still powered and the link is recorded as closed.
        if (actions.RunOldSleepSequence()) {
            actions.SetLinkPanel(QStringLiteral("PowOn"));
            actions.LinkClosed();
            return true;
        }
        // A line lost on the way has left the recorder off line whatever the code.
        if (Core().RecorderOnLine && (Link().LinkErrorCode == 4 || Link().TestFailedFlag)) {
            actions.SetLinkPanel(QStringLiteral("On-line"));
        } else {
            actions.SetLinkPanel(QString());
            actions.LinkClosed();
        }
        return false;
    }

    const TConnectState &connection = ConnectState();
    bool asleep = false;
    // Data retrieved since the connection, or kept as retrieved by the
    // recorder itself (register 45 = 1), is as safe as data marked retrieved.
    if (!connection.HasData || connection.NothingToRetrieve) {
        // Nothing can be lost here. If data was found, or the recorder is not measuring, the user
        // is only told it is off line and no sleep runs. Only a measuring recorder with no data
        // gets ActivateSleepMode with NothingToKeepState.
        if (connection.HasData || !connection.Measuring) {
            actions.AnnounceOffline(sleepCaption);
            return true;
        }
        shell.OnlineRunning = true;
        asleep = actions.ActivateSleepMode(NothingToKeepState);
    } else {
        // Pending data: only OK goes on; any other answer returns false before OnlineRunning is
        // set.
        const int answer = ShowKelvaraMessage(
            QStringLiteral("The data in the recorder has not been retrieved\rWant to continue anyway?"),
            noRetrievalCaption, MB_OKCANCEL | MB_ICONWARNING | AnswerFlags);
        if (answer != IDOK)
            return false;
        // The size check keeps the index inside RidImage. When that entry holds 3, the recorder is
        // announced off line under the no-retrieval caption and no sleep sequence runs.
        if (Core().RidImage.size() >= 45 && Core().RidImage[45] == 3) {
            actions.AnnounceOffline(noRetrievalCaption);
            return true;
        }
        shell.OnlineRunning = true;
        asleep = actions.ActivateSleepMode(UnretrievedState);
    }
    // Both ActivateSleepMode routes end here whatever their result: the link counts as closed, the
    // panel shows PowOn, and the sleep's own result is returned.
    actions.LinkClosed();
    actions.SetLinkPanel(QStringLiteral("PowOn"));
    return asleep;
}

// Each lambda holds host by reference, so host must outlive the returned actions.
TSleepActions MainWindowSleepActions(IRecorderOperationsHost &host)
{
    TSleepActions actions;
    actions.RunOldSleepSequence = [&host] { return host.RunOldSleepSequence(); };
    // The request keeps the sequence registers and skips the clock test and the battery update;
    // only the state value varies, as chosen by PutRecorderToSleep.
    actions.ActivateSleepMode = [&host](int stateValue) {
        TSleepModeRequest request;
        request.ClockTest = false;
        request.KeepSequenceRegisters = true;
        request.StateValue = stateValue;
        request.UpdateBattery = false;
        return RunSleepMode(host.Parent(), request);
    };
    actions.SetLinkPanel = [&host](const QString &text) { host.SetPowerPanel(text); };
    actions.LinkClosed = [] { TLogger::LinkClosed(); };
    // The link is closed first. For a type without a cable, the port is also closed and a 1000 ms
    // wait runs on the host's worker before the message, and the message ending speaks of removal
    // from the communication box.
    actions.AnnounceOffline = [&host](const QString &caption) {
        TLogger::LinkClosed();
        const bool cable = CableTypes[Core().CurrentLogger.GetLoggerType()];
        QString ending = QStringLiteral("it is disconnected");
        if (!cable) {
            ending = QStringLiteral("it is removed from the communication box");
            host.SetPowerPanel(caption == QStringLiteral("No data-retrieval") ? QStringLiteral("PowOFF")
                                                                             : QStringLiteral("PowOff"));
            CloseRecorderPort();
            host.RunInWorker([] { ComForm().Delay().Wait(1000); });
        }
        ShowKelvaraMessage(QStringLiteral("The recorder is now off-line!\rIt will go into sleep mode when\r") + ending,
                           caption, MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
        // Once the message is acknowledged, the panel returns to PowOn and the connection ends
        // while keeping port power.
        host.SetPowerPanel(QStringLiteral("PowOn"));
        DisconnectKeepPower();
    };
    return actions;
}

} // namespace pelagon
