#pragma once

#include <cstdint>

namespace pelagon {

// The acoustic transmitter's pulse: pulse length, pulse interval and package
// interval, as its frame offers them.
struct TTarnelTxPulseSetting {
    static constexpr std::uint16_t MaxPulse = 32767;
    static constexpr std::uint16_t MaxPulseInterval = 32767;
    static constexpr std::uint16_t MaxPackageInterval = 255;

    std::uint16_t Pulse = 700;
    std::uint16_t PulseInterval = 1700;
    std::uint16_t PackageInterval = 50;

    bool operator==(const TTarnelTxPulseSetting &) const = default;
};

} // namespace pelagon
