#include "conversion/intervals/reference_temperatures.h"

#include "conversion/state/conversion_state.h"
#include "core/calibration/reference_values.h"
#include "core/images/calibration_values.h"
#include "core/images/image_errors.h"
#include "core/images/image_sources.h"
#include "core/state/core_state.h"

#include <cmath>
#include <span>

namespace pelagon {

namespace {

constexpr int ReferenceDegree = 5;
constexpr std::array<std::int32_t, 6> MagneticRegulationOffsets{360, 410, 460, 540, 590, 640};
constexpr RegisterImage::Register MagneticReferenceLow = 510;
constexpr RegisterImage::Register MagneticReferenceHigh = 511;

QString KeepPressureReference(const TReferenceValue &reference)
{
    TReferenceTemperatures &references = Conversion().References;
    references.Pressure = reference.Value;
    references.PressureText = reference.Text;
    return references.PressureText;
}

} // namespace

QString GetTrefText()
{
    return KeepPressureReference(PressureReferenceValue(Core().Calibration.Temperature));
}

QString GetTrefTextTi()
{
    return KeepPressureReference(PressureReferenceValue(Core().Calibration.InnerTemperature));
}

bool PressureReferredToInnerTemperature(TLoggerType type)
{
    return type == VostrelQVnr || type == VostrelCTDnr;
}

QString GetAngleTrefText(int axis)
{
    const std::size_t k = axis == 2 || axis == 3 ? static_cast<std::size_t>(axis - 1) : 0;
    const TReferenceValue reference = AngleReferenceValue(axis);
    TReferenceTemperatures &out = Conversion().References;
    out.Angle[k] = reference.Value;
    out.AngleText[k] = reference.Text;
    return out.AngleText[k];
}

QString GetConductivityTrefText()
{
    const TReferenceValue reference = ConductivityReferenceValue();
    TReferenceTemperatures &out = Conversion().References;
    out.Conductivity = reference.Value;
    out.ConductivityText = reference.Text;
    return out.ConductivityText;
}

bool ReadRegulationCoefficients(std::int32_t offset, TCoefficientSet &out, std::uint8_t source)
{
    out.fill(0);
    return CopyValidExtendedValues(CalibrationSourceImage(source), offset, std::span<long double>(out).subspan(1, 5));
}

bool LoadMagneticRegulationConstants(std::uint8_t source)
{
    TMagneticRegulation &regulation = Conversion().MagneticRegulation;
    for (std::size_t k = 0; k < MagneticRegulationOffsets.size(); ++k) {
        if (!ReadRegulationCoefficients(MagneticRegulationOffsets[k], regulation.Sets[k], source))
            return false;
    }
    const TCalibrationSets &sets = Core().Calibration;
    for (std::size_t axis = 0; axis < 3; ++axis)
        regulation.AxisReference[axis] = CalcPolynomial(sets.Temperature, ReferenceDegree, regulation.Sets[axis][0]);
    const RegisterImage &image = CalibrationSourceImage(source);
    regulation.ReferenceWord = DecodeImage(QStringLiteral("Magnetic reference"), [&] {
        return static_cast<std::uint16_t>(256 * image[MagneticReferenceHigh] + image[MagneticReferenceLow]);
    });
    return true;
}

} // namespace pelagon
