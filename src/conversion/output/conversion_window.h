#pragma once

#include "conversion/intervals/time_stepping.h"
#include "core/images/interval_flags.h"
#include "platform/date_time.h"

#include <cstdint>

namespace pelagon {

struct TGroupMember;

// Which measurements a pass writes: the reconversion's range of numbers
// (unless all the data is asked for) and, when the switch is on, only those
// stamped before the PC time of the connection.
struct TConversionWindow {
    bool Reconversion = false;
    bool AllData = true;
    std::int32_t From = 1;
    std::int32_t To = 1;
    bool CutAtConnection = false;
    TDateTime ConnectionTime;
    // The measurements found inside so far, each counted once however many
    // routines ask about it: the report's "Converted measurements".
    mutable std::int32_t LastInside = 0;
    mutable std::int32_t Inside = 0;
};
// The window of the current settings for a pass.
TConversionWindow CurrentConversionWindow(bool reconversion);

// Whether measurement measNr, stamped at time, is written; counters advance
// in any case.
bool IsInConversionWindow(const TConversionWindow &window, std::int32_t measNr, const TMeasurementStamp &time);

// The pair of output switches that an interval row sets for one family.
struct TIntervalSwitchPair {
    bool PrimaryRow = false;
    bool SecondaryRow = false;
};

// The common form: from the row's Active, Primary/Secondary and its
// per-interval byte N against the interval record count.
void SetIntervalSwitches(TIntervalSwitchPair &pair, const TIntervalFlagRow &row, std::uint16_t &intervalRecordCount);
// The variant with two pairs, each set to (on, off) or (off, on); needs a
// measurement number above 0.
void SetIntervalSwitchPairs(TIntervalSwitchPair &primaryPair, TIntervalSwitchPair &secondaryPair,
                            const TIntervalFlagRow &row, std::uint16_t &intervalRecordCount, std::int32_t measNr);
// The variant with one switch: on when N is not 0 and N <= count + 1.
bool IntervalSwitch(const TIntervalFlagRow &row, std::uint16_t &intervalRecordCount, std::int32_t measNr);

// Hands a finished conversion to the recorder's group.
void ConversionGroupStep(TGroupMember &member);

} // namespace pelagon
