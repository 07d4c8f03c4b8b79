/*
 * Writes the files made around starting a new measurement sequence: the raw new-settings image, a
 * text report of the sequence built from the core's new settings image and the sequence state, a
 * per-model start log, and an error report when a start fails. File names join the data path with
 * the recorder ID, which must be a plain base name; otherwise the base is empty and that file is
 * skipped. Report text is gathered as QStringLists by private helpers and handed to
 * WriteReportFile or the event log. The line builders take the time as an argument, and the
 * one-argument overloads pass Now().
 */
#include "sequences/files/sequence_files.h"

#include "core/images/image_errors.h"
#include "core/model/memory_capacity.h"
#include "core/model/model_table.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"
#include "core/reports/recorder_information_report.h"
#include "core/reports/report_text.h"
#include "core/results/measurement_settings_report.h"
#include "core/services/event_log.h"
#include "core/services/main_window_services.h"
#include "core/services/message_box.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/util/application_title.h"
#include "core/util/base_name.h"
#include "core/util/text_format.h"
#include "platform/app_paths.h"
#include "platform/file_writer.h"
#include "platform/utf8_text.h"
#include "sequences/report/nms_battery_report.h"
#include "sequences/sequence_state.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pelagon {

namespace {

using Reg = RegisterImage::Register;

const QString ShortDashes = QStringLiteral("\t----------------------------------------------");
const QString LongDashes = QStringLiteral("\t----------------------------------------------------");
const QString FormFeedLine = QString(QChar(0x0C));
const QString CommunicationLine = QStringLiteral("\t   A communication error occured when");

QString DateText(TDateTime time)
{
    // The date-and-time format shared by the report, the log line and the error report.
    return FormatDateTime(u"ddddd tt", time);
}

// Registers 18..23 as the recorder will read them back: fields out of range
// are replaced; a date that still does not exist gives a box and 1 January 2000.
TDateTime StartedFromPc(const RegisterImage &image)
{
    const int year = 2000 + image[20];
    int month = image[19];
    if (month == 0 || month > 12)
        month = 1;
    int day = image[18];
    if (day == 0 || day > 31)
        day = 1;
    // February days 30 and 31 become 28; 29 February in a non-leap year still fails TryEncodeDate
    // and falls back to 1 January 2000.
    if (month == 2 && day > 29)
        day = 28;
    int hour = image[23];
    if (hour > 23)
        hour = 0;
    int minute = image[22];
    if (minute > 59)
        minute = 0;
    int second = image[21];
    if (second > 59)
        second = 0;
    TDateTime date;
    if (!TryEncodeDate(year, month, day, date)) {
        ShowLoggedFailure(QStringLiteral("Error in recorder start date"), QStringLiteral("DateTime error"),
                          MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
        date = EncodeDate(2000, 1, 1);
    }
    TDateTime time;
    // The result is not checked, since each field has been brought into range above.
    TryEncodeTime(hour, minute, second, 0, time);
    return TDateTime(date.value + time.value);
}

QString MeasuresLine(const TCurrentLogger &logger)
{
    // The line follows the model-name suffix index: 3 or more gives temperature and conductivity,
    // 2 pressure only, and anything lower temperature only.
    if (logger.IsTVariant()) {
        const int suffix = Core().ModelNameSuffixIndex;
        if (suffix >= 3)
            return QStringLiteral("Temperature and Conductivity");
        return suffix == 2 ? QStringLiteral("Pressure only") : QStringLiteral("Temperature only");
    }
    return Utf8ToQString(MeasuredQuantities[logger.Model]);
}

void AppendGpsLines(QStringList &lines, const RegisterImage &image, std::int32_t serial)
{
    lines << QStringLiteral("\tDigital filter : ") + QString::number(image[60]);
    // Register 59 chooses the text: 2 three codes, 1 two codes, any other value sync and parity.
    const int good = image[59];
    lines << QStringLiteral("\tGood definition: ") +
                 (good == 2   ? QStringLiteral("Three equal codes")
                  : good == 1 ? QStringLiteral("Two equal codes")
                              : QStringLiteral("Sync and parity OK"));
    // Serial numbers up to 645 always report global position, whatever register 29 holds.
    if (serial <= 645) {
        lines << QStringLiteral("\tPrim. receive code: Global position")
              << QStringLiteral("\tResolution approx.: 1220 (m)");
        return;
    }
    const int format = image[29];
    // Register 26 holds 0 for west, as the sequence definition codes it.
    const QString latitude = image[25] != 0 ? QStringLiteral("N") : QStringLiteral("S");
    const QString longitude = image[26] != 0 ? QStringLiteral("E") : QStringLiteral("W");
    // Format 0 gives global position. Formats 1 and 2 list the hemispheres from registers 25 and
    // 26, and 2 also lists the sector from 27 and 28. Format 3 gives a fixed-code line, and any
    // other value adds nothing.
    switch (format) {
    case 0:
        lines << QStringLiteral("\tPrim. receive code: Global position")
              << QStringLiteral("\tResolution approx.: 1220(m)");
        break;
    case 1:
    case 2:
        lines << (format == 1 ? QStringLiteral("\tPrim. receive code  : FPS-1. Known N/S and E/W")
                              : QStringLiteral("\tPrim. receive code  : FPS-2. Known N/S, E/W and sector"));
        lines << (format == 1 ? QStringLiteral("\tResolution approx.  : 610(m)")
                              : QStringLiteral("\tResolution approx.  : 70(m)"));
        lines << QStringLiteral("\tLatitude hemisphere : ") + latitude;
        lines << QStringLiteral("\tLongitude hemisphere: ") + longitude;
        if (format == 2) {
            lines << QStringLiteral("\tSector:");
            lines << QStringLiteral("\t   Latitude         : ") + QString::number(image[27]);
            lines << QStringLiteral("\t   Longitude        : ") + QString::number(image[28]);
        }
        break;
    case 3: lines << QStringLiteral("\tPrim. receive code: Fixed FPS-ID code"); break;
    default: break;
    }
}

Reg FactoryLogicRegister(TLoggerType type)
{
    // The first register of the factory-limit pair for each logic type; any other type gives 0, so
    // registers 0 and 1 are read.
    switch (type) {
    case TesselLogicNr: return 324;
    case TesselLogicCTDNr: return 654;
    case TesselLogicPRNr: return 334;
    default: return 0;
    }
}

void AppendLogicLimitLines(QStringList &lines, const RegisterImage &image, TLoggerType type)
{
    const TLogicLevelSetting &logic = Sequences().LogicLevel;
    auto decimetres = [&](int bin) {
        // |bin − Offset| × Resolution / 100 in 64-bit, truncated: bin 600, offset 100 and
        // resolution 20 give 500×20/100 = 100.
        return static_cast<qint64>(std::abs(bin - logic.Offset)) * logic.Resolution / 100;
    };
    const Reg factory = FactoryLogicRegister(type);
    // Both limits are read high byte first: registers holding 1 and 44 give 300.
    const int used = image[59] * 256 + image[60];
    const int original = image[factory] * 256 + image[factory + 1];
    lines << QString();
    lines << QStringLiteral("\tPressure logic limit:   (bin) / (dm)");
    lines << QStringLiteral("\t          To be used:     ") + QString::number(used) + QStringLiteral(" / ") +
                 QString::number(decimetres(used));
    lines << QStringLiteral("\t             Factory:     ") + QString::number(original) + QStringLiteral(" / ") +
                 QString::number(decimetres(original));
}

void AppendGroupLines(QStringList &lines, const TCurrentLogger &logger)
{
    // The group block is added only when the new sequence number, serial and model find a group
    // member.
    const std::optional<TRitGroupMember> member =
        FindGroupMember(Sequences().NewSequenceNumber, logger.Serial, logger.Model);
    if (!member)
        return;
    TReportText block;
    AppendRitGroupBlock(block, *member);
    lines << block.Lines();
}

QStringList EstimateLines()
{
    // The battery report's estimate lines are reused. Only lines starting with the past-tense
    // label are reworded to the future tense, keeping the text after the label.
    QStringList lines = NmsEstimateLines(Sequences().NmsEstimate);
    const QString ranOut = QStringLiteral("\tBattery ran out            : ");
    for (QString &line : lines)
        if (line.startsWith(ranOut))
            line = QStringLiteral("\tBattery runs out           : ") + line.mid(ranOut.size());
    return lines;
}

QString CountsOf(std::uint16_t current, std::uint16_t last)
{
    return QString::number(current) + QStringLiteral(" / ") + QString::number(last);
}

QStringList FailureLines(int code)
{
    // Codes 1..24 give the lines of the error report. Codes 19, 20, 21 and 23 add the page, sector
    // or block reached over its total, taken from the shared flash-erase state; any other code
    // adds no lines.
    const TFlashEraseState &erase = Link().FlashErase;
    auto communication = [](const char *what) {
        return QStringList{CommunicationLine, QStringLiteral("\t   ") + QString::fromLatin1(what)};
    };
    switch (code) {
    case 1: return {CommunicationLine, QStringLiteral("\t   connecting to the DSP unit")};
    case 2: return communication("transmitting FBs from the PC to the Tessel.");
    case 3: return communication("transmitting FBs from the Tessel to the DSP.");
    case 4: return communication("echoing FBs from the DSP to the Tessel.");
    case 5: return communication("echoing FBs from the Tessel to the PC");
    case 6: return {QStringLiteral("\t   The Sonic-FB Comparison test failed")};
    case 7: return communication("transfering new settings to the recorder");
    case 8: return communication("transfering new settings to the CLK");
    case 9: return communication("retrieving the new RID from the recorder");
    case 10: return {QStringLiteral("\t   The RID comparison test failed !")};
    case 11: return communication("clearing the RAM in the recorder");
    case 12: return communication("starting the recorder in a New Measurement Sequnce");
    case 13: return {QStringLiteral("\t   Invalid Start Time")};
    case 14: return {QStringLiteral("\t   Start delay interrupted")};
    case 15: return communication("retrieving the ID from the recorder");
    case 16: return {QStringLiteral("\t   The ID comparison test failed")};
    case 17: return communication("testing the recorder CLK");
    case 18: return {QStringLiteral("\t   The CLK comparison test failed")};
    case 19:
        return {QStringLiteral("\t   The Page Erase operation failed"),
                QStringLiteral("\t   on page ") + CountsOf(erase.Page, erase.PageCount)};
    case 20:
        return {QStringLiteral("\t   The Sector Erase operation failed"),
                QStringLiteral("\t   on sector ") + CountsOf(erase.Sector, erase.SectorCount)};
    case 21:
        return {QStringLiteral("\t   The Flash-1 Block Erase operation failed"),
                QStringLiteral("\t   on Block ") + CountsOf(erase.CurrentBlock[0], erase.LastBlock[0])};
    case 22: return {QStringLiteral("\t   The Flash-1 Total Erase operation failed")};
    case 23:
        return {QStringLiteral("\t   The Flash-2 Block Erase operation failed"),
                QStringLiteral("\t   on Block ") + CountsOf(erase.CurrentBlock[1], erase.LastBlock[1])};
    case 24: return {QStringLiteral("\t   The Flash-2 Total Erase operation failed")};
    default: return {};
    }
}

} // namespace

QString RecorderFileBase()
{
    const QString id = Core().CurrentLogger.RecorderID;
    // Empty when the recorder ID is not a plain base name, and callers then write no file.
    // Otherwise the data path and ID are joined with no separator added.
    if (!IsPlainBaseName(id))
        return QString();
    return MainWindow().GetDataPath() + id;
}

QString SequenceFileBase()
{
    return Sequences().SequenceFileBase;
}

QString MakeSequenceFileBase(std::uint16_t sequenceNumber)
{
    const QString id = Core().CurrentLogger.RecorderID;
    // The sequence number comes before the ID: sequence 12 for recorder A17 gives the data path
    // followed by "12A17".
    if (!IsPlainBaseName(id))
        return QString();
    return MainWindow().GetDataPath() + QString::number(sequenceNumber) + id;
}

bool WriteImageFile(const QString &fileName)
{
    const RegisterImage &image = Core().NewSettingsImage;
    const std::size_t length = Core().CurrentLogger.GetRIDLength();
    // Only the first GetRIDLength() bytes of the new settings image are written; an empty name or
    // a shorter image gives false before any file is opened.
    if (fileName.isEmpty() || image.size() < length)
        return false;
    FileWriter file;
    if (!EnsureFolder(QFileInfo(fileName).absolutePath()) || !file.open(fileName))
        return false;
    file.append(std::string_view(reinterpret_cast<const char *>(image.data()), length));
    // The result is that of commit once the folder exists and the file is open.
    return file.commit();
}

QStringList SequenceReportLines(const QString &fileName, TDateTime now)
{
    // Built inside DecodeImage under the caption "Sequence report"; WriteSequenceReport catches an
    // EKelvaraError thrown from here.
    return DecodeImage(QStringLiteral("Sequence report"), [&] {
        const CoreState &core = Core();
        const TCurrentLogger &logger = core.CurrentLogger;
        const TLoggerType type = logger.Model;
        const SequenceState &seq = Sequences();
        const TSequenceSettings &settings = seq.Nms.Settings;
        const RegisterImage &image = core.NewSettingsImage;
        const TCD_SET &set = core.CDSet;

        QStringList lines;
        lines << QStringLiteral("\tFilename: ") + fileName;
        lines << u'\t' + ApplicationTitle();
        lines << ShortDashes;
        lines << QStringLiteral("\tRecorder type               : ") + logger.GetDisplayName();
        lines << QStringLiteral("\tRecorder number             : ") + logger.RecorderID;
        lines << QStringLiteral("\tRecorder version            : ") + RecorderVersionText(logger);
        lines << QStringLiteral("\tRecorder measures           : ") + MeasuresLine(logger);
        const long double perByte = BytesPerMeasurement[type];
        // Bytes divided by the type's bytes per measurement, rounded to nearest: 65536 bytes at 4
        // per measurement give 16384. A size of zero or less gives 0.
        const qint64 measurements = perByte > 0 ? static_cast<qint64>(std::nearbyint(set.MemoryBytes / perByte)) : 0;
        lines << QStringLiteral("\tRecorder memory(byte/meas.) : ") + QString::number(set.MemoryBytes) +
                     QStringLiteral(" / ") + QString::number(measurements);
        lines << QStringLiteral("\tMeasurement sequence number : ") + QString::number(seq.NewSequenceNumber);
        lines << QStringLiteral("\tRecorder started from PC    : ") + DateText(StartedFromPc(image));
        lines << ShortDashes << QString();
        if (settings.MultiIntervalMode)
            lines << QStringLiteral("\tMeasurement interval def.   : Multiple intervals");
        else
            lines << QStringLiteral("\tMeasurement interval def.   : Single interval = ") + settings.SingleIntervalHms;
        lines << QString();
        // Only TesselSonicNr recorders with firmware above 6 add the level reference line, from
        // register 60.
        if (type == TesselSonicNr && logger.FirmwareVersion > 6)
            lines << QStringLiteral("\tLevel referance number        : ") + QString::number(image[60]) << QString();
        lines << MeasurementSettingsLines(image, set.StartTime, now);
        if (type == TesselGPSNr)
            AppendGpsLines(lines, image, logger.Serial);
        const TFlashEraseState &erase = Link().FlashErase;
        // Sectors are listed for both of these types, pages only for TesselSarvoFNr.
        if (type == TesselSarvoFNr || type == VostrelTDNr) {
            lines << QStringLiteral("\tErased data memory in recorder:");
            if (type == TesselSarvoFNr)
                lines << QStringLiteral("\t     Pages:   ") + QString::number(erase.Page);
            lines << QStringLiteral("\t     Sectors: ") + QString::number(erase.Sector);
        }
        if (LogicTypes[type])
            AppendLogicLimitLines(lines, image, type);
        if (RFTypes[type])
            AppendGroupLines(lines, logger);
        lines << QString() << QStringLiteral("\tEstimated time duration and battery usage for NMS") << LongDashes;
        if (type == TesselGPSNr) {
            lines << QStringLiteral("\tGPS mesurements scheduled  : ") + QString::number(set.GpsScheduled);
            lines << QStringLiteral("\tSI Scheduled               : ") + QString::number(set.SiScheduled);
        }
        if (LogicTypes[type])
            lines << QStringLiteral("\tScheduled time (%) in water: ") + QString::number(100 - set.TimeOnDeckPercent);
        lines << QString();
        const long double capacity = NmsReportCapacity();
        // Energy over capacity as a percent, capped at 100, and 0 when the capacity is not
        // positive: 1500 of 2000 gives "75.0", padded to five characters with one decimal.
        const long double percent = capacity > 0 ? std::min<long double>(100, set.BatteryEnergy * 100.0L / capacity) : 0;
        const QString percentText = QStringLiteral("%1").arg(static_cast<double>(percent), 5, 'f', 1);
        // The low-battery box appears only below 20% and only for a name ending in .MDT, case
        // ignored; other report names never show it.
        if (percent < 20 && fileName.endsWith(QStringLiteral(".MDT"), Qt::CaseInsensitive))
            ShowKelvaraMessage(QStringLiteral("Warning the logger has ") + percentText + QStringLiteral("% battery life left"),
                               QStringLiteral("Low battery"), MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
        lines << QStringLiteral("\tBattery energy at start (%): ") + percentText;
        lines << LongDashes << QString();
        lines << EstimateLines();
        return lines;
    });
}

bool WriteSequenceReport(const QString &fileName)
{
    return WriteSequenceReport(fileName, Now());
}

bool WriteSequenceReport(const QString &fileName, TDateTime now)
{
    // False for an empty name, for a decode error logged with its message, or when the folder
    // cannot be made. Otherwise the result is that of WriteReportFile.
    if (fileName.isEmpty())
        return false;
    QStringList lines;
    try {
        lines = SequenceReportLines(fileName, now);
    } catch (const EKelvaraError &error) {
        EventLog::Add(QStringLiteral("Sequence report ") + fileName + QStringLiteral(" not written: ") + error.Message());
        return false;
    }
    if (!EnsureFolder(QFileInfo(fileName).absolutePath()))
        return false;
    return WriteReportFile(fileName, lines);
}

QString SnmsResultText(int failureCode)
{
    // Codes with no case here, including 21..24, give an empty result text.
    switch (failureCode) {
    case 0: return QStringLiteral("OK");
    case 6: return QStringLiteral("Error   Sonic-FB Comparison test failed");
    case 10: return QStringLiteral("Error   RID Comparison test failed");
    case 13:
    case 14: return QStringLiteral("Error   Invalid start time");
    case 16: return QStringLiteral("Error   ID Comparison test failed");
    case 18: return QStringLiteral("Error   CLK Comparison test failed");
    case 19: return QStringLiteral("Error   Page Erase failed");
    case 20: return QStringLiteral("Error   Sector Erase failed");
    case 1: case 2: case 3: case 4: case 5: case 7: case 8: case 9: case 11: case 12: case 15: case 17:
        return QStringLiteral("Error   Communication fault");
    default: return QString();
    }
}

QString SnmsLogLine(const QString &recorderId, std::uint16_t sequenceNumber, TDateTime now, int failureCode)
{
    // Fixed-width columns: the ID, sequence number and date are padded with spaces to 8, 4 and 19,
    // under the heading that AppendSnmsLog writes.
    return PadLeftSpaces(8, recorderId) + QStringLiteral("     ") + PadLeftSpaces(4, QString::number(sequenceNumber)) +
           QStringLiteral("  ") + PadLeftSpaces(19, DateText(now)) + QStringLiteral("   ") + SnmsResultText(failureCode);
}

QString SnmsLogFileName()
{
    // One log per model, named from the model's file name with .LOG added.
    return Utf8ToQString(ModelFileNames[Core().CurrentLogger.Model]) + QStringLiteral(".LOG");
}

void AppendSnmsLog(int failureCode)
{
    AppendSnmsLog(failureCode, Now());
}

void AppendSnmsLog(int failureCode, TDateTime now)
{
    const QString heading = QStringLiteral("Recorder  Seq.Nr.  Date  ---&---  Time  Result   Description");
    const QString name = SnmsLogFileName();
    const QString line = SnmsLogLine(Core().CurrentLogger.RecorderID, Sequences().NewSequenceNumber, now, failureCode);
    const QStringList header{QStringLiteral("\tFilename: ") + name, QString(), u'\t' + heading,
                             u'\t' + QString(68, u'-')};
    // A log that cannot be written is skipped: the start goes on.
    EventLog::AppendToLogFile(name, {u'\t' + line, FormFeedLine}, header);
    // The event log gets a title, the heading and the same line, whether or not the file append
    // worked.
    EventLog::Add(QStringLiteral("Start New Measurement Sequence"));
    EventLog::Add(heading);
    EventLog::Add(line);
}

QStringList SnmsErrorReportLines(int failureCode, TDateTime now)
{
    QStringList lines;
    lines << QStringLiteral("\t") << ShortDashes;
    lines << QStringLiteral("\tRecorder number             : ") + Core().CurrentLogger.RecorderID;
    lines << QStringLiteral("\tMeasurement sequence number : ") + QString::number(Sequences().NewSequenceNumber);
    lines << QStringLiteral("\tAttempted SNMS Date and Time: ") + DateText(now);
    lines << ShortDashes << QStringLiteral("\t   There was an ERROR in the SNMS procedure") << ShortDashes << QString();
    // The failure's own lines sit between the dash rules; an unknown code leaves that space empty.
    lines << FailureLines(failureCode);
    lines << ShortDashes << QString() << QStringLiteral("\tPlease note that the recorder was NOT started !")
          << QStringLiteral("\t            Please try again.") << FormFeedLine;
    return lines;
}

void WriteSnmsErrorReport(int failureCode)
{
    WriteSnmsErrorReport(failureCode, Now());
}

void WriteSnmsErrorReport(int failureCode, TDateTime now)
{
    const QStringList lines = SnmsErrorReportLines(failureCode, now);
    // The sequence did not start: no file of it is made, or the folder
    // would hold a measurement that never was. The recorder's report of its
    // latest start says what went wrong.
    const QString recorderBase = RecorderFileBase();
    // With no usable recorder ID no report is written, but the attempt is still logged below.
    if (!recorderBase.isEmpty()) {
        const QString path = recorderBase + QStringLiteral(".RDT");
        if (!EnsureFolder(QFileInfo(path).absolutePath()) || !WriteReportFile(path, lines))
            EventLog::Add(QStringLiteral("Error report ") + path + QStringLiteral(" could not be written"));
    }
    // The attempt is logged whether or not its report could be written.
    AppendSnmsLog(failureCode, now);
}

} // namespace pelagon
