#pragma once

#include "platform/date_time.h"
#include "sequences/report/nms_estimate.h"

#include <cstdint>

namespace pelagon {

// The sequence just defined, walked forward measurement by measurement from
// CDSet's start time until the memory is full, with the battery and memory it
// costs: what the duration report (.NMS) prints.

// What the prediction finds besides NmsEstimate.
struct TNmsPrediction {
    TNmsEstimate Estimate;
    long double WeeklyBatteryUsage = 0;
    // Radio recorders that go on transmitting once the memory is full.
    std::int32_t ExtraMeasurements = 0;
    std::int32_t ExtraTransmissions = 0;
    TDateTime BatteryEmptyTime;
    // The first moment the sequence reached the experiment period.
    bool PeriodReached = false;
    TDateTime PeriodTime;
    long double PeriodBatteryPercent = 0;
    std::int32_t PeriodTotal = 0;
    // The memory never fills (no step of the sequence stores anything).
    bool NeverFull = false;
    std::uint64_t Rounds = 0;
    bool Supported = true;
};

// Runs the prediction for the current recorder, CDSet and the definition's
// report tables. Shows the box of a type the estimate does not model.
TNmsPrediction PredictNmsSequence();

// The battery capacity the report's percentages are taken of.
long double NmsReportCapacity();

} // namespace pelagon
