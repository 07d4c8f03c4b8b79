#include "recorder-sim/recorder_sim.h"

#include "core/model_table.h"
#include "core/type_tables.h"

#include <algorithm>

namespace pelagon::sim {

namespace {

// What the recorder understands. The confirm command is per type (model table).
constexpr std::uint8_t Wake = 0x00;
constexpr std::uint8_t ReadRam = 0x05;
constexpr std::uint8_t ReadRid = 0x06;
constexpr std::uint8_t WriteRid = 0x08;
constexpr std::uint8_t RamFromIndicator = 0x09;
constexpr std::uint8_t ReadId = 0x0A;
constexpr std::uint8_t OnlineCheck = 0x0C;
constexpr std::uint8_t ClearMemory = 0x0D;
constexpr std::uint8_t Initiate = 0x1C;

constexpr std::uint8_t Accept = 0x55;
constexpr std::uint8_t Refused = 0x33;
constexpr std::uint8_t Online = 2;

// Registers of the information image that carry the recorder's identity.
constexpr RegisterImage::Register SerialLowRegister = 4;
constexpr RegisterImage::Register SerialHighRegister = 5;
constexpr RegisterImage::Register FirmwareRegister = 9;

void SetIfPresent(RegisterImage &image, RegisterImage::Register n, std::uint8_t value)
{
    if (static_cast<std::size_t>(n) <= image.size())
        image[n] = value;
}

std::vector<std::uint8_t> Bytes(const RegisterImage &image)
{
    return {image.view().begin(), image.view().end()};
}

} // namespace

TRecorderSim::TRecorderSim(TLoggerType type, std::uint16_t serial, std::optional<std::uint8_t> firmware)
    : type_(type),
      serial_(serial),
      firmware_(firmware.value_or(DefaultFirmwareVersion[type])),
      rid_(RecorderTypes[type].RIDLength),
      ram_(RecorderTypes[type].RAMLength)
{
    SetIfPresent(rid_, SerialLowRegister, static_cast<std::uint8_t>(serial_ & 0xFF));
    SetIfPresent(rid_, SerialHighRegister, static_cast<std::uint8_t>(serial_ >> 8));
    SetIfPresent(rid_, FirmwareRegister, firmware_);
}

void TRecorderSim::InjectFault(TSimFault fault, std::uint8_t command, int position, int times)
{
    std::lock_guard guard(lock_);
    if (times > 0)
        faults_.push_back({fault, command, position, times});
}

void TRecorderSim::ClearFaults()
{
    std::lock_guard guard(lock_);
    faults_.clear();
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
    }
    if (Has(TSimFault::LateAnswer) && !out.Bytes.empty())
        out.DelayMs = LateAnswerDelayMs;
    return out;
}

bool TRecorderSim::OldOrvi() const
{
    return type_ == VostrelOrviNr && serial_ <= 549;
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
    const std::uint8_t typeCode = EpIdTypeCodes[0][type_];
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
                 IdAcknowledgeTypes[type_]);
    } else if (command == RecorderTypes[type_].ConfirmCommand) {
        readData({typeCode, firmware_}, true);
    } else if (command == ReadRid) {
        readData(Bytes(rid_), !OldOrvi());
    } else if (command == ReadRam) {
        readData(Bytes(ram_), !OldOrvi());
    } else if (command == WriteRid) {
        Emit(out, command);
        exchange_.Kind = TKind::AckWrite;
        exchange_.WriteLength = rid_.size();
        phase_ = TPhase::AwaitAccept;
    } else if (command == RamFromIndicator || command == ClearMemory || command == Initiate) {
        // The status comes with the echo; a "U" that follows it needs no answer.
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
    rid_ = RegisterImage(exchange_.Written);
    phase_ = TPhase::Idle;
    return out;
}

} // namespace pelagon::sim
