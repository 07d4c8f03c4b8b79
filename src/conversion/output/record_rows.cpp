#include "conversion/output/record_rows.h"

#include "conversion/values/decimal_value_text.h"
#include "core/state/core_state.h"
#include "platform/file_writer.h"

#include <charconv>
#include <cstring>

namespace pelagon {

namespace {

// Reused per thread so that a row costs no allocation once the buffer has grown.
std::string &RowBuffer()
{
    thread_local std::string buffer;
    buffer.clear();
    return buffer;
}

// A row is put together in a buffer on the stack and appended at once: its
// fields are short, and appending them one by one to the string showed up
// on every row of a download. bound: the most the row can take.
template <class Write>
void AppendRow(std::string &out, std::size_t bound, const Write &write)
{
    char stack[512];
    if (bound <= sizeof stack) {
        out.append(stack, static_cast<std::size_t>(write(stack) - stack));
        return;
    }
    std::string large(bound, '\0');
    out.append(large.data(), static_cast<std::size_t>(write(large.data()) - large.data()));
}

char *PutInteger(char *p, std::int64_t value)
{
    return std::to_chars(p, p + 24, value).ptr;
}

char *PutText(char *p, std::string_view text)
{
    if (!text.empty())
        std::memcpy(p, text.data(), text.size());
    return p + text.size();
}

// Number, separator, date-time.
constexpr std::size_t HeadBound = 24 + 1;

char *PutHead(char *p, const TRowFormat &format, std::int32_t measNr, std::string_view rowDateTime)
{
    p = PutInteger(p, measNr);
    *p++ = format.Separator;
    return PutText(p, rowDateTime);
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
    AppendRow(out, HeadBound + rowDateTime.size() + counts.size() * 8, [&](char *p) {
        p = PutHead(p, format, measNr, rowDateTime);
        for (const std::uint16_t count : counts) {
            *p++ = format.Separator;
            p = PutInteger(p, count);
        }
        return p;
    });
}

void AppendDatRow(std::string &out, const TRowFormat &format, std::int32_t measNr, std::string_view rowDateTime,
                  std::span<const TRowValue> values)
{
    AppendRow(out, HeadBound + rowDateTime.size() + values.size() * (1 + FloatTextCapacity), [&](char *p) {
        p = PutHead(p, format, measNr, rowDateTime);
        for (const TRowValue &value : values) {
            *p++ = format.Separator;
            if (value.Present)
                p = WriteFloatToDecimalText(p, value.Decimals, value.Value, format.DecimalPoint);
            else
                p = PutText(p, "____");
        }
        return p;
    });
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
