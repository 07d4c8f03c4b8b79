/*
 * Formats the data-file rows of a pass: a head of measurement number and date-time, then one
 * column per channel, all joined by the format's separator. A Put routine writes each row into a
 * char buffer sized by the row's computed bound, and the end pointer it returns gives the row's
 * length. The Append routines copy that buffer into a string without a line end, so callers can
 * add more columns afterwards. The Write routines format straight into the FileWriter's row space
 * and add the file's line end. CurrentRowFormat reads the separator and decimal point from the
 * settings.
 */
#include "conversion/output/record_rows.h"

#include "conversion/values/decimal_value_text.h"
#include "core/state/core_state.h"
#include "platform/file_writer.h"
#include "platform/short_copy.h"

#include <charconv>
#include <cstring>

namespace pelagon {

namespace {

// A row is put together in a buffer on the stack and appended at once: its
// fields are short, and appending them one by one to the string showed up
// on every row of a download. bound: the most the row can take.
template <class Write>
void AppendRow(std::string &out, std::size_t bound, const Write &write)
{
    // A row whose bound fits the 512-byte stack buffer needs no allocation, and a larger one gets
    // a string of exactly bound bytes. Either way, write must stay within bound, and only the
    // bytes up to the pointer it returns are appended.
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
    // 24 bytes of room cover any int64, which needs at most 19 digits and a sign.
    return std::to_chars(p, p + 24, value).ptr;
}

char *PutText(char *p, std::string_view text)
{
    return CopyShort(p, text);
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
    // The decimal point is '.' only for preference 1; any other value gives ','.
    return {static_cast<char>(core.DataFormat.DataColumnSeparator.toLatin1()),
            core.DataFilePrefs.DecimalPointPref == 1 ? '.' : ','};
}

void AppendValueText(std::string &out, const TRowFormat &format, int decimals, long double value)
{
    AppendFloatToDecimalText(out, decimals, value, format.DecimalPoint);
}

namespace {

// Each uint16 count takes at most five digits plus a separator, within the 8 bytes allowed. With 3
// counts and a 19-character date-time, the bound is 25 + 19 + 24 = 68 bytes.
std::size_t DabRowBound(std::string_view rowDateTime, std::size_t counts)
{
    return HeadBound + rowDateTime.size() + counts * 8;
}

// A row of whole numbers: the .DAB's counts, the .BTD's and .BCD's.
template <typename Integer>
char *PutIntegers(char *p, const TRowFormat &format, std::int32_t measNr, std::string_view rowDateTime,
                  std::span<const Integer> values)
{
    p = PutHead(p, format, measNr, rowDateTime);
    for (const Integer value : values) {
        *p++ = format.Separator;
        p = PutInteger(p, value);
    }
    return p;
}

char *PutDabRow(char *p, const TRowFormat &format, std::int32_t measNr, std::string_view rowDateTime,
                std::span<const std::uint16_t> counts)
{
    return PutIntegers(p, format, measNr, rowDateTime, counts);
}

std::size_t DatRowBound(std::string_view rowDateTime, std::size_t values)
{
    // Each value is allowed a separator plus FloatTextCapacity characters.
    return HeadBound + rowDateTime.size() + values * (1 + FloatTextCapacity);
}

char *PutDatRow(char *p, const TRowFormat &format, std::int32_t measNr, std::string_view rowDateTime,
                std::span<const TRowValue> values)
{
    p = PutHead(p, format, measNr, rowDateTime);
    for (const TRowValue &value : values) {
        *p++ = format.Separator;
        // A channel that is not present is written as "____" in place of its value, so its column
        // is kept.
        if (value.Present)
            p = WriteFloatToDecimalText(p, value.Decimals, value.Value, format.DecimalPoint);
        else
            p = PutText(p, "____");
    }
    return p;
}

std::size_t IntegerRowBound(std::string_view rowDateTime, std::size_t values)
{
    // Each int64 value is allowed a separator plus up to 24 characters.
    return HeadBound + rowDateTime.size() + values * (1 + 24);
}

char *PutIntegerRow(char *p, const TRowFormat &format, std::int32_t measNr, std::string_view rowDateTime,
                    std::span<const std::int64_t> values)
{
    return PutIntegers(p, format, measNr, rowDateTime, values);
}

// A whole row with the file's line end, formatted in the writer's own
// buffer: bound is the most the row can take without its line end.
template <class Write>
void WriteRow(FileWriter &file, std::size_t bound, const Write &write)
{
    const std::string &lineEnd = file.lineEnd();
    // The space asked for covers the line end too, which is copied right after the row; rowEnd
    // receives the pointer past the line end.
    file.rowEnd(PutText(write(file.rowSpace(bound + lineEnd.size())), lineEnd));
}

} // namespace

void AppendDabRow(std::string &out, const TRowFormat &format, std::int32_t measNr, std::string_view rowDateTime,
                  std::span<const std::uint16_t> counts)
{
    AppendRow(out, DabRowBound(rowDateTime, counts.size()),
              [&](char *p) { return PutDabRow(p, format, measNr, rowDateTime, counts); });
}

void AppendDatRow(std::string &out, const TRowFormat &format, std::int32_t measNr, std::string_view rowDateTime,
                  std::span<const TRowValue> values)
{
    AppendRow(out, DatRowBound(rowDateTime, values.size()),
              [&](char *p) { return PutDatRow(p, format, measNr, rowDateTime, values); });
}

void WriteDabRow(FileWriter &file, const TRowFormat &format, std::int32_t measNr, std::string_view rowDateTime,
                 std::span<const std::uint16_t> counts)
{
    WriteRow(file, DabRowBound(rowDateTime, counts.size()),
             [&](char *p) { return PutDabRow(p, format, measNr, rowDateTime, counts); });
}

void WriteDatRow(FileWriter &file, const TRowFormat &format, std::int32_t measNr, std::string_view rowDateTime,
                 std::span<const TRowValue> values)
{
    WriteRow(file, DatRowBound(rowDateTime, values.size()),
             [&](char *p) { return PutDatRow(p, format, measNr, rowDateTime, values); });
}

void WriteIntegerRow(FileWriter &file, const TRowFormat &format, std::int32_t measNr, std::string_view rowDateTime,
                     std::span<const std::int64_t> values)
{
    WriteRow(file, IntegerRowBound(rowDateTime, values.size()),
             [&](char *p) { return PutIntegerRow(p, format, measNr, rowDateTime, values); });
}

} // namespace pelagon
