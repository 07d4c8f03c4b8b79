#include "recorder-sim/recorder_sim.h"

#include "recorder-sim/sim_images.h"

#include <algorithm>
#include <array>
#include <ctime>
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
constexpr std::uint8_t WriteSettingsBytes = 0x0E;
// The flash recorder's erase commands, each with the page or sector number.
constexpr std::uint8_t ErasePage = 0x0E;
constexpr std::uint8_t EraseSector = 0x12;
constexpr std::uint8_t WriteClock = 0x16;
constexpr std::uint8_t ReadClock = 0x17;
constexpr std::uint8_t ReadClockControl = 0x19;
constexpr std::uint8_t ReadClockTrim = 0x1B;
constexpr std::uint8_t Initiate = 0x1C;
constexpr std::uint8_t StoreVersion = 0x27;

// The settings block of the settings-write command starts here.
constexpr RegisterImage::Register SettingsBlockStart = 16;
constexpr RegisterImage::Register StateRegister = 45;
constexpr RegisterImage::Register VersionRegister = 9;

// The clock's control registers: 0x20 in the second says the hours count to
// 24. What else they and the trim hold is not known here.
constexpr std::uint8_t ClockControl1 = 0x00;
constexpr std::uint8_t ClockControl2 = 0x20;
constexpr std::uint8_t ClockTrim = 0x00;

constexpr std::uint8_t Accept = 0x55;
constexpr std::uint8_t Refused = 0x33;
constexpr std::uint8_t SendAgain = 0x33;
constexpr std::uint8_t Stop = 0xCC;
constexpr std::uint8_t Online = 2;

std::vector<std::uint8_t> Bytes(const RegisterImage &image)
{
    return {image.view().begin(), image.view().end()};
}

std::uint8_t Bcd(int value)
{
    value %= 100;
    return static_cast<std::uint8_t>((value / 10) << 4 | (value % 10));
}

bool Reaches(std::uint8_t firmware, std::uint8_t threshold)
{
    return threshold != 255 && firmware >= threshold;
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
    TSimRecorderFacts facts{type_, serial_, firmware_};
    facts.MemoryUsed = memory_.Used();
    StoreMemoryAddress(rid_, ram_, facts);
}

void TRecorderSim::SetClock(std::optional<TSimClock> clock)
{
    std::lock_guard guard(lock_);
    clock_ = clock;
}

TSimClock TRecorderSim::Clock() const
{
    std::lock_guard guard(lock_);
    return ClockNow();
}

TSimClock TRecorderSim::ClockNow() const
{
    if (clock_)
        return *clock_;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

bool TRecorderSim::FirstSeries() const
{
    std::lock_guard guard(lock_);
    return IsFirstSeries();
}

bool TRecorderSim::HasOldCommandForms() const
{
    return type_->Number == 0 && serial_ <= 549;
}

bool TRecorderSim::Asleep() const
{
    std::lock_guard guard(lock_);
    return asleep_;
}

bool TRecorderSim::IsFlashRecorder() const
{
    return type_->Number == 15;
}

std::vector<std::uint8_t> TRecorderSim::ErasedPages() const
{
    std::lock_guard guard(lock_);
    return erasedPages_;
}

std::vector<std::uint8_t> TRecorderSim::ErasedSectors() const
{
    std::lock_guard guard(lock_);
    return erasedSectors_;
}

bool TRecorderSim::IsFirstSeries() const
{
    return type_->Number == 2 && serial_ < 1000 && firmware_ < 8;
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

TSimRecording TRecorderSim::UseRealisticMemory(const TSimProfile &profile)
{
    std::lock_guard guard(lock_);
    RegisterImage rid = rid_;
    RegisterImage ram = ram_;
    PrepareRealisticImages(*type_, firmware_, rid, ram);
    TSimRecording recording = GenerateRecording(*type_, firmware_, rid, profile);
    rid_ = std::move(rid);
    ram_ = std::move(ram);
    memory_.Set(recording.Memory);
    UpdateAddresses();
    return recording;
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
    if (asleep_) {
        if (byte != Wake)
            return out;
        asleep_ = false;
    }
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
        // The orvi sends its identity straight after the echo.
        readData({typeCode, firmware_, static_cast<std::uint8_t>(serial_ & 0xFF), static_cast<std::uint8_t>(serial_ >> 8)},
                 type_->Number != 0);
    } else if (command == type_->ConfirmCommand) {
        readData({typeCode, firmware_}, true);
    } else if (command == ReadRid) {
        readData(Bytes(rid_), !HasOldCommandForms());
    } else if (command == ReadRam) {
        readData(Bytes(ram_), !HasOldCommandForms());
    } else if (HasOldCommandForms() && (command == WriteRid || command == WriteClock)) {
        // The oldest orvis take a block without "U", echoing the image twice.
        Emit(out, command);
        exchange_.Kind = TKind::EchoWrite;
        exchange_.WriteLength = command == WriteRid ? rid_.size() : 6;
        exchange_.Echoes = command == WriteRid ? 2 : 1;
        phase_ = TPhase::AwaitData;
    } else if (command == ReadMemory) {
        Emit(out, command);
        sentPackets_.clear();
        exchange_.Kind = TKind::Download;
        phase_ = TPhase::AwaitAccept;
    } else if (command == WriteRid) {
        StartWrite(out, rid_.size());
    } else if (command == type_->SettingsWriteCommand) {
        StartWrite(out, static_cast<std::size_t>(type_->WriteLength));
    } else if (IsFlashRecorder() && (command == ErasePage || command == EraseSector)) {
        // Its settings go by the settings-write command and it gets no
        // closing command, so both bytes mean an erase here.
        StartWrite(out, 1);
    } else if (command == WriteSettingsBytes) {
        // The newer layouts take the state byte alone; the older ones the
        // image CRC with it, since the settings changed.
        const bool stateOnly = Reaches(firmware_, type_->IntervalFlags);
        StartWrite(out, stateOnly ? 1 : 3);
        exchange_.Confirm = !stateOnly;
    } else if (command == type_->ClosingCommand) {
        Emit(out, command);
        exchange_.Kind = TKind::Acknowledge;
        phase_ = TPhase::AwaitAccept;
    } else if (command == ReadClock) {
        const TSimClock clock = ClockNow();
        readData({Bcd(clock.Day), Bcd(clock.Month), Bcd(clock.Year), Bcd(clock.Second), Bcd(clock.Minute), Bcd(clock.Hour)},
                 true);
    } else if (command == ReadClockControl) {
        readData({ClockControl1, ClockControl2}, true);
    } else if (command == ReadClockTrim) {
        readData({ClockTrim}, true);
    } else if (command == StoreVersion) {
        // The recorder puts its own version into its image, CRC and all, and
        // answers with it; the answer's meaning is not known here.
        if (rid_.size() >= VersionRegister && rid_[VersionRegister] != firmware_) {
            rid_[VersionRegister] = firmware_;
            StoreSimImageCRC(rid_, *type_);
        }
        readData({firmware_}, true);
    } else if (command == Initiate && HasOldCommandForms()) {
        // The oldest orvis go to sleep on it: silent until woken.
        Emit(out, command);
        Emit(out, StatusByte());
        asleep_ = true;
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
    case TKind::EchoWrite:
        if (exchange_.WriteLength > 0)
            phase_ = TPhase::AwaitData;
        break;
    case TKind::Acknowledge:
        // What the recorder does on its closing command is not known here:
        // it acknowledges and changes nothing.
        Emit(out, StatusByte());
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

void TRecorderSim::StartWrite(TSimOutput &out, std::size_t length)
{
    Emit(out, exchange_.Command);
    exchange_.WriteLength = length;
    exchange_.Kind = TKind::AckWrite;
    if (IsFirstSeries()) {
        exchange_.Kind = TKind::EchoWrite;
        exchange_.Echoes = 2;
    }
    phase_ = TPhase::AwaitAccept;
}

TSimOutput TRecorderSim::DataByte(std::uint8_t byte)
{
    TSimOutput out;
    exchange_.Written.push_back(byte);
    if (exchange_.Kind == TKind::EchoWrite) {
        for (int i = 0; i < exchange_.Echoes; ++i)
            Emit(out, byte);
        if (exchange_.Written.size() < exchange_.WriteLength)
            return out;
        FinishWrite();
        phase_ = TPhase::Idle;
        return out;
    }
    Emit(out, byte);
    phase_ = TPhase::AwaitReply;
    return out;
}

void TRecorderSim::FinishWrite()
{
    const std::vector<std::uint8_t> &written = exchange_.Written;
    if (IsFlashRecorder() && exchange_.Command == ErasePage) {
        erasedPages_.push_back(written.back());
        return;
    }
    if (IsFlashRecorder() && exchange_.Command == EraseSector) {
        // What an erased sector held is not known here: any sector erase
        // leaves the recorder with nothing recorded.
        erasedSectors_.push_back(written.back());
        memory_.Set({});
        UpdateAddresses();
        return;
    }
    // Taken as it comes: how a recorder treats an image with a wrong CRC is
    // not known here.
    if (exchange_.Command == WriteClock) {
        // Taken in the order the recorder reads it out.
        auto decimal = [](std::uint8_t bcd) { return (bcd >> 4) * 10 + (bcd & 0x0F); };
        clock_ = TSimClock{2000 + decimal(written[2]), decimal(written[1]), decimal(written[0]),
                           decimal(written[5]), decimal(written[4]), decimal(written[3])};
        return;
    }
    if (exchange_.Command == WriteRid) {
        rid_ = RegisterImage(written);
    } else if (exchange_.Command == WriteSettingsBytes) {
        if (written.size() == 3) {
            const auto at = static_cast<RegisterImage::Register>(type_->CrcPosition);
            rid_[at] = written[0];
            rid_[at + 1] = written[1];
        }
        rid_[StateRegister] = written.back();
    } else {
        for (std::size_t i = 0; i < written.size() && SettingsBlockStart + i <= rid_.size(); ++i)
            rid_[static_cast<RegisterImage::Register>(SettingsBlockStart + i)] = written[i];
    }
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
    if (exchange_.Confirm)
        Emit(out, exchange_.Written.back());
    if (exchange_.Written.size() < exchange_.WriteLength) {
        phase_ = TPhase::AwaitData;
        return out;
    }
    FinishWrite();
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
