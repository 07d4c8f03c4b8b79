#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace pelagon {

// The exchanges the acoustic controllers' buttons make, so the controllers
// run against the recorder or a test double.
struct TAcousticCommandLink {
    // A mode command: the one reply byte, "U" when accepted.
    std::function<bool(std::uint8_t command, std::uint8_t &reply)> ModeCommand;
    // A block write without confirmation bytes.
    std::function<bool(std::uint8_t command, std::span<const std::uint8_t> data)> Write;
    // Ends a running mode: 0x00, one byte back, 0x00, two bytes back; the
    // answers are not looked at.
    std::function<void()> StopBytes;
};
TAcousticCommandLink RecorderAcousticCommandLink();

} // namespace pelagon
