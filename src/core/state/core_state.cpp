#include "core/state/core_state.h"

#include "core/images/rid_ranges.h"

namespace pelagon {

void ResetCoreState()
{
    Core() = CoreState{};
    // The limits of the correction temperature come from the last decoding.
    ResetRidDecoding();
}

} // namespace pelagon
