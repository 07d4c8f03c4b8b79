#pragma once

#include "conversion/families/tilt_settings.h"
#include "core/frames/linear_estimation_setting.h"
#include "core/frames/offset_setting.h"
#include "platform/date_time.h"

#include <QString>

#include <array>
#include <cstdint>

namespace pelagon {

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
    // The pressure dialog's estimation tick, which a reconversion passes on;
    // a retrieval passes its at-retrieval twin instead.
    bool PressureEstimationOn = false;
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

    // The "use at next data retrieval" flags of the angle dialogs; what they
    // switch lives in the conversion's angle settings.
    bool TiltOffsetAtRetrieve = false;
    bool CompassOffsetAtRetrieve = false;
    bool TiltRangeAtRetrieve = false;
    bool CompassRangeAtRetrieve = false;
    // Raw extremes of the last conversion.
    TAxisLimits StatisticsXYZ{1500, 2500, 1500, 2500, 1500, 2500};
    TAxisLimits StatisticsUVW{15000, 25000, 15000, 25000, 15000, 17000};
};

} // namespace pelagon
