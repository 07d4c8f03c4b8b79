#pragma once

#include "core/reports/report_text.h"
#include "platform/register_image.h"

#include <QString>
#include <QStringList>

namespace pelagon {

// The readable calibration report (.RCI) and the bare constant list (.CAT)
// of the current recorder, built together because each constant block is
// also listed in the .CAT right after it.
struct TCalibrationReport {
    TReportText Rci;
    QStringList Cat;
};

// The general report, for every type but the Ti/Paine and load-cell
// recorders; the constants and ranges must have been checked and decoded.
TCalibrationReport BuildCalibrationReport(const QString &rciFileName, TDateTime now);

// Writes <rciFileName> and the .CAT beside it; true when both were written.
bool WriteCalibrationReport(const QString &rciFileName);

// The inner-temperature and Paine-pressure recorders (Vostrel JX, and the
// Vostrel QV from firmware 2).
TCalibrationReport BuildCalibrationReportTiPaine(const QString &rciFileName, TDateTime now);
bool WriteCalibrationReportTiPaine(const QString &rciFileName);

// The load-cell recorder; its constants come from the load-cell loader.
TCalibrationReport BuildCalibrationReportLoadCell(const QString &rciFileName, TDateTime now);
bool WriteCalibrationReportLoadCell(const QString &rciFileName);

// The logic recorders' pressure limit lines, without their tabs: the
// image's limit and the factory one, in counts and decimetres; nothing for
// other types.
QStringList PressureLogicLimitLines(const RegisterImage &image);

} // namespace pelagon
