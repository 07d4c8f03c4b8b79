#pragma once

#include "core/model/logger_type.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace pelagon {

// Bytes of the exchange besides the command bytes.
inline constexpr std::uint8_t AcceptByte = 0x55; // "U": accepted, or go on
inline constexpr std::uint8_t RefuseByte = 0x33; // "3": refused (clock not initialised), or send again
inline constexpr std::uint8_t StopByte = 0xCC;   // from the PC: stop
inline constexpr std::uint8_t WakeByte = 0x00;

// Command bytes the link itself sends.
inline constexpr std::uint8_t OnlineCheckCommand = 0x0C;
inline constexpr std::uint8_t RecorderIdCommand = 0x0A;
inline constexpr std::uint8_t RecorderOnlineReply = 2;

// Pauses in milliseconds.
inline constexpr std::uint16_t PreCommandDelay = 100;
inline constexpr std::uint16_t AcknowledgeDelay = 50;
inline constexpr std::uint16_t ByteWriteDelay = 30;

// Recorders that need time before each command byte and each written data byte.
inline constexpr TypeTable<bool> SlowCommandTypes = TypeSet("4, 23, 24, 26, 27, 29");
// Recorders that need time before each U, 3 or stop byte the PC sends.
inline constexpr TypeTable<bool> SlowAcknowledgeTypes = TypeSet("4, 22, 23, 24, 26, 27, 29");

// The command primitives. Each one purges the transport, clears
// LinkErrorCode and reports success; on failure LinkErrorCode holds the
// reason. None throws. Replies go to ReceiveBuffer from index 1; writes send
// ReceiveBuffer[1..n], so callers fill it first.

// Command, then echo and status in one read; the status goes to
// ReceiveBuffer[1] ("U" accepted, "3" error 10, else error 4).
bool SendCommandGetStatus(std::uint8_t command);
// After a one-second pause: command, echo, U, then one acknowledge byte into
// ReceiveBuffer[1], judged like a status.
bool SendCommandAcknowledged(std::uint8_t command);
// Command, then echo and n data bytes in one read.
bool SendCommandReadData(std::uint8_t command, std::size_t n);
// Command, echo, U, an optional forced wait (also on USB), then n data bytes.
// slow asks for the slow recorders' pauses whatever the type.
bool SendCommandAckReadData(std::uint8_t command, std::size_t n, int forcedWaitMs = 0, bool slow = false);
// The recorder's four ID bytes (type code, firmware, serial low, high) into
// ReceiveBuffer[1..4], with the acknowledge byte on the types that send one.
bool ReadRecorderIdBytes(TLoggerType type);
// Command, echo, U when acknowledge is set, then n data bytes, each echoed
// echoes (1 or 2) times. A wrong echo gives error 4 but the whole block is sent.
bool SendCommandWriteEchoed(std::uint8_t command, std::size_t n, int echoes, bool acknowledge);
// Command, echo, U, then n data bytes, each echoed and answered with U; in
// mode 2 each is also confirmed. A wrong echo stops the block with a stop byte.
bool SendCommandWriteAcknowledged(std::uint8_t command, std::size_t n, int mode);
// Told after each data byte of a write how many of its bytes went out; a
// slow recorder's settings block takes seconds, and its user should see that
// the write goes on. Watches the writes of the thread that made it, while it
// lives.
class ScopedWriteProgress {
public:
    using TReport = std::function<void(std::size_t written, std::size_t total)>;
    explicit ScopedWriteProgress(TReport report);
    ~ScopedWriteProgress();
    ScopedWriteProgress(const ScopedWriteProgress &) = delete;
    ScopedWriteProgress &operator=(const ScopedWriteProgress &) = delete;

private:
    TReport report_;
    ScopedWriteProgress *previous_;
    friend void ReportWriteProgress(std::size_t written, std::size_t total);
};
void ReportWriteProgress(std::size_t written, std::size_t total);
// Clears ReceiveBuffer[1..n].
void ClearReceiveBuffer(std::size_t n);
// Wakes the recorder with NUL bytes and asks whether it is on line; sets
// RecorderOnLine. A recorder that does not answer is disconnected again.
bool ConnectAndCheckOnline(TLoggerType type);

} // namespace pelagon
