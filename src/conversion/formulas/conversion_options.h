#pragma once

#include "core/state/core_state.h"

#include <cstdint>

namespace pelagon {

// What one conversion applies and with what figures: built once when it
// starts, from the settings as they are then, by the rules of its road (a
// retrieval takes the "use at next data retrieval" ticks, a reconversion the
// dialogs' switches), and only for the channels the recorder measures. The
// pass, the GPS recorder's own conversion, the result headers and the
// conversion report all take it, so that a file names what was applied and
// nothing else.
struct TAppliedOptions {
    bool Reconversion = false;

    // The offsets, each with the reference its formula subtracts (the stored
    // value: a positive one is subtracted, a negative one added; 0 when the
    // offset is not applied).
    bool TemperatureOffset = false;
    long double TemperatureReference = 0;
    bool InnerTemperatureOffset = false;
    long double InnerTemperatureReference = 0;
    bool PressureOffset = false;
    long double PressureReference = 0;
    bool LightOffset = false;
    long double LightReference = 0;
    // The conductivity offset, from its first measurement number on.
    bool ConductivityOffset = false;
    long double ConductivityOffsetValue = 0;
    std::int32_t ConductivityOffsetFirst = 0;

    // Linear estimation outside the calibration range; the inner
    // temperature's goes with the temperature's.
    bool TemperatureEstimation = false;
    bool InnerTemperatureEstimation = false;
    bool PressureEstimation = false;
    bool LightEstimation = false;

    // Depth: the gravity (the user's g only in a reconversion asking for
    // it) and the water's density.
    bool UserGravity = false;
    long double Gravity = 9.80665L;
    bool SeawaterDensity = false;

    // The pressure's compensation: at a fixed temperature (a reconversion's
    // option, for recorders that measure temperature and pressure); the
    // pressure-only variant's own reference temperature (else it is
    // compensated at its calibration's reference temperature); and the
    // temperature correction switched off where the formula has one.
    bool FixedTemperatureReference = false;
    long double FixedTemperatureReferenceValue = 20.0L;
    bool PressureOnlyReference = false;
    long double PressureOnlyReferenceValue = 20.0L;
    bool NoTemperatureCorrection = false;

    // The linear corrections over time, with the figures the files name.
    bool PressureLinearCorrection = false;
    std::int32_t PressureLinearValue = 0; // mbar
    std::int32_t PressureLinearSpanDays = 0;
    bool ConductivityLinearCorrection = false;
    std::int32_t ConductivityLinearValue = 0;
    long double ConductivityLinearSpanDays = 0;
    bool ConductivityLoadCorrection = false;
    long double ConductivityLoadMeasured = 0;
    long double ConductivityLoadReal = 0;
    bool TimeCorrection = false;
    std::int32_t TimeCorrectionMinutes = 0;
    std::int32_t TimeCorrectionSpanDays = 0;
    // The dive temperature response shift: decided by the run, which applies
    // it only in a second pass that the intervals allow.
    bool DiveShift = false;

    // The angle recorders' offsets and new ranges: the 3D and tilt offsets,
    // the 2D and compass offsets, the tilt (and 2D) range, the compass range.
    bool AngleOffset = false;
    bool CompassOffset = false;
    bool TiltNewOrigin = false;
    bool CompassNewOrigin = false;

    // The units the values are written in.
    TUnitSetting TemperatureUnits;
    TUnitSetting PressureUnits;
    TUnitSetting SalinityUnits;

    bool operator==(const TAppliedOptions &) const = default;
};

// The options a conversion of the current recorder applies, from the
// settings as they are now: a reconversion's (true) or a retrieval's.
TAppliedOptions AppliedOptionsFor(bool reconversion);
// The same for the GPS recorder's own conversion, which has no estimation,
// linear or time correction, dive shift or channels beyond temperature and
// pressure.
TAppliedOptions GpsAppliedOptionsFor(bool reconversion);

// The temperature a pressure-only variant's pressure is compensated at: its
// own reference when applied, else its calibration's reference temperature.
long double PressureOnlyCompensationTemperature(const TAppliedOptions &applied);

// The figures of the applied set that the formulas read while a pass runs:
// the references they subtract and the pressure estimation switch.
void UseAppliedReferences(const TAppliedOptions &applied);

// The linear estimates outside the calibration range, prepared once the
// calibration constants and the pass's DV limit set are known. The pressure
// line gives bar from a compensated count and runs through the pressure
// polynomial's values at the two ends of the pressure DV limits the pass
// tests against, so that an estimate joins the converted values where the
// test hands over to it. The temperature and inner-temperature estimates
// feed the count on to their polynomials, so their line is the identity:
// an out-of-range count is converted by the polynomial, not replaced.
void PrepareEstimationLines(bool pressure);

} // namespace pelagon
