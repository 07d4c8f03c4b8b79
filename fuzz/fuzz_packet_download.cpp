// Runs the packet download of a recorder type and memory size chosen by the
// first bytes against a recorder whose every reply the rest of the input
// makes: a whole packet, one with a byte changed, a cut one, or raw bytes.
// The download accepts a packet only when it came whole with its sequence
// byte and checksum right, keeps in the .DAD file exactly the data of the
// packets it accepted, and reports success only when every packet came.
#include "core/images/checksums.h"
#include "core/model/logger_type.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "link/device/link_clock.h"
#include "link/device/link_object.h"
#include "link/download/data_stats.h"
#include "link/download/dad_file.h"
#include "link/download/memory_download.h"
#include "link/download/packet_plan.h"
#include "link/exchange/command_exchange.h"

#include "scratch_folder.h"

#include <QFile>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

using namespace pelagon;

namespace {

void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "packet_download fuzz check failed: %s\n", what);
        std::abort();
    }
}

using Bytes = std::vector<std::uint8_t>;

// Whether bytes are packet k of the plan as the recorder sends it.
bool ValidPacket(const TPacketPlan &plan, std::int32_t k, const Bytes &bytes)
{
    const auto data = static_cast<std::size_t>(plan.DataLength(k));
    if (data == 0 || bytes.size() != static_cast<std::size_t>(plan.PacketLength(k)))
        return false;
    if (bytes[data] != plan.SequenceByte(k))
        return false;
    if (plan.Crc16) {
        const auto crc = Crc16WireBytes(Crc16(bytes, static_cast<std::uint16_t>(data), 0));
        return bytes[data + 1] == crc[0] && bytes[data + 2] == crc[1];
    }
    std::uint8_t checksum = bytes[0];
    for (std::size_t i = 1; i < data; ++i)
        checksum = Crc8Step(bytes[i], checksum);
    return bytes[data + 1] == checksum;
}

// Packet k with data bytes that differ from packet to packet.
Bytes MakePacket(const TPacketPlan &plan, std::int32_t k, std::uint8_t salt)
{
    const auto data = static_cast<std::size_t>(plan.DataLength(k));
    Bytes packet(data);
    for (std::size_t i = 0; i < data; ++i)
        packet[i] = static_cast<std::uint8_t>(i * 7 + static_cast<std::size_t>(k) * 13 + salt);
    packet.push_back(plan.SequenceByte(k));
    if (plan.Crc16) {
        const auto crc = Crc16WireBytes(Crc16(packet, static_cast<std::uint16_t>(data), 0));
        packet.insert(packet.end(), crc.begin(), crc.end());
    } else {
        std::uint8_t checksum = packet[0];
        for (std::size_t i = 1; i < data; ++i)
            checksum = Crc8Step(packet[i], checksum);
        packet.push_back(checksum);
    }
    return packet;
}

// The recorder: echoes the read command, then answers each read as the
// script says, following the PC's "U" from packet to packet.
class ScriptedRecorder final : public IRecorderPort {
public:
    void Start(const TPacketPlan &plan, std::span<const std::uint8_t> script)
    {
        plan_ = plan;
        script_ = script;
        at_ = 0;
        echo_ = false;
        started_ = false;
        k_ = 1;
        last_.clear();
        Kept.clear();
        Bad = nullptr;
    }

    std::size_t WriteSmall(std::span<const std::uint8_t> bytes) override
    {
        for (const std::uint8_t byte : bytes)
            Heard(byte);
        return bytes.size();
    }
    std::size_t ReadSmall(std::span<std::uint8_t> buffer) override
    {
        if (echo_) {
            echo_ = false;
            buffer[0] = ReadMemoryCommand;
            return 1;
        }
        last_ = Reply(buffer.size());
        const std::size_t count = std::min(last_.size(), buffer.size());
        std::copy_n(last_.begin(), count, buffer.begin());
        last_.resize(count);
        return count;
    }
    std::size_t WriteLarge(std::span<const std::uint8_t> bytes) override { return WriteSmall(bytes); }
    std::size_t ReadLarge(std::span<std::uint8_t> buffer) override { return ReadSmall(buffer); }
    void Reset() override {}
    std::size_t Purge() override { return 0; }
    bool Open(const QString &, int) override { return true; }
    bool Close() override { return true; }
    bool IsOpen() const override { return true; }
    QString DevicePath() const override { return QStringLiteral("/dev/fuzz"); }
    bool SetBaudRate(int) override { return true; }
    bool SetDtr(bool) override { return true; }
    bool SetRts(bool) override { return true; }
    void SetReadTotalConstant(int) override {}
    void SetWakeEvent(const WakeEvent *) override {}
    QString ErrorText() const override { return {}; }

    // The last reply counted as the last packet, when the download ended well.
    void KeepLast()
    {
        if (!ValidPacket(plan_, k_, last_))
            Bad = "a download ends well without a good last packet";
        const std::int32_t last = std::min(plan_.LastLength, plan_.DataLength(k_));
        Keep(last);
    }
    std::int32_t Packet() const { return k_; }

    Bytes Kept;               // data bytes of the packets the PC accepted
    const char *Bad = nullptr; // the first fault seen in the PC's answers

private:
    void Heard(std::uint8_t byte)
    {
        if (!started_ && byte == ReadMemoryCommand) {
            echo_ = true;
            return;
        }
        if (byte != AcceptByte)
            return;
        if (!started_) {
            started_ = true;
            return;
        }
        // A "U" after a packet accepts it.
        if (!ValidPacket(plan_, k_, last_))
            Bad = "a packet is accepted that is not whole and right";
        if (k_ >= plan_.PacketCount)
            Bad = "a packet is accepted past the last one";
        Keep(plan_.DataLength(k_));
        ++k_;
        last_.clear();
    }

    void Keep(std::int32_t end)
    {
        const std::int32_t first = plan_.FirstKeptByte(k_);
        for (std::int32_t i = first; i < end && static_cast<std::size_t>(i) < last_.size(); ++i)
            Kept.push_back(last_[static_cast<std::size_t>(i)]);
    }

    int Next() { return at_ < script_.size() ? script_[at_++] : -1; }

    Bytes Reply(std::size_t wanted)
    {
        const int control = Next();
        if (control < 0 || k_ > plan_.PacketCount)
            return {};
        Bytes packet = MakePacket(plan_, k_, static_cast<std::uint8_t>(control & 0x3F));
        switch (control >> 6) {
        case 0:
            return packet;
        case 1: {
            const int where = std::max(Next(), 0);
            packet[static_cast<std::size_t>(where) % packet.size()] ^= static_cast<std::uint8_t>(control | 1);
            return packet;
        }
        case 2:
            packet.resize(static_cast<std::size_t>(std::max(Next(), 0)) % packet.size());
            return packet;
        default: {
            const std::size_t count = std::min({wanted, static_cast<std::size_t>(std::max(Next(), 0)) + 1,
                                                script_.size() - at_});
            Bytes raw(script_.begin() + static_cast<std::ptrdiff_t>(at_),
                      script_.begin() + static_cast<std::ptrdiff_t>(at_ + count));
            at_ += count;
            return raw;
        }
        }
    }

    TPacketPlan plan_;
    std::span<const std::uint8_t> script_;
    std::size_t at_ = 0;
    bool echo_ = false;
    bool started_ = false;
    std::int32_t k_ = 1;
    Bytes last_;
};

ScriptedRecorder *Recorder()
{
    // One link object for the whole run, on a virtual clock so that no pause
    // takes real time.
    static ScriptedRecorder *recorder = [] {
        auto port = std::make_unique<ScriptedRecorder>();
        ScriptedRecorder *raw = port.get();
        InstallComForm(std::make_unique<TForm2>(TForm2::TParts{
            std::move(port), std::make_unique<ScriptedRecorder>(), [] { return QStringList(); },
            std::make_shared<TVirtualClock>()}));
        return raw;
    }();
    return recorder;
}

QByteArray DadText(const Bytes &bytes)
{
    std::string text;
    for (const std::uint8_t byte : bytes)
        text += DadLine(byte);
    return QByteArray::fromStdString(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    static const fuzz::TScratchFolder dir;
    static const QString dad = dir.filePath(QStringLiteral("1S1.DAD"));
    ScriptedRecorder &recorder = *Recorder();

    const TLoggerType type = AllLoggerTypes[data[0] % LoggerTypeCount];
    const std::uint8_t firmware = data[1];
    // Up to 16 pages, or a bank and a bit for the larger sizes.
    const std::int32_t n = (data[2] & 0x80) ? 32768 + 256 * (data[3] % 8) + data[2]
                                            : 1 + 256 * ((data[2] >> 3) % 16) + data[3];
    Core().CurrentLogger.Model = type;
    Core().CurrentLogger.FirmwareVersion = firmware;
    const std::optional<TPacketPlan> plan = MakePacketPlan(n, type, firmware);
    if (!plan)
        return 0;
    recorder.Start(*plan, std::span(data + 4, size - 4));
    Link().LinkErrorCode = 0;

    TIgnoreDataStats stats;
    const bool whole = RetrieveMemoryPackets(n, dad, type, ReadMemoryCommand, stats);
    if (whole)
        recorder.KeepLast();
    if (recorder.Bad)
        std::fprintf(stderr, "%s\n", recorder.Bad);
    Check(recorder.Bad == nullptr, "the download's answers");
    Check(!whole || recorder.Packet() == plan->PacketCount, "success only after every packet");
    Check(whole || Link().LinkErrorCode != 0, "a failed download says why");
    const TDownloadStats &counts = DownloadStats();
    Check(counts.LastGoodPacket == (whole ? plan->PacketCount : recorder.Packet() - 1), "last good packet");
    QFile file(dad);
    Check(file.open(QIODevice::ReadOnly), "the .DAD file is there");
    Check(file.readAll() == DadText(recorder.Kept), "the file holds the data of the accepted packets");
    return 0;
}
