/*
 * Runs the production check of a conductivity calibration run and rebuilds the recorders' backup
 * images. ConductivityTestConversion reads the run file's recorders and hands each, in order, to
 * ConvertItem. ConvertItem reads the recorder's .SCD bath points and .SCS temperatures, writes
 * intermediate tables, fits or reads the polynomial coefficients, measures the worst deviation and
 * saves a comparison table, chart and report. The per-recorder results then form a summary sorted
 * by error. ArcToRbd uses the same run file to copy each recorder's .SCK coefficients into its
 * backup image; every file is named by recorder name plus extension in the run file's folder.
 */
#include "conversion/production/conductivity_test_conversion.h"

#include "conversion/production/calibration_files.h"
#include "conversion/production/conductivity_calibration.h"
#include "conversion/production/least_squares.h"
#include "core/calibration/calibration_sets.h"
#include "core/model/current_logger.h"
#include "core/results/data_table.h"
#include "core/services/event_log.h"
#include "core/services/main_window_services.h"
#include "core/state/core_state.h"
#include "core/util/kelvara_utils.h"
#include "platform/date_time.h"
#include "platform/file_writer.h"
#include "platform/format_float.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace pelagon {
namespace {

// No step of the fitted curve spans more raw counts than this.
constexpr long double MaxCountStep = 50;
// Far more than the 12-bit counts of a bath need; counts from a damaged file
// could otherwise ask for millions of points.
constexpr long double MaxCurvePoints = 100000;

// Failure is reported only at commit, as an EKelvaraError carrying the writer's text.
void WriteWhole(const QString &fileName, const QByteArray &bytes)
{
    FileWriter file;
    file.open(fileName);
    file.append(bytes);
    if (!file.commit())
        throw EKelvaraError(file.errorText());
}

// Same as WriteWhole but line by line; appendLine supplies the line ends.
void WriteLines(const QString &fileName, const QStringList &lines)
{
    FileWriter file;
    file.open(fileName);
    for (const QString &line : lines)
        file.appendLine(line);
    if (!file.commit())
        throw EKelvaraError(file.errorText());
}

// The points of one recorder: mean raw count and reference reading per point
// that was measured.
struct TBathPoints {
    std::vector<long double> Counts;
    std::vector<long double> References;
};

TBathPoints ReadBathPoints(const QString &fileName, int itemNumber)
{
    const TSalinityConversions scd = ParseSalinityConversions(ReadWholeFile(fileName), fileName);
    // A file of one item holds this recorder alone; one of several is indexed
    // by the recorder's place in the run.
    const int item = scd.Items == 1 ? 1 : itemNumber;
    // An item number beyond the file's items would index past Values.
    if (item > scd.Items)
        throw EKelvaraError(fileName + QStringLiteral(" holds no item %1").arg(itemNumber));
    TBathPoints points;
    for (const TSalinityPoint &point : scd.Values[static_cast<std::size_t>(item - 1)]) {
        // Points without counts are dropped, so Counts and References stay the same length and in
        // point order.
        if (point.Counts.empty())
            continue;
        points.Counts.push_back(MeanWithinDeviation(point.Counts));
        points.References.push_back(point.Reference);
    }
    return points;
}

std::unique_ptr<TData> ComparisonTable(TDateTime day, const std::vector<long double> &reference,
                                       const std::vector<long double> &fitted)
{
    auto table = std::make_unique<TData>();
    // Two axes: conductivity and the difference.
    table->AddAxisLine(0, QStringLiteral("Conductivity"), 0xFF0000FFu, false);
    table->AddAxisLine(1, QStringLiteral("Diff"), 0xFFFF0000u, false);
    // Three series, each with 5 decimals: reference and fitted conductivity share axis 0, and
    // their difference sits on axis 1.
    table->AddSeriesLine(0, QStringLiteral("Conductivity Ref"), 0xFF0000FFu, 0, QStringLiteral("CondRef"), 5);
    table->AddSeriesLine(1, QStringLiteral("Conductivity SCK"), 0xFF008000u, 0, QStringLiteral("CondSCK"), 5);
    table->AddSeriesLine(2, QStringLiteral("Diff"), 0xFFFF0000u, 1, QStringLiteral("Diff"), 5);
    table->SetColumnCount(3);
    // The points have no time of their own; a second per point, counted
    // from the start of the run's day, spreads them along the chart's time
    // axis, which then names the day the run was measured.
    for (std::size_t i = 0; i < reference.size(); ++i) {
        // The third point (i = 2) gets row number 3 and time day + 3/SecsPerDay, three seconds
        // into the day.
        table->AddRow(static_cast<std::uint32_t>(i + 1), TDateTime(day.value + static_cast<double>(i + 1) / SecsPerDay),
                      {static_cast<double>(reference[i]), static_cast<double>(fitted[i]),
                       static_cast<double>(reference[i] - fitted[i])});
    }
    return table;
}

TOptimizationItem ConvertItem(const QDir &folder, const QString &name, int itemNumber, int degree, bool fit,
                              TDateTime runDay, const TChartSink &showChart)
{
    const auto path = [&](const char *extension) { return folder.filePath(name + QLatin1String(extension)); };

    // .SCA holds the mean count beside the reference reading of each point.
    const TBathPoints points = ReadBathPoints(path(".SCD"), itemNumber);
    WriteWhole(path(".SCA"), TableFileText({points.Counts, points.References}));

    const TBathValues bath = ParseBathValues(ReadWholeFile(path(".SCS")), path(".SCS"));
    std::vector<long double> conductivity;
    // Each reading is halved to a ratio at the reading temperature and turned into salinity, then
    // into the conductivity of that salinity at the bath temperature.
    for (const long double reading : points.References)
        conductivity.push_back(
            ConductivityFromSalinity(15, bath.BathTemperature, SalinityFrom2Rt(bath.ReadingTemperature, reading)));
    // .SCO reverses the order: conductivity first, then count.
    WriteWhole(path(".SCO"), TableFileText({conductivity, points.Counts}));

    // Sums the same ceil as DensifyCurve to bound the curve's size before any point is built: a
    // gap of 120 counts adds ceil(120/50) = 3.
    long double steps = 0;
    for (std::size_t i = 1; i < points.Counts.size(); ++i)
        steps += std::ceil(std::fabs(points.Counts[i] - points.Counts[i - 1]) / MaxCountStep);
    if (steps > MaxCurvePoints)
        throw EKelvaraError(path(".SCD") + QStringLiteral(": the raw counts lie too far apart"));
    const TCurve curve = DensifyCurve({points.Counts, conductivity}, MaxCountStep);
    // .SCI is written with conductivity before count, like .SCO.
    WriteWhole(path(".SCI"), TableFileText({curve.Y, curve.X}));

    TCoefficientSet coefficients{};
    if (fit) {
        // Fits conductivity as a polynomial in raw count over the densified curve with degree + 1
        // terms; an EMathError from PolyFit propagates, so .SCK is written only after a successful
        // fit.
        const std::vector<long double> fitted =
            PolyFit(curve.X, curve.Y, degree + 1, static_cast<int>(curve.X.size()));
        // Only as many coefficients as both the fit and the set hold are copied; the rest of the
        // set stays zero.
        std::copy_n(fitted.begin(), std::min(fitted.size(), coefficients.size()), coefficients.begin());
        WriteWhole(path(".SCK"), EncodeConstants(coefficients));
    } else {
        // Without a fit, the existing .S11 constants are read and judged instead.
        coefficients = DecodeConstants(ReadWholeFile(path(".S11")), path(".S11"));
    }

    std::vector<long double> fitted;
    TOptimizationItem result{itemNumber, 0, 0};
    // The error is measured at the bath points, not at the densified curve; the first point always
    // sets the maximum, and on a tie the earlier point stays. No points leave the result at zero.
    for (std::size_t i = 0; i < conductivity.size(); ++i) {
        fitted.push_back(CalcPolynomial(coefficients, degree, points.Counts[i]));
        const long double error = std::fabs(conductivity[i] - fitted.back());
        if (i == 0 || error > result.MaxError) {
            result.MaxError = error;
            result.AtConductivity = conductivity[i];
        }
    }

    // Saved to .DAT in the configured data format before the sink receives the table, since the
    // table's ownership moves to it.
    std::unique_ptr<TData> table = ComparisonTable(runDay, conductivity, fitted);
    table->SetOutputFileName(path(".DAT"));
    const TDataFileFormatSettings &format = Core().DataFormat;
    table->SaveToFile(QString(format.DataColumnSeparator), format.DataFileFormat);
    // An empty sink skips the chart; the .DAT is written either way.
    if (showChart)
        showChart(std::move(table), ComparisonChartCaption(name, fit));

    QStringList report;
    // The report lists C0 to C(degree), capped at the set's size, then a blank line and the
    // largest error with the conductivity where it occurs.
    for (int i = 0; i <= degree && i < static_cast<int>(coefficients.size()); ++i)
        report << QStringLiteral("C%1 = %2").arg(i).arg(FloatToStr(coefficients[static_cast<std::size_t>(i)]));
    report << QString() << QStringLiteral("Max error = ") + FloatToStr(result.MaxError) + QStringLiteral(" at ") +
                               FloatToStr(result.AtConductivity);
    // .SKT for fitted and .SKO for read constants keep a recorder's two reports apart.
    WriteLines(path(fit ? ".SKT" : ".SKO"), report);
    return result;
}

} // namespace

TDateTime MeasurementDay(const QString &runFile)
{
    const QDate written = QFileInfo(runFile).lastModified().date();
    TDateTime day;
    // A missing file gives an invalid date, and a date TryEncodeDate refuses also gives a default
    // TDateTime.
    if (!written.isValid() || !TryEncodeDate(written.year(), written.month(), written.day(), day))
        return TDateTime();
    return day;
}

QString ComparisonChartCaption(const QString &recorderName, bool fit)
{
    return recorderName + (fit ? QStringLiteral(" - fit (") + recorderName + QStringLiteral(".SCK)")
                               : QStringLiteral(" - no fit (") + recorderName + QStringLiteral(".S11)"));
}

QStringList OptimizationSummaryLines(const QString &summaryFileName, const TOptimizationReport &report)
{
    // The summary's own name, a blank line and tab-separated column titles come first, then one
    // line per entry in the report's order.
    QStringList lines{summaryFileName, QString(), QStringLiteral("Item nr.\tMax Cond (abs)\t@Cond")};
    for (const TOptimizationItem &item : report)
        lines << QStringLiteral("%1\t%2\t%3").arg(item.ItemNumber).arg(FloatToStr(item.MaxError),
                                                                        FloatToStr(item.AtConductivity));
    return lines;
}

QString ConductivityTestConversion(const QString &runFile, int degree, bool fit, const TChartSink &showChart)
{
    const std::vector<TCalibrationItem> items = ParseCalibrationRun(ReadWholeFile(runFile), runFile);
    const QDir folder = QFileInfo(runFile).absoluteDir();
    const TDateTime runDay = MeasurementDay(runFile);
    TOptimizationReport report;
    // Numbers count from 1 in run-file order, the index ReadBathPoints uses into an .SCD file of
    // several items.
    int itemNumber = 0;
    for (const TCalibrationItem &item : items)
        report.push_back(ConvertItem(folder, item.Name, ++itemNumber, degree, fit, runDay, showChart));
    // stable_sort keeps run-file order among recorders with equal errors.
    std::stable_sort(report.begin(), report.end(),
                     [](const TOptimizationItem &a, const TOptimizationItem &b) { return a.MaxError < b.MaxError; });
    // The extension tells a run with fitted constants from one with read constants.
    const QString summary = ChangeFileExt(runFile, fit ? QStringLiteral("._KT") : QStringLiteral("._KO"));
    WriteLines(summary, OptimizationSummaryLines(summary, report));
    MainWindow().ShowTextFile(summary, false);
    return summary;
}

QString ArcToRbd(const QString &runFile)
{
    const std::vector<TCalibrationItem> items = ParseCalibrationRun(ReadWholeFile(runFile), runFile);
    const QDir folder = QFileInfo(runFile).absoluteDir();
    // Output images go to RBD_New beside the run file, created with any missing parents.
    folder.mkpath(QStringLiteral("RBD_New"));
    const TLoggerType type = Core().CurrentLogger.GetLoggerType();
    const QString listName = ChangeFileExt(runFile, QStringLiteral(".txt"));
    QStringList list{listName, QString()};
    for (const TCalibrationItem &item : items) {
        // The image name comes from the logger type's letters and the serial, which is the name's
        // last four characters, not from the name itself.
        const QString imageName =
            TCurrentLogger::FileIDLetters(type, item.Serial) + QString::number(item.Serial) + QStringLiteral(".RBD");
        try {
            const QString constantsName = folder.filePath(item.Name + QStringLiteral(".SCK"));
            // Decoding and re-encoding refuses a .SCK of the wrong size or with non-finite values;
            // the bytes written are the re-encoded set.
            const QByteArray constants = EncodeConstants(DecodeConstants(ReadWholeFile(constantsName), constantsName));
            QByteArray image = ReadWholeFile(folder.filePath(QStringLiteral("RBD/") + imageName));
            // The image must cover the 120 bytes starting at RbdConductivityOffset; replacing them
            // in place leaves its size unchanged.
            if (image.size() < RbdConductivityOffset + ConstantsFileSize)
                throw EKelvaraError(imageName + QStringLiteral(" is too short for the conductivity constants"));
            image.replace(RbdConductivityOffset, ConstantsFileSize, constants);
            WriteWhole(folder.filePath(QStringLiteral("RBD_New/") + imageName), image);
            // Only images actually written are listed, each entry built from the serial alone.
            list << QStringLiteral("S%1.RBD").arg(item.Serial);
        } catch (const EKelvaraError &error) {
            // One recorder's missing files do not stop the others.
            EventLog::Add(error.Message());
        }
    }
    // Like the summary, the list starts with its own name and a blank line.
    WriteLines(listName, list);
    MainWindow().ShowTextFile(listName, false);
    return listName;
}

} // namespace pelagon
