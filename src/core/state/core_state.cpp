#include "core/state/core_state.h"

#include "core/images/rid_ranges.h"

namespace pelagon {

CoreState &Core()
{
    static CoreState state;
    return state;
}

void ResetCoreState()
{
    Core() = CoreState{};
    // The limits of the correction temperature come from the last decoding.
    ResetRidDecoding();
}

} // namespace pelagon
