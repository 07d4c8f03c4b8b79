#include "shell/data_files/data_row_parser.h"

#include "shell/data_files/data_file_format.h"
#include "shell/data_files/data_line_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace pelagon {

namespace {

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.remove_suffix(1);
    return text;
}

// Separators are single characters of the file's own (Latin-1) encoding.
char ByteOf(QChar c)
{
    return c.unicode() < 256 ? static_cast<char>(c.unicode()) : '\0';
}

bool ParseInteger(std::string_view text, std::int64_t &value)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// Reads an unsigned decimal number of at most maxDigits digits at pos.
bool ReadNumber(std::string_view text, std::size_t &pos, int maxDigits, int &value, int &digits)
{
    value = 0;
    digits = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < maxDigits) {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        ++digits;
    }
    return digits > 0;
}

std::string ErrorText(std::string_view field)
{
    return "\"" + std::string(field.substr(0, 40)) + "\" is no number";
}

// Rows read before the table is sized from the file.
constexpr int SampleRows = 256;

// Room for the rows the file still holds, judged by the length of the rows
// read so far, so that a large file's rows are placed once and never moved.
// The header's own count is taken when the file is large enough to hold it
// (rows down to half the length of those read); without one the guess gets
// an eighth more, as later rows may be shorter. Room never used costs no
// memory but address space.
void SizeFromFile(TData &table, const TDataLineReader &reader, std::int64_t sampleBytes, int sampleRows,
                  int declaredRows)
{
    if (sampleBytes <= 0 || sampleRows <= 0)
        return;
    const double rowBytes = static_cast<double>(sampleBytes) / sampleRows;
    const double left = static_cast<double>(reader.BytesLeft()) / rowBytes;
    const double held = table.RowCount();
    const double most = held + 2 * left + 1;
    double rows = declaredRows > 0 && declaredRows <= most ? declaredRows : held + left * 9 / 8 + 1;
    rows = std::min(rows, static_cast<double>(std::numeric_limits<int>::max() / 2));
    table.ReserveRows(static_cast<int>(rows));
}

} // namespace

TDataRowParser::TDataRowParser(const TDataFileReading &format)
    : fieldSeparator_(ByteOf(format.FieldSeparator)), decimalSeparator_(ByteOf(format.DecimalSeparator)),
      dateSeparator_(ByteOf(format.DateSeparator)), timeSeparator_(ByteOf(format.TimeSeparator)),
      joined_(format.JoinedDateTime), twoDigitYearWindow_(format.FormatSettings.TwoDigitYearCenturyWindow)
{
    // The order of the date follows the first of d, m and y in the format text.
    for (const QChar c : format.DateFormat) {
        const QChar lower = c.toLower();
        if (lower == u'm') {
            dayAt_ = 1;
            monthAt_ = 0;
            yearAt_ = 2;
            break;
        }
        if (lower == u'y') {
            yearAt_ = 0;
            monthAt_ = 1;
            dayAt_ = 2;
            break;
        }
        if (lower == u'd')
            break;
    }
    int month = 0;
    int day = 0;
    DecodeDate(Now(), currentYear_, month, day);
}

bool TDataRowParser::ParseTime(std::string_view date, std::string_view time, TDateTime &result) const
{
    std::size_t pos = 0;
    int parts[3] = {};
    int digits[3] = {};
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (pos >= date.size() || date[pos] != dateSeparator_)
                return false;
            ++pos;
        }
        if (!ReadNumber(date, pos, 4, parts[i], digits[i]))
            return false;
    }
    int year = parts[yearAt_];
    if (digits[yearAt_] <= 2) {
        // The century that puts the year at most the window before this one.
        if (twoDigitYearWindow_ > 0) {
            const int threshold = currentYear_ - twoDigitYearWindow_;
            year += threshold / 100 * 100;
            if (year < threshold)
                year += 100;
        } else {
            year += currentYear_ / 100 * 100;
        }
    }
    TDateTime day;
    if (!TryEncodeDate(year, parts[monthAt_], parts[dayAt_], day))
        return false;

    // The time may follow the date in the same text.
    if (pos < date.size()) {
        if (!time.empty())
            return false;
        time = Trim(date.substr(pos));
        if (time.size() == date.size() - pos)
            return false;
    }
    TDateTime clock;
    if (!time.empty()) {
        std::size_t t = 0;
        int hms[3] = {};
        int count = 0;
        int n = 0;
        for (; count < 3; ++count) {
            if (count > 0) {
                if (t >= time.size() || time[t] != timeSeparator_)
                    break;
                ++t;
            }
            if (!ReadNumber(time, t, 2, hms[count], n))
                return false;
        }
        if (count < 2)
            return false;
        int msec = 0;
        if (count == 3 && t < time.size() && (time[t] == decimalSeparator_ || time[t] == '.')) {
            ++t;
            if (!ReadNumber(time, t, 3, msec, n))
                return false;
            for (; n < 3; ++n)
                msec *= 10;
        }
        if (t != time.size())
            return false;
        if (!TryEncodeTime(hms[0], hms[1], hms[2], msec, clock))
            return false;
    }
    result = TDateTime(day.value + (day.value < 0 ? -clock.value : clock.value));
    return true;
}

void TDataRowParser::ParseDataRow(std::string_view line, TData &table)
{
    // Fields up to the first empty one; from there the rest of the row is
    // one last field.
    fields_.clear();
    const std::size_t firstValue = joined_ ? 2 : 3;
    std::size_t pos = 0;
    while (pos <= line.size()) {
        if (fields_.size() >= firstValue + MaxRowValues)
            throw EDataFileLimit("more than " + std::to_string(MaxRowValues) + " values in a row");
        std::size_t next = line.find(fieldSeparator_, pos);
        if (next == std::string_view::npos)
            next = line.size();
        if (next == pos && pos < line.size()) {
            fields_.push_back(Trim(line.substr(pos)));
            break;
        }
        fields_.push_back(Trim(line.substr(pos, next - pos)));
        pos = next + 1;
    }

    std::uint32_t recordNumber = MissingRecordNumber;
    if (!fields_.empty()) {
        const std::string_view field = fields_[0];
        std::int64_t value = 0;
        if (field.find('_') == std::string_view::npos && ParseInteger(field, value) && value >= 0 &&
            value <= std::numeric_limits<std::uint32_t>::max())
            recordNumber = static_cast<std::uint32_t>(value);
    }

    const std::string_view date = fields_.size() > 1 ? fields_[1] : std::string_view();
    const std::string_view time = !joined_ && fields_.size() > 2 ? fields_[2] : std::string_view();
    TDateTime when;
    if (!ParseTime(date, joined_ ? std::string_view() : time, when))
        when = Now();

    values_.clear();
    for (std::size_t i = firstValue; i < fields_.size(); ++i) {
        std::string_view field = fields_[i];
        if (field.find('"') != std::string_view::npos)
            field = field.size() < 3 ? std::string_view("_") : field.substr(1, field.size() - 2);
        if (field.empty() || field.find('_') != std::string_view::npos) {
            values_.emplace_back(std::nullopt);
            continue;
        }
        const std::size_t separator = field.find(decimalSeparator_);
        if (separator == std::string_view::npos) {
            std::int64_t value = 0;
            if (!ParseInteger(field, value))
                throw EDataRowError(ErrorText(field));
            values_.emplace_back(static_cast<double>(value));
            continue;
        }
        std::string_view text = field;
        if (decimalSeparator_ != '.') {
            number_.assign(field);
            number_[separator] = '.';
            text = number_;
        }
        if (!text.empty() && text.front() == '+')
            text.remove_prefix(1);
        double value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
            throw EDataRowError(ErrorText(field));
        values_.emplace_back(value);
    }
    table.AddRow(recordNumber, when, values_);
}

void ReadDataRows(TDataLineReader &reader, std::string_view firstDataLine, int firstLineNumber, TData &table,
                  const TDataFileReading &format)
{
    TDataRowParser parser(format);
    int lineNumber = firstLineNumber;
    const std::int64_t sampleStart = reader.BytesRead();
    int sampled = 0;
    try {
        if (!Trim(firstDataLine).empty())
            parser.ParseDataRow(firstDataLine, table);
        std::string_view line;
        while (reader.Next(line)) {
            lineNumber = reader.LineNumber();
            // A blank line (often the file's last) is no measurement.
            if (Trim(line).empty())
                continue;
            parser.ParseDataRow(line, table);
            if (++sampled == SampleRows)
                SizeFromFile(table, reader, reader.BytesRead() - sampleStart, sampled, format.DeclaredRows);
        }
    } catch (const EDataRowError &error) {
        throw EDataRowError(error.what(), lineNumber);
    } catch (const EDataFileLimit &error) {
        throw EDataFileLimit(error.what(), error.Line > 0 ? error.Line : lineNumber);
    }
}

} // namespace pelagon
