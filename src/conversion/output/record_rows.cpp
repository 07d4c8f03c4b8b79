#include "conversion/output/record_rows.h"

#include "conversion/values/decimal_value_text.h"
#include "core/state/core_state.h"
#include "platform/file_writer.h"

#include <charconv>

namespace pelagon {

namespace {

// Reused per thread so that a row costs no allocation once the buffer has grown.
std::string &RowBuffer()
{
    thread_local std::string buffer;
    buffer.clear();
    return buffer;
}

void AppendInteger(std::string &out, std::int64_t value)
{
    char digits[24];
    out.append(digits, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits));
}

void AppendHead(std::string &out, const TRowFormat &format, std::int32_t measNr, std::string_view rowDateTime)
{
    AppendInteger(out, measNr);
    out.push_back(format.Separator);
    out.append(rowDateTime);
}

} // namespace

TRowFormat CurrentRowFormat()
{
    const CoreState &core = Core();
    return {static_cast<char>(core.DataFormat.DataColumnSeparator.toLatin1()),
            core.DataFilePrefs.DecimalPointPref == 1 ? '.' : ','};
}

void AppendValueText(std::string &out, const TRowFormat &format, int decimals, long double value)
{
    AppendFloatToDecimalText(out, decimals, value, format.DecimalPoint);
}

void AppendDabRow(std::string &out, const TRowFormat &format, std::int32_t measNr, std::string_view rowDateTime,
                  std::span<const std::uint16_t> counts)
{
    AppendHead(out, format, measNr, rowDateTime);
    for (const std::uint16_t count : counts) {
        out.push_back(format.Separator);
        AppendInteger(out, count);
    }
}

void AppendDatRow(std::string &out, const TRowFormat &format, std::int32_t measNr, std::string_view rowDateTime,
                  std::span<const TRowValue> values)
{
    AppendHead(out, format, measNr, rowDateTime);
    for (const TRowValue &value : values) {
        out.push_back(format.Separator);
        if (value.Present)
            AppendValueText(out, format, value.Decimals, value.Value);
        else
            out.append("____");
    }
}

void WriteDabRow(FileWriter &file, const TRowFormat &format, std::int32_t measNr, std::string_view rowDateTime,
                 std::span<const std::uint16_t> counts)
{
    std::string &row = RowBuffer();
    AppendDabRow(row, format, measNr, rowDateTime, counts);
    file.appendLine(row);
}

void WriteDatRow(FileWriter &file, const TRowFormat &format, std::int32_t measNr, std::string_view rowDateTime,
                 std::span<const TRowValue> values)
{
    std::string &row = RowBuffer();
    AppendDatRow(row, format, measNr, rowDateTime, values);
    file.appendLine(row);
}

} // namespace pelagon
