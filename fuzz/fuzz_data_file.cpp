// Reads arbitrary bytes as a data file: the header, then every row. A file
// may be refused only with a row error that names a line inside the file;
// every accepted row is in the table.
#include "core/results/data_table.h"
#include "shell/data_files/data_file_format.h"
#include "shell/data_files/data_line_reader.h"
#include "shell/data_files/data_row_parser.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "data_file fuzz check failed: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the preferences; the rest is the file.
    const uint8_t prefsByte = data[0];
    const std::string_view bytes(reinterpret_cast<const char *>(data + 1), size - 1);
    pelagon::TDataFilePrefs prefs;
    prefs.SeparateDateTimePref = prefsByte & 1;
    prefs.FieldSeparationPref = (prefsByte >> 1) & 1;
    prefs.DecimalPointPref = (prefsByte >> 2) & 1;
    prefs.DateOrderPref = (prefsByte >> 3) & 1;
    prefs.DateSeparatorPref = (prefsByte >> 4) & 3;
    prefs.TimeSeparatorPref = (prefsByte >> 6) & 1;

    pelagon::TDataLineReader reader(bytes);
    pelagon::TData table;
    pelagon::TDataFileReading state;
    pelagon::TLoggerType type = pelagon::VostrelOrviNr;
    std::string first;
    pelagon::ReadDataFileHeader(reader, first, table, type, state, prefs, 3);
    if (table.ColumnCount() == 0)
        table.SetColumnCount(state.ChannelCount > 0 && state.ChannelCount <= 9 ? state.ChannelCount : 1);
    const int firstLine = reader.LineNumber();
    if ((prefsByte & 128) != 0)
        pelagon::DetectDataFileFormat(state, QString::fromLatin1(first.data(), static_cast<qsizetype>(first.size())));
    try {
        pelagon::ReadDataRows(reader, first, firstLine, table, state);
    } catch (const pelagon::EDataRowError &error) {
        Check(error.Line >= 1 && error.Line <= static_cast<int>(size), "row error names no line of the file");
    } catch (const pelagon::EDataFileLimit &error) {
        Check(error.Line >= 1 && error.Line <= static_cast<int>(size), "limit names no line of the file");
    }
    Check(table.RowCount() <= static_cast<int>(size), "more rows than the file has lines");
    return 0;
}
