#pragma once

#include <array>
#include <cstdint>

namespace pelagon {

// The satellite pop-up recorder's sequence: how it runs, when and where it is
// released, how it transmits, and the limits that release it early.
struct TQuorvanSettings {
    std::uint8_t RunMode = 0; // 0 normal, 1 calibration, 2 simulation
    std::uint16_t ReleaseYear = 2000;
    std::uint16_t ReleaseMonth = 1;
    std::uint16_t ReleaseDay = 1;
    std::uint8_t ReleaseHour = 0;
    std::uint8_t ReleaseMinute = 0;
    std::uint8_t TransmitMode = 0; // 0 tuna, 1 shark
    std::uint8_t TimeSlot = 1;     // 1, 2, 4 or 8 for 3, 6, 12 or 24 hours
    std::uint16_t BulkStorageCount = 0;
    float ReleaseLatitude = 0;  // degrees, no hemisphere sign
    float ReleaseLongitude = 0; // degrees, no hemisphere sign
    // Tilt, wet-dry, constant-depth margin, constant-depth time,
    // surface-depth margin, surface-depth time.
    std::array<std::uint16_t, 6> ReleaseLimits{};
    bool Blink = false;

    bool operator==(const TQuorvanSettings &) const = default;
};

} // namespace pelagon
