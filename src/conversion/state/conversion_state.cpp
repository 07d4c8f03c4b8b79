#include "conversion/state/conversion_state.h"

namespace pelagon {

ConversionState &Conversion()
{
    static ConversionState state;
    return state;
}

void ResetConversionState()
{
    Conversion() = ConversionState{};
}

} // namespace pelagon
