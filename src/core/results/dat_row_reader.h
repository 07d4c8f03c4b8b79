#pragma once

#include "core/results/data_table.h"
#include "platform/date_time.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelagon {

// The order of day, month and year in a row's date.
enum class TDateOrder : std::uint8_t { DayMonthYear, MonthDayYear, YearMonthDay };

// How the fields of a data row (.DAT and its kin) are written, and how
// strictly they are read. The files derived from a .DAT read each field as
// the program writes it; the chart and table view is tolerant, as a file it
// opens may have passed through an editor.
struct TDatFields {
    char Separator = '\t';
    char Decimal = '.';
    char DateSeparator = '.';
    char TimeSeparator = ':';
    TDateOrder Order = TDateOrder::DayMonthYear;
    // As written: a day and a month of one or two digits, a year of one, two
    // or four (one or two made full by FullYearOfTwoDigits, as the
    // conversion's clock dates them), milliseconds of three digits after the
    // decimal separator, and any number that reads. Tolerant: a day and a month of up to four
    // digits, a three-digit year as it stands, milliseconds of one to three
    // digits after the decimal separator or a point, and a value without the
    // decimal separator only as a whole number.
    bool Tolerant = false;
};

// A date at pos of text, with pos left behind it.
bool ReadDatDate(std::string_view text, std::size_t &pos, const TDatFields &fields, TDateTime &date);
// A field that holds a date and nothing else.
std::optional<TDateTime> ReadDatDate(std::string_view text, const TDatFields &fields);
// A field that holds a time "hh<t>mm", optionally "<t>ss" and milliseconds
// after it, t the time separator; the time of day as a fraction.
std::optional<TDateTime> ReadDatTime(std::string_view text, const TDatFields &fields);
// A field that holds a number with the decimal separator (a leading "+"
// allowed); nothing when it is no finite number.
bool ReadDatNumber(std::string_view text, const TDatFields &fields, double &value);
bool ReadDatNumber(std::string_view text, const TDatFields &fields, long double &value);

// Bytes of the text that are blanks or control characters, trimmed off a
// field at both ends.
std::string_view TrimDatField(std::string_view text);

// Reads the data rows of a file for the chart and table view into a table,
// tolerant where the files are: a record number that is missing or no
// number, a value "_" or empty, and a date or time that does not read (taken
// as the current time) still give a row. Fields are cut at the separator up
// to the first empty one; from there the rest of the row is one last field.
class TDatRowReader {
public:
    enum class TResult : std::uint8_t {
        Row,
        // A value is no number (BadField tells which); the row is not added.
        NoNumber,
        // More than MaxRowValues values; the row is not added.
        TooManyValues,
    };

    // fields.Tolerant is taken as set; joinedDateTime: date and time in one
    // field, parted by blanks.
    TDatRowReader(const TDatFields &fields, bool joinedDateTime);

    TResult Read(std::string_view line, TData &table);
    // The value that was no number, as far as it was read.
    std::string_view BadField() const { return badField_; }

    // Values beyond the table's columns are dropped; a row with more than
    // this many matches no header of the program's.
    static constexpr std::size_t MaxRowValues = 1024;
    // A record number that is missing or unreadable is stored as this.
    static constexpr std::uint32_t MissingRecordNumber = 0;

private:
    bool ReadWhen(std::string_view date, std::string_view time, TDateTime &when);
    bool ReadValue(std::string_view field, std::size_t column);
    bool ReadPlainValue(std::string_view line, std::size_t pos, std::size_t column, std::size_t &end);
    bool ReadPlainWhen(std::string_view line, std::size_t pos, TDateTime &when, std::size_t &end) const;
    bool ReadPlainRecord(std::string_view line, std::uint32_t &recordNumber, std::size_t &end) const;

    TDatFields fields_;
    bool joined_;
    bool plainSeparator_;
    // The date text and day of the row before: rows mostly share a day.
    std::string lastDateText_;
    TDateTime lastDate_;
    std::size_t lastDateEnd_ = 0;
    bool lastDateValid_ = false;
    void Store(std::size_t column, double value)
    {
        if (column < numbers_.size()) {
            numbers_[column] = value;
            rowOf_[column] = row_;
            ++stored_;
        }
    }

    // The row's values by column; a column holds a value of this row when
    // its rowOf_ is row_.
    std::vector<double> numbers_;
    std::vector<std::uint64_t> rowOf_;
    std::uint64_t row_ = 0;
    std::size_t stored_ = 0;
    std::vector<TDataValue> values_;
    std::string_view badField_;
};

} // namespace pelagon
