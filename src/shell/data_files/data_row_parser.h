#pragma once

#include "core/results/data_table.h"
#include "platform/date_time.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pelagon {

struct TDataFileReading;
class TDataLineReader;

// A value that is no number: the row, and so the file, cannot be read.
class EDataRowError : public std::runtime_error {
public:
    explicit EDataRowError(const std::string &what, int line = 0) : std::runtime_error(what), Line(line) {}
    // 1-based line of the file; 0 while the parser does not know it.
    int Line;
};

// Turns data lines into table rows with a fixed format. Tolerant where the
// files are: a record number that is missing or no number, a value "_" or
// empty, and a time that does not parse (read as the current time) still
// give a row; a value that is no number throws EDataRowError.
class TDataRowParser {
public:
    explicit TDataRowParser(const TDataFileReading &format);

    // Throws EDataFileLimit (line unknown) for a row of more than
    // MaxRowValues values.
    void ParseDataRow(std::string_view line, TData &table);

    // Values beyond the table's columns are dropped; a row with more than
    // this many matches no header of the program's and stops the reading.
    static constexpr std::size_t MaxRowValues = 1024;

    // A record number that is missing or unreadable is stored as this.
    static constexpr std::uint32_t MissingRecordNumber = 0;

private:
    bool ParseTime(std::string_view date, std::string_view time, TDateTime &result) const;

    char fieldSeparator_;
    char decimalSeparator_;
    char dateSeparator_;
    char timeSeparator_;
    bool joined_;
    // Positions of day, month and year in a date.
    int dayAt_ = 0;
    int monthAt_ = 1;
    int yearAt_ = 2;
    int twoDigitYearWindow_;
    int currentYear_;
    std::vector<std::string_view> fields_;
    std::vector<TDataValue> values_;
    std::string number_;
};

// Reads the first data line and every line after it into the table. A row
// that cannot be read throws EDataRowError, one beyond the limits
// EDataFileLimit, naming its line number.
void ReadDataRows(TDataLineReader &reader, std::string_view firstDataLine, int firstLineNumber, TData &table,
                  const TDataFileReading &format);

} // namespace pelagon
