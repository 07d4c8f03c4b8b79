#include "core/state/core_state.h"

namespace pelagon {

CoreState &Core()
{
    static CoreState state;
    return state;
}

void ResetCoreState()
{
    Core() = CoreState{};
}

} // namespace pelagon
