/*
 * Small routines that act on the core state during a conversion run. They reset the three linear
 * corrections and the measurement times, clamp the correction temperature to the calibration
 * range, show the out-of-range message after a conversion, and fit a least-squares line through
 * three points.
 */
#include "core/results/conversion_helpers.h"

#include "core/images/rid_ranges.h"
#include "core/services/message_box.h"
#include "core/state/core_state.h"

#include <algorithm>

namespace pelagon {

void ResetConductivityLinearCorrection()
{
    Core().ConductivityLinearCorrection = TConductivityLinearCorrection{};
}

void ResetPressureLinearCorrection()
{
    TPressureLinearCorrection &correction = Core().PressureLinearCorrection;
    correction.On = false;
    correction.Value = 0;
    correction.SpanDays = 1;
}

void ResetTimeLinearCorrection()
{
    Core().TimeLinearCorrection = TTimeLinearCorrection{};
}

void SetMeasurementTimesToOneDay()
{
    CoreState &core = Core();
    // One day expressed in each unit: 24 hours, 1440 minutes, 86400 seconds; the converted time
    // gets the same span.
    core.TotalMeasurementTime = TMeasurementTime{1, 24, 1440, 86400};
    core.ConvertedMeasurementTime = core.TotalMeasurementTime;
}

void ClearMeasurementTimes()
{
    CoreState &core = Core();
    core.TotalMeasurementTime = TMeasurementTime{};
    core.ConvertedMeasurementTime = TMeasurementTime{};
}

bool LimitToCalibrationRange(long double temperature)
{
    CoreState &core = Core();
    TCorrectionTemperature &correction = core.CorrectionTemperature;
    // The value is stored before the check, so with limiting off the temperature passes through
    // unchanged and the result is false.
    correction.Value = temperature;
    if (!core.LimitTempCorrOTCR)
        return false;
    // A thermistor's degrees fall as its count rises, a platinum sensor's
    // rise: the range is from the lower end to the higher whichever count
    // gave it.
    const TCalibrationRange &range = RidDecoding().Temperature;
    const long double upper = std::max(range.EngAtLow, range.EngAtHigh);
    const long double lower = std::min(range.EngAtLow, range.EngAtHigh);
    if (temperature >= upper)
        correction.Value = upper;
    else if (temperature <= lower)
        correction.Value = lower;
    else
        return false;
    // Values exactly at an end are counted too, because the comparisons include equality.
    ++correction.LimitedCount;
    return true;
}

void ShowOutOfRangeSummary(std::int64_t outsideCalibration, std::int64_t outsideUnitValue)
{
    if (outsideCalibration == 0 && outsideUnitValue == 0)
        return;
    QString text;
    if (outsideCalibration > 0)
        text += QStringLiteral("There are %1 measurements outside calibration range\r").arg(outsideCalibration);
    if (outsideUnitValue > 0)
        text += QStringLiteral("There are %1 measurements outside Unit Value range\r").arg(outsideUnitValue);
    text += QStringLiteral("For more information, please view the\rOOR- and the CIT- files");
    ShowKelvaraMessage(text, QString(), MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
}

bool FitLineThreePoints()
{
    CoreState &core = Core();
    long double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const TFitPoint &point : core.FitPoints) {
        sx += point.X;
        sy += point.Y;
        sxx += point.X * point.X;
        sxy += point.X * point.Y;
    }
    // Normal equations for three points. Example: (0,1), (1,3), (2,5) give sx 3, sy 9, sxx 5, sxy
    // 13, denominator 6, slope (39 − 27) / 6 = 2 and intercept (9 − 6) / 3 = 1.
    const long double denominator = 3 * sxx - sx * sx;
    if (denominator == 0)
        return false;
    core.FitSlope = (3 * sxy - sx * sy) / denominator;
    core.FitIntercept = (sy - core.FitSlope * sx) / 3;
    return true;
}

} // namespace pelagon
