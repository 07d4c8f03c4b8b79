/*
 * Holds the single SequenceState, built on first use and reset by assignment.
 */
#include "sequences/sequence_state.h"

namespace pelagon {

SequenceState &Sequences()
{
    static SequenceState state;
    return state;
}

void ResetSequenceState()
{
    Sequences() = SequenceState{};
}

} // namespace pelagon
