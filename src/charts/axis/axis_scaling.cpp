/*
 * Works out the range an axis shows: pads a data span so its extremes clear the edges, and merges
 * automatic data ends with fixed current ones.
 */
#include "charts/axis/axis_scaling.h"

#include <algorithm>
#include <cmath>

namespace pelagon {

TViewRange PaddedRange(double minimum, double maximum, double fraction)
{
    double pad = (maximum - minimum) * fraction;
    // Equal ends get their own room: 50..50 gets a pad of 0.5, and 0..0 gets 1e-6.
    if (pad <= 0)
        pad = std::max(std::abs(maximum) * 0.01, 1e-6);
    return {minimum - pad, maximum + pad};
}

TViewRange ScaledAxisRange(const TAxisScaling &scaling, TViewRange current, const std::optional<TViewRange> &data)
{
    if (!data)
        return current;
    return {scaling.MinimumAutomatic() ? data->Minimum : current.Minimum,
            scaling.MaximumAutomatic() ? data->Maximum : current.Maximum};
}

} // namespace pelagon
