/*
 * Drives the recorder's transceiver over the command link in three layers. TPtQuorvanBasic wraps
 * single commands: each sends a command code, reads a fixed-length reply into the link's receive
 * buffer and copies the bytes it needs into status_. SimpleCommand counts a first reply byte of
 * 0x55 as success. TPtQuorvanAdvanced builds chip start-up and interrupt-line polling on these,
 * and TPtQuorvan adds program upload with read-back, satellite downlink tests and repeated
 * transmission. Every pause goes through Wait, so after Stop the next Wait or AbortWhenStopped
 * throws EPtQuorvanAbort and unwinds whatever sequence is running.
 */
#include "telemetry/transceiver/pt_quorvan.h"

#include "core/images/checksums.h"
#include "core/model/logger_type.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "link/device/link_object.h"
#include "link/download/data_stats.h"
#include "link/download/memory_download.h"
#include "link/exchange/command_exchange.h"
#include "telemetry/program/artic_files.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace pelagon {

namespace {

namespace command {
constexpr std::uint8_t TakePrimary = 0x01;
constexpr std::uint8_t EraseFlash = 0x12;
constexpr std::uint8_t AdcOffset = 0x23;
constexpr std::uint8_t TakeSecondary = 0x2B;
constexpr std::uint8_t AdcGain = 0x2A;
constexpr std::uint8_t BurnOn = 0x2D;
constexpr std::uint8_t BurnOff = 0x2E;
constexpr std::uint8_t PowerOn = 0x2F;
constexpr std::uint8_t PowerOff = 0x30;
constexpr std::uint8_t WriteProgram = 0x31;
constexpr std::uint8_t ReadProgram = 0x32;
constexpr std::uint8_t ConvertData = 0x34;
constexpr std::uint8_t Calc2Min = 0x35;
constexpr std::uint8_t CalcStat = 0x36;
constexpr std::uint8_t CalcLight = 0x37;
constexpr std::uint8_t TestSurface = 0x38;
constexpr std::uint8_t SwReset = 0x3D;
constexpr std::uint8_t TxToArticTx = 0x3E;
constexpr std::uint8_t ReadRx = 0x3F;
constexpr std::uint8_t ReadInt = 0x40;
constexpr std::uint8_t Argos3ContinuousRx = 0x41;
constexpr std::uint8_t Set1MesRx = 0x42;
constexpr std::uint8_t TransmitAndSleep = 0x45;
constexpr std::uint8_t Idle = 0x47;
constexpr std::uint8_t SatelliteDetection = 0x48;
constexpr std::uint8_t Argos2Tx = 0x4A;
constexpr std::uint8_t Argos3Tx = 0x4B;
constexpr std::uint8_t OpenSession = 0x4F;
constexpr std::uint8_t Argos3Rx = 0x5A;
constexpr std::uint8_t FlashToArtic = 0x5B;
constexpr std::uint8_t BurnStatus = 0x5C;
constexpr std::uint8_t RxFilterMode = 0x5D;
constexpr std::uint8_t Transparent = 0x5E;
constexpr std::uint8_t ClearInterrupts = 0x60;
constexpr std::uint8_t InterruptLines = 0x61;
constexpr std::uint8_t TxToPtQuorvan = 0x62;
constexpr std::uint8_t TxToPc = 0x63;
constexpr std::uint8_t Version = 0x64;
constexpr std::uint8_t WriteHeader = 0x65;
constexpr std::uint8_t ReadHeader = 0x66;
constexpr std::uint8_t StandardTx = 0x67;
} // namespace command

// VerifyArticPowerOnAnswer needs the power-on reply to match this byte for byte, starting at its
// first byte.
constexpr std::array<std::uint8_t, 9> PowerOnAnswer{0x79, 0x59, 0x28, 0x76, 0x5D, 0xD6, 0x02, 0x4E, 0xFA};
// WriteArticProgramToLogger sends the program in blocks of this size, and each block gets its own
// CRC reply, so the image length must be a whole multiple of it.
constexpr std::size_t UploadBlock = 256;
// FlashArticProgramToArtic reads for the chip's first status byte at most this many times; each
// read that returns nothing uses up one try.
constexpr int FlashAnswerTries = 5;
// The number of consecutive CRC mismatches that ends the upload; a matching block resets the
// count.
constexpr int BlockMismatchesAllowed = 3;

void Put(std::span<const std::uint8_t> bytes)
{
    ComForm().WriteString(bytes);
}

void Put(std::uint8_t byte)
{
    ComForm().WriteString(std::span(&byte, 1));
}

std::size_t Get(std::span<std::uint8_t> bytes)
{
    return ComForm().ReadBytes(bytes);
}

// Get may return fewer bytes than asked. This keeps reading until the span is full or a read
// returns nothing, so a result below bytes.size() means the reply was short.
std::size_t GetExactly(std::span<std::uint8_t> bytes)
{
    std::size_t got = 0;
    while (got < bytes.size()) {
        const std::size_t n = Get(bytes.subspan(got));
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

// The buffer only grows here, so bytes past the copied ones keep their earlier values.
void FillReceiveBuffer(std::span<const std::uint8_t> bytes)
{
    RegisterImage &buffer = Link().ReceiveBuffer;
    if (buffer.size() < bytes.size())
        buffer.resize(bytes.size());
    std::copy(bytes.begin(), bytes.end(), buffer.data());
}

std::int32_t BufferSize(int value)
{
    // Values 1 to 6, 32-bit little-endian from the RAM image's bytes 100-123.
    const auto &bytes = Link().TransceiverBuffer;
    // value must be 1 to 6: value 1 reads bytes 0 to 3, value 2 reads bytes 4 to 7, and so on up
    // to value 6 at bytes 20 to 23.
    const std::size_t at = std::size_t(value - 1) * 4;
    const std::uint32_t n = std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 |
                            std::uint32_t(bytes[at + 2]) << 16 | std::uint32_t(bytes[at + 3]) << 24;
    // The clamp keeps a count with its top bit set positive as int32 instead of turning negative.
    return static_cast<std::int32_t>(std::min<std::uint32_t>(n, 0x7FFFFFFF));
}

} // namespace

// ---- TPtQuorvanBasic --------------------------------------------------

void TPtQuorvanBasic::Wait(int ms)
{
    // A zero or negative pause returns at once and so skips the stop check too.
    if (ms <= 0)
        return;
    // A true result from WaitFor on waitEvent_, the event Stop signals, resets the event so the
    // next sequence starts unstopped, then unwinds the caller.
    if (ComForm().Delay().Clock().WaitFor(waitEvent_, ms)) {
        waitEvent_.Reset();
        throw EPtQuorvanAbort();
    }
}

void TPtQuorvanBasic::Stop()
{
    waitEvent_.Signal();
}

// This is the stop check for loops that can go round without reaching Wait.
void TPtQuorvanBasic::AbortWhenStopped()
{
    if (waitEvent_.IsSignalled()) {
        waitEvent_.Reset();
        throw EPtQuorvanAbort();
    }
}

void TPtQuorvanBasic::ClearStop()
{
    waitEvent_.Reset();
}

bool TPtQuorvanBasic::ReadData(std::uint8_t command, std::size_t n)
{
    return SendCommandAckReadData(command, n);
}

// Reply bytes are counted from 1; an index outside the receive buffer reads as 0 instead of
// failing.
std::uint8_t TPtQuorvanBasic::Reply(std::size_t i) const
{
    const RegisterImage &buffer = Link().ReceiveBuffer;
    return i >= 1 && i <= buffer.size() ? buffer[static_cast<RegisterImage::Register>(i)] : 0;
}

bool TPtQuorvanBasic::SimpleCommand(std::uint8_t command)
{
    // Success needs both a working exchange and a first reply byte of 0x55.
    return ReadData(command, 1) && Reply(1) == 0x55;
}

void TPtQuorvanBasic::SetArticStatusByte(int i, std::uint8_t v) { status_.ArticStatus.at(std::size_t(i)) = v; }
void TPtQuorvanBasic::SetIntRegByte(int i, std::uint8_t v) { status_.IntReg.at(std::size_t(i)) = v; }
void TPtQuorvanBasic::SetBurnStatusByte(int i, std::uint8_t v) { status_.BurnStatus.at(std::size_t(i)) = v; }
void TPtQuorvanBasic::SetInterruptLines(std::uint8_t v) { status_.InterruptLines = v; }
void TPtQuorvanBasic::SetRxFilterModeByte(int i, std::uint8_t v) { status_.RxFilterMode.at(std::size_t(i)) = v; }

bool TPtQuorvanBasic::SWReset()
{
    if (!ReadData(command::SwReset, 3))
        return false;
    for (int i = 0; i < 3; ++i)
        SetArticStatusByte(i, Reply(std::size_t(i) + 1));
    return true;
}

bool TPtQuorvanBasic::ArticChipPowerOn()
{
    if (!ReadData(command::PowerOn, 3))
        return false;
    for (int i = 0; i < 3; ++i)
        SetArticStatusByte(i, Reply(std::size_t(i) + 1));
    return true;
}

bool TPtQuorvanBasic::ArticChipPowerOff()
{
    // The status and INT register copies are cleared only after the chip acknowledged the
    // power-off.
    if (!SimpleCommand(command::PowerOff))
        return false;
    for (int i = 0; i < 3; ++i)
        SetArticStatusByte(i, 0);
    for (int i = 0; i < 3; ++i)
        SetIntRegByte(i, 0);
    return true;
}

bool TPtQuorvanBasic::Argos2TxMode() { return SimpleCommand(command::Argos2Tx); }
bool TPtQuorvanBasic::Argos3ContinuousRxMode() { return SimpleCommand(command::Argos3ContinuousRx); }
bool TPtQuorvanBasic::Argos3RxMode() { return SimpleCommand(command::Argos3Rx); }
bool TPtQuorvanBasic::Argos3TxMode() { return SimpleCommand(command::Argos3Tx); }
bool TPtQuorvanBasic::SetTransparentMode() { return SimpleCommand(command::Transparent); }
bool TPtQuorvanBasic::ArticChipIdleMode() { return SimpleCommand(command::Idle); }
bool TPtQuorvanBasic::SatelliteDetection() { return SimpleCommand(command::SatelliteDetection); }
bool TPtQuorvanBasic::ClearArticInterruptLines() { return SimpleCommand(command::ClearInterrupts); }

bool TPtQuorvanBasic::ReadINTReg()
{
    if (!ReadData(command::ReadInt, 3))
        return false;
    for (int i = 0; i < 3; ++i)
        SetIntRegByte(i, Reply(std::size_t(i) + 1));
    return true;
}

bool TPtQuorvanBasic::VerifyArticPowerOnAnswer()
{
    // This sends the same command as ArticChipPowerOn but asks for the whole 9-byte answer instead
    // of 3 status bytes.
    if (!ReadData(command::PowerOn, PowerOnAnswer.size()))
        return false;
    for (std::size_t i = 0; i < PowerOnAnswer.size(); ++i)
        if (Reply(i + 1) != PowerOnAnswer[i])
            return false;
    return true;
}

bool TPtQuorvanBasic::TxPackageToArticTxBuffer() { return SimpleCommand(command::TxToArticTx); }
bool TPtQuorvanBasic::ArticTransmitTxBufferAndSleep() { return SimpleCommand(command::TransmitAndSleep); }
bool TPtQuorvanBasic::Set1MesRx() { return SimpleCommand(command::Set1MesRx); }
bool TPtQuorvanBasic::OpenSessionRequest() { return SimpleCommand(command::OpenSession); }
bool TPtQuorvanBasic::BurnOn() { return SimpleCommand(command::BurnOn); }
bool TPtQuorvanBasic::BurnOff() { return SimpleCommand(command::BurnOff); }

bool TPtQuorvanBasic::BurnStatus()
{
    if (!ReadData(command::BurnStatus, 2))
        return false;
    SetBurnStatusByte(0, Reply(1));
    SetBurnStatusByte(1, Reply(2));
    return true;
}

bool TPtQuorvanBasic::AdcOffsetCorrect() { return SimpleCommand(command::AdcOffset); }
bool TPtQuorvanBasic::AdcGainCorrect() { return SimpleCommand(command::AdcGain); }

bool TPtQuorvanBasic::TakePrimaryMeasurement(std::array<std::uint8_t, 8> &out)
{
    // out is filled from the receive buffer even when the exchange failed, so its bytes mean
    // something only when the result is true.
    const bool ok = ReadData(command::TakePrimary, 8);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = Reply(i + 1);
    return ok;
}

bool TPtQuorvanBasic::TakeSecondaryMeasurement(std::array<std::uint8_t, 8> &out)
{
    // As for the primary measurement, out is filled whatever the result.
    const bool ok = ReadData(command::TakeSecondary, 8);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = Reply(i + 1);
    return ok;
}

bool TPtQuorvanBasic::EraseFlashBlock(std::uint8_t block)
{
    // The block number is placed in the receive buffer, from which the 1-byte acknowledged write
    // takes its data, as the header and Tx package writes do.
    FillReceiveBuffer(std::span(&block, 1));
    const bool ok = SendCommandWriteAcknowledged(command::EraseFlash, 1, 2);
    // The 100 ms pause follows the erase whether or not it was acknowledged.
    Wait(100);
    return ok;
}

bool TPtQuorvanBasic::FlashArticProgramToArtic()
{
    TForm2 &form = ComForm();
    // Purge drops old input so the echo read next answers this command.
    form.Purge();
    Put(command::FlashToArtic);
    std::uint8_t echo = 0;
    // Any echo byte is accepted; only its absence fails.
    if (Get(std::span(&echo, 1)) != 1)
        return false;
    Put(std::uint8_t{0x55});
    // The first status byte that arrives commits the method to reading the other two, and if they
    // come back short it fails at once without using the remaining tries.
    for (int attempt = 0; attempt < FlashAnswerTries; ++attempt) {
        std::uint8_t first = 0;
        if (Get(std::span(&first, 1)) == 0)
            continue;
        std::array<std::uint8_t, 2> rest{};
        if (GetExactly(rest) != rest.size())
            return false;
        SetArticStatusByte(0, first);
        SetArticStatusByte(1, rest[0]);
        SetArticStatusByte(2, rest[1]);
        return true;
    }
    return false;
}

bool TPtQuorvanBasic::ReadBufferConvertData()
{
    // Each ReadBuffer method pairs a work file with a command and a count from BufferSize. Here
    // slot 2 is used, so the byte count comes from bytes 4 to 7 of TransceiverBuffer.
    return ReadBufferDataFromLogger(QStringLiteral("52.tmp"), command::ConvertData, BufferSize(2));
}

bool TPtQuorvanBasic::ReadBufferTestSurface()
{
    return ReadBufferDataFromLogger(QStringLiteral("56.tmp"), command::TestSurface, BufferSize(3));
}

bool TPtQuorvanBasic::ReadBufferCalc2Min()
{
    return ReadBufferDataFromLogger(QStringLiteral("53.tmp"), command::Calc2Min, BufferSize(4));
}

bool TPtQuorvanBasic::ReadBufferCalcLight()
{
    return ReadBufferDataFromLogger(QStringLiteral("55.tmp"), command::CalcLight, BufferSize(6));
}

bool TPtQuorvanBasic::ReadBufferCalcStat()
{
    return ReadBufferDataFromLogger(QStringLiteral("54.tmp"), command::CalcStat, BufferSize(5));
}

bool TPtQuorvanBasic::ReadBufferDataFromLogger(const QString &fileName, std::uint8_t command, std::int32_t count)
{
    // The transfer statistics are discarded; only the packets written to the work file are used.
    TIgnoreDataStats stats;
    return RetrieveMemoryPackets(count, TelemetryWorkFile(fileName), Core().CurrentLogger.GetLoggerType(), command,
                                 stats);
}

bool TPtQuorvanBasic::ReadArticProgramFromLogger(std::vector<std::uint8_t> &buffer, std::int32_t high)
{
    if (high < 0)
        return false;
    const QString name = QStringLiteral("a.tmp");
    // The transfer's own result is not checked. Completeness is judged by how many values the work
    // file gives: high 1023 wants 1024 values.
    ReadBufferDataFromLogger(name, command::ReadProgram, high + 1);
    const std::size_t wanted = std::size_t(high) + 1;
    std::vector<std::uint8_t> values = ReadDecimalByteFile(TelemetryWorkFile(name), wanted);
    const bool complete = values.size() == wanted;
    // buffer always ends up holding wanted bytes; false tells the caller that fewer came back.
    buffer.resize(wanted);
    std::copy(values.begin(), values.end(), buffer.begin());
    return complete;
}

bool TPtQuorvanBasic::ReadInterruptLines()
{
    if (!ReadData(command::InterruptLines, 1))
        return false;
    SetInterruptLines(Reply(1));
    return true;
}

bool TPtQuorvanBasic::ReadArticRxFilterMode()
{
    if (!ReadData(command::RxFilterMode, 3))
        return false;
    for (int i = 0; i < 3; ++i)
        SetRxFilterModeByte(i, Reply(std::size_t(i) + 1));
    return true;
}

bool TPtQuorvanBasic::ReadArticProgramVersion()
{
    // The version bytes stay in the receive buffer, and the caller reads them through Reply.
    return ReadData(command::Version, ArticVersionLength);
}

bool TPtQuorvanBasic::ReadArticProgramHeaderFromLogger(std::array<std::uint8_t, 6> &out)
{
    const bool ok = ReadData(command::ReadHeader, out.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = Reply(i + 1);
    return ok;
}

bool TPtQuorvanBasic::SendStandardTxPackageToArticTxBuffer() { return SimpleCommand(command::StandardTx); }

// ---- TPtQuorvanAdvanced -----------------------------------------------

bool TPtQuorvanAdvanced::StartArtic()
{
    if (!ArticChipPowerOn())
        return false;
    Wait(1000);
    if (!FlashArticProgramToArtic())
        return false;
    Wait(1000);
    if (!SWReset())
        return false;
    Wait(1000);
    if (!ReadIntLines(3))
        return false;
    return ReadINTReg();
}

bool TPtQuorvanAdvanced::RestartArtic()
{
    // Power-off must be acknowledged before the start sequence runs.
    return ArticChipPowerOff() && StartArtic();
}

bool TPtQuorvanAdvanced::ReadIntLines(std::uint16_t count)
{
    TLinkClock &clock = ComForm().Delay().Clock();
    // Polls are timed from t0, not from each other, so slow exchanges do not stretch the schedule.
    // With count 3, polls start at about 0, 1000 and 2000 ms, and there is no wait after the last.
    const std::int64_t t0 = clock.NowMs();
    for (int i = 0; i < count; ++i) {
        if (ReadInterruptLines() && InterruptLineSet(InterruptLine1))
            return true;
        if (i + 1 < count) {
            const std::int64_t left = t0 + std::int64_t(i + 1) * 1000 - clock.NowMs();
            if (left > 0)
                Wait(static_cast<int>(left));
        }
    }
    return false;
}

// ---- TPtQuorvan -------------------------------------------------------

bool TPtQuorvan::WriteArticProgramHeaderToLogger(const std::vector<std::uint8_t> &bytes, std::int32_t high)
{
    // high is the last index to send, so bytes must hold at least high + 1 of them.
    if (high < 0 || std::size_t(high) >= bytes.size())
        return false;
    FillReceiveBuffer(std::span(bytes.data(), std::size_t(high) + 1));
    return SendCommandWriteAcknowledged(command::WriteHeader, std::size_t(high) + 1, 0);
}

bool TPtQuorvan::WriteAndVerifyArticProgramHeader(const std::vector<std::uint8_t> &bytes, std::int32_t high)
{
    if (!WriteArticProgramHeaderToLogger(bytes, high))
        return false;
    std::array<std::uint8_t, 6> back{};
    // The write left the header in the receive buffer: a read-back that
    // failed would otherwise compare the header with itself.
    if (!ReadArticProgramHeaderFromLogger(back))
        return false;
    // Only a 6-byte header can pass the check, so high must be 5, the value
    // StoreArticProgramInPtQuorvan passes.
    const std::size_t length = std::size_t(high) + 1;
    if (length != back.size())
        return false;
    return std::equal(back.begin(), back.end(), bytes.begin());
}

bool TPtQuorvan::WriteArticProgramToLogger(const std::vector<std::uint8_t> &image, std::int32_t high)
{
    if (high < 0 || std::size_t(high) >= image.size())
        return false;
    const std::size_t length = std::size_t(high) + 1;
    // For example, high 1023 gives 1024 bytes in 4 blocks, while high 999 is refused before
    // anything is sent.
    if (length % UploadBlock != 0)
        return false;
    TForm2 &form = ComForm();
    form.Purge();
    Put(command::WriteProgram);
    std::uint8_t echo = 0;
    // Only a wrong echo fails; when no echo arrives the upload goes on.
    if (Get(std::span(&echo, 1)) == 1 && echo != command::WriteProgram)
        return false;
    Put(std::uint8_t{0x55});
    int mismatches = 0;
    for (std::size_t block = 0; block < length / UploadBlock;) {
        const std::span<const std::uint8_t> bytes(image.data() + block * UploadBlock, UploadBlock);
        Put(bytes);
        std::array<std::uint8_t, 2> crc{};
        if (GetExactly(crc) != crc.size())
            return false;
        // Purging after the CRC keeps old input from mixing with the answer to the 0x55 or 0x33
        // sent next.
        form.Purge();
        const std::uint16_t expected = Crc16(bytes, static_cast<std::uint16_t>(UploadBlock), 0);
        // The recorder sends its CRC low byte first.
        const std::uint16_t received = static_cast<std::uint16_t>(crc[0] | crc[1] << 8);
        if (expected == received) {
            mismatches = 0;
            Put(std::uint8_t{0x55});
            std::uint8_t acknowledge = 0;
            if (Get(std::span(&acknowledge, 1)) != 1 || acknowledge != 0x55)
                return false;
            ++block;
            continue;
        }
        if (++mismatches == BlockMismatchesAllowed)
            return false;
        // 0x33 asks for the block again; block stays the same, so the next pass of the loop
        // resends it.
        Put(std::uint8_t{0x33});
    }
    // The 500 ms pause after the last block comes before any read-back by the caller.
    Wait(500);
    return true;
}

bool TPtQuorvan::LoadArticProgramToBuffer(std::vector<std::uint8_t> &buffer)
{
    const QString path = QDir(ArticFolder()).filePath(ArticApbFile);
    QFile file(path);
    // Errors are thrown, not returned, so true only follows a file that was read and parsed;
    // ParseArticApbText can throw as well.
    if (!file.open(QIODevice::ReadOnly))
        throw EArticFileError(
            QStringLiteral("Cannot open %1 (setting %2): %3").arg(path, ArticFolderSetting, file.errorString()));
    if (file.size() > MaxArticTextFileBytes)
        throw EArticFileError(QStringLiteral("%1 (setting %2) is too large").arg(path, ArticFolderSetting));
    // The read stays capped at the limit even if the file grew after the size check.
    ParseArticApbText(file.read(MaxArticTextFileBytes), path, buffer);
    return true;
}

bool TPtQuorvan::TxPackageToPtQuorvan()
{
    // This sends back the package that TxPackageToPC last read from the chip.
    FillReceiveBuffer(txPackage_);
    return SendCommandWriteAcknowledged(command::TxToPtQuorvan, txPackage_.size(), 0);
}

bool TPtQuorvan::ReceiveDataFromSatellite_loop(std::uint16_t seconds)
{
    bool r = ReadIntLines(seconds);
    ReadINTReg();
    Wait(100);
    if (r) {
        if (InterruptLineSet(InterruptLine1))
            ReadRxBuffer();
        else
            r = false;
    }
    // The 5 s pause follows only a clear that succeeded.
    if (ClearArticInterruptLines())
        Wait(5000);
    return r;
}

bool TPtQuorvan::TransmitDataToArgos_helper()
{
    const bool waited = ReadIntLines(35);
    ReadINTReg();
    return waited && InterruptLineSet(InterruptLine1);
}

bool TPtQuorvan::StoreArticProgramInPtQuorvan()
{
    // The files are read before anything is erased, so a missing or broken
    // file leaves the program in the recorder as it was.
    std::vector<std::uint8_t> header;
    std::vector<std::uint8_t> image;
    BuildArticProgramImage(header, image);
    // Order is erase, header, then program; a failure after the erase leaves the recorder's
    // program erased.
    if (!EraseArticFlashMemory())
        return false;
    if (!WriteAndVerifyArticProgramHeader(header, 5))
        return false;
    return WriteAndVerifyArticProgram(image, static_cast<std::int32_t>(image.size()) - 1);
}

bool TPtQuorvan::EraseArticFlashMemory()
{
    // Block 1 is erased only after block 0 succeeds.
    return EraseFlashBlock(0) && EraseFlashBlock(1);
}

bool TPtQuorvan::PollRound(bool &lineOne)
{
    lineOne = false;
    if (!ReadInterruptLines())
        return false;
    if (InterruptLineSet(InterruptLine1)) {
        lineOne = true;
        // The INT register read, the Rx buffer read and the clear must each succeed, in this
        // order, so that the message is read before the lines are cleared.
        return ReadINTReg() && ReadRxBuffer() && ClearArticInterruptLines();
    }
    if (InterruptLineSet(InterruptLine2))
        return ClearArticInterruptLines();
    return true;
}

bool TPtQuorvan::WaitForDownlink(int rounds, bool (*kindCheck)(const TDownlinkMessage &))
{
    // Each round waits 250 ms first, so 160 rounds mean at least 40 s of listening and 240 rounds
    // at least 60 s.
    for (int round = 0; round < rounds; ++round) {
        Wait(250);
        bool lineOne = false;
        if (!PollRound(lineOne))
            return false;
        if (!lineOne)
            continue;
        const std::optional<TDownlinkMessage> message = DecodeDownlinkMessage(rxBuffer_);
        // When a line-1 buffer does not decode, carries an Id that is neither short nor the
        // beacon's, or has the wrong kind, the loop moves on to the next round.
        if (message && DownlinkMessageIdValid(*message) && kindCheck(*message))
            return true;
    }
    return false;
}

bool TPtQuorvan::OpenSessionRequestToArgos3()
{
    if (!RestartArtic())
        return false;
    Wait(1000);
    if (!SetTransparentMode())
        return false;
    Wait(1);
    if (!ReadArticRxFilterMode() || !Argos3TxMode())
        return false;
    Wait(1);
    if (!OpenSessionRequest())
        return false;
    ReadINTReg();
    // TxPackageToPC, called before and after the wait, reads the chip's Tx package into
    // txPackage_.
    if (!TxPackageToPC() || !ReadIntLines(20))
        return false;
    ClearArticInterruptLines();
    if (!TxPackageToPC() || !ArticChipIdleMode())
        return false;
    Wait(1000);
    if (!WorkAround() || !Argos3RxMode())
        return false;
    Wait(1);
    if (!Argos3ContinuousRxMode() || !TxPackageToPC() || !ReadINTReg())
        return false;
    // Lines are polled and cleared, but no message is checked; true only means that every exchange
    // worked.
    for (int round = 0; round < 240; ++round) {
        Wait(250);
        bool lineOne = false;
        if (!PollRound(lineOne))
            return false;
    }
    return true;
}

bool TPtQuorvan::SessionRequestDownlinkTest()
{
    if (!SetTransparentMode())
        return false;
    Wait(1);
    if (!ReadArticRxFilterMode() || !Argos3RxMode())
        return false;
    Wait(1);
    while (true) {
        if (!ClearArticInterruptLines() || !SatelliteDetection())
            return false;
        if (ReadIntLines(5))
            break;
        if (InterruptLineSet(InterruptLine2))
            return false;
    }
    if (!Argos3TxMode())
        return false;
    Wait(1);
    if (!ClearArticInterruptLines() || !OpenSessionRequest() || !ReadINTReg() || !ReadIntLines(20) ||
        !ClearArticInterruptLines() || !Argos3RxMode())
        return false;
    Wait(1);
    if (!Argos3ContinuousRxMode() || !ReadINTReg())
        return false;
    // Success needs a kind-2 downlink within 160 rounds.
    return WaitForDownlink(160, DownlinkMessageKindIs2);
}

bool TPtQuorvan::DownlinkRoundTripTest()
{
    if (!RestartArtic())
        return false;
    Wait(100);
    if (!SetTransparentMode())
        return false;
    Wait(100);
    if (!ReadArticRxFilterMode() || !Argos3TxMode())
        return false;
    Wait(100);
    if (!SendStandardTxPackageToArticTxBuffer())
        return false;
    ReadINTReg();
    if (!ReadIntLines(20))
        return false;
    ClearArticInterruptLines();
    if (!TxPackageToPC() || !ArticChipIdleMode())
        return false;
    Wait(100);
    if (!Argos3RxMode())
        return false;
    Wait(500);
    if (!Argos3ContinuousRxMode() || !ReadINTReg())
        return false;
    return WaitForDownlink(240, DownlinkMessageKindIs1);
}

bool TPtQuorvan::TxPackageToPC()
{
    // txPackage_ gets TxPackageLength bytes, taken from reply byte 1 onward.
    if (!ReadData(command::TxToPc, TxPackageLength))
        return false;
    for (std::size_t i = 0; i < TxPackageLength; ++i)
        txPackage_[i] = Reply(i + 1);
    return true;
}

bool TPtQuorvan::ReadRxBuffer()
{
    // rxBuffer_ gets exactly RxBufferLength (27) bytes, the least DecodeDownlinkMessage accepts.
    if (!ReadData(command::ReadRx, RxBufferLength))
        return false;
    for (std::size_t i = 0; i < RxBufferLength; ++i)
        rxBuffer_[i] = Reply(i + 1);
    return true;
}

bool TPtQuorvan::AnsemMode()
{
    if (!Argos3RxMode())
        return false;
    Wait(100);
    if (!SetTransparentMode() || !ReadArticRxFilterMode() || !Argos3ContinuousRxMode())
        return false;
    Wait(10000);
    if (!ArticChipIdleMode())
        return false;
    Wait(3000);
    // Each of the 40 cycles listens for 100 rounds of 250 ms (at least 25 s), then idles for 5 s.
    // With the 13 s of set-up, the mode runs at least about 20 minutes.
    for (int round = 0; round < 40; ++round) {
        if (!Argos3ContinuousRxMode())
            return false;
        Wait(100);
        if (!ReadINTReg())
            return false;
        for (int poll = 0; poll < 100; ++poll) {
            Wait(250);
            bool lineOne = false;
            if (!PollRound(lineOne))
                return false;
        }
        if (!ArticChipIdleMode())
            return false;
        Wait(5000);
    }
    return true;
}

void TPtQuorvan::BuildArticProgramImage(std::vector<std::uint8_t> &header, std::vector<std::uint8_t> &image)
{
    // The files are read in the order P, X, Y. The first one missing or malformed throws
    // EArticFileError, and no exchange with the recorder takes place.
    const QDir folder(ArticFolder());
    const std::vector<std::uint8_t> p = ReadHexMemoryFile(folder.filePath(ProgramMemoryFile));
    const std::vector<std::uint8_t> x = ReadHexMemoryFile(folder.filePath(XMemoryFile));
    const std::vector<std::uint8_t> y = ReadHexMemoryFile(folder.filePath(YMemoryFile));
    BuildArticProgram(p, x, y, header, image);
}

bool TPtQuorvan::WriteAndVerifyArticProgram(const std::vector<std::uint8_t> &image, std::int32_t high)
{
    if (!WriteArticProgramToLogger(image, high))
        return false;
    std::vector<std::uint8_t> back;
    if (!ReadArticProgramFromLogger(back, high))
        return false;
    // back holds high + 1 bytes, which are compared with the first high + 1 bytes of the image.
    return std::equal(back.begin(), back.end(), image.begin(), image.begin() + high + 1);
}

bool TPtQuorvan::RepeatOpenSessionRequestToArgos3()
{
    // Each request's result is ignored; the loop ends only when an exception, such as
    // EPtQuorvanAbort from Wait after Stop, leaves it.
    while (true) {
        OpenSessionRequestToArgos3();
        Wait(1);
    }
}

bool TPtQuorvan::RepeatDownlinkTests()
{
    // The round-trip test runs only after a successful session test; as above, only an exception
    // ends the loop.
    while (true) {
        if (SessionRequestDownlinkTest())
            DownlinkRoundTripTest();
        Wait(1);
    }
}

bool TPtQuorvan::FunctionalTest5()
{
    return DownlinkRoundTripTest();
}

bool TPtQuorvan::WorkAround()
{
    // The sequence is Argos 3 receive, single-message receive with INT register reads, 2 s of
    // listening, then idle for 1 s; the result of the last INT register read is ignored.
    if (!Argos3RxMode())
        return false;
    Wait(1);
    if (!ReadINTReg() || !Set1MesRx())
        return false;
    Wait(1);
    if (!ReadINTReg())
        return false;
    Wait(2000);
    if (!ArticChipIdleMode())
        return false;
    Wait(1000);
    ReadINTReg();
    return true;
}

bool TPtQuorvan::ProgramArticChip()
{
    return StoreArticProgramInPtQuorvan();
}

bool TPtQuorvan::ReceiveDataFromSatellite(std::uint16_t seconds)
{
    // Set-up: clear the lines, go idle for 3 s, then set Argos 3 receive, transparent mode and
    // read the filter mode, each step needing an acknowledgement.
    if (!ClearArticInterruptLines())
        return false;
    Wait(100);
    if (!ArticChipIdleMode())
        return false;
    Wait(3000);
    if (!Argos3RxMode())
        return false;
    Wait(100);
    if (!SetTransparentMode())
        return false;
    Wait(100);
    if (!ReadArticRxFilterMode())
        return false;
    Wait(100);
    // In each endless round, single-message receive is requested and, once acknowledged, up to
    // seconds polls wait for a message; only an exception leaves the loop.
    while (true) {
        ReadINTReg();
        Wait(100);
        if (Set1MesRx()) {
            Wait(100);
            ReadINTReg();
            Wait(100);
            ReceiveDataFromSatellite_loop(seconds);
        }
    }
}

bool TPtQuorvan::TransmitDataToArgos(bool argos3)
{
    // argos3 chooses between Argos 3 and Argos 2 Tx mode; the Tx package is then moved into the
    // chip's Tx buffer once, before the loop.
    if (!(argos3 ? Argos3TxMode() : Argos2TxMode()))
        return false;
    Wait(100);
    if (!ReadINTReg())
        return false;
    Wait(100);
    if (!TxPackageToArticTxBuffer())
        return false;
    Wait(100);
    if (!ReadINTReg())
        return false;
    TLinkClock &clock = ComForm().Delay().Clock();
    while (true) {
        // A round whose first step fails waits nowhere.
        AbortWhenStopped();
        const std::int64_t t = clock.NowMs();
        if (!ClearArticInterruptLines())
            continue;
        Wait(100);
        if (!ReadINTReg())
            continue;
        Wait(100);
        if (!ArticTransmitTxBufferAndSleep())
            continue;
        TransmitDataToArgos_helper();
        TxPackageToPC();
        // Rounds start every 45 s. A round that took 38000 ms waits 7000 ms more; one that took
        // over 45 s starts the next round at once.
        const std::int64_t left = 45000 - (clock.NowMs() - t);
        Wait(static_cast<int>(std::max<std::int64_t>(left, 0)));
    }
}

bool TPtQuorvan::TransmitDataToArgos2()
{
    return TransmitDataToArgos(false);
}

bool TPtQuorvan::TransmitDataToArgos3()
{
    return TransmitDataToArgos(true);
}

} // namespace pelagon
