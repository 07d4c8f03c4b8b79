#pragma once

#include "core/calibration/calibration_sets.h"

#include <array>
#include <cstdint>

namespace pelagon {

// The magnetic recorders' temperature regulation constants (sets U, V, W and
// their second calibration, c1..c5 each), the axis reference temperatures and
// the magnetic reference word. Kept in the core because both the conversion
// and the calibration report load them.
struct TMagneticRegulation {
    std::array<TCoefficientSet, 6> Sets{};
    std::array<long double, 3> AxisReference{};
    std::uint16_t ReferenceWord = 0;
};

// Five extended values at offset, offset + 10, ... offset + 40 of the source
// image (0 MidImage, 1 RidImage, 2 RbdImage) into out[1..5]; out[0] is 0.
// The copy rule of the calibration sets: magnitudes above 1e50 (infinity
// too) or below 1e-50 read as 0; a NaN or an encoding the processor rejects
// reads as 0 and makes the result false; the others are read all the same.
// Throws EImageTooShort when the image ends before offset + 50.
bool ReadRegulationCoefficients(std::int32_t offset, TCoefficientSet &out, std::uint8_t source);

// The six regulation sets, then the axis reference temperatures and the
// reference word, into out. Stops at the first set that does not read and
// returns false, leaving what follows it as it was.
bool LoadMagneticRegulationConstants(std::uint8_t source, TMagneticRegulation &out);

} // namespace pelagon
