/*
 * Converts raw counts of temperature, inner temperature and pressure into values in the chosen
 * units. Each conversion applies its decimal-value and unit-value range tests, linear estimation,
 * references and linear drift. The inline bodies TemperatureSample, InnerTemperature and
 * PressureSample serve the public wrappers and ConvertTDSample. ConvertTDSample chains them: the
 * inner temperature yields the correction temperature, the temperature is converted once from the
 * raw count and again from its compensated count, and the pressure count is compensated against
 * the second temperature. ConvertPaineSample takes the ohms and volts path instead. The state
 * written along the way is the estimation counts and the dive-shift raw list.
 */
#include "conversion/formulas/util_conv.h"

#include "conversion/out_of_range/oor_test_steps.h"
#include "conversion/state/conversion_state.h"
#include "core/model/type_tables.h"
#include "core/state/core_state.h"

#include <algorithm>
#include <cmath>

namespace pelagon {

namespace {

std::uint8_t DvLimitSet()
{
    return Conversion().OutOfRange.DvOorMethod;
}

long double ElapsedTime()
{
    // This is the elapsed seconds of the converted range, which the linear drift rates multiply.
    return Core().ConvertedMeasurementTime.Seconds;
}

// A count that the DV test found outside: its linear estimate when asked
// for, else the replacement the test chose.
long double CountAfterDvTest(std::uint8_t result, std::uint16_t raw, const TOOR &oor, bool estimate,
                             TLinearEstimate &estimation)
{
    // A count inside the range passes unchanged and is not counted as estimated.
    if (result == OorInside)
        return raw;
    if (estimate) {
        ++estimation.Count;
        // With the identity line that PrepareEstimationLines sets for temperature, an estimated
        // count keeps its value but is still counted.
        return raw * estimation.Slope + estimation.Intercept;
    }
    return oor.DV.Value;
}

std::uint16_t ClampedCount(long double v)
{
    // The value is rounded to nearest, then clamped: 70000.4 gives 65535 and −3 gives 0.
    return static_cast<std::uint16_t>(std::clamp<long long>(std::llrintl(v), 0, 65535));
}

// Bar to the pressure unit with its UV test; a psi that comes from
// elsewhere replaces the result.
[[gnu::always_inline]] inline std::uint8_t ToPressureUnit(long double &p, bool gravityFlag, TOOR &oor)
{
    const ConversionState &conversion = Conversion();
    const TFormulaSettings &f = conversion.Formulas;
    // User gravity applies only when the caller's flag and the setting are both on. The water
    // density is the running conversion's choice when one is set, else UseSWD.
    const TDepthRule rule{DepthFactor(gravityFlag && f.UserGravityOn, f.UserGravity),
                          DensityFactor(f.ConversionSeawater.value_or(f.UseSWD))};
    const std::uint8_t unit = Core().PressureUnits.Unit;
    const TUvLimits &depth = conversion.OutOfRange.DepthUV;
    std::uint8_t result = 0;
    p = BarToPressureUnit(p, unit, rule, [&](long double &value) {
        // The range test runs inside BarToPressureUnit through this callback. Units 1 and 2 are
        // tested with UnitValueStep, every other unit with BarValueStep.
        result = unit == 1 || unit == 2 ? UnitValueStep(value, oor, depth) : BarValueStep(value, oor, depth);
    });
    return result;
}

[[gnu::always_inline]] inline void ZeroNegative(long double &p)
{
    // Negatives are zeroed after the range test, so the test still sees the negative value.
    if (Core().NoNegativePressure && p < 0)
        p = 0;
}

std::int32_t Round32(long double v)
{
    // lrintl follows the current rounding mode. With the default mode, 2.5 gives 2 and 3.5 gives
    // 4.
    return static_cast<std::int32_t>(std::lrintl(v));
}

// The bodies of the converters below, inline in them and in the TD's sample,
// which runs four of them for every measurement: a call between two steps
// of the arithmetic puts the values in hand through memory, each an 80-bit
// store and load. What they ask of the state and of other units is asked
// before the arithmetic starts.

// ConvertTemperatureSample; freeze: the recorder is the freeze variant.
[[gnu::always_inline]] inline void TemperatureSample(bool collect, std::vector<std::uint16_t> *rawList,
                                                     std::int32_t measurement, bool linearEstimation, bool trefFlag,
                                                     TOOR &oor, bool fixedReference, std::uint16_t raw, bool freeze,
                                                     TTemperatureSample &r)
{
    const CoreState &core = Core();
    ConversionState &conversion = Conversion();
    TFormulaSettings &f = conversion.Formulas;

    if (rawList != nullptr && measurement >= 0) {
        const auto index = static_cast<std::size_t>(measurement);
        if (collect) {
            // A count is appended only when its measurement number is the next index. With 5
            // stored, measurement 5 is added, while a repeat of measurement 3 or a jump to 7 is
            // not.
            if (index == rawList->size())
                rawList->push_back(raw);
        } else if (f.DiveShiftStart <= measurement && measurement <= f.DiveShiftEnd && !rawList->empty()) {
            // The shifted index is clamped to the last stored count. With 100 counts and a shift
            // of 3, measurement 98 reads index 99.
            raw = (*rawList)[std::min(index + f.DiveShift, rawList->size() - 1)];
        }
    }
    // RawUsed records the count after any dive shift, which is the one the tests below see.
    r.RawUsed = raw;

    r.DvResult = DecimalValueStep(raw, DvLimitSet(), oor, conversion.OutOfRange.TemperatureDV);
    r.DvOutOfRange = r.DvResult != OorInside;
    long double x = CountAfterDvTest(r.DvResult, raw, oor, linearEstimation, f.TemperatureEstimate);
    if (freeze)
        x = CalcPolynomial(core.Calibration.Pressure, 2, x);
    r.DecimalValue = x;

    long double t = CalcPolynomial(core.Calibration.Temperature, 5, x);
    // The reference is taken off before the unit-value test, so the test sees the referenced
    // value.
    if (trefFlag)
        t = t - f.TemperatureReference;
    r.UvResult = freeze ? OorInside : UnitValueStep(t, oor, conversion.OutOfRange.TemperatureUV);
    // The correction temperature stays in °C: it is taken before any Fahrenheit conversion.
    r.CorrectionTemperature = fixedReference ? f.FixedTemperatureReferenceValue : t;
    r.Celsius = t;
    r.Celsius2 = t;
    if (core.TemperatureUnits.Unit == 1)
        t = CelsiusToFahrenheit(t);
    r.Value = t;
    r.Value2 = t;
}

[[gnu::always_inline]] inline TInnerTemperature InnerTemperature(std::uint16_t raw, const TCoefficientSet &set,
                                                                 bool linearEstimation, bool referenceFlag, TOOR &oor,
                                                                 bool fixedReference)
{
    const CoreState &core = Core();
    ConversionState &conversion = Conversion();
    TFormulaSettings &f = conversion.Formulas;
    TInnerTemperature r;
    r.DvResult = DecimalValueStep(raw, DvLimitSet(), oor, conversion.OutOfRange.InnerTemperatureDV);
    const long double x = CountAfterDvTest(r.DvResult, raw, oor, linearEstimation, f.InnerTemperatureEstimate);
    long double ti = CalcPolynomial(set, 5, x);
    if (referenceFlag)
        ti = ti - f.InnerTemperatureReference;
    // The correction temperature is taken after the reference is subtracted and before any
    // Fahrenheit conversion.
    r.CorrectionTemperature = fixedReference ? f.FixedTemperatureReferenceValue : ti;
    r.UvResult = UnitValueStep(ti, oor, conversion.OutOfRange.InnerTemperatureUV);
    if (core.InnerTemperatureUnits.Unit == 1)
        ti = CelsiusToFahrenheit(ti);
    r.Value = ti;
    return r;
}

// TUtilConv::ConvertPressureSample; correct: UseTemperatureCorrection of
// its out-of-range case.
[[gnu::always_inline]] inline void PressureSample(bool correct, const TCoefficientSet &compensation,
                                                  const TCoefficientSet &pressure, bool prefFlag, bool gravityFlag,
                                                  long double t, long double tr, std::uint16_t raw, TOOR &oor,
                                                  TPressureSample &r)
{
    const CoreState &core = Core();
    ConversionState &conversion = Conversion();
    TFormulaSettings &f = conversion.Formulas;

    // Without correction the raw count is used as it is. Either way the count is limited to
    // 0..65535 before rounding.
    long double v = correct ? TUtilConv::PolyDifference(compensation, 5, 0, t, raw, tr) : raw;
    TUtilConv::LimitValue(v, 0, 65535);
    r.CompensatedCount = Round32(v);
    r.CompensationCounts = std::llrintl(v - raw);

    r.DvResult = DecimalValueStep(static_cast<std::uint16_t>(r.CompensatedCount), DvLimitSet(), oor,
                                  conversion.OutOfRange.PressureDV);
    long double p = 0;
    // The estimate is applied to the unrounded count v, while the range test judged the rounded
    // one.
    if (r.DvResult != OorInside && f.PressureEstimationOn) {
        p = v * f.PressureEstimate.Slope + f.PressureEstimate.Intercept;
        ++f.PressureEstimate.Count;
    } else {
        // Without estimation, an out-of-range count is replaced by the test's value before the
        // polynomial.
        if (r.DvResult != OorInside)
            v = oor.DV.Value;
        p = TUtilConv::PolyValue(pressure, 5, pressure[0], v);
    }
    if (prefFlag)
        p = p - f.PressureReference;
    // The drift is added in bar, after the reference and before unit conversion.
    if (core.PressureLinearCorrection.On)
        p = p + ElapsedTime() * f.PressureLinearRate;
    r.Bar = p;
    // This is bar·10, i.e. dbar: 2.5 bar gives 25, unless the fixed CTPref pressure is on.
    r.SalinityPressure = f.CTPrefOn ? f.CTPref : p * 10;

    r.UvResult = ToPressureUnit(p, gravityFlag, oor);
    // Value and Value2 both take the result after the unit conversion and zeroing.
    ZeroNegative(p);
    r.Value = p;
    r.Value2 = p;
}

} // namespace

void ConvertTemperatureSample(bool collect, std::vector<std::uint16_t> *rawList, std::int32_t measurement,
                              bool linearEstimation, bool trefFlag, TOOR &oor, bool fixedReference, std::uint16_t raw,
                              TTemperatureSample &r)
{
    TemperatureSample(collect, rawList, measurement, linearEstimation, trefFlag, oor, fixedReference, raw,
                      Core().CurrentLogger.IsFreezeVariant(), r);
}

TInnerTemperature ConvertInnerTemperature(std::uint16_t raw, const TCoefficientSet &set, bool linearEstimation,
                                          bool referenceFlag, TOOR &oor, bool fixedReference)
{
    return InnerTemperature(raw, set, linearEstimation, referenceFlag, oor, fixedReference);
}

void TUtilConv::ConvertPressureSample(bool outOfRangeCase, const TCoefficientSet &compensation,
                                      const TCoefficientSet &pressure, bool prefFlag, bool gravityFlag, long double t,
                                      long double tr, std::uint16_t raw, TOOR &oor, TPressureSample &r)
{
    // The correction switch is resolved here, so the inline body makes no such call.
    PressureSample(UseTemperatureCorrection(outOfRangeCase), compensation, pressure, prefFlag, gravityFlag, t, tr, raw,
                   oor, r);
}

void ConvertTDSample(std::uint16_t rawTi, std::uint16_t rawT, std::uint16_t rawP, const TSampleFlags &flags,
                     const TSampleOOR &oor, std::int32_t measurement, std::vector<std::uint16_t> *rawList,
                     TTDSample &r)
{
    const CoreState &core = Core();
    const TCalibrationSets &sets = core.Calibration;
    const TFormulaSettings &f = Conversion().Formulas;
    // Asked before the arithmetic, which then runs without a call.
    const bool freeze = core.CurrentLogger.IsFreezeVariant();
    // Both answers are taken now, so the choice at the pressure step needs no call.
    const bool correctInside = TUtilConv::UseTemperatureCorrection(false);
    const bool correctOutside = TUtilConv::UseTemperatureCorrection(true);
    r.RawTemperature = rawT;

    const TInnerTemperature ti = InnerTemperature(rawTi, sets.InnerTemperature, flags.LinearEstimation,
                                                  flags.InnerTemperatureReference, oor.InnerTemperature,
                                                  flags.FixedReference);
    r.InnerTemperature = ti.Value;
    r.CorrectionTemperature = ti.CorrectionTemperature;
    r.InnerDvResult = ti.DvResult;
    r.InnerUvResult = ti.UvResult;
    const long double tc = ti.CorrectionTemperature;
    // The pressure's correction temperature, while few values are in hand.
    const long double pressureTc = TUtilConv::CorrectionTemperature(f.FreezeDef.UseFreeze, measurement, tc);

    // The first temperature goes where the second will replace it.
    TemperatureSample(flags.Collect, rawList, measurement, flags.LinearEstimation, flags.TemperatureReference,
                      oor.Temperature, flags.FixedReference, rawT, freeze, r.Temperature);
    // t1 is the temperature from the uncompensated count. It serves only as the reference of the
    // temperature count compensation.
    const long double t1 = r.Temperature.Celsius;
    // The dive shift's raw list took its part in the first conversion; given
    // again it would put the uncompensated count back.
    long double vT = f.SkipTemperatureCountCompensation
        ? rawT
        : TUtilConv::PolyDifference(sets.TemperatureCountCompensation, 5, 0, tc, rawT, t1);
    // The compensated count is limited to 0..65535, then rounded. Its difference from the raw
    // count is kept for the report.
    TUtilConv::LimitValue(vT, 0, 65535);
    r.CompensatedTemperatureCount = vT;
    r.CompensatedTemperatureRounded = Round32(vT);
    r.TemperatureCompensationCounts = r.CompensatedTemperatureRounded - rawT;

    // Every field of r.Temperature now comes from this second call. That includes DvOutOfRange,
    // which picks the pressure's correction below.
    TemperatureSample(flags.Collect, nullptr, measurement, flags.LinearEstimation, flags.TemperatureReference,
                      oor.Temperature, flags.FixedReference,
                      static_cast<std::uint16_t>(std::abs(r.CompensatedTemperatureRounded)), freeze, r.Temperature);
    // The word comes from the decimal value, which may be estimated or replaced, not from the
    // compensated count itself.
    r.TemperatureWord = ClampedCount(std::fabs(r.Temperature.DecimalValue));
    const long double t2 = r.Temperature.Celsius;

    // tref0 is the temperature polynomial evaluated at the first pressure-reference coefficient.
    // It is the other temperature of the pressure count compensation.
    const long double tref0 = CalcPolynomial(sets.Temperature, 5, sets.PressureReference[0]);
    long double vP = f.SkipPressureCountCompensation
        ? rawP
        : TUtilConv::PolyDifference(sets.PressureReference, 5, 0, t2, rawP, tref0);
    TUtilConv::LimitValue(vP, 0, 65535);
    r.CompensatedPressureCount = vP;
    r.CompensatedPressureRounded = Round32(vP);
    r.PressureCompensationCounts = r.CompensatedPressureRounded - rawP;

    // The pressure correction follows the second temperature's range result. The compensated count
    // goes in as PressureSample's raw count, so PressureCountCompensation may compensate it again,
    // at pressureTc against t2.
    PressureSample(r.Temperature.DvOutOfRange ? correctOutside : correctInside, sets.PressureCountCompensation,
                   sets.Pressure, flags.PressureReference, flags.Gravity, pressureTc, t2,
                   static_cast<std::uint16_t>(r.CompensatedPressureRounded), oor.Pressure, r.Pressure);
}

TPaineSample ConvertPaineSample(std::uint16_t rawTi, std::uint16_t rawT, std::uint16_t rawP,
                                const TSampleFlags &flags, const TSampleOOR &oor)
{
    const CoreState &core = Core();
    const TCalibrationSets &sets = core.Calibration;
    const TFormulaSettings &f = Conversion().Formulas;
    TPaineSample r;
    r.RawTemperature = rawT;

    const TInnerTemperature ti = ConvertInnerTemperature(rawTi, sets.InnerTemperature, flags.LinearEstimation,
                                                         flags.InnerTemperatureReference, oor.InnerTemperature,
                                                         flags.FixedReference);
    r.InnerTemperature = ti.Value;
    r.CorrectionTemperature = ti.CorrectionTemperature;
    const long double tc = ti.CorrectionTemperature;
    // t1 comes from a plain conversion: no dive-shift list, no estimation and no fixed reference.
    const long double t1 = ConvertTemperatureSample(false, nullptr, 0, false, flags.TemperatureReference,
                                                    oor.Temperature, false, rawT)
                               .Celsius;

    // These compensations are order 4, unlike the order 5 of the TD path, and their counts are not
    // limited to 0..65535.
    const long double vT = f.SkipTemperatureCountCompensation
        ? rawT
        : TUtilConv::PolyDifference(sets.TemperatureCountCompensation, 4, 0, tc, rawT, t1);
    const long double vP = f.SkipPressureCountCompensation
        ? rawP
        : TUtilConv::PolyDifference(sets.PressureCountCompensation, 4, 0, tc, rawP, t1);
    r.CompensatedTemperatureCount = vT;
    r.CompensatedTemperatureRounded = Round32(vT);
    r.TemperatureCompensationCounts = r.CompensatedTemperatureRounded - rawT;
    r.CompensatedPressureCount = vP;
    r.CompensatedPressureRounded = Round32(vP);
    r.PressureCompensationCounts = r.CompensatedPressureRounded - rawP;

    // Temperature: ohms through the Pt1000 polynomial.
    r.Ohms = CalcPolynomial(sets.T2ohm, 3, vT);
    long double t = CalcPolynomial(sets.Temperature, 4, r.Ohms);
    if (flags.TemperatureReference)
        t = t - f.TemperatureReference;
    r.TemperatureUvResult = TestUnitValueT(t, oor.Temperature);
    r.TemperatureCelsius = t;
    r.Temperature = core.TemperatureUnits.Unit == 1 ? CelsiusToFahrenheit(t) : t;

    // Pressure: volts through the sensor's temperature-dependent quadratic, in psi.
    r.Volts = CalcPolynomial(sets.P2volt, 1, vP);
    const TLoggerType type = core.CurrentLogger.Model;
    // Only VostrelJXnr uses the converted water temperature; every other recorder uses the
    // correction temperature tc. Either is turned into °F for the coefficients.
    const long double tF = CelsiusToFahrenheit(type == VostrelJXnr ? r.TemperatureCelsius : tc);
    const TCoefficientSet &s = sets.Pressure;
    const long double a = s[2] + s[1] * tF + s[0] * tF * tF;
    const long double b = s[5] + s[4] * tF + s[3] * tF * tF;
    const long double c = s[8] + s[7] * tF + s[6] * tF * tF;
    // Each coefficient is quadratic in tF. For example, with a = 1, b = 10, c = 5 and 2 V: psi = 5
    // + 20 + 4 = 29.
    const long double psi = c + b * r.Volts + a * r.Volts * r.Volts;
    long double p = psi / PsiPerBar;
    // Only these recorders carry the correction; any other would use a
    // left-over set.
    if (type == VostrelJXnr && core.CurrentLogger.Serial >= 6)
        p = p + CalcPolynomialDouble(sets.Pcor, 1, p);
    if (flags.PressureReference)
        p = p - f.PressureReference;
    if (core.PressureLinearCorrection.On)
        p = p + ElapsedTime() * f.PressureLinearRate;
    // The range test runs on the bar value after the reference and drift, taken to the pressure
    // unit.
    r.PressureUvResult = ToPressureUnit(p, flags.Gravity, oor.Pressure);
    if (core.PressureUnits.Unit == 3)
        p = psi;
    ZeroNegative(p);
    r.Pressure = p;
    r.Pressure2 = p;
    return r;
}

} // namespace pelagon
