#pragma once

#include "core/model/logger_type.h"

#include <array>
#include <cstdint>

namespace pelagon {

// The heart-rate recorders' filter settings, registers 201..229, one row per
// filter choice 1..10 (index 0 is choice 1). Table A serves the newer
// firmwares, table B the older ones.
using THeartFilterRow = std::array<std::uint8_t, 29>;
extern const std::array<THeartFilterRow, 10> HeartFilterTableA;
extern const std::array<THeartFilterRow, 10> HeartFilterTableB;

// What an interval's flag byte can switch on, for one interval: from the
// single-interval options or from one row of the interval table.
struct TIntervalFlagInputs {
    bool GpsPrimary = false;
    bool SecondaryChosen = false;  // primary choice above 0
    bool SecondaryPrimary = false; // primary choice 2
    bool GpsSpecial = false;       // special interval once or always
    bool GpsSpecialOnce = false;
    bool GpsSwapAfterGood = false;
    bool GpsCancelAfterGood = false;
    bool Blink = false;
    bool HeartSaveBuffer = false;
    bool HeartRf = false;
    bool HeartExtra = false;
    bool UnfilteredAcc = false;
    bool TiltBurst = false;  // type 17
    bool DepthBurst = false; // type 5
    // Type 31's burst: the first of 5x, 10x and 15x that is set.
    bool Burst5 = false;
    bool Burst10 = false;
    bool Burst15 = false;
    bool BurstBlink = false;
};

// Which firmware classes a flag applies to.
enum class TFlagFirmware : std::uint8_t {
    Any,
    NotCoded,  // firmware below the coded-interval version
    Coded,     // firmware at or above the coded-interval version
    StartDate, // firmware that takes a start date
};

// One flag bit: set when the input is, for a recorder of the types (or one
// with per-interval secondary measurements) whose firmware qualifies.
struct TIntervalFlagBit {
    std::uint8_t Bits;
    TypeTable<bool> Types;
    bool WithSecondaryInterval; // instead of the types
    std::uint8_t MinFirmware;
    TFlagFirmware Firmware;
    bool TIntervalFlagInputs::*Input;
};

extern const std::array<TIntervalFlagBit, 19> IntervalFlagBits;

} // namespace pelagon
