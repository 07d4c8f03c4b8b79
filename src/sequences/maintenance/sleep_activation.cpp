/*
 * Holds the shared maintenance steps and sleep-mode activation. A step sequence opens with
 * BeginMaintenanceLog and reads the ID with RetrieveRecorderId. It leaves through
 * EndMaintenanceLink, FailMaintenanceStep or FailSettingsWrite. ActivateSleepMode follows that
 * order: ID read and test, an optional clock test, then the recorder's image copied into
 * NewSettingsImage, edited, stamped with its CRC and written, before the recorder is left asleep.
 * Whether the type is a cable type decides how the link is let go.
 */
#include "sequences/maintenance/sleep_activation.h"

#include "core/images/register_image_crc.h"
#include "core/model/model_table.h"
#include "core/model/program_names.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"
#include "core/services/message_box.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "link/device/link_object.h"
#include "link/exchange/command_exchange.h"
#include "sequences/recorder_checks.h"

namespace pelagon {

namespace {

constexpr std::uint8_t IndToRamCommand = 0x09;
constexpr int ErrorFlags = MB_OK | MB_ICONERROR | MB_SETFOREGROUND;
constexpr int InformationFlags = MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND;

// Cable types end the link by closing the port; the others disconnect with power kept.
bool IsCable()
{
    return CableTypes[Core().CurrentLogger.Model];
}

// The first-series sarvo takes IND -> RAM in the status-returning form.
bool OldSarvo()
{
    return Core().CurrentLogger.Model == TesselSarvoNr && Core().TesselSarvoFirstSeries;
}

} // namespace

void EndMaintenanceLink(IStepLogView &view)
{
    if (IsCable()) {
        CloseRecorderPort();
        view.SetStatusText(QString(), LinkStatusPanel);
    } else {
        DisconnectKeepPower();
        view.SetStatusText(QStringLiteral("PowOn"), LinkStatusPanel);
    }
}

void BeginMaintenanceLog(IStepLogView &view)
{
    // Clears the last clock-test failure and resets the delay's event and stop state before the
    // log is shown and cleared.
    Link().TestFailedFlag = false;
    ComForm().Delay().ResetEvent();
    ComForm().Delay().ClearStopped();
    view.Show();
    view.ClearLog();
}

bool RetrieveRecorderId(IStepLogView &view, TLoggerType type)
{
    TStepLine id(view, QStringLiteral("Retrieving recorder ID"));
    // On failure the link is already ended and the view closed, so callers only return false.
    if (!ReadRecorderIdBytes(type)) {
        id.Fault();
        return FailMaintenanceStep(view);
    }
    id.Done(QStringLiteral("Retrieving recorder ID..\tOK"));
    return true;
}

bool FailMaintenanceStep(IStepLogView &view)
{
    // Always returns false, so callers can return its result.
    EndMaintenanceLink(view);
    ComForm().ShowCommError(QString());
    view.Close();
    return false;
}

bool FailSettingsWrite(IStepLogView &view, TStepLine &line, const QString &operation)
{
    line.Fault();
    // Any code but 4 takes the full failure path; code 4 leaves the link open and asks for the
    // operation again.
    if (Link().LinkErrorCode != 4)
        return FailMaintenanceStep(view);
    // The recorder still listens: the user can try again at once.
    ComForm().ShowCommError(QString());
    ShowLoggedFailure(QStringLiteral("The parameters in the recorder can be corrupted\rPlease try the ") + operation
                           + QStringLiteral(" operation again"),
                      QStringLiteral("Data Echo Error"), ErrorFlags);
    view.Close();
    return false;
}

bool RefuseUnknownRecorder(const QString &caption)
{
    // Only ltHalvane is refused; true tells the caller to stop.
    if (Core().CurrentLogger.Model != ltHalvane)
        return false;
    ShowKelvaraMessage(QStringLiteral("This recorder type is not supported"), caption, ErrorFlags);
    return true;
}

bool ActivateSleepMode(bool clockTest, bool clearSequenceNumber, std::uint8_t stateValue,
                       std::uint16_t batteryFraction, bool writeBatteryFraction, IStepLogView &view)
{
    const QString caption = QStringLiteral("Sleep mode activation");
    if (RefuseUnknownRecorder(caption))
        return false;
    CoreState &core = Core();
    LinkState &link = Link();
    const TCurrentLogger &logger = core.CurrentLogger;
    const TLoggerType type = logger.Model;

    BeginMaintenanceLog(view);

    if (!RetrieveRecorderId(view, type))
        return false;

    TStepLine test(view, QStringLiteral("Testing ID"));
    if (!TestRecorderId()) {
        test.Done(QStringLiteral("Testing ID..\t\tFault"));
        view.SetStatusText(QString(), LinkStatusPanel);
        ShowLoggedFailure(QStringLiteral("The ID does not match"), QStringLiteral("Recorder ID Error"), ErrorFlags);
        view.Close();
        // Whatever answered is not the recorder asked for: let go of it, box or cable.
        CloseRecorderPort();
        return false;
    }
    test.Done(QStringLiteral("Testing ID..\t\tOK"));

    if (clockTest) {
        // last holds the log line that progress rewrites, and starting at -1 makes the first
        // progress text add a line. A result of 0 sets TestFailedFlag, 1 is a link fault, and any
        // other value goes on.
        int last = -1;
        const int result = TestRecorderClock([&](const QString &text) { last = view.AddLine(text); },
                                             [&](const QString &text) {
                                                 if (last < 0)
                                                     last = view.AddLine(text);
                                                 else
                                                     view.ReplaceLine(last, text);
                                             });
        if (result == 0) {
            link.TestFailedFlag = true;
            view.SetStatusText(QString(), LinkStatusPanel);
            ShowLoggedFailure(QStringLiteral("The CLK test failed!\rPlease try the \"Start new measurement "
                                              "sequence\" operation again"),
                              QStringLiteral("CLK Write/Read Error"), ErrorFlags);
            view.Close();
            return false;
        }
        if (result == 1)
            return FailMaintenanceStep(view);
    }

    // Starting from the recorder's own image keeps every register not set here. Register 45 takes
    // the requested state, and 57, 58 and 39 are cleared.
    CopyRidImageToNewImage();
    RegisterImage &image = core.NewSettingsImage;
    image[45] = stateValue;
    image[57] = 0;
    image[58] = 0;
    image[39] = 0;
    if (clearSequenceNumber) {
        image[43] = 0;
        image[44] = 0;
    }
    // The fraction goes high byte to 17 and low byte to 16, so 0x7FFF gives 127 and 255. The start
    // time is set only on this path.
    if (writeBatteryFraction) {
        SetStartDateTimeToNow();
        image[17] = static_cast<std::uint8_t>(batteryFraction >> 8);
        image[16] = static_cast<std::uint8_t>(batteryFraction & 0xFF);
    }
    // Computed after every edit so the CRC covers them.
    const std::uint16_t crc = StoreRegisterImageCRC(image, type);
    view.AddLine(QStringLiteral("The CRC number is = \t") + QString::number(crc));

    TStepLine update(view, QStringLiteral("Update settings in recorder"));
    if (!WriteSettingsBlock())
        return FailSettingsWrite(view, update, QStringLiteral("Sleep mode"));
    update.Done(QStringLiteral("Update settings in recorder..\tOK"));

    // Sent only after a clock test, only for SleepIndToRamTypes, and never to the T variant of a
    // type that has one.
    if (clockTest && SleepIndToRamTypes[type] && !(HasTVariant[type] && logger.IsTVariant())) {
        TStepLine indToRam(view, QStringLiteral("IND -> RAM.."));
        const bool sent = OldSarvo() ? SendCommandGetStatus(IndToRamCommand) : SendCommandAcknowledged(IndToRamCommand);
        if (!sent) {
            indToRam.Done(QStringLiteral("IND -> RAM..\tFault"));
            return FailMaintenanceStep(view);
        }
        indToRam.Done(QStringLiteral("IND -> RAM..\tOK"));
    }

    // A cable recorder is only told to unplug, while a box recorder is powered off first. Both
    // paths then disconnect with power kept.
    if (IsCable()) {
        ShowKelvaraMessage(QStringLiteral("The recorder is now in power saving sleep mode\rPlease disconnect the "
                                          "recorder\rBefore exiting ") +
                               EditionProgramName(Core().Edition),
                           caption, InformationFlags);
    } else {
        SwitchRecorderPowerOff();
        view.SetStatusText(QStringLiteral("PowOff"), LinkStatusPanel);
        ShowKelvaraMessage(QStringLiteral("The recorder is now in power saving sleep mode\rPlease remove the "
                                          "recorder from the communication box\rbefore pressing OK"),
                           caption, InformationFlags);
    }
    DisconnectKeepPower();
    view.Close();
    return true;
}

} // namespace pelagon
