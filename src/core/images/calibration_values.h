#pragma once

#include "platform/register_image.h"

#include <array>
#include <cstdint>
#include <span>

namespace pelagon {

// The register readers below throw EImageTooShort when the image does not
// hold every register they read.

// Copies out.size() floats stored from register offset on: 10-byte extended
// or 8-byte double values. A value that is not a number, or an encoding that
// is no valid float, becomes 0 and makes the result false; a magnitude above
// 1e50 or below 1e-50 becomes 0 without that.
bool CopyValidExtendedValues(const RegisterImage &image, RegisterImage::Register offset,
                             std::span<long double> out);
bool CopyValidDoubleValues(const RegisterImage &image, RegisterImage::Register offset,
                           std::span<long double> out);

// The twelve conductivity-cell coefficients from register 530 into the
// core's Coefficients12.
bool ReadCoefficients12(const RegisterImage &image);
// degree + 1 coefficients at offset of the image of source (0 MID, 1 RID, 2 RBD).
bool ReadImageCoefficients(std::uint8_t source, RegisterImage::Register offset, int degree,
                           std::span<long double> out);

// The raw decimal-value ranges of the conductivity cell's two temperature references.
struct TTcrRanges {
    std::uint16_t TcrMax = 0;
    std::uint16_t TcrMin = 0;
    std::uint16_t Tcr1Max = 0;
    std::uint16_t Tcr1Min = 0;

    bool operator==(const TTcrRanges &) const = default;
};

// From the image of source (0 MID, 1 RID, 2 RBD) into the core's TcrRanges.
// Returns source, or 3 when the image held no valid ranges and the defaults
// were taken.
std::uint8_t ReadTcrDvRanges(std::uint8_t source);

// Which sensors' calibration ranges the information-image decoders found in
// one image.
struct TSensorRangesFound {
    bool First = false;
    bool Second = false;
    bool Conductivity = false;
    bool TiltX = false;
    bool TiltY = false;
    bool TiltZ = false;
    bool Light = false;
};

// Whether the RID and the backup image hold the calibration ranges that the
// current type needs, into the core's CalibrationRangesFoundInRid and
// CalibrationRangesFoundInBackup. Types without such ranges leave both as they are.
void CheckCalibrationRangesFound(const TSensorRangesFound &rid, const TSensorRangesFound &backup);

} // namespace pelagon
