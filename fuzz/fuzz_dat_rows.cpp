// Reads arbitrary bytes as a data file, the way each of its readers does:
// the chart and table view reads the header, then every row; the
// time-synchronous and rate-of-change files are made from it; and every
// line's fields go through the row reader's date and time readings. The view
// may refuse a file only with an error that names a line inside it, every
// accepted row is in the table; a derived file that is refused says where,
// one that is accepted ends its lines; a date or time that reads as the
// program writes it reads the same tolerantly.
#include "conversion/derived/roc_file.h"
#include "conversion/derived/tsd_file.h"
#include "core/results/dat_row_reader.h"
#include "core/results/data_table.h"
#include "core/util/text_format.h"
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
        std::fprintf(stderr, "dat_rows fuzz check failed: %s\n", what);
        std::abort();
    }
}

void ReadForView(std::string_view bytes, const pelagon::TDataFilePrefs &prefs, bool detect)
{
    pelagon::TDataLineReader reader(bytes);
    pelagon::TData table;
    pelagon::TDataFileReading state;
    pelagon::TLoggerType type = pelagon::VostrelOrviNr;
    std::string first;
    pelagon::ReadDataFileHeader(reader, first, table, type, state, prefs, 3);
    if (table.ColumnCount() == 0)
        table.SetColumnCount(state.ChannelCount > 0 && state.ChannelCount <= 9 ? state.ChannelCount : 1);
    const int firstLine = reader.LineNumber();
    if (detect)
        pelagon::DetectDataFileFormat(state, QString::fromLatin1(first.data(), static_cast<qsizetype>(first.size())));
    const auto lines = static_cast<int>(bytes.size()) + 1;
    try {
        pelagon::ReadDataRows(reader, first, firstLine, table, state);
    } catch (const pelagon::EDataRowError &error) {
        Check(error.Line >= 1 && error.Line <= lines, "row error names no line of the file");
    } catch (const pelagon::EDataFileLimit &error) {
        Check(error.Line >= 1 && error.Line <= lines, "limit names no line of the file");
    }
    Check(table.RowCount() <= lines, "more rows than the file has lines");
}

void CheckDerived(const pelagon::TDerivedFileResult &result)
{
    if (!result.Ok) {
        Check(result.Error.startsWith(QStringLiteral("fuzz.DAT, line ")), "error does not name file and line");
        Check(result.Output.isEmpty(), "refused file has output");
        return;
    }
    Check(result.Error.isEmpty(), "accepted file with an error");
    Check(result.Output.isEmpty() || result.Output.endsWith("\r\n"), "output does not end with a line end");
}

void MakeDerived(const QByteArray &bytes, const pelagon::TDatRowFormat &format, std::uint8_t options)
{
    const bool emptyCells = (options & 1) != 0;
    const pelagon::TTsdSettings tsdSettings{emptyCells, static_cast<std::uint8_t>((options >> 1) & 3)};
    const pelagon::TDerivedFileResult tsd =
        pelagon::MakeTsdFile(bytes, QStringLiteral("fuzz.DAT"), tsdSettings, format, QStringLiteral("____"));
    CheckDerived(tsd);
    if (tsd.Ok && !emptyCells)
        Check(tsd.Output.count('\n') <= bytes.count('\n') + 1, "the .TSD has more lines than the .DAT");

    pelagon::TRocSettings rocSettings;
    rocSettings.TimeUnit = static_cast<std::uint16_t>((options >> 1) & 3);
    rocSettings.Milli = (options & 8) != 0;
    rocSettings.Decimals = rocSettings.Milli ? 0 : 2;
    rocSettings.Heading = pelagon::RocHeadingChannels(pelagon::TesselCompTiltNr);
    CheckDerived(
        pelagon::MakeRocFile(bytes, QStringLiteral("fuzz.DAT"), {}, rocSettings, format, QStringLiteral("____")));
}

// Every field of every line read as a date and as a time, both ways.
void ReadFields(std::string_view bytes, pelagon::TDatFields fields)
{
    pelagon::TDatFields tolerant = fields;
    tolerant.Tolerant = true;
    std::size_t start = 0;
    while (start <= bytes.size()) {
        std::size_t end = bytes.find_first_of(std::string_view("\n\t ", 3), start);
        if (end == std::string_view::npos)
            end = bytes.size();
        const std::string_view field = pelagon::TrimDatField(bytes.substr(start, end - start));
        for (const bool date : {true, false}) {
            const auto strict = date ? pelagon::ReadDatDate(field, fields) : pelagon::ReadDatTime(field, fields);
            const auto loose = date ? pelagon::ReadDatDate(field, tolerant) : pelagon::ReadDatTime(field, tolerant);
            if (strict)
                Check(loose && loose->value == strict->value, "the tolerant reading differs");
        }
        long double precise = 0;
        double value = 0;
        pelagon::ReadDatNumber(field, fields, precise);
        pelagon::ReadDatNumber(field, tolerant, value);
        start = end + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // The first byte picks the preferences, the second the derived files'
    // settings; the rest is the file.
    const uint8_t prefsByte = data[0];
    const uint8_t options = data[1];
    const std::string_view bytes(reinterpret_cast<const char *>(data + 2), size - 2);
    pelagon::TDataFilePrefs prefs;
    prefs.SeparateDateTimePref = prefsByte & 1;
    prefs.FieldSeparationPref = (prefsByte >> 1) & 1;
    prefs.DecimalPointPref = (prefsByte >> 2) & 1;
    prefs.DateOrderPref = (prefsByte >> 3) & 1;
    prefs.DateSeparatorPref = (prefsByte >> 4) & 3;
    prefs.TimeSeparatorPref = (prefsByte >> 6) & 1;

    ReadForView(bytes, prefs, (prefsByte & 128) != 0);

    pelagon::TDatRowFormat format;
    format.Separator = prefs.FieldSeparationPref == 1 ? ' ' : '\t';
    format.SeparateDateTime = prefs.SeparateDateTimePref == 1;
    format.MonthFirst = prefs.DateOrderPref == 1;
    format.Format = pelagon::BuildDataFileFormatSettings(prefs).DataFileFormat;
    MakeDerived(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), format, options);
    ReadFields(bytes, pelagon::DatFieldsOf(format));
    return 0;
}
