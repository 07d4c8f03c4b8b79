/*
 * Turns six raw limits, stored as a low/high pair per axis, into a centre and a span for each of
 * the three axes.
 */
#include "conversion/reconversion/reconversion_settings.h"

#include <cstdlib>

namespace pelagon {

std::array<TAxisCentre, 3> AxisCentres(const TAxisLimits &limits)
{
    std::array<TAxisCentre, 3> centres{};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const int low = limits[2 * axis];
        const int high = limits[2 * axis + 1];
        // The centre is the sum shifted right by one and the span is the absolute difference, so
        // the limits 1500 and 2500 give centre 2000 and span 1000, and swapped limits give the
        // same span.
        centres[axis] = {std::int16_t((low + high) >> 1), std::int16_t(std::abs(high - low))};
    }
    return centres;
}

} // namespace pelagon
