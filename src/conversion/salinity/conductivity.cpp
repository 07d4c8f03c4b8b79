/*
 * Converts one raw conductivity count to conductivity and practical salinity. The count is
 * compensated from reference point A, or interpolated between A and B, then clamped and tested for
 * range, with an out-of-range count replaced by the record's value. The calibration polynomial,
 * load correction, offset and linear drift then give conductivity, from which the salinity is
 * derived and clamped.
 */
#include "conversion/formulas/util_conv.h"

#include "conversion/salinity/practical_salinity.h"
#include "conversion/state/conversion_state.h"
#include "core/state/core_state.h"

#include <algorithm>
#include <cmath>

namespace pelagon {

TConductivitySample TUtilConv::ConvertConductivitySample(bool singleSet, std::uint16_t a, TOOR &oor,
                                                         bool offsetFlag, long double pressureDbar,
                                                         std::int32_t measurement, int degree,
                                                         std::uint8_t dvLimitSet, bool skipCompensation,
                                                         std::uint16_t b, long double t, long double raw,
                                                         long double tr, long double salinityT)
{
    const CoreState &core = Core();
    const TCalibrationSets &sets = core.Calibration;
    const TFormulaSettings &f = Conversion().Formulas;
    TConductivitySample r;

    // The compensation is known at the two raw reference points A and B and
    // interpolated linearly in the raw count between them.
    const long double kA = PolyDifference(sets.ConductivityCompensation1, 5, 0, t, raw, tr);
    long double v = kA;
    if (!singleSet) {
        const long double kB = PolyDifference(sets.ConductivityCompensation2, 5, 0, t, raw, tr);
        // When b equals a, the slope is fixed at 1 to avoid dividing by zero. With a=1000, b=3000,
        // kA=1010 and kB=3050, the slope is 2040/2000=1.02, so raw 2000 gives
        // v=1010+1.02*1000=2030.
        const long double slope = b == a ? 1.0L : (kB - kA) / (static_cast<long double>(b) - a);
        v = kA + slope * (raw - a);
    }
    LimitValue(v, 0, 65535);
    r.CompensatedCount = static_cast<std::int32_t>(std::lrintl(v));
    // Computed before skipCompensation, so both counts are reported even when the compensation is
    // not applied.
    r.CompensationCounts = static_cast<std::int32_t>(std::lrintl(v - raw));
    if (skipCompensation)
        v = raw;

    // Rounded and kept within the 16-bit count range for the decimal-value test.
    const auto count = static_cast<std::uint16_t>(std::clamp<long long>(std::llrintl(v), 0, 65535));
    r.DvResult = TestDecimalValueC(count, dvLimitSet, oor);
    if (r.DvResult != OorInside)
        v = oor.DV.Value;

    long double c = PolyValue(core.Coefficients12, degree, core.Coefficients12[0], v);
    // Negative conductivity is floored at 0, which also keeps the resistive form below from
    // dividing by zero.
    if (c < 0)
        c = 0;
    if (f.LoadCorrectionOn) {
        // The resistive form needs a conductivity and a load term; without
        // them it would divide by zero.
        if (f.LoadMeasured > f.LoadReal) {
            if (c != 0 && f.LoadTerm != 0)
                c = 1000 / (1000 / c - 1 / f.LoadTerm);
        } else {
            c = c + f.LoadReal - f.LoadMeasured;
        }
    }
    if (offsetFlag && measurement >= f.ConductivityOffsetFirst)
        c = c - f.ConductivityOffset;
    if (core.ConductivityLinearCorrection.On && measurement >= f.ConductivityLinearFirst)
        c = c + static_cast<long double>(core.ConvertedMeasurementTime.Seconds) * f.ConductivityLinearRate;
    // Only one range test runs: unit 1 tests conductivity, unit 0 tests salinity.
    if (core.SalinityUnits.Unit == 1)
        r.ConductivityUvResult = TestUnitValueC(c, oor);

    long double s = PracticalSalinity(true, pressureDbar, 15.0L, salinityT, ConductivityRatio(c));
    if (core.SalinityUnits.Unit == 0)
        r.SalinityUvResult = TestUnitValueS(s, oor);
    r.Conductivity = c;
    // The clamp to 0..100 applies to the stored salinity only; the unit test above saw the
    // unclamped value.
    r.Salinity = std::clamp(s, 0.0L, 100.0L);
    return r;
}

} // namespace pelagon
