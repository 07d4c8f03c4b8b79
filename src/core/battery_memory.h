#pragma once

#include "platform/date_time.h"

#include <QString>

#include <array>
#include <cstdint>

namespace pelagon {

// What the battery and memory estimate starts from.
struct TCD_SET {
    std::int32_t MemoryBytes = 0;
    long double BatteryCapacity = 0;
    std::int32_t BatteryEnergy = 0;
    TDateTime StartTime;
    std::uint8_t StartValue = 0;
    std::uint8_t VariantMode = 0;
    QString ColumnHeadings; // the type's entry of ColumnHeadings
    std::array<QString, 3> SensorLabels;

    bool operator==(const TCD_SET &) const = default;
};

// One measurement kind of the estimate.
struct TMeasurementKindUsage {
    QString Name;
    std::int32_t Number = 0;
    std::uint16_t MemoryPercent = 0;

    bool operator==(const TMeasurementKindUsage &) const = default;
};

// Result of the battery and memory estimate of a measurement sequence.
struct TMBC_RES {
    std::int32_t MeasurementDays = 0;
    std::uint16_t MeasurementHours = 0;
    std::int32_t MemoryUsedBytes = 0;
    std::uint16_t MemoryUsedPercent = 0;
    std::array<TMeasurementKindUsage, 2> Kinds;
    // Its percent is the second kind's MemoryPercent.
    std::int32_t SonicRecordingCount = 0;
    std::int32_t MeasurementsTaken = 0;
    // Each at most 100.
    std::uint16_t BatteryPercentAtInitiation = 0;
    std::uint16_t BatteryPercentAtConnection = 0;
    std::uint16_t BatteryPercentRemaining = 0;
    // Remaining energy as a fraction of the capacity scaled to 0..65535.
    std::uint8_t RemainingBatteryHigh = 0;
    std::uint8_t RemainingBatteryLow = 0;

    bool operator==(const TMBC_RES &) const = default;
};

} // namespace pelagon
