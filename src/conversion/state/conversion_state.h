#pragma once

#include "conversion/formulas/formula_settings.h"

namespace pelagon {

// Everything program-wide that the conversion keeps between and during runs:
// the formulas' settings and references, the out-of-range limits, the interval
// stepping of the running pass. A default-constructed state is the state of
// a fresh start.
struct ConversionState {
    TFormulaSettings Formulas;
};

// The one conversion state of the program.
ConversionState &Conversion();
// Back to the state of a fresh start (tests).
void ResetConversionState();

} // namespace pelagon
