#pragma once

#include "core/frames/linear_estimation_setting.h"
#include "core/frames/offset_setting.h"
#include "platform/date_time.h"

#include <QString>

#include <array>
#include <cstdint>

namespace pelagon {

// Raw limits per axis, each min then max (X, Y, Z or U, V, W).
using TAxisLimits = std::array<std::int16_t, 6>;

// Mid-point and span of one axis of raw limits: (min + max) >> 1, |max - min|.
struct TAxisCentre {
    std::int16_t Mid = 0;
    std::int16_t Span = 0;

    bool operator==(const TAxisCentre &) const = default;
};
std::array<TAxisCentre, 3> AxisCentres(const TAxisLimits &limits);

// The heart-rate filter of the conversion: quality-index and limit filtering.
struct THeartRateFilter {
    bool UseCorrection = false;
    std::uint16_t LimitsWithQi = 0; // 0 disabled, 1 AND, 2 OR
    std::uint16_t Options = 0;      // 0 QI=3, 1 QI=3 and 2, 2 limits only
    std::uint16_t Output = 0;       // 0 as the last good value, 1 removed
    std::uint16_t HighLimit = 600;
    std::uint16_t LowLimit = 200;

    bool operator==(const THeartRateFilter &) const = default;
};

// Where and when a magnetic recorder was deployed and retrieved, and what
// the conversion derives from it: local gravity and the field reference,
// each with its rate per second from the deployment on.
struct TMagneticPosition {
    TDateTime DeploymentDate{0.0};
    int DeploymentHour = 0, DeploymentMinute = 0;
    TDateTime RetrievalDate{0.0};
    int RetrievalHour = 0, RetrievalMinute = 0;
    // Degrees, minutes and seconds of latitude and longitude at each end.
    std::array<int, 3> DeploymentLatitude{}, DeploymentLongitude{};
    std::array<int, 3> RetrievalLatitude{}, RetrievalLongitude{};
    std::int32_t DeploymentField = 0; // nT
    std::int32_t RetrievalField = 0;

    long double Gravity = 9.80665L;  // at deployment, m/s²
    long double GravityRate = 0;     // per second
    long double RateStart = 0;       // the deployment time, seconds
    long double Field = 0;           // nT at deployment
    long double FieldRate = 0;       // nT per second

    bool UsePosition = false;
    bool TemperatureCorrection = false;
    bool UserReferenceOn = false;
    std::int32_t UserReference = 52379; // nT

    bool operator==(const TMagneticPosition &) const = default;
};

// What the reconversion dialogs edit beyond the switches that the formulas
// and the core already keep. The main window persists part of it in the
// recorder's settings file.
struct TReconversionSettings {
    // Start of the reconverted sequence, and the start the last OK accepted.
    TDateTime ReconStartDate{0.0};
    TDateTime ReconStartTime{0.0};
    TDateTime PreviousReconStartDate{2000.0};
    TDateTime PreviousReconStartTime{0.0};
    // The measurement range as last entered.
    bool ReconAllDataSaved = true;
    std::int32_t ReconFirstNrSaved = 1;
    std::int32_t ReconLastNrSaved = 1;
    QString ReconComment;

    TOffsetRecord TemperatureOffset;
    TOffsetRecord InnerTemperatureOffset;
    TOffsetRecord PressureOffset;
    TOffsetRecord LightOffset;
    // The conductivity offset's value and first point live with the
    // formulas; its switches here.
    bool SalinityOffsetOn = false;
    bool SalinityOffsetAtRetrieve = false;

    TLinearEstimationSetting TemperatureEstimation;
    bool PressureEstimationAtRetrieve = false;
    bool LightEstimationAtRetrieve = false;
    bool DensityAdjustAtRetrieve = true;
    bool NoInnerTemperatureCorrection = false;
    // A pressure-only variant of a temperature-only model: its own reference
    // temperature for the pressure, always in use.
    bool TempCorPonly = false;
    long double JustPTref = 20.0L;
    // Light drift: mlux over days.
    std::int32_t LightLinearValue = 0;
    std::uint16_t LightLinearDays = 1;

    THeartRateFilter HeartRateFilter;

    // Angle offsets in degrees (negative: subtract), one set for the 3D,
    // two-axis and tilt recorders, and the magnetic heading offset.
    long double XAdjust = 0, YAdjust = 0, ZAdjust = 0;
    long double MagneticAdjust = 0;
    bool TiltOffsetOn = false, TiltOffsetAtRetrieve = false;
    bool CompassOffsetOn = false, CompassOffsetAtRetrieve = false;
    bool TiltRangeOn = false, TiltRangeAtRetrieve = false;
    TAxisLimits TiltRange{1500, 2500, 1500, 2500, 1500, 2500};
    std::array<TAxisCentre, 3> TiltCentres = AxisCentres(TiltRange);
    bool CompassRangeOn = false, CompassRangeAtRetrieve = false;
    TAxisLimits CompassRange{15000, 25000, 15000, 25000, 15000, 25000};
    std::array<TAxisCentre, 3> CompassCentres = AxisCentres(CompassRange);
    // Raw extremes of the last conversion.
    TAxisLimits StatisticsXYZ{1500, 2500, 1500, 2500, 1500, 2500};
    TAxisLimits StatisticsUVW{15000, 25000, 15000, 25000, 15000, 17000};
    std::uint16_t TiltBoundaryRoundOff = 0;    // 0..45
    std::uint16_t CompassBoundaryRoundOff = 0; // 0..45
    bool NoAngleTemperatureCorrection = false;
    bool Use90SumCorrection = false;
    bool UseTiltForCompass = false;
    bool LastHeadingOnSteepTilt = false;
    bool LastHeadingOnAcceleration = false;
    // Compass mounted off the level: correct with these pitch and roll angles.
    bool PositionCorrectionOn = false;
    std::int16_t PositionPitch = 0, PositionRoll = 0; // -90..90

    TMagneticPosition Magnetic;
};

} // namespace pelagon
