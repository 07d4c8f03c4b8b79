/*
 * Turns the core's calibration sets into the reference temperatures the reports print, each as a
 * value plus a text of two decimals. The pressure, angle and conductivity references each run
 * CalcPolynomial over a temperature set, with the first entry of the matching reference set, and
 * then apply their own range rule. Nothing is cached, so each call reads the calibration and the
 * current logger from Core() afresh.
 */
#include "core/calibration/reference_values.h"

#include "core/state/core_state.h"

#include <array>
#include <cmath>

namespace pelagon {

namespace {

// Passed to every CalcPolynomial call here, so all three references share the same degree.
constexpr int ReferenceDegree = 5;
// The fallback for a conductivity reference outside -5..100, printed as "27.00".
constexpr long double DefaultConductivityReference = 27.0L;

} // namespace

QString ReferenceTemperatureText(long double value)
{
    // Rounds to hundredths first, so the text and the returned value agree: 3.14159 gives 314.159,
    // then 314, then 3.14.
    const long double rounded = std::rint(value * 100) / 100;
    QString text = QString::number(static_cast<double>(rounded), 'f', 2);
    // A small negative value such as -0.001 rounds to -0 and would print "-0.00"; it prints as
    // "0.00" instead.
    if (text == u"-0.00")
        text = QStringLiteral("0.00");
    // Pads on the left to five characters (3.14 becomes " 3.14"); longer texts such as "123.45"
    // are kept whole, not cut.
    return text.rightJustified(5, u' ');
}

TReferenceValue PressureReferenceValue(const TCoefficientSet &temperatureSet)
{
    const TCalibrationSets &sets = Core().Calibration;
    // The light recorder model takes its first entry from the light reference set instead of the
    // pressure reference set; the temperature set passed in is used either way.
    const TCoefficientSet &reference =
        Core().CurrentLogger.Model == TesselBirdNr ? sets.LightReference : sets.PressureReference;
    const long double tref = CalcPolynomial(temperatureSet, ReferenceDegree, reference[0]);
    if (tref < 0 || tref > 50)
        return {0, QStringLiteral("Error: (Tref<0) or (Tref>50)")};
    return {tref, ReferenceTemperatureText(tref)};
}

TReferenceValue AngleReferenceValue(int axis)
{
    const TCalibrationSets &sets = Core().Calibration;
    // Axis 2 picks Y and 3 picks Z; 1 and any other number fall back to X.
    const std::size_t k = axis == 2 || axis == 3 ? static_cast<std::size_t>(axis - 1) : 0;
    const std::array<const TCoefficientSet *, 3> references{&sets.XAngleReference, &sets.YAngleReference,
                                                            &sets.ZAngleReference};
    // Unlike the pressure reference, no range test is made; the value is printed whatever it is.
    const long double value = CalcPolynomial(sets.Temperature, ReferenceDegree, (*references[k])[0]);
    return {value, ReferenceTemperatureText(value)};
}

TReferenceValue ConductivityReferenceValue()
{
    const CoreState &core = Core();
    const TCalibrationSets &sets = core.Calibration;
    const std::size_t type = TypeNumber(core.CurrentLogger.Model);
    // These type numbers evaluate the inner temperature set; every other type uses the plain
    // temperature set.
    const bool inner = type == 1 || type == 25 || type == 30 || type == 31;
    long double tref = CalcPolynomial(inner ? sets.InnerTemperature : sets.Temperature, ReferenceDegree,
                                      sets.ConductivityCompensation1[0]);
    // Unlike the pressure reference, which reports an error, an out-of-range value here is
    // replaced: 120 becomes 27 and prints " 27.00".
    if (tref < -5 || tref > 100)
        tref = DefaultConductivityReference;
    return {tref, ReferenceTemperatureText(tref)};
}

} // namespace pelagon
