#pragma once

#include "platform/date_time.h"

#include <QString>

#include <array>
#include <cstdint>

namespace pelagon {

// What the battery and memory estimates start from, for the current recorder
// and a chosen start time (FillCDSetFromRecorder, SetDefaultCDSet).
struct TCD_SET {
    std::int32_t MemoryBytes = 0;
    long double BatteryCapacity = 0;
    std::int32_t BatteryEnergy = 0;
    TDateTime StartTime;
    std::uint16_t StartValue = 0; // measurements per memory block: the type's default of its block-size register
    std::uint8_t VariantMode = 0; // ModelNameSuffixIndex of a -T variant, else 0
    // How many measurement kinds the sequence records (1 or 2); the reports
    // list that many kind rows.
    std::uint8_t ChannelMode = 0;
    // Defaults of the duration report's scheduling inputs.
    std::uint8_t TimeOnDeckPercent = 60; // logic recorders: share of time out of water
    std::uint16_t GpsScheduled = 100;    // GPS recorder: fixes scheduled
    std::uint16_t SiScheduled = 100;     // GPS recorder: SI bursts scheduled
    std::uint16_t SiSeconds = 0;         // GPS recorder: length of one SI burst in seconds
    std::uint16_t SiCount = 0;           // GPS recorder: measurements of one SI burst
    QString ColumnHeadings;              // the type's heading, or its -T name
    std::array<QString, 3> SensorLabels;

    bool operator==(const TCD_SET &) const = default;
};

// Result of the battery and memory estimate of the sequence a recorder runs
// or has run (CalcBatteryAndMemoryUsage), read by the reports, the battery
// indicator and the start of a new sequence.
struct TMBC_RES {
    TDateTime EndTime;              // the last simulated measurement
    std::int32_t Days = 0;          // whole days from the start to EndTime
    std::uint16_t Hours = 0;        // remaining whole hours
    long double EnergyUsed = 0;     // start delay included
    long double EnergyLeft = 0;     // at EndTime
    long double EnergyLeftNow = 0;  // less the sleep since EndTime
    std::int32_t MeasurementsTaken = 0;
    std::int32_t MemoryUsedBytes = 0;
    std::uint16_t MemoryUsedPercent = 0;
    std::int32_t Reserved1 = 0;
    std::int32_t PrimaryCount = 0;
    std::int32_t SecondaryCount = 0;
    std::int32_t GpsCount = 0;
    std::int32_t PrimaryBytes = 0;
    std::int32_t SecondaryBytes = 0;
    std::int32_t GpsBytes = 0;
    std::int32_t ExtraCount = 0; // sonic recordings
    std::int32_t Reserved2 = 0;
    // Each 0..100.
    std::uint16_t BatteryAtInitiationPercent = 0;
    std::uint16_t BatteryAtEndPercent = 0; // "At connection time"
    std::uint16_t BatteryNowPercent = 0;   // "Remaining now"
    // Remaining battery as a fraction of 65535, as registers 17 (high) and 16 (low).
    std::uint8_t BatteryFractionHigh = 0;
    std::uint8_t BatteryFractionLow = 0;
    QString FirstLabel;
    QString SecondLabel;
    QString SavedText; // measurements saved, in decimal
    std::uint16_t PrimaryMemPercent = 0;
    std::uint16_t SecondaryMemPercent = 0;
    std::uint16_t GpsMemPercent = 0;

    bool operator==(const TMBC_RES &) const = default;
};

// The replacement constants of the magnetic variant of the magnetic recorder.
void SetMagneticBatteryFactors(long double &f1, long double &f2, long double &f3, long double &f4,
                               long double &f5);

} // namespace pelagon
