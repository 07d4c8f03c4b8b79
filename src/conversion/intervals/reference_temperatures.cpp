#include "conversion/intervals/reference_temperatures.h"

#include "conversion/state/conversion_state.h"
#include "core/images/calibration_values.h"
#include "core/images/image_errors.h"
#include "core/images/image_sources.h"
#include "core/state/core_state.h"

#include <cmath>
#include <span>

namespace pelagon {

namespace {

constexpr int ReferenceDegree = 5;
constexpr long double DefaultConductivityReference = 27.0L;
constexpr std::array<std::int32_t, 6> MagneticRegulationOffsets{360, 410, 460, 540, 590, 640};
constexpr RegisterImage::Register MagneticReferenceLow = 510;
constexpr RegisterImage::Register MagneticReferenceHigh = 511;

QString ReferenceText(long double value)
{
    const long double rounded = std::rint(value * 100) / 100;
    QString text = QString::number(static_cast<double>(rounded), 'f', 2);
    if (text == u"-0.00")
        text = QStringLiteral("0.00");
    return text.rightJustified(5, u' ');
}

QString PressureReferenceText(const TCoefficientSet &temperatureSet)
{
    const TCalibrationSets &sets = Core().Calibration;
    TReferenceTemperatures &references = Conversion().References;
    const TCoefficientSet &reference =
        Core().CurrentLogger.Model == TesselBirdNr ? sets.LightReference : sets.PressureReference;
    const long double tref = CalcPolynomial(temperatureSet, ReferenceDegree, reference[0]);
    if (tref < 0 || tref > 50) {
        references.Pressure = 0;
        references.PressureText = QStringLiteral("Error: (Tref<0) or (Tref>50)");
    } else {
        references.Pressure = tref;
        references.PressureText = ReferenceText(tref);
    }
    return references.PressureText;
}

} // namespace

QString GetTrefText()
{
    return PressureReferenceText(Core().Calibration.Temperature);
}

QString GetTrefTextTi()
{
    return PressureReferenceText(Core().Calibration.InnerTemperature);
}

bool PressureReferredToInnerTemperature(TLoggerType type)
{
    return type == VostrelQVnr || type == VostrelCTDnr;
}

QString GetAngleTrefText(int axis)
{
    const TCalibrationSets &sets = Core().Calibration;
    const std::size_t k = axis == 2 || axis == 3 ? static_cast<std::size_t>(axis - 1) : 0;
    const std::array<const TCoefficientSet *, 3> references{&sets.XAngleReference, &sets.YAngleReference,
                                                            &sets.ZAngleReference};
    TReferenceTemperatures &out = Conversion().References;
    out.Angle[k] = CalcPolynomial(sets.Temperature, ReferenceDegree, (*references[k])[0]);
    out.AngleText[k] = ReferenceText(out.Angle[k]);
    return out.AngleText[k];
}

QString GetConductivityTrefText()
{
    const CoreState &core = Core();
    const TCalibrationSets &sets = core.Calibration;
    const std::size_t type = TypeNumber(core.CurrentLogger.Model);
    const bool inner = type == 1 || type == 25 || type == 30 || type == 31;
    long double tref = CalcPolynomial(inner ? sets.InnerTemperature : sets.Temperature, ReferenceDegree,
                                      sets.ConductivityCompensation1[0]);
    if (tref < -5 || tref > 100)
        tref = DefaultConductivityReference;
    TReferenceTemperatures &out = Conversion().References;
    out.Conductivity = tref;
    out.ConductivityText = ReferenceText(tref);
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
