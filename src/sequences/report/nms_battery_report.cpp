/*
 * Builds the NMS report text and writes it to a .NMS file. WriteNmsBatteryReport picks the path,
 * prepares a separate settings image, asks PredictNmsSequence for the estimate and writes through
 * a FileWriter that is committed only when whole. NmsReportLines produces the header from the
 * recorder's model, its firmware and the CDSet of the core state, then appends NmsEstimateLines,
 * which lays out the cycle table and the battery-out, memory-full, RF and experiment-period
 * sections. Lines are tab-led fixed-width text, and the padding helpers keep the columns aligned.
 * On success the sequence state stores the prediction's estimate and weekly battery usage.
 */
#include "sequences/report/nms_battery_report.h"

#include "core/images/image_errors.h"
#include "core/model/battery_memory.h"
#include "core/model/model_table.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"
#include "core/results/measurement_settings_report.h"
#include "core/services/message_box.h"
#include "core/state/core_state.h"
#include "core/util/application_title.h"
#include "core/util/base_name.h"
#include "core/util/text_format.h"
#include "platform/app_paths.h"
#include "platform/file_writer.h"
#include "platform/utf8_text.h"
#include "sequences/image/new_settings_image.h"
#include "sequences/sequence_state.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pelagon {

namespace {

const QString DashedLine = QStringLiteral("\t----------------------------------------------------");

// Recorders whose cycle tables get a header before each cycle of 14 intervals.
constexpr TypeTable<bool> FourteenLineCycleTypes = TypeUnion(TesselLineTypes, TypeSet("25, 31"));
// Types whose primary value 1 prints as Temp.; the others print TD.
constexpr TypeTable<bool> TemperaturePrimaryTypes = TypeSet("2-5, 15, 16, 23, 26, 29");
// Types whose primary values above 1 print Depth.
constexpr TypeTable<bool> DepthSecondaryTypes = TypeSet("2-5, 15, 16");

// Percent field: five characters with one decimal, so 25 prints " 25.0".
QString WidthText(long double value)
{
    return QStringLiteral("%1").arg(static_cast<double>(value), 5, 'f', 1);
}

QString Width(std::int64_t value, int width)
{
    return QStringLiteral("%1").arg(value, width);
}

QString DateText(TDateTime time)
{
    return FormatDateTime(u"ddddd tt", time);
}

// Every result is seven characters wide to keep the Primary column aligned. 0 is Normal and 1 is
// Temp. or TD; higher values print Depth for the depth types, else a label by type number (11, 12,
// 13, 21), else blanks.
QString PrimaryText(TLoggerType type, std::uint8_t primary)
{
    if (primary == 0)
        return QStringLiteral(" Normal");
    if (primary == 1)
        return TemperaturePrimaryTypes[type] ? QStringLiteral(" Temp. ") : QStringLiteral("  TD   ");
    if (DepthSecondaryTypes[type])
        return QStringLiteral(" Depth ");
    switch (TypeNumber(type)) {
    case 11: return QStringLiteral("  P&R  ");
    case 12: return QStringLiteral("Compass");
    case 13: return QStringLiteral(" Sonic ");
    case 21: return QStringLiteral(" Kovra ");
    default: return QStringLiteral("       ");
    }
}

QString CycleHeader(int cycle, bool withRowColumns)
{
    return QStringLiteral("\tCycle %1                                                    Meas.taken").arg(cycle)
           + (withRowColumns ? QStringLiteral("   Interval Def.") : QString());
}

QString ColumnHeader(bool withRowColumns)
{
    // The middle headings come from CDSet.ColumnHeadings, which WriteNmsBatteryReport may set for
    // T variant suffix 3 before this runs.
    return QStringLiteral("\tSeq/Inr      Date&Time      Batt.used(%)  Mem.used(%)   ") + Core().CDSet.ColumnHeadings
           + (withRowColumns ? QStringLiteral("   Primary   Sec-CNT") : QString());
}

// SecondarySensorTotalsTypes outside the T variant get totals split by sensor, plus recordings for
// the sonic and kovra types and analyses for sonic; every other type gets one total.
void TotalsLines(QStringList &lines, std::int32_t total, std::int32_t primary, std::int32_t secondary,
                 std::int32_t recordings, std::int32_t analyses)
{
    const CoreState &core = Core();
    const TLoggerType type = core.CurrentLogger.Model;
    if (SecondarySensorTotalsTypes[type] && !core.CurrentLogger.IsTVariant()) {
        lines << QStringLiteral("\t    Total ") + core.CDSet.SensorLabels[0] + QStringLiteral(" taken    : ")
                     + QString::number(primary);
        lines << QStringLiteral("\t    Total ") + core.CDSet.SensorLabels[1] + QStringLiteral(" taken    : ")
                     + QString::number(secondary);
        if (type == TesselSonicNr || type == TesselKovraNr)
            lines << QStringLiteral("\t    Total recordings taken    : ") + QString::number(recordings);
        if (type == TesselSonicNr)
            lines << QStringLiteral("\t    Total analysis meas. taken: ") + QString::number(analyses);
    } else {
        lines << QStringLiteral("\t    Total meas. taken      : ") + QString::number(total);
    }
}

// Where in the schedule an event falls: days:hours since the start, then cycle, sequence position,
// interval row and measurement.
void PlaceLines(QStringList &lines, std::int32_t days, std::uint16_t hours, std::int32_t cycle, std::uint8_t pos,
                std::uint8_t row, std::int32_t inInterval)
{
    lines << QStringLiteral("\t    After (days:hours)     : ") + QString::number(days) + u':' + QString::number(hours);
    lines << QStringLiteral("\t    In Cycle               : ") + QString::number(cycle);
    lines << QStringLiteral("\t    In sequence            : ") + QString::number(pos);
    lines << QStringLiteral("\t    In Interval            : ") + QString::number(row);
    lines << QStringLiteral("\t    In measurement         : ") + QString::number(inInterval);
}

bool TVariantReport()
{
    return Core().CurrentLogger.IsTVariant();
}

} // namespace

QStringList NmsEstimateLines(const TNmsPrediction &prediction)
{
    const CoreState &core = Core();
    const TLoggerType type = core.CurrentLogger.Model;
    const TNmsEstimate &est = prediction.Estimate;
    const SequenceState &seq = Sequences();
    const long double capacity = NmsReportCapacity();
    const long double memoryBytes = core.CDSet.MemoryBytes;
    const bool tVariant = TVariantReport();
    QStringList lines;

    if (est.LineCount > 0) {
        // Interval and primary columns appear only outside the classic Vostrel types and the T
        // variant.
        const bool rowColumns = !ClassicVostrelTypes[type] && !tVariant;
        const bool tessel = TesselLineTypes[type];
        lines << CycleHeader(1, rowColumns) << ColumnHeader(rowColumns);
        for (int i = 1; i <= est.LineCount; ++i) {
            const bool cycleStart = FourteenLineCycleTypes[type] ? (i == 15 || i == 29 || i == 43)
                                                                 : ClassicVostrelTypes[type] && (i == 3 || i == 5 || i == 7);
            if (cycleStart) {
                const int cycle = FourteenLineCycleTypes[type] ? (i - 1) / 14 + 1 : (i - 1) / 2 + 1;
                lines << QString() << CycleHeader(cycle, rowColumns) << ColumnHeader(rowColumns);
            }
            const TNmsCycleLine &line = est.Lines[std::size_t(i - 1)];
            QString seqText, rowText, primaryText, countText;
            if (tessel) {
                const int position = (i - 1) % 14 + 1;
                const std::uint8_t rowNumber = seq.Nms.NmsReportSequence[std::size_t(position - 1)];
                // The row number is clamped to 1..7 before indexing, so a row of 0 shows row 1's
                // data while rowText still prints 0.
                const TIntervalSummary &row = seq.Nms.NmsReportRows[std::clamp<std::size_t>(rowNumber, 1, 7) - 1];
                seqText = Width(position, 2);
                rowText = Width(rowNumber, 1);
                primaryText = PrimaryText(type, row.Primary);
                countText = row.Primary == 0 ? QStringLiteral("0") : QString::number(row.SecondaryCount);
            } else {
                seqText = rowText = i % 2 == 1 ? QStringLiteral("1") : QStringLiteral("2");
            }
            QString text = QStringLiteral("\t ") + seqText + u'/' + rowText + QStringLiteral("   ")
                           + PadLeftSpaces(19, DateText(line.Time)) + QStringLiteral("     ")
                           + Width(line.BatteryPercent, 3) + QStringLiteral("         ") + Width(line.MemoryPercent, 3);
            // One total column when the sensors are not split; otherwise primary and secondary
            // counts side by side.
            if (!SecondarySensorTotalsTypes[type] || tVariant)
                text += QStringLiteral("         ") + Width(line.Total, 7);
            else
                text += QStringLiteral("      ") + Width(line.Primary, 7) + QStringLiteral("  ") + Width(line.Secondary, 7);
            if (!tVariant)
                text += QStringLiteral("   ") + primaryText + QStringLiteral("    ") + countText;
            lines << text;
        }
        lines << QString();
    }

    if (est.BatteryOut == 1) {
        lines << QStringLiteral("\tBattery ran out            : ") + DateText(est.BatteryOutTime);
        PlaceLines(lines, est.BatteryOutDays, est.BatteryOutHours, est.BatteryOutCycle, est.BatteryOutSequencePos,
                   est.BatteryOutRow, est.BatteryOutInInterval);
        TotalsLines(lines, est.BatteryOutTotal, est.BatteryOutPrimary, est.BatteryOutSecondary,
                    est.BatteryOutRecordings, est.BatteryOutAnalyses);
        // Memory left as a percent of CDSet.MemoryBytes: 32768 of 131072 bytes prints " 25.0".
        lines << QStringLiteral("\t    Memory left (%)        : ") + WidthText(100 * est.BatteryOutMemoryLeft / memoryBytes);
        // Energy percentages are taken against NmsReportCapacity, the same capacity behind the
        // header's start energy.
        lines << QStringLiteral("\t    Battery used (%)       : ") + WidthText(100 * est.BatteryOutEnergy / capacity);
        lines << QString();
    }

    // The memory-full section is always written, whether or not the battery ran out first.
    lines << QStringLiteral("\tMemory full                : ") + DateText(est.MemoryFullTime);
    PlaceLines(lines, est.MemoryFullDays, est.MemoryFullHours, est.MemoryFullCycle, est.MemoryFullSequencePos,
               est.MemoryFullRow, est.MemoryFullInInterval);
    TotalsLines(lines, est.MemoryFullTotal, est.MemoryFullPrimary, est.MemoryFullSecondary, est.Recordings,
                est.Analyses);
    if (LogicTypes[type])
        lines << QStringLiteral("\t    Total meas. saved      : ") + QString::number(est.SavedCount);
    lines << QStringLiteral("\t    Battery used (%)       : ") + WidthText(100 * est.MemoryFullEnergy / capacity);
    lines << QStringLiteral("\t    Battery left (%)       : ") + WidthText(100 * est.MemoryFullEnergyLeft / capacity);

    // RF types add the battery-empty block only when the prediction counts extra transmissions.
    if (RFTypes[type] && prediction.ExtraTransmissions > 0) {
        lines << QString();
        lines << QStringLiteral("\tBattery empty              : ") + DateText(prediction.BatteryEmptyTime);
        lines << QStringLiteral("\t  Extra measurements taken : ") + QString::number(prediction.ExtraMeasurements);
        lines << QStringLiteral("\t  Extra RF transmissions   : ") + QString::number(prediction.ExtraTransmissions);
        lines << QString();
    }
    if (prediction.PeriodReached) {
        lines << QString();
        lines << QStringLiteral("\tExperiment period (") + QString::number(seq.Nms.Options.EstimatedPeriodDays)
                     + QStringLiteral(" days) ended : ") + DateText(prediction.PeriodTime);
        lines << QStringLiteral("\t    Meas. taken      : ") + Width(prediction.PeriodTotal, 6);
        lines << QStringLiteral("\t    Battery used (%) :  ") + WidthText(prediction.PeriodBatteryPercent);
    }
    return lines;
}

// The prediction is default-constructed apart from its estimate, so the RF and period sections
// follow that object's default values.
QStringList NmsEstimateLines(const TNmsEstimate &estimate)
{
    TNmsPrediction prediction;
    prediction.Estimate = estimate;
    return NmsEstimateLines(prediction);
}

QStringList NmsReportLines(const QString &path, const TNmsPrediction &prediction, const RegisterImage &image,
                           TDateTime now)
{
    CoreState &core = Core();
    const TCurrentLogger &logger = core.CurrentLogger;
    const TLoggerType type = logger.Model;
    const std::uint8_t fw = logger.FirmwareVersion;
    const bool tVariant = logger.IsTVariant();
    const TCD_SET &set = core.CDSet;
    const long double capacity = NmsReportCapacity();

    QString measures = Utf8ToQString(MeasuredQuantities[type]);
    long double bytesPerMeasurement = BytesPerMeasurement[type];
    // The high-resolution Orvi stores 2 bytes per measurement instead of the table value.
    if (type == VostrelOrviNr && Sequences().HighResType)
        bytesPerMeasurement = 2.0L;
    // The T variant overrides both by model-name suffix: 3 is temperature and conductivity at 3
    // bytes, 2 is pressure only and anything else temperature only, both at 1.5 bytes.
    if (tVariant) {
        switch (core.ModelNameSuffixIndex) {
        case 3: measures = QStringLiteral("Temperature and Conductivity"); break;
        case 2: measures = QStringLiteral("Pressure only"); break;
        default: measures = QStringLiteral("Temperature only"); break;
        }
        bytesPerMeasurement = core.ModelNameSuffixIndex == 3 ? 3.0L : 1.5L;
    }

    QString version = QString::number(fw);
    // Firmware from the type's new-firmware version adds /MSO, and from its start-date version
    // /RST; firmware 8 with both thresholds at 7 prints 8/MSO/RST.
    if (fw >= NewFirmwareVersion[type])
        version += QStringLiteral("/MSO");
    if (fw >= StartDateVersion[type])
        version += QStringLiteral("/RST");
    if (type == VostrelOrviNr && Sequences().HighResType)
        version += QStringLiteral(" /HighRes");

    QStringList lines;
    lines << QStringLiteral("\tFilename: ") + path;
    lines << u'\t' + ApplicationTitle();
    lines << QStringLiteral("\tFile creation Date & Time  : ") + DateText(now);
    lines << DashedLine;
    lines << QStringLiteral("\tRecorder type              : ") + logger.GetDisplayName();
    lines << QStringLiteral("\tRecorder version           : ") + version;
    lines << QStringLiteral("\tRecorder number            : ") + logger.RecorderID;
    lines << QStringLiteral("\tRecorder measures          : ") + measures;
    // Measurement capacity is memory bytes divided by bytes per measurement, rounded: 131072 bytes
    // at 1.5 gives 87381, and a type with 0 bytes per measurement shows 0.
    const long double perMeasurement = bytesPerMeasurement > 0 ? set.MemoryBytes / bytesPerMeasurement : 0;
    lines << QStringLiteral("\tRecorder memory(byte/meas.): ") + QString::number(set.MemoryBytes) + QStringLiteral(" / ")
                 + QString::number(static_cast<qint64>(std::nearbyint(perMeasurement)));
    // The settings block reads the image that WriteNmsBatteryReport prepared and built, not the
    // core images.
    lines << MeasurementSettingsLines(image, set.StartTime, now);
    if (type == TesselGPSNr) {
        lines << QStringLiteral("\tGPS mesurements scheduled  : ") + QString::number(set.GpsScheduled);
        lines << QStringLiteral("\tSI Scheduled               : ") + QString::number(set.SiScheduled);
    }
    if (LogicTypes[type])
        lines << QStringLiteral("\tScheduled time (%) in water: ") + QString::number(100 - set.TimeOnDeckPercent);
    lines << DashedLine << QString() << QStringLiteral("\tEstimated time duration and battery usage for NMS") << DashedLine;
    lines << QStringLiteral("\tMeasurement starts         : ") + DateText(set.StartTime);
    lines << QStringLiteral("\tBattery energy at start (%): ") + WidthText(100 * set.BatteryEnergy / capacity);
    lines << DashedLine << QString();
    lines << NmsEstimateLines(prediction);
    return lines;
}

QString NmsReportPath()
{
    const CoreState &core = Core();
    const TCurrentLogger &logger = core.CurrentLogger;
    QString folder = Sequences().NmsDirectory;
    // An unset NMS directory falls back to the NMS folder under the data folder.
    if (folder.isEmpty())
        folder = DataFolder() + QStringLiteral("/NMS");
    // A recorder that is not connected is named after its model's file name, a connected one after
    // its recorder ID.
    const QString name = logger.NotConnected ? Utf8ToQString(ModelFileNames[logger.Model]) : logger.RecorderID;
    // The recorder ID comes from the recorder: it must not lead out of the folder.
    if (!name.isEmpty() && !IsPlainBaseName(name))
        return QString();
    return folder + u'/' + name + QStringLiteral(".NMS");
}

QString WriteNmsBatteryReport()
{
    return WriteNmsBatteryReport(Now());
}

QString WriteNmsBatteryReport(TDateTime now)
{
    CoreState &core = Core();
    SequenceState &seq = Sequences();
    const TCurrentLogger &logger = core.CurrentLogger;
    const QString path = NmsReportPath();
    if (path.isEmpty()) {
        ShowLoggedFailure(QStringLiteral("The recorder ID \"") + logger.RecorderID
                              + QStringLiteral("\" cannot be used as a file name\rNo report was written"),
                          QStringLiteral("File name error"));
        return QString();
    }
    // Told with the file and the system's reason, whichever step failed: the
    // report is written aside and takes its name only when whole.
    auto fail = [](const QString &reason) {
        ShowLoggedFailure(reason + QStringLiteral("\rTerminating Calculation"), QStringLiteral("File handle error"),
                          MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
        return QString();
    };

    // Both changes to CDSet are made on the core state before any file work, so they remain even
    // when the write fails.
    if (logger.NotConnected && core.CalcMemorySize > 0)
        core.CDSet.MemoryBytes = core.CalcMemorySize;
    if (logger.IsTVariant() && core.ModelNameSuffixIndex == 3)
        core.CDSet.ColumnHeadings = QStringLiteral("    CT    ");

    // The sequence description comes from an image built apart: the
    // settings a start has just written stay as they are for its reports.
    RegisterImage image = core.NewSettingsImage;
    // The image must reach the type's information-image length: NewSettingsImage when long enough,
    // else RidImage, and when that is short too it is resized to the length.
    const std::size_t length = RecorderTypes[logger.Model].RIDLength;
    if (image.size() < length)
        image = core.RidImage;
    if (image.size() < length)
        image.resize(length);

    // Predicted before the file is opened; its Supported flag decides whether any line is written.
    const TNmsPrediction prediction = PredictNmsSequence();
    FileWriter file;
    QString folderError;
    if (!EnsureFolder(QFileInfo(path).absolutePath(), &folderError))
        return fail(folderError);
    if (!file.open(path))
        return fail(file.errorText());
    // An unsupported prediction writes no lines, yet the empty file is still committed and the
    // estimate stored.
    if (prediction.Supported) {
        try {
            BuildNewSettingsImage(image);
            for (const QString &line : NmsReportLines(path, prediction, image, now))
                file.appendLine(line);
        } catch (const EKelvaraError &e) {
            // Drops the partial file, so no half-written report takes the final name.
            file.discard();
            ShowLoggedFailure(e.Message(), QStringLiteral("Batt. calc. Error"), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
            return QString();
        }
    }
    if (!file.commit())
        return fail(file.errorText());
    // The sequence state takes the estimate only after a successful commit.
    seq.NmsEstimate = prediction.Estimate;
    seq.WeeklyBatteryUsage = prediction.WeeklyBatteryUsage;
    return path;
}

} // namespace pelagon
