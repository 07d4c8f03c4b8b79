#pragma once

#include "core/model/logger_type.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace pelagon {

// The checks of the single-interval dialogs, apart from their widgets.

// Hours, minutes, seconds as the dialog's spins hold them.
using THms = std::array<int, 3>;

// What the interval check changed: case 1 seconds cleared beside hours or
// minutes, 2 all zero and seconds set to 10, 3 all zero and the minute set to
// 1 (no seconds spin); 0 nothing.
struct TIntervalCorrection {
    int Case = 0;
    THms Interval{};
};
TIntervalCorrection CorrectSingleInterval(THms interval, bool secondsShown);
// The two lines of the "Interval correction" box for a case 1..3.
std::array<QString, 2> IntervalCorrectionLines(int correctionCase);

// Types whose secondary counter must be 0 or odd and not 1.
bool UsesOddCounterRule(TLoggerType type);

// The secondary counter after the check; Lines empty when nothing is shown
// (a changed counter with lines keeps the dialog open under "Secondary
// counter error").
struct TCounterCheck {
    int Counter = 0;
    std::array<QString, 2> Lines;
    bool Corrected() const { return !Lines[0].isEmpty(); }
};
TCounterCheck CheckSecondaryCounter(TLoggerType type, int primary, int counter);

// The count every copy of the interval gets: 65535 without a secondary
// measurement, else the largest multiple of the counter not above 65535, or
// with counter 0 65532 (type 22) or 65534.
std::uint16_t SingleIntervalCountFor(TLoggerType type, int primary, int counter);

// The RF types' transmission interval: (hours x 60 + minutes) x counter
// minutes. Nothing when it does not fit the recorder's 16 bits.
std::optional<std::uint16_t> RfIntervalMinutesFor(int hours, int minutes, int counter);
// The lines of the refusal, shown under "Secondary counter error".
std::array<QString, 2> RfIntervalTooLongLines();

// Extra heart-rate measurements need a sampling choice of 6 or more.
bool HeartExtraMeasurementsAllowed(int heartFilter);

// Type 23 below firmware 12 has no "normal" mode: primary 0 is stored as 1
// with counter 1. Returns primary and counter as stored.
std::array<int, 2> StoredPrimaryAndCounter(TLoggerType type, std::uint8_t firmware, int primary, int counter);

} // namespace pelagon
