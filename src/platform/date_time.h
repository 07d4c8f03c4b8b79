#pragma once

#include <compare>

namespace pelagon {

// Days since 1899-12-30 with the time of day as the fraction, the recorders'
// and the data files' own date-time representation.
struct TDateTime {
    double value = 0.0;

    constexpr TDateTime() = default;
    constexpr explicit TDateTime(double days) : value(days) {}

    constexpr auto operator<=>(const TDateTime &) const = default;
};

} // namespace pelagon
