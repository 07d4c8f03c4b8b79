/*
 * Wraps each transceiver operation so the command log brackets it: BeginCommand with the
 * operation's name, the base work, then EndCommand with its result. The base composites call their
 * steps through virtual functions, so those steps land back in these overrides and appear nested
 * inside the outer command. Some overrides add report lines through LogData for what they read.
 * The status setters store the value in the base first and then tell the status sink. An
 * EPtQuorvanAbort thrown inside passes through Reported before EndCommand, so unwound commands get
 * no result.
 */
#include "telemetry/transceiver/pt_quorvan_report.h"

#include "core/state/link_state.h"
#include "platform/date_time.h"

namespace pelagon {

namespace {

// Two upper-case hex digits, zero-padded: 10 gives "0A", 255 gives "FF".
QString Hex2(std::uint8_t byte)
{
    return QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QString GroupedHex(std::span<const std::uint8_t> bytes)
{
    QString text;
    // A blank follows every third byte, the last group included: five bytes 01..05 give "010203
    // 0405", three give "010203 " with a trailing blank, and none give an empty string.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        text += Hex2(bytes[i]);
        if (i % 3 == 2)
            text += QLatin1Char(' ');
    }
    return text;
}

// The default clock formats the current date and time; SetNow replaces it so report lines can
// carry a fixed time.
TPtQuorvanReport::TPtQuorvanReport(IPtQuorvanReportLog &reportLog, IPtQuorvanStatus &statusSink)
    : log_(reportLog), status_(statusSink), now_([] { return FormatDateTime(QStringView(), Now()); })
{
}

void TPtQuorvanReport::LogData(std::span<const std::uint8_t> bytes, const QString &suffix)
{
    QString line = now_() + QLatin1Char('\t');
    // The INT register as last stored through SetIntRegByte; nothing is read from the chip here,
    // so it may be older than bytes.
    for (int i = 0; i < 3; ++i)
        line += Hex2(IntRegByte(i));
    // An empty span still leaves its tab, so a suffix then follows two tabs after the register.
    line += QLatin1Char('\t') + GroupedHex(bytes) + suffix;
    log_.AddText(line);
}

void TPtQuorvanReport::SetArticStatusByte(int i, std::uint8_t v)
{
    // The base stores the byte first, so a sink reading Status() sees the new value; the sink
    // learns only whether the byte is zero.
    TPtQuorvan::SetArticStatusByte(i, v);
    status_.ArticStatusChanged(i, v == 0);
}

void TPtQuorvanReport::SetIntRegByte(int i, std::uint8_t v)
{
    TPtQuorvan::SetIntRegByte(i, v);
    status_.IntRegChanged(i, v);
}

void TPtQuorvanReport::SetInterruptLines(std::uint8_t v)
{
    TPtQuorvan::SetInterruptLines(v);
    status_.InterruptLinesChanged();
}

void TPtQuorvanReport::SetRxFilterModeByte(int i, std::uint8_t v)
{
    TPtQuorvan::SetRxFilterModeByte(i, v);
    status_.RxFilterModeChanged(i, v);
}

// Defines an override whose log name is the stringized method name. The qualified TPtQuorvan::Name
// call reaches the base body directly, whereas an unqualified call would dispatch back to this
// override and recurse without end.
#define PELAGON_REPORTED(Name)                                                                                 \
    bool TPtQuorvanReport::Name()                                                                              \
    {                                                                                                          \
        return Reported(QStringLiteral(#Name), [this] { return TPtQuorvan::Name(); });                        \
    }

PELAGON_REPORTED(SWReset)
PELAGON_REPORTED(ArticChipPowerOn)
PELAGON_REPORTED(ArticChipPowerOff)
PELAGON_REPORTED(Argos2TxMode)
PELAGON_REPORTED(Argos3ContinuousRxMode)
PELAGON_REPORTED(Argos3RxMode)
PELAGON_REPORTED(Argos3TxMode)
PELAGON_REPORTED(SetTransparentMode)
PELAGON_REPORTED(ArticChipIdleMode)
PELAGON_REPORTED(SatelliteDetection)
PELAGON_REPORTED(ClearArticInterruptLines)
PELAGON_REPORTED(ReadINTReg)
PELAGON_REPORTED(TxPackageToArticTxBuffer)
PELAGON_REPORTED(ArticTransmitTxBufferAndSleep)
PELAGON_REPORTED(Set1MesRx)
PELAGON_REPORTED(BurnOn)
PELAGON_REPORTED(BurnOff)
PELAGON_REPORTED(AdcOffsetCorrect)
PELAGON_REPORTED(AdcGainCorrect)
PELAGON_REPORTED(FlashArticProgramToArtic)
PELAGON_REPORTED(ReadBufferConvertData)
PELAGON_REPORTED(ReadBufferTestSurface)
PELAGON_REPORTED(ReadBufferCalc2Min)
PELAGON_REPORTED(ReadBufferCalcLight)
PELAGON_REPORTED(ReadBufferCalcStat)
PELAGON_REPORTED(ReadInterruptLines)
PELAGON_REPORTED(ReadArticRxFilterMode)
PELAGON_REPORTED(SendStandardTxPackageToArticTxBuffer)
PELAGON_REPORTED(StartArtic)
PELAGON_REPORTED(TxPackageToPtQuorvan)
PELAGON_REPORTED(StoreArticProgramInPtQuorvan)
PELAGON_REPORTED(EraseArticFlashMemory)
PELAGON_REPORTED(OpenSessionRequestToArgos3)
PELAGON_REPORTED(AnsemMode)
PELAGON_REPORTED(WorkAround)
PELAGON_REPORTED(ProgramArticChip)
PELAGON_REPORTED(TransmitDataToArgos2)
PELAGON_REPORTED(TransmitDataToArgos3)

#undef PELAGON_REPORTED

bool TPtQuorvanReport::OpenSessionRequest()
{
    // The report line is written inside the command bracket and before the request is sent, so it
    // appears even when the request fails.
    return Reported(QStringLiteral("OpenSessionRequest"), [this] {
        LogData({}, QStringLiteral("Open Session Request"));
        return TPtQuorvan::OpenSessionRequest();
    });
}

bool TPtQuorvanReport::BurnStatus()
{
    return Reported(QStringLiteral("BurnStatus"), [this] {
        // The two burn status bytes are logged as "XX:YY" only after a successful read.
        const bool ok = TPtQuorvan::BurnStatus();
        if (ok)
            log_.AddText(QStringLiteral("BurnStatus = ") + Hex2(BurnStatusByte(0)) + QLatin1Char(':') +
                         Hex2(BurnStatusByte(1)));
        return ok;
    });
}

bool TPtQuorvanReport::TakePrimaryMeasurement(std::array<std::uint8_t, 8> &out)
{
    return Reported(QStringLiteral("TakePrimaryMeasurement"), [&] { return TPtQuorvan::TakePrimaryMeasurement(out); });
}

bool TPtQuorvanReport::TakeSecondaryMeasurement(std::array<std::uint8_t, 8> &out)
{
    return Reported(QStringLiteral("TakeSecondaryMeasurement"),
                    [&] { return TPtQuorvan::TakeSecondaryMeasurement(out); });
}

bool TPtQuorvanReport::EraseFlashBlock(std::uint8_t block)
{
    return Reported(QStringLiteral("EraseFlashBlock"), [&] { return TPtQuorvan::EraseFlashBlock(block); });
}

bool TPtQuorvanReport::ReadBufferDataFromLogger(const QString &fileName, std::uint8_t command, std::int32_t count)
{
    // The name carries command and count in decimal: command 0x21 with 512 bytes gives
    // "ReadBufferDataFromLogger 33 : 512". The file name is not logged.
    return Reported(QStringLiteral("ReadBufferDataFromLogger %1 : %2").arg(command).arg(count),
                    [&] { return TPtQuorvan::ReadBufferDataFromLogger(fileName, command, count); });
}

bool TPtQuorvanReport::ReadArticProgramFromLogger(std::vector<std::uint8_t> &buffer, std::int32_t high)
{
    return Reported(QStringLiteral("ReadArticProgramFromLogger"),
                    [&] { return TPtQuorvan::ReadArticProgramFromLogger(buffer, high); });
}

bool TPtQuorvanReport::ReadArticProgramVersion()
{
    return Reported(QStringLiteral("ReadArticProgramVersion"), [this] {
        const bool ok = TPtQuorvan::ReadArticProgramVersion();
        if (ok) {
            QString text;
            // Reply counts from 1, so the 27 version bytes are positions 1 to 27, one character
            // each.
            for (std::size_t i = 1; i <= ArticVersionLength; ++i)
                text += QChar(Reply(i));
            LogData({}, text);
        }
        return ok;
    });
}

bool TPtQuorvanReport::ReadArticProgramHeaderFromLogger(std::array<std::uint8_t, 6> &out)
{
    return Reported(QStringLiteral("ReadArticProgramHeaderFromLogger"), [&] {
        const bool ok = TPtQuorvan::ReadArticProgramHeaderFromLogger(out);
        if (ok)
            LogData({}, QStringLiteral("%1:%2:%3")
                            .arg(out[0] | out[1] << 8)
                            .arg(out[2] | out[3] << 8)
                            .arg(out[4] | out[5] << 8));
        return ok;
    });
}

bool TPtQuorvanReport::ReadIntLines(std::uint16_t count)
{
    return Reported(QStringLiteral("ReadIntLines"), [&] { return TPtQuorvan::ReadIntLines(count); });
}

bool TPtQuorvanReport::WriteArticProgramToLogger(const std::vector<std::uint8_t> &image, std::int32_t high)
{
    return Reported(QStringLiteral("WriteArticProgramToLogger"),
                    [&] { return TPtQuorvan::WriteArticProgramToLogger(image, high); });
}

bool TPtQuorvanReport::LoadArticProgramToBuffer(std::vector<std::uint8_t> &buffer)
{
    // Logs True and returns true whatever the base does with buffer. An EArticFileError from the
    // base leaves after BeginCommand with no EndCommand.
    log_.BeginCommand(QStringLiteral("LoadArticProgramToBuffer"));
    TPtQuorvan::LoadArticProgramToBuffer(buffer);
    log_.EndCommand(true);
    return true;
}

bool TPtQuorvanReport::ReceiveDataFromSatellite_loop(std::uint16_t seconds)
{
    return Reported(QStringLiteral("ReceiveDataFromSatellite_loop"), [&] {
        const bool r = TPtQuorvan::ReceiveDataFromSatellite_loop(seconds);
        // Any false result is reported as a timeout line, whatever caused it.
        if (!r)
            LogData({}, QStringLiteral("\tTimeout"));
        return r;
    });
}

bool TPtQuorvanReport::TransmitDataToArgos_helper()
{
    return Reported(QStringLiteral("TransmitDataToArgos_helper"), [this] {
        const bool r = TPtQuorvan::TransmitDataToArgos_helper();
        // Both outcomes get a report line.
        LogData({}, r ? QStringLiteral("\tTransmitt OK") : QStringLiteral("\tFailed"));
        return r;
    });
}

bool TPtQuorvanReport::TxPackageToPC()
{
    return Reported(QStringLiteral("TxPackageToPC"), [this] {
        const bool ok = TPtQuorvan::TxPackageToPC();
        // The 39-byte package prints as 13 groups of six hex digits.
        if (ok)
            LogData(TxPackage(), QString());
        return ok;
    });
}

bool TPtQuorvanReport::ReadRxBuffer()
{
    return Reported(QStringLiteral("ReadRxBuffer"), [this] {
        const bool ok = TPtQuorvan::ReadRxBuffer();
        if (ok)
            LogData(RxBuffer(), QString());
        else
            LogData({}, QStringLiteral("\tFailed"));
        return ok;
    });
}

bool TPtQuorvanReport::FunctionalTest5()
{
    log_.BeginCommand(QStringLiteral("FunctionalTest5"));
    // As in LoadArticProgramToBuffer, the test's own result is dropped: the log reads True and
    // true is returned.
    TPtQuorvan::FunctionalTest5();
    log_.EndCommand(true);
    return true;
}

bool TPtQuorvanReport::ReceiveDataFromSatellite(std::uint16_t seconds)
{
    return Reported(QStringLiteral("ReceiveDataFromSatellite"),
                    [&] { return TPtQuorvan::ReceiveDataFromSatellite(seconds); });
}

} // namespace pelagon
