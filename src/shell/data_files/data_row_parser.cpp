#include "shell/data_files/data_row_parser.h"

#include "shell/data_files/data_file_format.h"
#include "shell/data_files/data_line_reader.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

namespace pelagon {

namespace {

// Separators are single characters of the file's own (Latin-1) encoding.
char ByteOf(QChar c)
{
    return c.unicode() < 256 ? static_cast<char>(c.unicode()) : '\0';
}

// The reader's fields for the format; the order of the date follows the
// first of d, m and y in the format's date text.
TDatFields FieldsOf(const TDataFileReading &format)
{
    TDatFields fields;
    fields.Separator = ByteOf(format.FieldSeparator);
    fields.Decimal = ByteOf(format.DecimalSeparator);
    fields.DateSeparator = ByteOf(format.DateSeparator);
    fields.TimeSeparator = ByteOf(format.TimeSeparator);
    fields.Tolerant = true;
    for (const QChar c : format.DateFormat) {
        const QChar lower = c.toLower();
        if (lower == u'm') {
            fields.Order = TDateOrder::MonthDayYear;
            break;
        }
        if (lower == u'y') {
            fields.Order = TDateOrder::YearMonthDay;
            break;
        }
        if (lower == u'd')
            break;
    }
    return fields;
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

TDataRowParser::TDataRowParser(const TDataFileReading &format) : reader_(FieldsOf(format), format.JoinedDateTime) {}

void TDataRowParser::ParseDataRow(std::string_view line, TData &table)
{
    switch (reader_.Read(line, table)) {
    case TDatRowReader::TResult::Row:
        return;
    case TDatRowReader::TResult::NoNumber:
        throw EDataRowError(ErrorText(reader_.BadField()));
    case TDatRowReader::TResult::TooManyValues:
        throw EDataFileLimit("more than " + std::to_string(MaxRowValues) + " values in a row");
    }
}

void ReadDataRows(TDataLineReader &reader, std::string_view firstDataLine, int firstLineNumber, TData &table,
                  const TDataFileReading &format)
{
    TDataRowParser parser(format);
    int lineNumber = firstLineNumber;
    const std::int64_t sampleStart = reader.BytesRead();
    int sampled = 0;
    try {
        if (!TrimDatField(firstDataLine).empty())
            parser.ParseDataRow(firstDataLine, table);
        std::string_view line;
        while (reader.Next(line)) {
            lineNumber = reader.LineNumber();
            // A blank line (often the file's last) is no measurement.
            if (TrimDatField(line).empty())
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
