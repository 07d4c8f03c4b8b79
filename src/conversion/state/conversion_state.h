#pragma once

namespace pelagon {

// Everything program-wide that the conversion keeps between and during runs:
// the calibration constant sets, the out-of-range limits, the interval
// stepping of the running pass. A default-constructed state is the state of
// a fresh start.
struct ConversionState {
};

// The one conversion state of the program.
ConversionState &Conversion();
// Back to the state of a fresh start (tests).
void ResetConversionState();

} // namespace pelagon
