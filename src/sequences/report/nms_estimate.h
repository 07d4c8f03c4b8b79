#pragma once

#include "platform/date_time.h"

#include <array>
#include <cstdint>

namespace pelagon {

// One completed interval of the first four cycles of a predicted sequence.
struct TNmsCycleLine {
    TDateTime Time;
    std::uint16_t BatteryPercent = 0; // battery used
    std::uint16_t MemoryPercent = 0;  // memory used
    std::int32_t Total = 0;
    std::int32_t Primary = 0;
    std::int32_t Secondary = 0;

    bool operator==(const TNmsCycleLine &) const = default;
};

inline constexpr std::size_t NmsCycleLineCount = 56;

// The prediction of the last defined sequence: when the battery runs out,
// when the memory is full, and the cycle lines. The sequence reports of the
// following start print it again.
struct TNmsEstimate {
    std::uint8_t BatteryOut = 0;
    TDateTime BatteryOutTime;
    std::int32_t BatteryOutDays = 0;
    std::uint16_t BatteryOutHours = 0;
    long double BatteryOutEnergy = 0;
    std::int32_t BatteryOutMemory = 0;
    std::int32_t BatteryOutMemoryLeft = 0;
    std::uint8_t BatteryOutSequencePos = 0;
    std::uint8_t BatteryOutRow = 0;
    std::int32_t BatteryOutCycle = 0;
    std::int32_t BatteryOutInInterval = 0;
    std::int32_t BatteryOutTotal = 0;
    std::int32_t BatteryOutPrimary = 0;
    std::int32_t BatteryOutSecondary = 0;
    std::int32_t BatteryOutRecordings = 0;
    std::int32_t BatteryOutAnalyses = 0;

    std::uint8_t MemoryFull = 0;
    TDateTime MemoryFullTime;
    std::int32_t MemoryFullDays = 0;
    std::uint16_t MemoryFullHours = 0;
    long double MemoryFullEnergy = 0;
    long double MemoryFullEnergyLeft = 0;
    std::uint8_t MemoryFullSequencePos = 0;
    std::uint8_t MemoryFullRow = 0;
    std::int32_t MemoryFullCycle = 0;
    std::int32_t MemoryFullInInterval = 0;
    std::int32_t MemoryFullTotal = 0;
    std::int32_t MemoryFullPrimary = 0;
    std::int32_t MemoryFullSecondary = 0;

    std::array<TNmsCycleLine, NmsCycleLineCount> Lines{};
    std::uint8_t LineCount = 0;
    std::int32_t SavedCount = 0;
    std::int32_t Recordings = 0;
    std::int32_t Analyses = 0;

    bool operator==(const TNmsEstimate &) const = default;
};

} // namespace pelagon
