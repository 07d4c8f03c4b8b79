/*
 * Puts the program-wide conversion state back to a fresh start.
 */
#include "conversion/state/conversion_state.h"

namespace pelagon {

void ResetConversionState()
{
    Conversion() = ConversionState{};
}

} // namespace pelagon
