/*
 * Loads the magnetic regulation constants from a calibration source image. It reads six
 * coefficient sets at fixed offsets, then computes each axis reference temperature with the main
 * temperature polynomial, then builds the reference word from two registers.
 */
#include "core/calibration/magnetic_regulation.h"

#include "core/images/calibration_values.h"
#include "core/images/image_errors.h"
#include "core/images/image_sources.h"
#include "core/state/core_state.h"

#include <QString>

#include <span>

namespace pelagon {

namespace {

constexpr int ReferenceDegree = 5;
constexpr std::array<std::int32_t, 6> MagneticRegulationOffsets{360, 410, 460, 540, 590, 640};
constexpr RegisterImage::Register MagneticReferenceLow = 510;
constexpr RegisterImage::Register MagneticReferenceHigh = 511;

} // namespace

bool ReadRegulationCoefficients(std::int32_t offset, TCoefficientSet &out, std::uint8_t source)
{
    // Clearing first keeps c0 and c6..c11 at zero, since only c1..c5 are read.
    out.fill(0);
    return CopyValidExtendedValues(CalibrationSourceImage(source), offset, std::span<long double>(out).subspan(1, 5));
}

bool LoadMagneticRegulationConstants(std::uint8_t source, TMagneticRegulation &out)
{
    for (std::size_t k = 0; k < MagneticRegulationOffsets.size(); ++k) {
        if (!ReadRegulationCoefficients(MagneticRegulationOffsets[k], out.Sets[k], source))
            return false;
    }
    const TCalibrationSets &sets = Core().Calibration;
    for (std::size_t axis = 0; axis < 3; ++axis)
        out.AxisReference[axis] = CalcPolynomial(sets.Temperature, ReferenceDegree, out.Sets[axis][0]);
    const RegisterImage &image = CalibrationSourceImage(source);
    out.ReferenceWord = DecodeImage(QStringLiteral("Magnetic reference"), [&] {
        // High register times 256 plus the low one; for example, 0x12 and 0x34 give 0x1234.
        return static_cast<std::uint16_t>(256 * image[MagneticReferenceHigh] + image[MagneticReferenceLow]);
    });
    return true;
}

} // namespace pelagon
