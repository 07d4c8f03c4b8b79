#pragma once

#include "core/logger_type.h"
#include "platform/register_image.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

namespace pelagon::sim {

// Faults the recorder can be told to make in its answer to one command.
enum class TSimFault {
    NoAnswer,    // says nothing at all in that exchange
    LateAnswer,  // answers, but only after LateAnswerDelayMs
    WrongEcho,   // the byte at the position is replaced by another one
    CorruptByte, // the byte at the position has one bit flipped
    DropByte,    // the byte at the position is left out
    Refuse,      // answers a status or acknowledge with "3"
};

// What the recorder sends back for one byte it received, after DelayMs.
struct TSimOutput {
    std::vector<std::uint8_t> Bytes;
    int DelayMs = 0;

    bool operator==(const TSimOutput &) const = default;
};

// A recorder as the far end of the link sees it: single command bytes, each
// echoed; the PC's "U" lets data flow; written blocks are echoed byte by byte,
// answered with "U" and confirmed. Bytes in, bytes out; it knows nothing of
// ports or clocks, so it runs over a pseudo-terminal or straight against an
// in-memory port. Thread-safe: faults may be injected while it serves.
class TRecorderSim {
public:
    // firmware: the type's default version when not given.
    TRecorderSim(TLoggerType type, std::uint16_t serial, std::optional<std::uint8_t> firmware = std::nullopt);

    TSimOutput Receive(std::uint8_t byte);

    // The next `times` exchanges started by `command` (0x00: the wake byte)
    // get the fault. position counts the bytes the recorder sends in that
    // exchange: 0 is the command's echo, then 1, 2, ... in sending order.
    void InjectFault(TSimFault fault, std::uint8_t command, int position = 0, int times = 1);
    void ClearFaults();

    TLoggerType Type() const { return type_; }
    std::uint16_t Serial() const { return serial_; }
    std::uint8_t FirmwareVersion() const { return firmware_; }
    // The information (RID) and RAM images, register n at index n.
    RegisterImage Rid() const;
    void SetRid(const RegisterImage &rid);
    RegisterImage Ram() const;
    // Command bytes received, in order (wake bytes included).
    std::vector<std::uint8_t> Commands() const;

    int LateAnswerDelayMs = 5000;

private:
    enum class TKind { ReadData, AckReadData, Status, AckWrite };
    enum class TPhase { Idle, AwaitAccept, AwaitData, AwaitReply };

    struct TPendingFault {
        TSimFault Fault;
        std::uint8_t Command;
        int Position;
        int Times;
    };

    struct TExchange {
        std::uint8_t Command = 0;
        TKind Kind = TKind::ReadData;
        std::vector<std::uint8_t> Data; // sent after the echo (or after U)
        std::size_t WriteLength = 0;
        std::vector<std::uint8_t> Written;
        int Sent = 0; // bytes sent so far in this exchange
        std::vector<TPendingFault> Faults;
    };

    TSimOutput Start(std::uint8_t command);
    TSimOutput AfterAccept();
    TSimOutput DataByte(std::uint8_t byte);
    TSimOutput Reply(std::uint8_t byte);
    void Emit(TSimOutput &out, std::uint8_t byte);
    bool Has(TSimFault fault) const;
    std::uint8_t StatusByte() const;
    bool OldOrvi() const;

    mutable std::mutex lock_;
    TLoggerType type_;
    std::uint16_t serial_;
    std::uint8_t firmware_;
    RegisterImage rid_;
    RegisterImage ram_;
    std::deque<TPendingFault> faults_;
    std::vector<std::uint8_t> commands_;
    TPhase phase_ = TPhase::Idle;
    TExchange exchange_;
};

} // namespace pelagon::sim
