/*
 * Rewrites a result data file with single spikes smoothed. FilterSingleSpikes reads the header to
 * find the numbered channels that an enabled spike-table entry names, and the channel that holds a
 * compass sector. It then parses each data row into fields and a time in seconds, and Correct runs
 * over each inner row for each active channel. The output is the header lines followed by the rows
 * joined again. SingleSpikeCorrection loads the .DAT and lets the main window detect its format
 * from the first line. It then filters with the format taken from the settings and replaces the
 * file through FileWriter.
 */
#include "conversion/spikes/spike_filter.h"

#include "conversion/derived/dat_rows.h"
#include "conversion/state/conversion_state.h"
#include "conversion/values/compass_sector.h"
#include "conversion/values/date_time_text.h"
#include "core/results/result_header.h"
#include "core/services/event_log.h"
#include "core/services/main_window_services.h"
#include "core/state/core_state.h"
#include "core/util/kelvara_utils.h"
#include "platform/file_writer.h"
#include "platform/format_float.h"
#include "platform/number_text.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace pelagon {

namespace {

const QString CallerText = QStringLiteral("SingleSpikeCorrection._SingleSpikeCorrection");

// One channel to correct: its spike entry and its number in the header. The flag marks a heading
// channel, whose sector field must follow its corrected value.
struct TActiveChannel {
    const TSpikeRecord *Entry = nullptr;
    int Channel = 0;
    bool CompassHeading = false;
};

// A row's fields, with its time for the window test.
struct TRow {
    QList<QByteArray> Fields;
    long double Seconds = 0;
};

bool IsDigitAt(QByteArrayView text, qsizetype k)
{
    // The bounds test comes first, so a position past the end reads as no digit.
    return k < text.size() && text[k] >= '0' && text[k] <= '9';
}

bool DigitsAt(QByteArrayView text, std::initializer_list<qsizetype> positions)
{
    for (qsizetype k : positions)
        if (!IsDigitAt(text, k))
            return false;
    return true;
}

// Seconds since the calendar's origin, to the millisecond; nothing when the
// texts are not a date and a time as the conversion writes them.
std::optional<long double> RowSeconds(QByteArrayView date, QByteArrayView time, bool monthFirst)
{
    date = date.trimmed();
    time = time.trimmed();
    // Digits at 0, 1, 3, 4, 6 and 7 with a separator between each pair; a ten-character date also
    // needs digits at 8 and 9.
    const bool dateReads = (date.size() == 8 || date.size() == 10) && DigitsAt(date, {0, 1, 3, 4, 6, 7}) &&
                           (date.size() == 8 || DigitsAt(date, {8, 9}));
    if (!dateReads || time.size() < 8 || !DigitsAt(time, {0, 1, 3, 4, 6, 7}))
        return std::nullopt;
    const TDateTime when =
        ParseDateTimeText(QString::fromLatin1(date), QString::fromLatin1(time.first(8)), monthFirst);
    // The date-time value counts days, so it is scaled to seconds.
    long double seconds = static_cast<long double>(when.value) * SecsPerDay;
    // Milliseconds come from digits 9 to 11 when they are present, e.g. "250" adds 0.25 s.
    if (time.size() >= 12 && DigitsAt(time, {9, 10, 11}))
        seconds += ((time[9] - '0') * 100 + (time[10] - '0') * 10 + (time[11] - '0')) / 1000.0L;
    // Rounds to whole milliseconds, dropping the rounding noise of the day product.
    return rintl(seconds * 1000) / 1000;
}

std::optional<long double> FieldNumber(const QByteArray &field, char decimalSeparator)
{
    std::string text = field.trimmed().toStdString();
    // The file's decimal separator becomes '.', so with ',' the field "12,5" reads as 12.5.
    for (char &c : text)
        if (c == decimalSeparator)
            c = '.';
    long double value = 0;
    if (!ReadFiniteNumber(text, value))
        return std::nullopt;
    return value;
}

// Channel k's caption and number from a "Channel k:" header line; k 0 when
// the line names no channel.
struct TChannelLine {
    int Channel = 0;
    QString Caption;
};

TChannelLine ChannelLine(const THeaderLine &line)
{
    if (!line.Caption.startsWith(QStringLiteral("Channel")) || line.Values.isEmpty())
        return {};
    bool ok = false;
    // mid(8) skips "Channel" and the character after it; the rest must be a whole number of 1 or
    // more.
    const int k = line.Caption.mid(8).toInt(&ok);
    if (!ok || k < 1)
        return {};
    const QString &name = line.Values.front();
    const qsizetype bracket = name.indexOf(u'(');
    // The caption is the first value up to the bracket, e.g. "Temperature(°C)" gives
    // "Temperature", and it is not trimmed.
    return {k, bracket < 0 ? name : name.left(bracket)};
}

void Correct(TRow &current, const TRow &previous, const TRow &next, const TActiveChannel &active, int fieldIndex,
             int compassField, int compassResolution, const TSpikeFilterFormat &format, int &corrected)
{
    const TSpikeRecord &entry = *active.Entry;
    // A window of 0 or less keeps an enabled entry inert; rows too short for the field are left
    // alone.
    if (entry.TimeWindow <= 0 || fieldIndex >= current.Fields.size() || fieldIndex >= previous.Fields.size() ||
        fieldIndex >= next.Fields.size())
        return;
    const char decimal = static_cast<char>(format.Numbers.DecimalSeparator.toLatin1());
    const auto p = FieldNumber(previous.Fields[fieldIndex], decimal);
    const auto c = FieldNumber(current.Fields[fieldIndex], decimal);
    const auto n = FieldNumber(next.Fields[fieldIndex], decimal);
    if (!p || !c || !n)
        return;
    const long double limit = entry.Limit;
    // With limit 10 and p 20, c 40, n 22, both jumps are at least 10 and |p − n| = 2 is within 5,
    // so c is a spike. With slope correction on, the neighbours need not agree.
    const bool spike = fabsl(*p - *c) >= limit && fabsl(*c - *n) >= limit &&
                       (entry.SlopeCorrection || fabsl(*p - *n) <= limit / 2);
    // With a window of 1 s the neighbours may be up to 2 s apart, which covers rows one second
    // apart.
    const bool close = fabsl(next.Seconds - previous.Seconds) <= 2.0L * entry.TimeWindow;
    if (!spike || !close)
        return;
    const long double mean = (*p + *n) / 2;
    // In the example above, 40 becomes 21, written with the file's number settings.
    current.Fields[fieldIndex] = FloatToStr(mean, format.Numbers).toLatin1();
    ++corrected;
    if (active.CompassHeading && compassField >= 0 && compassField < current.Fields.size())
        current.Fields[compassField] =
            CompassSectorText(compassResolution, static_cast<int>(rintl(mean))).toLatin1();
}

} // namespace

TSpikeFilterFormat SpikeFilterFormatFromSettings()
{
    const CoreState &core = Core();
    TSpikeFilterFormat format;
    // Preference 1 means a blank separator; any other value means a tab.
    format.Separator = core.DataFilePrefs.FieldSeparationPref == 1 ? ' ' : '\t';
    format.SeparateDateTime = core.DataFilePrefs.SeparateDateTimePref == 1;
    format.MonthFirst = core.DataFilePrefs.DateOrderPref == 1;
    format.Numbers = core.DataFormat.DataFileFormat;
    return format;
}

TSpikeFilterResult FilterSingleSpikes(const QByteArray &bytes, const QString &fileName, const TSpikeTable &table,
                                      const TSpikeFilterFormat &format)
{
    TSpikeFilterResult result;
    const TResultHeaderReadResult header = ReadResultFileHeader(bytes, fileName);
    if (!header.Ok) {
        result.Error = header.Error;
        return result;
    }

    std::vector<TActiveChannel> active;
    int compassChannel = 0;
    int compassResolution = 0;
    for (const THeaderLine &line : header.Header.Lines) {
        const TChannelLine channel = ChannelLine(line);
        if (channel.Channel == 0)
            continue;
        // Only the first entry naming the caption counts: when that entry is disabled the search
        // still stops, so a later entry is never used.
        for (const TSpikeRecord &entry : table) {
            if (entry.ChannelNames.contains(channel.Caption)) {
                if (entry.Enabled)
                    active.push_back({&entry, channel.Channel, channel.Caption == QStringLiteral("Comp.Head")});
                break;
            }
        }
        static const QString sectorCaptions[] = {QStringLiteral("Comp.4p"), QStringLiteral("Comp.8p"),
                                                 QStringLiteral("Comp16p")};
        // The last header line with a sector caption wins; resolutions 0, 1 and 2 are 4, 8 and 16
        // points.
        for (int resolution = 0; resolution < 3; ++resolution) {
            if (channel.Caption == sectorCaptions[resolution]) {
                compassChannel = channel.Channel;
                compassResolution = resolution;
            }
        }
    }

    const QList<QByteArray> lines = DatLines(bytes);

    const bool twoDateTimeFields = format.SeparateDateTime || format.Separator == ' ';
    // Field 0 is the record number and 1 or 2 date-time fields follow, so channel k sits at
    // dateTimeFields + k.
    const int dateTimeFields = twoDateTimeFields ? 2 : 1;
    // DataLine is the 1-based line of the first row; without one, every line counts as header and
    // no rows are read.
    const qsizetype headerLines = header.DataLine > 0 ? header.DataLine - 1 : lines.size();

    std::vector<TRow> rows;
    for (qsizetype k = headerLines; k < lines.size(); ++k) {
        const int lineNumber = static_cast<int>(k + 1);
        const QByteArray &line = lines[k];
        // A '#' line after the data begins fails the file; it is not skipped.
        if (line.startsWith('#')) {
            result.Error = DatLineError(fileName, lineNumber, "a header line among the data rows");
            return result;
        }
        std::optional<TDatRowTexts> texts = SplitDatRow(line, format.Separator, twoDateTimeFields);
        if (!texts) {
            result.Error = DatLineError(fileName, lineNumber, "the row has no record number, date and time");
            return result;
        }
        bool numbered = false;
        texts->Fields.at(0).trimmed().toLongLong(&numbered);
        if (!numbered) {
            result.Error = DatLineError(fileName, lineNumber, "the record number is not a whole number");
            return result;
        }
        const auto seconds = RowSeconds(texts->Date, texts->Time, format.MonthFirst);
        if (!seconds) {
            result.Error = DatLineError(fileName, lineNumber, "the date and time do not read");
            return result;
        }
        rows.push_back({std::move(texts->Fields), *seconds});
    }

    // The row before is taken as corrected, the row after as read.
    const int compassField = compassChannel > 0 ? dateTimeFields + compassChannel : -1;
    // With fewer than three rows nothing is corrected.
    for (std::size_t k = 1; k + 1 < rows.size(); ++k)
        for (const TActiveChannel &channel : active)
            Correct(rows[k], rows[k - 1], rows[k + 1], channel, dateTimeFields + channel.Channel, compassField,
                    compassResolution, format, result.CorrectedValues);

    QByteArray &out = result.Output;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (qsizetype k = 0; k < headerLines; ++k)
        out += lines[k] + "\r\n";
    for (const TRow &row : rows)
        out += row.Fields.join(format.Separator) + "\r\n";
    result.Ok = true;
    return result;
}

TSpikeFilterResult SingleSpikeCorrection(const QString &name)
{
    TSpikeFilterResult result;
    const CoreState &core = Core();
    QString datName;
    AssignFileLogged(datName, ChangeFileExt(name, QStringLiteral(".DAT")), CallerText, core.CurrentLogger.RecorderID,
                     core.ProductionMode);
    // Messages name the file without its path.
    const QString shownName = QFileInfo(datName).fileName();

    QFile dat(datName);
    if (!dat.open(QIODevice::ReadOnly)) {
        result.Error = QStringLiteral("Not found: ") + datName;
        return result;
    }
    const QByteArray bytes = dat.readAll();
    // A read error after a good open gets its own message, distinct from a missing file.
    const bool readFailed = dat.error() != QFileDevice::NoError;
    dat.close();
    if (readFailed) {
        result.Error = QStringLiteral("Cannot read ") + datName;
        return result;
    }

    // Only the first line, without its CR, is handed to format detection, which runs before the
    // settings are read for the filter.
    const qsizetype firstLineEnd = bytes.indexOf('\n');
    QByteArray firstLine = bytes.left(firstLineEnd < 0 ? bytes.size() : firstLineEnd);
    if (firstLine.endsWith('\r'))
        firstLine.chop(1);
    MainWindow().DetectDataFileFormat(QString::fromLatin1(firstLine));

    result = FilterSingleSpikes(bytes, shownName, Conversion().SpikeTable, SpikeFilterFormatFromSettings());
    if (!result.Ok)
        return result;

    // The new file takes the old one's place in one step, so a failure at
    // any point leaves the old .DAT whole.
    FileWriter writer;
    writer.open(datName);
    writer.append(result.Output);
    // On a failed commit the filtered bytes remain in Output, but Ok is false and Error holds the
    // writer's text.
    if (!writer.commit()) {
        result.Ok = false;
        result.Error = writer.errorText();
    }
    return result;
}

} // namespace pelagon
