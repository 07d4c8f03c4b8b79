#pragma once

// The out-of-range tests as the conversion runs them for every sample:
// inline, so that a value being converted stays where it is computed
// instead of going through memory for a call, with only the rare outside
// case out of line. The channel tests of oor_tests.h are these with their
// channel's limits.

#include "conversion/out_of_range/oor_tests.h"
#include "core/calibration/pressure_units.h"

#include <cstddef>
#include <cstdint>

namespace pelagon {

// A count outside limit set `set`: counted, and replaced as the DV
// correction method says.
std::uint8_t DecimalValueOutside(std::uint16_t count, std::size_t set, TTestOOR &dv, const TDvLimitColumn &lower,
                                 const TDvLimitColumn &upper);
// A value outside low..high: counted, and replaced as the UV correction
// method says.
std::uint8_t UnitValueOutside(long double &value, TUnitOOR &record, long double low, long double high);

// TestDecimalValue: nearly every count of a download is inside, which is a
// comparison and three stores.
[[gnu::always_inline]] inline std::uint8_t DecimalValueStep(std::uint16_t count, std::uint8_t index, TOOR &record,
                                                            const TDvLimitColumn &lower, const TDvLimitColumn &upper)
{
    TTestOOR &dv = record.DV;
    dv.Value = count;
    dv.Text.clear();
    // A limit-set index from a damaged settings file must not read past the tables.
    const std::size_t set = index < lower.size() ? index : 0;
    if (count >= lower[set] && count <= upper[set]) {
        dv.LastGood = count;
        return OorInside;
    }
    return DecimalValueOutside(count, set, dv, lower, upper);
}

[[gnu::always_inline]] inline std::uint8_t DecimalValueStep(std::uint16_t count, std::uint8_t index, TOOR &record,
                                                            const TDvLimits &limits)
{
    return DecimalValueStep(count, index, record, limits.Lower, limits.Upper);
}

// TestUnitValue.
[[gnu::always_inline]] inline std::uint8_t UnitValueStep(long double &value, TUnitOOR &record, long double low,
                                                         long double high)
{
    record.Tested = value;
    // Written so that a value that is no number counts as inside, as it
    // always has.
    if (!(value < low) && !(value > high)) {
        record.LastGood = value;
        return OorInside;
    }
    return UnitValueOutside(value, record, low, high);
}

[[gnu::always_inline]] inline std::uint8_t UnitValueStep(long double &value, TOOR &record, const TUvLimits &limits)
{
    return UnitValueStep(value, record.UV, limits.Low, limits.High);
}

// A pressure in bar (or on its way to psi) against the depth limits in bar.
[[gnu::always_inline]] inline std::uint8_t BarValueStep(long double &value, TOOR &record, const TUvLimits &depth)
{
    return UnitValueStep(value, record.UV, depth.Low / MetresPerBar, depth.High / MetresPerBar);
}

} // namespace pelagon
