/*
 * Keeps the recorder's clock registers and the PC connection time in .CLK files, and writes the
 * clock reports (.CCT, .CCD, .MCD) from them. A TClockRecord is built from the recorder's clock
 * replies and held in the link state as CurrentClockRecord. It is stored as a fixed 24-byte record
 * beside either the recorder's base path or the measurement's, and read back into
 * CurrentClockRecord or LastClockRecord. The report builders take the time and drift as arguments
 * and only assemble text. The Write*File functions gather those values from the link state and
 * sequence services and hand the text to WriteReportFile.
 */
#include "link/reports/clock_files.h"

#include "core/images/bcd_codec.h"
#include "core/model/current_logger.h"
#include "core/services/main_window_services.h"
#include "core/services/sequence_services.h"
#include "core/state/core_state.h"
#include "core/util/kelvara_utils.h"
#include "platform/file_writer.h"

#include <QFile>
#include <QtEndian>

#include <cstring>

namespace pelagon {

namespace {

// Byte position of the PC time in a .CLK record: the ten register bytes at 0..9 are followed by
// zero bytes up to 16, so the 8-byte double ends exactly at ClockRecordSize 24.
constexpr int PcTimeOffset = 16;
constexpr char ClockDateLabel[] = "Date & Time: ";

QString DateTimeText(TDateTime time)
{
    return FormatDateTime(u"ddddd tt", time);
}

// Every clock report opens the same way: the shared report head with this date label, then a dash
// line of 52.
void AppendClockHead(TReportText &report, const QString &fileName, TDateTime now)
{
    AppendReportHead(report, fileName, now, QString::fromLatin1(ClockDateLabel));
    report.DashLine(52);
}

// Starts a connection block with a blank line, the heading, a dash line and the record's PC time;
// the caller adds any register lines after it, as ClockListingReport does.
void AppendConnection(TReportText &report, const char *heading, const TClockRecord &record)
{
    report.EmptyLine();
    report.TabLine(QString::fromLatin1(heading));
    report.DashLine(42);
    report.TabLine(QStringLiteral("PC-connetion time: ") + DateTimeText(record.PCTime));
}

void AppendDrift(TReportText &report, const std::optional<TClockDrift> &drift)
{
    // With no valid drift the whole section, heading included, is left out rather than printed
    // with empty values.
    if (!drift)
        return;
    report.EmptyLine();
    report.TabLine(QStringLiteral("Drift calculations based on Recorder-Meas.Time v.s. PC-time\""));
    report.DashLine(60);
    report.TabLine(QStringLiteral("Recorder clock drift [sec]    : ") + drift->Seconds);
    report.TabLine(QStringLiteral("Recorder clock drift [ppm]    : ") + drift->Ppm);
}

std::optional<TClockDrift> CurrentDrift()
{
    const ISequenceServices &sequences = SequenceServices();
    // The drift texts come already formatted from the sequence services; when those services call
    // the drift invalid, the nullopt makes AppendDrift skip its section.
    if (!sequences.ClockDriftValid())
        return std::nullopt;
    return TClockDrift{sequences.ClockDriftSecText(), sequences.ClockDriftPpmText()};
}

QString ClkName(const QString &base)
{
    return base + QStringLiteral(".CLK");
}

// Missing: nullopt. A file that exists but gives no whole record is an
// error only for the checked readers.
std::optional<TClockRecord> ReadClk(const QString &path, bool checked, bool &exists)
{
    // exists is set before anything else, so a caller can tell a missing file from one that is
    // present but unusable; a missing file never throws, and only the checked readers throw for an
    // unusable one.
    QFile file(path);
    exists = file.exists();
    if (!exists)
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        if (checked)
            throw EKelvaraError(path + QStringLiteral(": ") + file.errorString());
        return std::nullopt;
    }
    // Only ClockRecordSize bytes are read, so a longer file still decodes from its first 24 bytes;
    // a 20-byte file stops short of the PC time at 16..23 and gives nullopt.
    const std::optional<TClockRecord> record = DecodeClockRecord(file.read(ClockRecordSize));
    if (!record && checked)
        throw EKelvaraError(path + QStringLiteral(": not a clock record"));
    return record;
}

// A .CLK that cannot be read whole leaves the record as it was: a record
// assembled from a fragment would show a clock that never was.
bool ReadInto(const QString &path, TClockRecord &target)
{
    // The target changes only on a whole record; a missing, unopenable or short file returns false
    // and leaves the previous record in place.
    bool exists = false;
    const std::optional<TClockRecord> record = ReadClk(path, false, exists);
    if (record)
        target = *record;
    return record.has_value();
}

bool ReadLastInto(const QString &path)
{
    bool exists = false;
    // Checked read: once the file exists the record is always present, because an unopenable or
    // short file has already thrown, so the dereference below needs no test.
    const std::optional<TClockRecord> record = ReadClk(path, true, exists);
    if (!exists)
        return false;
    Link().LastClockRecord = *record;
    return true;
}

void WriteClk(const QString &path, const TClockRecord &record)
{
    // The encoded record goes through FileWriter and counts only once commit succeeds; a failed
    // commit throws EKelvaraError with the writer's own error text.
    FileWriter writer;
    writer.open(path);
    writer.append(EncodeClockRecord(record));
    if (!writer.commit())
        throw EKelvaraError(writer.errorText());
}

} // namespace

QByteArray EncodeClockRecord(const TClockRecord &record)
{
    // Starts all zero so the six padding bytes between the registers and the PC time stay zero;
    // the registers are copied in stored order, year first, unlike the day-first order of the
    // clock's reply.
    QByteArray bytes(ClockRecordSize, '\0');
    const std::uint8_t registers[] = {record.Year,     record.Month,    record.Day,  record.Second, record.Minute,
                                      record.Hour,     record.Control1, record.Control2, record.Trim, record.Valid};
    std::memcpy(bytes.data(), registers, sizeof registers);
    // The double is written little-endian whatever the host's byte order, matching the read in
    // DecodeClockRecord.
    qToLittleEndian(record.PCTime.value, bytes.data() + PcTimeOffset);
    return bytes;
}

std::optional<TClockRecord> DecodeClockRecord(QByteArrayView bytes)
{
    // Any view shorter than 24 bytes yields nullopt; the padding bytes 10..15 are not checked.
    if (bytes.size() < ClockRecordSize)
        return std::nullopt;
    // Casting each char to uint8_t keeps register values above 127 from turning negative.
    const auto byte = [&](int i) { return static_cast<std::uint8_t>(bytes[i]); };
    TClockRecord record;
    record.Year = byte(0);
    record.Month = byte(1);
    record.Day = byte(2);
    record.Second = byte(3);
    record.Minute = byte(4);
    record.Hour = byte(5);
    record.Control1 = byte(6);
    record.Control2 = byte(7);
    record.Trim = byte(8);
    record.Valid = byte(9);
    record.PCTime = TDateTime(qFromLittleEndian<double>(bytes.data() + PcTimeOffset));
    return record;
}

TClockRecord ClockRecordFromReplies(const TClockReplies &replies, bool newFirmware, TDateTime pcTime)
{
    TClockRecord record;
    // Each reply fills only its own fields, and the fields of an unanswered exchange keep the
    // TClockRecord defaults. The BCD time arrives as day, month, year, second, minute, hour, so a
    // packed 0x23 in time[5] becomes hour 23.
    if (replies.Time) {
        const auto &time = *replies.Time;
        record.Day = BcdToByte(time[0]);
        record.Month = BcdToByte(time[1]);
        record.Year = BcdToByte(time[2]);
        record.Second = BcdToByte(time[3]);
        record.Minute = BcdToByte(time[4]);
        record.Hour = BcdToByte(time[5]);
    }
    if (replies.Control) {
        record.Control1 = (*replies.Control)[0];
        record.Control2 = (*replies.Control)[1];
        // The 12-hour conversion waits until the control bytes are known, because bit 0x20 of
        // control 2 decides it; new firmware never converts.
        if ((record.Control2 & 0x20) == 0 && !newFirmware)
            record.Hour = static_cast<std::uint8_t>(Hour12ToHour24(record.Hour));
    }
    if (replies.Trim)
        record.Trim = *replies.Trim;
    // Valid is 1 only when time, control and trim all answered; a lost trim reply gives 0 even
    // with a full time.
    record.Valid = replies.Time && replies.Control && replies.Trim ? 1 : 0;
    record.PCTime = pcTime;
    return record;
}

QString RecorderClockBase()
{
    // Plain concatenation: the recorder ID is appended to the data path as it comes, with no
    // separator added.
    return MainWindow().GetDataPath() + Core().CurrentLogger.RecorderID;
}

bool ReadRidClkFile()
{
    // The RID and MID readers both load into the same CurrentClockRecord and differ only in the
    // base path.
    return ReadInto(ClkName(RecorderClockBase()), Link().CurrentClockRecord);
}

bool ReadMidClkFile()
{
    return ReadInto(ClkName(Link().MeasurementBaseName), Link().CurrentClockRecord);
}

bool ReadLastRidClkFile()
{
    return ReadLastInto(ClkName(RecorderClockBase()));
}

bool ReadLastMidClkFile()
{
    return ReadLastInto(ClkName(Link().MeasurementBaseName));
}

bool WriteClkFile(bool toMeasurement)
{
    const LinkState &link = Link();
    // The recorder's file is overwritten on every call. The measurement's is written only when
    // absent, so a later call returns false without writing.
    if (!toMeasurement) {
        WriteClk(ClkName(RecorderClockBase()), link.CurrentClockRecord);
        return true;
    }
    const QString path = ClkName(link.MeasurementBaseName);
    if (QFile::exists(path))
        return false;
    WriteClk(path, link.CurrentClockRecord);
    return true;
}

TReportText ClockListingReport(const QString &fileName, TDateTime now, const TClockRecord &record,
                               bool measurement)
{
    TReportText report;
    AppendClockHead(report, fileName, now);
    AppendConnection(report,
                     measurement ? "MID connection time and recorder CLK data"
                                 : "RID connection time and recorder CLK data",
                     record);
    // Shown as a calendar reads, although the record keeps the clock's own order.
    const std::pair<const char *, std::uint8_t> registers[] = {
        {"CLK-Year reg.    : ", record.Year},     {"CLK-Month reg.   : ", record.Month},
        {"CLK-Day reg.     : ", record.Day},      {"CLK-Hour reg.    : ", record.Hour},
        {"CLK-Minute reg.  : ", record.Minute},   {"CLK-Second reg.  : ", record.Second},
        {"CLK-Contr1 reg.  : ", record.Control1}, {"CLK-Contr2 reg.  : ", record.Control2},
        {"CLK-Trim reg.    : ", record.Trim},
    };
    // Each value is printed as the plain decimal of the stored byte; 0x20 in control 2 shows as
    // 32. Valid is kept in the record but not listed.
    for (const auto &[label, value] : registers)
        report.TabLine(QString::fromLatin1(label) + QString::number(value));
    return report;
}

TReportText ClockDriftReport(const QString &fileName, TDateTime now, const TClockRecord *last,
                             const TClockRecord &current, const std::optional<TClockDrift> &drift)
{
    TReportText report;
    AppendClockHead(report, fileName, now);
    // A null last pointer drops the last-connection block, leaving only the current one.
    if (last)
        AppendConnection(report, "Last connection time and recorder CLK data", *last);
    AppendConnection(report, "Current connection time and recorder CLK data", current);
    AppendDrift(report, drift);
    return report;
}

TReportText MeasurementClockReport(const QString &fileName, TDateTime now, const TClockRecord &current,
                                   const std::optional<TClockDrift> &drift)
{
    TReportText report;
    AppendClockHead(report, fileName, now);
    AppendConnection(report, "MID connection time and recorder CLK data", current);
    AppendDrift(report, drift);
    return report;
}

void WriteRidCctFile()
{
    // The path is both the destination and the file name printed in the report head.
    const QString path = RecorderClockBase() + QStringLiteral(".CCT");
    WriteReportFile(path, ClockListingReport(path, Now(), Link().CurrentClockRecord, false));
}

void WriteMidCctFile()
{
    const QString path = Link().MeasurementBaseName + QStringLiteral(".CCT");
    WriteReportFile(path, ClockListingReport(path, Now(), Link().CurrentClockRecord, true));
}

void WriteCcdFile(bool alsoMeasurement)
{
    const LinkState &link = Link();
    // LastClockRecord is shown only when the link state's LastMeasurementClockRead flag is set for
    // a measurement write, or LastRecorderClockRead otherwise.
    const bool lastRead = alsoMeasurement ? link.LastMeasurementClockRead : link.LastRecorderClockRead;
    const TClockRecord *last = lastRead ? &link.LastClockRecord : nullptr;
    // Drift and time are taken once, so the recorder's and the measurement's .CCD carry the same
    // text apart from the file name in the head.
    const std::optional<TClockDrift> drift = CurrentDrift();
    const TDateTime now = Now();

    const QString path = RecorderClockBase() + QStringLiteral(".CCD");
    // When the recorder's .CCD fails, the function returns before the measurement copy is
    // attempted.
    if (!WriteReportFile(path, ClockDriftReport(path, now, last, link.CurrentClockRecord, drift)))
        return;
    if (!alsoMeasurement)
        return;
    const QString measurementPath = link.MeasurementBaseName + QStringLiteral(".CCD");
    // An existing measurement .CCD is kept, just as the measurement's .CLK is.
    if (!QFile::exists(measurementPath))
        WriteReportFile(measurementPath,
                        ClockDriftReport(measurementPath, now, last, link.CurrentClockRecord, drift));
}

void WriteMcdFile()
{
    // Unlike the .CCD, the .MCD has no last-connection block and is written without checking for
    // an existing file.
    const QString path = Link().MeasurementBaseName + QStringLiteral(".MCD");
    WriteReportFile(path, MeasurementClockReport(path, Now(), Link().CurrentClockRecord, CurrentDrift()));
}

} // namespace pelagon
