/*
 * Keeps one shared LinkState, made on first call; reset assigns a fresh one.
 */
#include "core/state/link_state.h"

namespace pelagon {

LinkState &Link()
{
    static LinkState state;
    return state;
}

void ResetLinkState()
{
    Link() = LinkState{};
}

} // namespace pelagon
