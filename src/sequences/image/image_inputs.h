#pragma once

#include "core/frames/tx_pulse_setting.h"
#include "platform/date_time.h"

#include <cstdint>

namespace pelagon {

// What the acoustic transmitter's sequence adds to its image. The pulse
// keeps the pulse frame's defaults until the transmitter's dialog sets it.
struct TTarnelTxSequenceSettings {
    TTarnelTxPulseSetting Pulse;
    bool TestTP = false;
    TDateTime TransmissionTime{36526.0}; // 1 January 2000
    bool Blink = false;

    bool operator==(const TTarnelTxSequenceSettings &) const = default;
};

// The logic-level recorders' level switch from the recorder's settings file,
// and the calibration it is coded with.
struct TLogicLevelSetting {
    bool Change = false;
    std::int16_t Value = 5; // 0..999
    std::uint16_t Resolution = 0;
    std::int32_t Offset = 0;
    // The factory level the sequence dialog shows: the first calibration
    // point (metres), the raw reading there and the factor in hundredths.
    float FirstCalPoint = 0;
    std::uint16_t Reference = 0;
    std::int32_t Factor = 33;

    bool operator==(const TLogicLevelSetting &) const = default;
};

} // namespace pelagon
