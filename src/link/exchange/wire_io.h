#pragma once

#include "core/model/logger_type.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace pelagon::wire {

// The byte-level steps the command exchange and the download share, all on
// the program's link object (ComForm()).

// A pause on the link's clock; a Stop cuts it short.
void Pause(int ms);
void Send(std::uint8_t byte);
// Reads up to buffer.size() bytes within the port's timeout; the count read.
std::size_t Receive(std::span<std::uint8_t> buffer);
// The user asked the running operation to stop.
bool Stopped();
// Sets LinkErrorCode to code and answers false.
bool Fail(std::uint8_t code);
// Why a read came back short: a stop, a port that went away, or the recorder
// (someCode when some bytes came, noneCode when none did).
std::uint8_t ShortReadCode(std::size_t received, std::uint8_t someCode, std::uint8_t noneCode);
// Reads the echo of command; on a missing or wrong echo sets LinkErrorCode
// and answers false.
bool ReceiveEcho(std::uint8_t command);
// Sends command and reads its echo, as ReceiveEcho.
bool SendEchoed(std::uint8_t command);
// A U, 3 or stop byte from the PC, after the pause the slow recorders need.
void SendReply(TLoggerType type, std::uint8_t byte);

} // namespace pelagon::wire
