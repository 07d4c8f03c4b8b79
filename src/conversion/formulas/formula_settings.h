#pragma once

#include <cstdint>
#include <optional>

namespace pelagon {

// A linear estimate of a raw count outside its calibration limits, and how
// many samples took it in the current pass.
struct TLinearEstimate {
    long double Slope = 1.0L;
    long double Intercept = 0.0L;
    std::int32_t Count = 0;

    bool operator==(const TLinearEstimate &) const = default;
};

// A fixed correction temperature for a range of measurement numbers.
struct TFreezeDef {
    bool UseFreeze = false;
    std::int32_t From = 1;
    std::int32_t To = 100;
    long double Temp = 12.34L;

    bool operator==(const TFreezeDef &) const = default;
};

// The settings and references the temperature, pressure and conductivity
// formulas read. The switches kept in the core state (units, negative
// pressure, temperature-correction switches, fixed reference option, the
// linear-correction On flags) are read there.
struct TFormulaSettings {
    // References subtracted on request: the figures of the conversion's
    // applied set (TAppliedOptions), which a pass hands the formulas here
    // (UseAppliedReferences).
    long double TemperatureReference = 0;      // Tref, °C
    long double InnerTemperatureReference = 0; // °C
    long double PressureReference = 0;         // Pref, bar

    // Linear estimation outside the calibration range. Temperature and inner
    // temperature are switched on by the pass, pressure by its own switch:
    // the conversion in progress sets it from its applied set (the dialog's
    // tick is TReconversionSettings::PressureEstimationOn).
    TLinearEstimate TemperatureEstimate;
    TLinearEstimate InnerTemperatureEstimate;
    TLinearEstimate PressureEstimate;
    bool PressureEstimationOn = false;

    // Correction temperature used instead of the measured one when the fixed
    // temperature reference option is on.
    long double FixedTemperatureReferenceValue = 20.0L;

    // Dive temperature response shift: the measurements from start to end
    // (counted from 0) take the raw count shifted by DiveShift measurements.
    std::int32_t DiveShiftStart = 0;
    std::int32_t DiveShiftEnd = 0;
    std::uint16_t DiveShift = 0;

    // Pressure linear correction rate, bar per second of the converted range
    // (CoreState::ConvertedMeasurementTime.Seconds; on/off:
    // CoreState::PressureLinearCorrection.On).
    long double PressureLinearRate = 0;

    // Skip the compensation of the raw temperature or pressure count.
    bool SkipTemperatureCountCompensation = false;
    bool SkipPressureCountCompensation = false;
    TFreezeDef FreezeDef;

    // Depth for seawater (density 1.026) instead of fresh water: the user's
    // setting, and the choice of the conversion in progress (its applied
    // set's), which holds only while it runs; outside a conversion the
    // setting rules (the online views).
    bool UseSWD = true;
    std::optional<bool> ConversionSeawater;
    // A user gravitational acceleration for the depth factor.
    bool UserGravityOn = false;
    long double UserGravity = 9.80665L;

    // A fixed pressure for salinity, dbar.
    bool CTPrefOn = false;
    long double CTPref = 0;

    // Conductivity corrections: load (measured M, real R, load term L), an
    // offset from a measurement number on, and a linear rate per second of
    // the converted range from a measurement number on (on/off:
    // CoreState::ConductivityLinearCorrection.On).
    bool LoadCorrectionOn = false;
    long double LoadMeasured = 0;
    long double LoadReal = 0;
    long double LoadTerm = 0;
    long double ConductivityOffset = 0;
    std::int32_t ConductivityOffsetFirst = 0;
    std::int32_t ConductivityLinearFirst = 0;
    long double ConductivityLinearRate = 0;
    // The conductivity dialog's switches: convert the raw conductivity count
    // without its circuit temperature compensation, and write conductivity
    // and salinity as 0 when the count is at the top of its DV range.
    bool NoConductivityTemperatureCorrection = false;
    bool ConductivityZeroWhenDvOor = false;

    // Light: the raw count without the temperature correction; the light
    // dialog's estimation tick (counts outside the calibration range kept as
    // they are, the identity line, instead of replaced), which a reconversion
    // passes on as its switch; the reference (lux) a pass may take off; and a
    // linear drift in lux per second of the converted range.
    bool NoLightTemperatureCorrection = false;
    bool LightEstimationOn = false;
    long double LightReference = 0;
    bool LightLinearCorrectionOn = false;
    long double LightLinearRate = 0;

    bool operator==(const TFormulaSettings &) const = default;
};

} // namespace pelagon
