#pragma once

#include "platform/date_time.h"
#include "platform/register_image.h"
#include "sequences/report/nms_estimate.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace pelagon {

// The duration and battery report (.NMS) of the sequence just defined: the
// definition walked forward measurement by measurement from CDSet's start
// time until the memory is full, with the battery and memory it costs.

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

// The cycle tables and the battery and memory blocks of a prediction: the
// part of the .NMS that the sequence reports print again.
QStringList NmsEstimateLines(const TNmsPrediction &prediction);
// The same from the estimate alone (NmsEstimate of the last report): no
// extra transmissions, no experiment period.
QStringList NmsEstimateLines(const TNmsEstimate &estimate);

// The whole report text, lines without their ends; image is the settings
// image the sequence description is taken from.
QStringList NmsReportLines(const QString &path, const TNmsPrediction &prediction, const RegisterImage &image,
                           TDateTime now);

// Where the report of the current recorder goes: <NMS folder>/<recorder ID or
// type key>.NMS; empty when the recorder ID would
// not stay a plain file name in that folder.
QString NmsReportPath();

// Writes the report as a whole and fills NmsEstimate and WeeklyBatteryUsage;
// returns the file's path, or an empty text when it could not be written
// (after a box naming it; the previous file and results stay).
QString WriteNmsBatteryReport();
QString WriteNmsBatteryReport(TDateTime now);

} // namespace pelagon
