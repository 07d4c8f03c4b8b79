/*
 * Downloads recorder memory into a .DAD file in one of two ways. In the packet download,
 * TPacketTransfer receives numbered packets, checks each one's checksum and sequence byte unless
 * USB is active, and answers with an accept, refuse or stop byte. The stream download reads fixed
 * blocks with no checks. Both append data through a TDadFileWriter and keep their figures in one
 * shared TDownloadStats, which DownloadStats hands out. Each entry point resets those figures,
 * creates the file before talking to the recorder, and ends through Finish, which closes the file
 * and lowers the byte count when the file could not take every line.
 */
#include "link/download/memory_download.h"

#include "core/images/checksums.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "link/exchange/command_exchange.h"
#include "link/download/dad_file.h"
#include "link/device/link_errors.h"
#include "link/device/link_object.h"
#include "link/download/packet_plan.h"
#include "link/exchange/wire_io.h"

#include <algorithm>
#include <array>
#include <limits>
#include <span>
#include <vector>

namespace pelagon {

namespace {

// The longest packet: 256 data bytes, the sequence byte and a CRC-16.
constexpr std::size_t PacketBufferLength = 260;
// Limits for one transfer: it ends once more than 2 packets brought fewer than 2 bytes, more than
// 20 arrived short, or more than 30 requests were made for the packet in progress.
constexpr int MaxEmptyPackets = 2;
constexpr int MaxReadErrors = 20;
constexpr int MaxResends = 30;
// The last block takes only what remains: n = 600 comes as 257, 257 and 86 bytes.
constexpr std::int32_t StreamBlockLength = 257;

TDownloadStats &Stats()
{
    // A function-local static: the one record both downloads fill and DownloadStats returns.
    static TDownloadStats stats;
    return stats;
}

using wire::Fail;
using wire::Pause;
using wire::Receive;
using wire::Send;
using wire::SendEchoed;
using wire::SendReply;
using wire::ShortReadCode;
using wire::Stopped;

// The file is flushed and closed whatever the outcome; a download that could
// not keep its bytes is no success, and counts only the bytes the file holds.
bool Finish(TDadFileWriter &file, bool result)
{
    // Close runs whatever the outcome, so buffered lines still reach the disk. When the file
    // failed, its error replaces any code the transfer set. Example: 1000 bytes appended and 980
    // whole in the file lowers ReceivedBytes by 20.
    const bool kept = file.Close();
    if (kept)
        return result;
    TDownloadStats &counts = Stats();
    counts.FileError = file.ErrorText();
    counts.ReceivedBytes -= static_cast<std::int32_t>(file.BytesAppended() - file.BytesWritten());
    return Fail(LinkFileCreationError);
}

// Called before anything was received, so only the error text needs keeping.
bool CreateFailed(const TDadFileWriter &file)
{
    Stats().FileError = file.ErrorText();
    return Fail(LinkFileCreationError);
}

QString Number(std::int64_t value)
{
    return QString::number(value);
}

// One packet download from the PC's "U" after the echo to the last packet.
class TPacketTransfer {
public:
    // usb_ is read once; while USB is active, checksums and sequence bytes are not checked.
    TPacketTransfer(const TPacketPlan &plan, TLoggerType type, IDataStats &stats, TDadFileWriter &file)
        : plan_(plan), type_(type), stats_(stats), file_(file), usb_(ComForm().IsUsbActive())
    {
    }

    bool Run()
    {
        TDownloadStats &counts = Stats();
        const std::int32_t packets = plan_.PacketCount;
        // Clears every figure, FileError included, then restores the packet count the caller set.
        counts = TDownloadStats{};
        counts.PacketCount = packets;
        ComForm().Delay().ResetEvent();
        startMs_ = Now();

        std::array<std::uint8_t, PacketBufferLength> packet{};
        std::int32_t k = 1;
        while (k <= packets) {
            const auto length = static_cast<std::size_t>(plan_.PacketLength(k));
            // Zero-filled so that a short read keeps no bytes of the previous packet.
            packet.fill(0);
            const std::size_t received = Receive(std::span(packet.data(), length));

            // A short packet leaves k unchanged; the refuse byte asks for the same packet again.
            // Bump stops the byte-sized counters at 255 instead of wrapping.
            if (received < length) {
                counts.ReadErrors = Bump(counts.ReadErrors);
                if (received < 2)
                    counts.EmptyPackets = Bump(counts.EmptyPackets);
                ++resends_;
                // A port that went away sends nothing more; asking again is pointless.
                if (!Stopped() && ComForm().DeviceLost())
                    return Fail(LinkDeviceError);
                // Any limit passed ends the transfer; a Stop given meanwhile is reported as
                // LinkStopped rather than a receive error.
                if (counts.EmptyPackets > MaxEmptyPackets || counts.ReadErrors > MaxReadErrors ||
                    resends_ > MaxResends) {
                    SendStopByte();
                    return Fail(Stopped() ? LinkStopped : LinkReceiveError);
                }
                SendReply(type_, RefuseByte);
                if (Stopped())
                    return StopNow();
                Report(k);
                continue;
            }

            // A bad checksum or sequence byte is refused like a short packet, but only the resend
            // limit ends it.
            if (!usb_ && !PacketGood(packet, k)) {
                ++resends_;
                if (resends_ > MaxResends) {
                    SendStopByte();
                    return Fail(LinkCrcErrors);
                }
                SendReply(type_, RefuseByte);
                Report(k);
                continue;
            }

            // Resends spent on this packet join the total, capped at 65535 so the 16-bit field
            // cannot wrap, and the counter restarts for the next packet.
            counts.ResentPackets = static_cast<std::uint16_t>(
                std::min<int>(counts.ResentPackets + resends_, std::numeric_limits<std::uint16_t>::max()));
            resends_ = 0;
            counts.LastGoodPacket = k;
            // Bytes before FirstKeptByte are counted in ReceivedBytes but never written to the
            // file.
            const std::int32_t first = plan_.FirstKeptByte(k);
            if (k < packets) {
                counts.ReceivedBytes += plan_.DataLength(k);
                Keep(packet, first, plan_.DataLength(k));
                // The file is checked before Stop, so a file failure is reported as such even when
                // the user also stopped.
                if (file_.Failed())
                    return StopForFile();
                if (Stopped())
                    return StopNow();
                SendReply(type_, AcceptByte);
            } else {
                // Only LastLength bytes of the last packet are data: LastLength 100 with
                // DataLength 256 counts 100 and keeps bytes first to 99.
                const std::int32_t last = std::min(plan_.LastLength, plan_.DataLength(k));
                counts.ReceivedBytes += last;
                Keep(packet, first, last);
                // The recorder wants a moment before the stop byte, whatever its type.
                if (Stopped())
                    ComForm().Delay().ResetEvent();
                Pause(AcknowledgeDelay);
                Send(StopByte);
                // The stop byte has gone out already, so this failure only sets the code.
                if (file_.Failed())
                    return Fail(LinkFileCreationError);
            }
            Report(k);
            ++k;
        }
        return true;
    }

private:
    static std::uint8_t Bump(std::uint8_t value) { return value == 255 ? value : static_cast<std::uint8_t>(value + 1); }
    static std::int64_t Now() { return ComForm().Delay().Clock().NowMs(); }

    // After a Stop the port refuses to write until the wake event is reset;
    // the recorder must still hear that the transfer ends.
    void SendStopByte() const
    {
        if (Stopped())
            ComForm().Delay().ResetEvent();
        SendReply(type_, StopByte);
    }

    bool StopNow()
    {
        Link().LinkErrorCode = LinkStopped;
        SendStopByte();
        return false;
    }

    bool StopForFile()
    {
        SendStopByte();
        return Fail(LinkFileCreationError);
    }

    // Layout: data bytes 0 to data-1, the sequence byte at data, then the checksum. With
    // DataLength 256 the sequence byte is at 256 and the CRC-16 at 257 and 258. The CRC-8 chain
    // starts from packet[0] and sits in one byte at data+1.
    bool PacketGood(const std::array<std::uint8_t, PacketBufferLength> &packet, std::int32_t k) const
    {
        const auto data = static_cast<std::size_t>(plan_.DataLength(k));
        bool checksumGood;
        if (plan_.Crc16) {
            const std::array<std::uint8_t, 2> crc =
                Crc16WireBytes(Crc16(std::span(packet.data(), data), static_cast<std::uint16_t>(data), 0));
            checksumGood = packet[data + 1] == crc[0] && packet[data + 2] == crc[1];
        } else {
            std::uint8_t checksum = packet[0];
            for (std::size_t i = 1; i < data; ++i)
                checksum = Crc8Step(packet[i], checksum);
            checksumGood = packet[data + 1] == checksum;
        }
        return checksumGood && packet[data] == plan_.SequenceByte(k);
    }

    // Nothing is appended when end is not beyond first.
    void Keep(const std::array<std::uint8_t, PacketBufferLength> &packet, std::int32_t first, std::int32_t end)
    {
        if (end > first)
            file_.Append(std::span(packet.data() + first, static_cast<std::size_t>(end - first)));
    }

    void Report(std::int32_t k)
    {
        const TDownloadStats &counts = Stats();
        const std::int64_t elapsed = Now() - startMs_;
        stats_.SetReceivedPacks(Number(counts.LastGoodPacket));
        stats_.SetReceivedBytes(Number(counts.ReceivedBytes));
        // The shown resend count includes those of the packet still in progress.
        stats_.SetResentPacks(Number(counts.ResentPackets + resends_));
        stats_.SetErrors(Number(counts.ReadErrors));
        stats_.SetRetrievalTime(MinutesSecondsText(elapsed));
        stats_.SetTotalTime(EstimatedTotalTimeText(plan_.PacketCount, counts.LastGoodPacket, k, elapsed));
        stats_.SetProgressPosition(counts.ReceivedBytes);
    }

    const TPacketPlan &plan_;
    TLoggerType type_;
    IDataStats &stats_;
    TDadFileWriter &file_;
    bool usb_;
    std::int64_t startMs_ = 0;
    int resends_ = 0;
};

} // namespace

TDownloadStats &DownloadStats()
{
    return Stats();
}

void ResetDownloadStats()
{
    Stats() = TDownloadStats{};
}

QString MinutesSecondsText(std::int64_t ms)
{
    // Negative times show as "0:00"; minutes are not capped: 125000 ms gives "2:05", 3600000 ms
    // gives "60:00".
    const std::int64_t seconds = ms > 0 ? ms / 1000 : 0;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString EstimatedTotalTimeText(std::int32_t packetCount, std::int32_t lastGoodPacket, std::int32_t k,
                               std::int64_t elapsedMs)
{
    if (lastGoodPacket <= 0) {
        // Seconds are dropped: 100 packets give 235 s, shown as "3:00".
        const auto seconds = static_cast<std::int64_t>(packetCount * 2.35);
        return QStringLiteral("%1:00").arg(seconds / 60);
    }
    // Right after the first packet no packet lies behind it yet: take it as one.
    const std::int64_t behind = std::max<std::int64_t>(k - 1, 1);
    // The per-packet time is divided out first: 10000 ms at k = 11 gives 1000 ms a packet, and 100
    // packets then give 101000 ms, "1:41".
    return MinutesSecondsText(elapsedMs / behind * (static_cast<std::int64_t>(packetCount) + 1));
}

bool RetrieveMemoryPackets(std::int32_t n, const QString &fileName, TLoggerType type, std::uint8_t command,
                           IDataStats &stats)
{
    ResetDownloadStats();
    TDadFileWriter file;
    // The file exists before the port is touched; if it cannot be made, nothing is sent.
    if (!file.Create(fileName))
        return CreateFailed(file);
    TForm2 &form = ComForm();
    form.Purge();
    const std::optional<TPacketPlan> plan = MakePacketPlan(n, type, Core().CurrentLogger.FirmwareVersion);
    // No plan for this type and firmware: the file is closed empty.
    if (!plan)
        return Finish(file, Fail(LinkWrongCommandEcho));
    // Set here so that a failure before Run still reports the packet count; Run sets it again
    // after its reset.
    Stats().PacketCount = plan->PacketCount;
    stats.SetRequestedPacks(Number(plan->PacketCount));
    Link().LinkErrorCode = LinkOK;

    if (SlowCommandTypes[type])
        Pause(PreCommandDelay);
    if (!SendEchoed(command))
        return Finish(file, false);
    // The accept byte after the echo starts the first packet.
    SendReply(type, AcceptByte);

    TPacketTransfer transfer(*plan, type, stats, file);
    return Finish(file, transfer.Run());
}

namespace {

using TStreamOutcome = TStreamDumpResult::TOutcome;

TStreamOutcome StreamBlocks(std::int32_t n, TDadFileWriter &file, IDataStats &stats)
{
    TDownloadStats &counts = Stats();
    ComForm().Purge();
    Link().LinkErrorCode = LinkOK;
    if (!SendEchoed(ReadMemoryCommand))
        return TStreamOutcome::Failed;

    std::vector<std::uint8_t> block(StreamBlockLength);
    // A negative n counts as 0; the loop runs at least once, so then one pass asks for 0 bytes.
    const std::int32_t total = n > 0 ? n : 0;
    bool first = true;
    while (first || counts.ReceivedBytes < total) {
        const auto length = static_cast<std::size_t>(std::min(StreamBlockLength, total - counts.ReceivedBytes));
        const std::size_t received = Receive(std::span(block.data(), length));
        if (received < length) {
            // On the first block the echo-timeout code is passed in place of the data-timeout one.
            Fail(ShortReadCode(received, LinkDataTimeout, first ? LinkEchoTimeout : LinkDataTimeout));
            return TStreamOutcome::Failed;
        }
        // The block is counted even if the file then fails; Finish takes off what the file did not
        // keep.
        file.Append(std::span(block.data(), length));
        counts.ReceivedBytes += static_cast<std::int32_t>(length);
        // Finish counts off what the file did not take.
        if (file.Failed())
            return TStreamOutcome::Failed;
        // The received-bytes text is not updated after the first block.
        if (!first)
            stats.SetReceivedBytes(Number(counts.ReceivedBytes));
        stats.SetProgressPosition(counts.ReceivedBytes);
        first = false;
        // Stop makes this block the last one.
        if (counts.ReceivedBytes < total && Stopped())
            return TStreamOutcome::Stopped;
    }
    return TStreamOutcome::Complete;
}

} // namespace

TStreamDumpResult DumpMemoryToTextFile(std::int32_t n, const QString &fileName, IDataStats &stats)
{
    ResetDownloadStats();
    TDadFileWriter file;
    if (!file.Create(fileName)) {
        // The default result is Failed with 0 bytes.
        CreateFailed(file);
        return {};
    }
    const TStreamOutcome outcome = StreamBlocks(n, file, stats);
    // Finish can still turn Complete or Stopped into Failed; Bytes is read after it, so it counts
    // only bytes whose lines are whole in the file.
    const bool kept = Finish(file, outcome != TStreamOutcome::Failed);
    return {kept ? outcome : TStreamOutcome::Failed, Stats().ReceivedBytes};
}

} // namespace pelagon
