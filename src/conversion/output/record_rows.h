#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pelagon {

class FileWriter;

// The data-file format as the row writers need it, taken once per pass.
struct TRowFormat {
    char Separator = '\t';
    char DecimalPoint = '.';
};
TRowFormat CurrentRowFormat();

// One channel of a .DAT row; a channel the record does not carry is
// written as the missing-value placeholder.
struct TRowValue {
    long double Value = 0;
    int Decimals = 0;
    bool Present = true;
};

// A .DAB row: number, date-time, one raw count per channel (no line end).
void AppendDabRow(std::string &out, const TRowFormat &format, std::int32_t measNr, std::string_view rowDateTime,
                  std::span<const std::uint16_t> counts);
// A .DAT row: number, date-time, one value text per channel (no line end).
void AppendDatRow(std::string &out, const TRowFormat &format, std::int32_t measNr, std::string_view rowDateTime,
                  std::span<const TRowValue> values);
// A value as FloatToDecimalText writes it, with the format's decimal point.
void AppendValueText(std::string &out, const TRowFormat &format, int decimals, long double value);

// Writers of whole rows (the line end is the file's).
void WriteDabRow(FileWriter &file, const TRowFormat &format, std::int32_t measNr, std::string_view rowDateTime,
                 std::span<const std::uint16_t> counts);
void WriteDatRow(FileWriter &file, const TRowFormat &format, std::int32_t measNr, std::string_view rowDateTime,
                 std::span<const TRowValue> values);
// A row of whole numbers (the compensated counts of the .BTD and .BCD):
// number, date-time, each value in decimal.
void WriteIntegerRow(FileWriter &file, const TRowFormat &format, std::int32_t measNr, std::string_view rowDateTime,
                     std::span<const std::int64_t> values);

} // namespace pelagon
