/*
 * Formatting helpers shared by the recorder reports: the quantity text a recorder measures, the
 * text for a status code, fixed-width measurement-kind rows, and count blocks read straight from
 * register image bytes. Rows pad the name to 23 columns and right-align numbers in 7-wide fields
 * so the columns line up under AppendTableHead's titles.
 */
#include "core/reports/recorder_report_lines.h"

#include "core/model/type_tables.h"
#include "core/state/core_state.h"

#include <iterator>

namespace pelagon {

// Non-T models take the per-model table text and leave measurements untouched. T variants choose
// by the core's suffix index: 3, or 4 when the flag is set, is conductivity; 2 is pressure;
// anything else is temperature. Only the conductivity case writes measurements.
QString MeasuresText(const TCurrentLogger &logger, std::int32_t &measurements, bool suffixFourIsConductivity)
{
    if (!logger.IsTVariant())
        return QString::fromUtf8(MeasuredQuantities[logger.Model].data(),
                                 static_cast<qsizetype>(MeasuredQuantities[logger.Model].size()));
    const int suffix = Core().ModelNameSuffixIndex;
    if (suffix == 3 || (suffix == 4 && suffixFourIsConductivity)) {
        // The conductivity variants fill their memory faster.
        measurements = 65374;
        return QStringLiteral("Temperature and Conductivity");
    }
    if (suffix == 2)
        return QStringLiteral("Pressure only");
    return QStringLiteral("Temperature only");
}

QString RecorderStatusText(std::uint8_t status)
{
    // Codes 3 to 6, and any code from 12 up, have no entry and return an empty string, which
    // StatusLine prints as Unknown.
    static const char *const known[] = {
        "Initiated without starting", "Started but no meas. taken", "Eeprom data memory full", nullptr,
        nullptr, nullptr, nullptr, "Measuring OK", "Fatal address write error", "Initiation fault in SNMS",
        "Restart fault: CLK error", "POR before start measuring",
    };
    if (status < std::size(known) && known[status])
        return QLatin1String(known[status]);
    return QString();
}

// Count 42 gives the padded name, five spaces and "42"; with a percent, 8 spaces and the percent
// right-aligned in 7 follow. A name over 23 characters is not cut and shifts the columns.
QString MeasurementKindRow(const QString &name, std::int32_t count, std::optional<std::uint16_t> percent)
{
    QString row = name.leftJustified(23) + QStringLiteral("%1").arg(count, 7);
    if (percent)
        row += QString(8, u' ') + QStringLiteral("%1").arg(*percent, 7);
    return row;
}

QString FirstKindRow(const TMBC_RES &battery, bool withPercent)
{
    return MeasurementKindRow(battery.FirstLabel, battery.PrimaryCount,
                              withPercent ? std::optional(battery.PrimaryMemPercent) : std::nullopt);
}

QString SecondKindRow(const TMBC_RES &battery, bool withPercent)
{
    return MeasurementKindRow(battery.SecondLabel, battery.SecondaryCount,
                              withPercent ? std::optional(battery.SecondaryMemPercent) : std::nullopt);
}

void AppendGpsCounts(TReportText &report, const RegisterImage &image)
{
    // Three bytes, low first: registers 191 to 193 holding 0x10, 0x01, 0 give 272.
    const std::int32_t tdCount = image[191] | (image[192] << 8) | (image[193] << 16);
    report.TabLine(QStringLiteral("Number of TD measurements     : ") + QString::number(tdCount));
    report.TabLine(QStringLiteral("Number of GPS measurements    : ") + QString::number(image.Word(161)));
    report.TabLine(QStringLiteral("Number of GOOD GPS meas.      : ") + QString::number(image.Word(163)));
}

void AppendLogicCounts(TReportText &report, const RegisterImage &image, std::int32_t taken, std::int32_t saved)
{
    report.TabLine(QStringLiteral("Number of measurements taken  : ") + QString::number(taken));
    report.TabLine(QStringLiteral("Number of measurements saved  : ") + QString::number(saved));
    // Register 59 is the high byte and 60 the low one: 1 and 0 give 256.
    report.TabLine(QStringLiteral("Pressure limit (decimal)      : ") + QString::number(image[59] * 256 + image[60]));
}

void AppendRecyclePosition(TReportText &report, std::int64_t recycles, std::int64_t position)
{
    report.TabLine(QStringLiteral("Number of memory recycles     : ") + QString::number(recycles));
    report.TabLine(QStringLiteral("Current no. / pos. of meas.   : ") + QString::number(position));
}

} // namespace pelagon
