#include "recorder-sim/recorder_sim.h"

#include "recorder-sim/sim_images.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace pelagon::sim {

namespace {

// What the recorder understands. The confirm command is per type.
constexpr std::uint8_t Wake = 0x00;
constexpr std::uint8_t ReadRam = 0x05;
constexpr std::uint8_t ReadRid = 0x06;
constexpr std::uint8_t ReadMemory = 0x07;
constexpr std::uint8_t WriteRid = 0x08;
constexpr std::uint8_t RamFromIndicator = 0x09;
constexpr std::uint8_t ReadId = 0x0A;
constexpr std::uint8_t OnlineCheck = 0x0C;
constexpr std::uint8_t ClearMemory = 0x0D;
constexpr std::uint8_t Initiate = 0x1C;

constexpr std::uint8_t Accept = 0x55;
constexpr std::uint8_t Refused = 0x33;
constexpr std::uint8_t SendAgain = 0x33;
constexpr std::uint8_t Stop = 0xCC;
constexpr std::uint8_t Online = 2;

std::vector<std::uint8_t> Bytes(const RegisterImage &image)
{
    return {image.view().begin(), image.view().end()};
}

const TSimType &CheckedType(int type)
{
    const TSimType *row = FindSimType(type);
    if (!row)
        throw std::invalid_argument("The software recorder cannot be type " + std::to_string(type) + "; it can be " +
                                    SimTypeList());
    return *row;
}

constexpr std::array<TSimFaultName, 10> Faults{{
    {"no-answer", TSimFault::NoAnswer, "says nothing in the exchange"},
    {"late-answer", TSimFault::LateAnswer, "answers 5 s late"},
    {"wrong-echo", TSimFault::WrongEcho, "sends another byte in place of one"},
    {"corrupt-byte", TSimFault::CorruptByte, "flips one bit of a byte"},
    {"drop-byte", TSimFault::DropByte, "leaves a byte out"},
    {"refuse", TSimFault::Refuse, "answers a status with \"3\""},
    {"short-packet", TSimFault::ShortPacket, "sends only the first half of a download packet"},
    {"empty-packet", TSimFault::EmptyPacket, "sends only the first byte of a download packet"},
    {"bad-checksum", TSimFault::BadChecksum, "inverts a download packet's last checksum byte"},
    {"repeated-sequence", TSimFault::RepeatedSequence, "gives a download packet the sequence byte of the one before"},
}};

} // namespace

std::span<const TSimFaultName> FaultNames()
{
    return Faults;
}

std::optional<TSimFault> FaultFromName(std::string_view name)
{
    for (const TSimFaultName &fault : Faults)
        if (fault.Name == name)
            return fault.Fault;
    return std::nullopt;
}

int AbandonAfterMs(int baudRate)
{
    constexpr int shortest = 250;
    constexpr int longest = 500;
    if (baudRate <= 0)
        return shortest;
    const long long characters = 64LL * 10 * 1000 / baudRate;
    return static_cast<int>(std::clamp<long long>(characters, shortest, longest));
}

TRecorderSim::TRecorderSim(int type, std::uint16_t serial, std::optional<std::uint8_t> firmware)
    : type_(&CheckedType(type)),
      serial_(serial),
      firmware_(firmware.value_or(type_->DefaultFirmware)),
      plan_(PacketPlan(*type_, firmware_)),
      memory_(sim::MemoryCapacity(*type_, firmware_))
{
    const TSimRecorderFacts facts{type_, serial_, firmware_};
    rid_ = BuildInformationImage(facts);
    ram_ = BuildRamImage(facts);
}

void TRecorderSim::UpdateAddresses()
{
    // The recorder moves its address registers as it records; the CRC does
    // not cover them.
    const TSimAddress address = MemoryAddress(*type_, firmware_, memory_.Used());
    for (RegisterImage *image : {&rid_, &ram_}) {
        if (image->size() < 50)
            continue;
        (*image)[48] = address.Bank;
        (*image)[49] = address.High;
        (*image)[50] = address.Low;
    }
}

void TRecorderSim::AbandonExchange()
{
    std::lock_guard guard(lock_);
    phase_ = TPhase::Idle;
    exchange_ = TExchange{};
}

bool TRecorderSim::MidExchange() const
{
    std::lock_guard guard(lock_);
    return phase_ != TPhase::Idle;
}

void TRecorderSim::InjectFault(TSimFault fault, std::uint8_t command, int position, int times)
{
    std::lock_guard guard(lock_);
    if (times > 0)
        faults_.push_back({fault, command, position, times});
}

void TRecorderSim::InjectPacketFault(TSimFault fault, int packet, int times, int position)
{
    if (fault == TSimFault::WrongEcho || fault == TSimFault::Refuse)
        throw std::invalid_argument("A download packet has no echo or status to spoil");
    if (packet < 1)
        throw std::invalid_argument("Download packets are counted from 1");
    std::lock_guard guard(lock_);
    if (times > 0)
        packetFaults_.push_back({fault, ReadMemory, position, times, packet});
}

void TRecorderSim::ClearFaults()
{
    std::lock_guard guard(lock_);
    faults_.clear();
    packetFaults_.clear();
}

RegisterImage TRecorderSim::Rid() const
{
    std::lock_guard guard(lock_);
    return rid_;
}

void TRecorderSim::SetRid(const RegisterImage &rid)
{
    std::lock_guard guard(lock_);
    rid_ = rid;
}

RegisterImage TRecorderSim::Ram() const
{
    std::lock_guard guard(lock_);
    return ram_;
}

void TRecorderSim::SetRam(const RegisterImage &ram)
{
    std::lock_guard guard(lock_);
    ram_ = ram;
}

std::size_t TRecorderSim::MemoryCapacity() const
{
    return memory_.Capacity();
}

std::size_t TRecorderSim::MemoryUsed() const
{
    std::lock_guard guard(lock_);
    return memory_.Used();
}

void TRecorderSim::FillMemory(std::uint32_t seed, std::size_t used)
{
    std::lock_guard guard(lock_);
    memory_.Fill(seed, used);
    UpdateAddresses();
}

void TRecorderSim::SetMemory(std::vector<std::uint8_t> bytes)
{
    std::lock_guard guard(lock_);
    memory_.Set(std::move(bytes));
    UpdateAddresses();
}

std::vector<std::uint8_t> TRecorderSim::Memory(std::size_t offset, std::size_t count) const
{
    std::lock_guard guard(lock_);
    return memory_.Read(offset, count);
}

std::vector<std::uint8_t> TRecorderSim::Packet(int packet) const
{
    if (packet < 1)
        throw std::invalid_argument("Download packets are counted from 1");
    std::lock_guard guard(lock_);
    return BuildPacket(plan_, memory_, packet);
}

std::vector<int> TRecorderSim::SentPackets() const
{
    std::lock_guard guard(lock_);
    return sentPackets_;
}

std::vector<std::uint8_t> TRecorderSim::Commands() const
{
    std::lock_guard guard(lock_);
    return commands_;
}

TSimOutput TRecorderSim::Receive(std::uint8_t byte)
{
    std::lock_guard guard(lock_);
    TSimOutput out;
    switch (phase_) {
    case TPhase::Idle:
        out = Start(byte);
        break;
    case TPhase::AwaitAccept:
        if (byte == Accept) {
            out = AfterAccept();
        } else {
            phase_ = TPhase::Idle;
            out = Start(byte);
        }
        break;
    case TPhase::AwaitData:
        out = DataByte(byte);
        break;
    case TPhase::AwaitReply:
        out = Reply(byte);
        break;
    case TPhase::Download:
        out = DownloadReply(byte);
        break;
    }
    if (Has(TSimFault::LateAnswer) && !out.Bytes.empty())
        out.DelayMs = LateAnswerDelayMs;
    return out;
}

bool TRecorderSim::Has(TSimFault fault) const
{
    return std::any_of(exchange_.Faults.begin(), exchange_.Faults.end(),
                       [fault](const TPendingFault &f) { return f.Fault == fault; });
}

std::uint8_t TRecorderSim::StatusByte() const
{
    return Has(TSimFault::Refuse) ? Refused : Accept;
}

void TRecorderSim::Emit(TSimOutput &out, std::uint8_t byte)
{
    const int position = exchange_.Sent++;
    if (Has(TSimFault::NoAnswer))
        return;
    for (const TPendingFault &fault : exchange_.Faults) {
        if (fault.Position != position)
            continue;
        switch (fault.Fault) {
        case TSimFault::DropByte: return;
        case TSimFault::WrongEcho: byte ^= 0x5A; break;
        case TSimFault::CorruptByte: byte ^= 0x01; break;
        default: break;
        }
    }
    out.Bytes.push_back(byte);
}

TSimOutput TRecorderSim::Start(std::uint8_t command)
{
    commands_.push_back(command);
    exchange_ = TExchange{};
    exchange_.Command = command;
    for (auto it = faults_.begin(); it != faults_.end();) {
        if (it->Command == command) {
            exchange_.Faults.push_back(*it);
            if (--it->Times == 0) {
                it = faults_.erase(it);
                continue;
            }
        }
        ++it;
    }

    TSimOutput out;
    phase_ = TPhase::Idle;
    const std::uint8_t typeCode = type_->TypeCode;
    auto readData = [&](std::vector<std::uint8_t> data, bool afterAccept) {
        Emit(out, command);
        if (afterAccept) {
            exchange_.Kind = TKind::AckReadData;
            exchange_.Data = std::move(data);
            phase_ = TPhase::AwaitAccept;
        } else {
            for (const std::uint8_t byte : data)
                Emit(out, byte);
        }
    };

    if (command == Wake) {
        Emit(out, Wake);
    } else if (command == OnlineCheck) {
        readData({Online}, false);
    } else if (command == ReadId) {
        readData({typeCode, firmware_, static_cast<std::uint8_t>(serial_ & 0xFF), static_cast<std::uint8_t>(serial_ >> 8)},
                 true);
    } else if (command == type_->ConfirmCommand) {
        readData({typeCode, firmware_}, true);
    } else if (command == ReadRid) {
        readData(Bytes(rid_), true);
    } else if (command == ReadRam) {
        readData(Bytes(ram_), true);
    } else if (command == ReadMemory) {
        Emit(out, command);
        sentPackets_.clear();
        exchange_.Kind = TKind::Download;
        phase_ = TPhase::AwaitAccept;
    } else if (command == WriteRid) {
        Emit(out, command);
        exchange_.Kind = TKind::AckWrite;
        exchange_.WriteLength = rid_.size();
        phase_ = TPhase::AwaitAccept;
    } else if (command == RamFromIndicator || command == ClearMemory || command == Initiate) {
        // The status comes with the echo; a "U" that follows it needs no answer.
        // What these do inside a recorder is not known here: they change nothing.
        Emit(out, command);
        Emit(out, StatusByte());
        exchange_.Kind = TKind::Status;
        phase_ = TPhase::AwaitAccept;
    }
    return out;
}

TSimOutput TRecorderSim::AfterAccept()
{
    TSimOutput out;
    phase_ = TPhase::Idle;
    switch (exchange_.Kind) {
    case TKind::AckReadData:
        for (const std::uint8_t byte : exchange_.Data)
            Emit(out, byte);
        break;
    case TKind::AckWrite:
        if (exchange_.WriteLength > 0)
            phase_ = TPhase::AwaitData;
        break;
    case TKind::Download:
        packet_ = 1;
        phase_ = TPhase::Download;
        out = SendPacket();
        break;
    case TKind::ReadData:
    case TKind::Status:
        break;
    }
    return out;
}

TSimOutput TRecorderSim::DataByte(std::uint8_t byte)
{
    TSimOutput out;
    exchange_.Written.push_back(byte);
    Emit(out, byte);
    phase_ = TPhase::AwaitReply;
    return out;
}

TSimOutput TRecorderSim::Reply(std::uint8_t byte)
{
    TSimOutput out;
    if (byte != Accept) {
        // A stop byte, or anything else, abandons the block unwritten.
        phase_ = TPhase::Idle;
        if (byte == 0xCC)
            return out;
        return Start(byte);
    }
    Emit(out, exchange_.Written.back());
    if (exchange_.Written.size() < exchange_.WriteLength) {
        phase_ = TPhase::AwaitData;
        return out;
    }
    // Taken as it comes: how a recorder treats an image with a wrong CRC is
    // not known here.
    rid_ = RegisterImage(exchange_.Written);
    phase_ = TPhase::Idle;
    return out;
}

TSimOutput TRecorderSim::DownloadReply(std::uint8_t byte)
{
    if (byte == Accept) {
        ++packet_;
        return SendPacket();
    }
    if (byte == SendAgain)
        return SendPacket();
    phase_ = TPhase::Idle;
    if (byte == Stop)
        return {};
    return Start(byte);
}

TSimOutput TRecorderSim::SendPacket()
{
    TSimOutput out;
    if (plan_.Start(packet_) >= memory_.Capacity())
        return out;
    sentPackets_.push_back(packet_);
    // Silence for the whole exchange; a late answer for it comes from Receive.
    if (Has(TSimFault::NoAnswer))
        return out;
    std::vector<std::uint8_t> bytes = BuildPacket(plan_, memory_, packet_);

    std::vector<TSimFault> faults;
    std::vector<int> dropped;
    for (auto it = packetFaults_.begin(); it != packetFaults_.end();) {
        if (it->Packet == packet_) {
            faults.push_back(it->Fault);
            const auto position = static_cast<std::size_t>(it->Position);
            if (it->Fault == TSimFault::CorruptByte && position < bytes.size())
                bytes[position] ^= 0x01;
            if (it->Fault == TSimFault::DropByte)
                dropped.push_back(it->Position);
            if (--it->Times == 0) {
                it = packetFaults_.erase(it);
                continue;
            }
        }
        ++it;
    }
    auto hit = [&faults](TSimFault fault) { return std::find(faults.begin(), faults.end(), fault) != faults.end(); };
    const auto sequenceAt = static_cast<std::size_t>(plan_.Length(packet_));
    if (hit(TSimFault::RepeatedSequence))
        bytes[sequenceAt] = packet_ > 1 ? plan_.Sequence(packet_ - 1) : static_cast<std::uint8_t>(plan_.FirstSequence - 1);
    if (hit(TSimFault::BadChecksum))
        bytes.back() ^= 0xFF;
    std::sort(dropped.rbegin(), dropped.rend());
    for (const int position : dropped)
        if (position >= 0 && static_cast<std::size_t>(position) < bytes.size())
            bytes.erase(bytes.begin() + position);
    if (hit(TSimFault::ShortPacket))
        bytes.resize(bytes.size() / 2);
    if (hit(TSimFault::EmptyPacket))
        bytes.resize(1);
    if (hit(TSimFault::NoAnswer))
        bytes.clear();
    if (hit(TSimFault::LateAnswer))
        out.DelayMs = LateAnswerDelayMs;
    out.Bytes = std::move(bytes);
    return out;
}

} // namespace pelagon::sim
