#pragma once

#include "conversion/gps/gps_conversion.h"
#include "conversion/report/conversion_report.h"
#include "conversion/result_files/conversion_files.h"
#include "core/results/result_header.h"
#include "platform/register_image.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace pelagon {

// Header lines of the GPS recorder's own files; the stamp gives the time of
// making. The .DAT and .DAB headers follow the current recorder and units,
// and the .DAT's correction lines what the conversion applies.
QStringList GpsDatHeaderLines(const TAppliedOptions &applied, const THeaderStamp &stamp = {});
QStringList GpsDabHeaderLines(bool reconversion, const THeaderStamp &stamp = {});
QStringList GpsOorHeaderLines(const QString &oorFileName, const THeaderStamp &stamp = {});
// The column lines of the .GPS, .POS and .AGF.
QString GpsFileColumnsLine(QChar separator, bool joinedDateTime);
QString PosFileColumnsLine(QChar separator, bool joinedDateTime);
QString AgfFileColumnsLine(QChar separator, bool joinedDateTime);

// The temperature, pressure and compensation sets of the GPS recorder from
// the image the calibration source names; nullopt after the message that
// ends the conversion has been shown.
std::optional<TGpsCalibration> LoadGpsCalibration(std::uint8_t source);

// Converts the GPS recorder's download fileName (empty: the main window's
// data file with ".DAD") into its result files, as a reconversion or a
// retrieval applies the options (GpsAppliedOptionsFor, decided as it starts,
// into Conversion().Applied). Only a run that reads to the end of the
// download replaces the older files of those names; the totals go to the
// conversion state's GpsTotals. A report, when given, is written with the
// result files and goes into place with them, all or none, and so do the
// companions.
bool ConvertGPSData(bool reconversion, const QString &fileName,
                    const std::optional<TConversionReportOrder> &report = std::nullopt,
                    const TCompanionFiles &companions = {});
bool ConvertGPSData(bool reconversion, const QString &fileName, const THeaderStamp &stamp,
                    const std::optional<TConversionReportOrder> &report = std::nullopt,
                    const TCompanionFiles &companions = {});

} // namespace pelagon
