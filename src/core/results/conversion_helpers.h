#pragma once

#include <QString>

#include <array>
#include <cstdint>

namespace pelagon {

// The linear corrections of the conversion, reset by the routines below.
struct TConductivityLinearCorrection {
    bool On = false;
    std::int32_t Value = 0;
    long double SpanDays = 1.0L;
    long double LowerLimit = 0;
    long double UpperLimit = 0;

    bool operator==(const TConductivityLinearCorrection &) const = default;
};

struct TPressureLinearCorrection {
    bool On = false;
    std::int32_t Value = 0;
    std::uint16_t SpanDays = 1;

    bool operator==(const TPressureLinearCorrection &) const = default;
};

struct TTimeLinearCorrection {
    bool On = false;
    std::int32_t Minutes = 1;
    std::uint16_t SpanDays = 1;
    std::int32_t Offset = 0;

    bool operator==(const TTimeLinearCorrection &) const = default;
};

// A span of measurement time in each unit.
struct TMeasurementTime {
    std::int32_t Days = 0;
    std::int32_t Hours = 0;
    std::int32_t Minutes = 0;
    std::int32_t Seconds = 0;

    bool operator==(const TMeasurementTime &) const = default;
};

// The correction temperature; its limits are the ends of the temperature
// calibration range (RidDecoding().Temperature).
struct TCorrectionTemperature {
    long double Value = 0;
    std::int32_t LimitedCount = 0; // values replaced by a limit, since the pass began

    bool operator==(const TCorrectionTemperature &) const = default;
};

// One (x, y) point of the three-point line fit.
struct TFitPoint {
    long double X = 0;
    long double Y = 0;

    bool operator==(const TFitPoint &) const = default;
};

void ResetConductivityLinearCorrection();
void ResetPressureLinearCorrection();
void ResetTimeLinearCorrection();
void SetMeasurementTimesToOneDay();
void ClearMeasurementTimes();

// Takes x as the correction temperature. With the limit to the calibration
// range on (LimitTempCorrOTCR), a value at or beyond an end of the
// temperature's calibration range, in degrees as the last decoding of the
// information image gave them, becomes that end, is counted, and the result
// is true.
bool LimitToCalibrationRange(long double temperature);

// After a conversion: the numbers of values outside the calibration range
// and outside the unit-value range, in one information box; nothing when both are 0.
void ShowOutOfRangeSummary(std::int64_t outsideCalibration, std::int64_t outsideUnitValue);

// Least-squares line through the core's three FitPoints into FitSlope and
// FitIntercept. False, with both untouched, when the three x are equal.
bool FitLineThreePoints();

} // namespace pelagon
