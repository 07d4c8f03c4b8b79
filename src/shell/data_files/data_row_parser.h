#pragma once

#include "core/results/dat_row_reader.h"
#include "core/results/data_table.h"
#include "platform/date_time.h"

#include <stdexcept>
#include <string>
#include <string_view>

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

// Turns data lines into table rows with the format of the file being read
// (tolerant where the files are: see TDatRowReader); a value that is no
// number throws EDataRowError.
class TDataRowParser {
public:
    explicit TDataRowParser(const TDataFileReading &format);

    // Throws EDataFileLimit (line unknown) for a row of more than
    // MaxRowValues values.
    void ParseDataRow(std::string_view line, TData &table);

    static constexpr std::size_t MaxRowValues = TDatRowReader::MaxRowValues;
    static constexpr std::uint32_t MissingRecordNumber = TDatRowReader::MissingRecordNumber;

private:
    TDatRowReader reader_;
};

// Reads the first data line and every line after it into the table. A row
// that cannot be read throws EDataRowError, one beyond the limits
// EDataFileLimit, naming its line number.
void ReadDataRows(TDataLineReader &reader, std::string_view firstDataLine, int firstLineNumber, TData &table,
                  const TDataFileReading &format);

} // namespace pelagon
