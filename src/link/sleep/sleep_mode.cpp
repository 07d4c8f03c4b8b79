/*
 * Puts the current recorder into power-saving sleep mode, step by step, and reports each step to
 * an ISleepModeView. RunSleepModeSequence reads and checks the recorder ID, then builds
 * Core().NewSettingsImage from the RID image, with the sleep registers, start time, battery
 * fractions and CRC. It then clears the recorder's RAM, writes the settings and the PC clock,
 * reads the RID back and compares it, and only then sends the sleep command. Each step is a
 * TStepLine that gets its OK or Fault ending, and any failure closes the view and returns false.
 */
#include "link/sleep/sleep_mode.h"

#include "core/images/register_image_crc.h"
#include "core/model/model_table.h"
#include "core/model/program_names.h"
#include "core/model/type_families.h"
#include "core/services/sequence_services.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "link/device/link_messages.h"
#include "link/device/link_object.h"
#include "link/exchange/command_exchange.h"

namespace pelagon {
namespace {

constexpr std::int32_t LinkPanel = 2;
constexpr std::uint8_t ClearRamCommand = 0x0D;
constexpr std::uint8_t WriteRidCommand = 0x08;
constexpr std::uint8_t WriteClockCommand = 0x16;
constexpr std::uint8_t ReadRidCommand = 0x06;
constexpr std::uint8_t SleepCommand = 0x1C;
// VostrelOrviNr recorders with serial numbers up to and including this use the old sequence:
// serial 549 does, 550 does not.
constexpr std::int32_t LastOldSerial = 549;

TLoggerType CurrentType()
{
    return Core().CurrentLogger.GetLoggerType();
}

std::size_t RidLength()
{
    // The per-type RID length is used both for writing the settings and for reading them back, so
    // the comparison covers the same span.
    return RecorderTypes[CurrentType()].RIDLength;
}

// Every failure without a message of its own.
bool Fail(ISleepModeView &view, TStepLine &line)
{
    // The step line is marked faulted before the port closes and before the empty error text is
    // shown.
    line.Fault();
    CloseRecorderPort();
    view.SetStatusText(QString(), LinkPanel);
    ComForm().ShowCommError(QString());
    view.Close();
    // Always false, so each caller can end with return Fail(view, line).
    return false;
}

} // namespace

bool UsesOldSleepSequence()
{
    const TCurrentLogger &logger = Core().CurrentLogger;
    return logger.GetLoggerType() == VostrelOrviNr && logger.Serial <= LastOldSerial;
}

void SetSleepRegisters(RegisterImage &image)
{
    const TCurrentLogger &logger = Core().CurrentLogger;
    const TLoggerType type = logger.GetLoggerType();
    image[45] = 1;
    image[47] = 0;
    // The status register's index depends on the recorder type, so it is looked up rather than
    // fixed.
    image[RecorderTypes[type].StatusRegister] = 0;
    image[57] = 0;
    image[58] = 0;
    image[39] = 0;
    if (!OwnClockTrimTypes[type])
        image[56] = 29;
    // TesselSarvoNr qualifies only with firmware above 8; firmware 8 goes on to the tilt and
    // compass test.
    if (type == TesselSarvoRNr || (type == TesselSarvoNr && logger.FirmwareVersion > 8)) {
        image[60] = 1;
    } else if (TiltTypes[type] || type == TesselCompassNr) {
        image[59] = 250;
        image[60] = 1;
    } else {
        image[60] = 0;
    }
    // This runs last, so for an old-sequence recorder its values win over register 60 as set
    // above.
    if (UsesOldSleepSequence()) {
        image[60] = 3;
        image[61] = 4;
        image[62] = 170;
        image[63] = 170;
        image[64] = 0;
    }
}

bool RunSleepModeSequence(ISleepModeView &view)
{
    CoreState &core = Core();
    LinkState &link = Link();
    ISequenceServices &sequences = SequenceServices();
    const TLoggerType type = CurrentType();

    // The delay event and the stop flag are reset, and TestFailedFlag is cleared, so that state
    // left by an earlier operation cannot end or mark this run.
    ComForm().Delay().ResetEvent();
    ComForm().Delay().ClearStopped();
    link.TestFailedFlag = false;
    view.Show();
    view.ClearLog();

    TStepLine id(view, QStringLiteral("Retrieving recorder ID"));
    const bool idRead = ReadRecorderIdBytes(type);
    if (!idRead)
        return Fail(view, id);
    id.Done(QStringLiteral("Retrieving recorder ID..\tOK"));

    TStepLine test(view, QStringLiteral("Testing ID"));
    // A mismatched ID gets its own message instead of Fail, and the port is closed after the view.
    if (!sequences.TestRecorderId()) {
        test.Done(QStringLiteral("Testing ID..\t\tFault"));
        view.SetStatusText(QString(), LinkPanel);
        ShowLinkMessage(QStringLiteral("The ID does not match"), QStringLiteral("Recorder ID Error"),
                        TLinkMessageIcon::Error);
        view.Close();
        CloseRecorderPort();
        return false;
    }
    test.Done(QStringLiteral("Testing ID..\t\tOK"));

    // The order matters: the RID image is copied first, and the later writes change only that
    // copy. The battery fractions go into 16 and 17 only after CalcBatteryAndMemoryUsage has
    // filled BatteryCalcResult.
    sequences.CopyRidImageToNewImage();
    sequences.SetStartDateTimeToNow();
    SetSleepRegisters(core.NewSettingsImage);
    sequences.ClearRunStatusRegisters();
    sequences.CalcBatteryAndMemoryUsage(1);
    core.NewSettingsImage[16] = core.BatteryCalcResult.BatteryFractionLow;
    core.NewSettingsImage[17] = core.BatteryCalcResult.BatteryFractionHigh;
    // The CRC is computed after every register write, so it covers all of them; a write made after
    // this would leave the CRC stale.
    const std::uint16_t crc = StoreRegisterImageCRC(core.NewSettingsImage, type);
    view.AddLine(QStringLiteral("The CRC number is = \t") + QString::number(crc));

    TStepLine clear(view, QStringLiteral("Clearing RAM in recorder"));
    if (!SendCommandGetStatus(ClearRamCommand))
        return Fail(view, clear);
    clear.Done(QStringLiteral("Clearing RAM in recorder..\tOK"));

    TStepLine settings(view, QStringLiteral("New settings to recorder"));
    sequences.CopyNewImageToLinkBuffer();
    if (!SendCommandWriteEchoed(WriteRidCommand, RidLength(), 2, false)) {
        // Any link error other than 4 goes through Fail. Error code 4 shows an echo-error message
        // and returns without closing the port.
        if (link.LinkErrorCode != 4)
            return Fail(view, settings);
        // The recorder is still listening: the user can try again at once.
        settings.Fault();
        ComForm().ShowCommError(QStringLiteral("Data Echo Error"));
        ShowLinkMessage(QStringLiteral("The parameters in the recorder can be corrupted\rPlease try the Sleep mode "
                                       "operation again"),
                        QStringLiteral("Data Echo Error"), TLinkMessageIcon::Error);
        view.Close();
        return false;
    }
    settings.Done(QStringLiteral("New settings to recorder..\tOK"));

    TStepLine clock(view, QStringLiteral("PC-clock settings to recorder"));
    sequences.PutPcClockIntoLinkBuffer();
    if (!SendCommandWriteEchoed(WriteClockCommand, 6, 1, false))
        return Fail(view, clock);
    clock.Done(QStringLiteral("PC-clock settings to recorder..\tOK"));

    view.AddLine(QStringLiteral("Testing recorder settings:"));
    TStepLine readBack(view, QStringLiteral("  Retrieving RID"));
    if (!SendCommandReadData(ReadRidCommand, RidLength()))
        return Fail(view, readBack);
    readBack.Done(QStringLiteral("  Retrieving RID..\t\tOK"));
    sequences.CopyLinkBufferToRecorderImage();
    TStepLine compare(view, QStringLiteral("  Making a compareson test"));
    if (!sequences.CompareNewWithRecorderImage()) {
        // The flag stays set after the return, so the comparison failure remains visible in
        // Link().
        link.TestFailedFlag = true;
        compare.Fault();
        view.SetStatusText(QString(), LinkPanel);
        ShowLinkMessage(QStringLiteral("The comparison test failed!\rPlease try the sleep mode operation again"),
                        QStringLiteral("Comparison Error"), TLinkMessageIcon::Error);
        view.Close();
        return false;
    }
    compare.Done(QStringLiteral("  Making a compareson test..\tOK"));

    TStepLine sleep(view, QStringLiteral("Initiating sleep mode"));
    // The sleep command is sent only after the read-back comparison has passed.
    if (!SendCommandGetStatus(SleepCommand))
        return Fail(view, sleep);
    sleep.Done(QStringLiteral("Initiating sleep mode..\tOK"));
    ShowLinkMessage(QStringLiteral("The recorder is now in power saving sleep mode\rPlease disconnect the "
                                   "recorder\rBefore exiting ") +
                        EditionProgramName(Core().Edition),
                    QStringLiteral("Sleep mode activation"), TLinkMessageIcon::Information);
    // On success, the port is closed before the view, as on the failure paths that go through
    // Fail.
    CloseRecorderPort();
    view.Close();
    return true;
}

} // namespace pelagon
