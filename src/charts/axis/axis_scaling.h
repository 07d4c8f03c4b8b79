#pragma once

#include "charts/zoom/view_stack.h"

#include <optional>

namespace pelagon {

// Who sets the ends of one axis: the chart, from the data it shows, or the
// user. "Automatic" covers both ends; otherwise each end is automatic or
// fixed on its own.
struct TAxisScaling {
    bool Automatic = true;
    bool AutoMinimum = true;
    bool AutoMaximum = true;

    bool MinimumAutomatic() const { return Automatic || AutoMinimum; }
    bool MaximumAutomatic() const { return Automatic || AutoMaximum; }
    bool AnyAutomatic() const { return MinimumAutomatic() || MaximumAutomatic(); }
    bool FullyAutomatic() const { return MinimumAutomatic() && MaximumAutomatic(); }

    static TAxisScaling Fixed() { return {false, false, false}; }

    bool operator==(const TAxisScaling &) const = default;
};

// minimum..maximum with room of fraction of the span at both ends, so that
// the extreme points do not sit on the axis' edge; a span of 0 gets a small
// room of its own.
TViewRange PaddedRange(double minimum, double maximum, double fraction);

// The range of an axis after rescaling: each automatic end takes its end of
// data (the data's own span, already padded), each fixed end stays where it
// is. Without data nothing moves.
TViewRange ScaledAxisRange(const TAxisScaling &scaling, TViewRange current, const std::optional<TViewRange> &data);

} // namespace pelagon
