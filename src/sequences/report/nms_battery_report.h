#pragma once

#include "platform/date_time.h"
#include "platform/register_image.h"
#include "sequences/report/nms_simulation.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace pelagon {

// The duration and battery report (.NMS) of the sequence just defined, from
// the prediction of nms_simulation.h.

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
