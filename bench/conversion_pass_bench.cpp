// A whole conversion of a full 32 MiB Vostrel TD download (every result file
// and table) against a bare parse of the same .DAD and against the floor
// that writes files exactly as long as the conversion's (checked file by
// file), rows of the same shapes, in the same run; with one
// pass and with the dive response shift's second pass, and at a sixteenth
// and a quarter of the memory for the cost curve.
#include "conversion/output/record_rows.h"
#include "conversion/pass/conversion_driver.h"
#include "conversion/readers/dad_source.h"
#include "conversion/state/conversion_state.h"
#include "core/model/model_table.h"
#include "core/model/type_tables.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "platform/extended_codec.h"
#include "platform/file_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace pelagon;

// The memory of the largest recorders, one download value per line.
constexpr std::size_t MemoryBytes = 33554432;

struct TBenchDownload {
    QTemporaryDir dir;
    QString dataFile;
    QString dad;
    std::size_t bytes = 0;
};

// Sextets of three 16-bit words, low byte first: temperature about 20 °C,
// pressure about 10 bar, inner temperature about 20 °C, moving a little;
// sixteenths is the part of the full memory downloaded (16 the whole).
const TBenchDownload &Download(int sixteenths = 16)
{
    static std::map<int, std::unique_ptr<TBenchDownload>> downloads;
    std::unique_ptr<TBenchDownload> &download = downloads[sixteenths];
    if (!download) {
        const std::size_t memory = MemoryBytes / 16 * static_cast<std::size_t>(sixteenths);
        auto d = std::make_unique<TBenchDownload>();
        d->dataFile = d->dir.filePath("TD.DAT");
        d->dad = d->dir.filePath("TD.DAD");
        std::FILE *out = std::fopen(d->dad.toLocal8Bit().constData(), "wb");
        std::string block;
        std::uint32_t seed = 7;
        const auto put = [&](unsigned word) {
            block += std::to_string(word & 255);
            block += "\r\n";
            block += std::to_string(word >> 8);
            block += "\r\n";
        };
        for (std::size_t i = 0; i + 6 <= memory; i += 6) {
            seed = seed * 1664525U + 1013904223U;
            const unsigned wobble = seed >> 28;
            put(2000 + wobble);
            put(1000 + wobble);
            put(2000 + wobble);
            if (block.size() > (1 << 20)) {
                std::fwrite(block.data(), 1, block.size(), out);
                block.clear();
            }
        }
        block += "255\r\n255\r\n"; // the memory's last two bytes, erased
        std::fwrite(block.data(), 1, block.size(), out);
        std::fclose(out);
        d->bytes = memory;
        download = std::move(d);
    }
    return *download;
}

void Put(RegisterImage &image, RegisterImage::Register at, const std::vector<long double> &values)
{
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto bytes = EncodeExtended(values[i]);
        for (std::size_t k = 0; k < ExtendedSize; ++k)
            image[at + static_cast<RegisterImage::Register>(i * ExtendedSize + k)] = bytes[k];
    }
}

// A Vostrel TD measuring every second, temperature and pressure 0.01 x count.
void SetUpRecorder(bool secondPass)
{
    ResetCoreState();
    ResetConversionState();
    ResetLinkState();
    CoreState &core = Core();
    core.CurrentLogger.Model = VostrelTDNr;
    core.CurrentLogger.FirmwareVersion = 1;
    core.CurrentLogger.SeqNumber = 1;
    core.CurrentLogger.RecorderID = QStringLiteral("TD");
    RegisterImage mid(2400);
    mid[18] = 1;
    mid[19] = 2;
    mid[20] = 24;
    mid[23] = 10;
    if (1 >= IntervalFlagsVersion[VostrelTDNr])
        mid.SetWord(67, 1);
    else
        mid[70] = 1;
    mid.SetWord(71, 60000);
    for (RegisterImage::Register r = 115; r <= 128; ++r)
        mid[r] = 1;
    const TRec &row = RecorderTypes[VostrelTDNr];
    Put(mid, row.CalibOffset1, {0, 0.01L, 0, 0, 0, 0});
    Put(mid, row.CalibOffset2, {0, 0.01L, 0, 0, 0, 0});
    Put(mid, row.CalibOffset3, {0, 0, 0, 0, 0, 0});
    core.MidImage = mid;
    core.DiveResponseShiftEnabled = secondPass;
    Conversion().Formulas.DiveShiftStart = 0;
    Conversion().Formulas.DiveShiftEnd = 1000;
    Conversion().Formulas.DiveShift = 2;
}

// Reads the .DAD once and hands on each measurement's number and its three
// two-byte counts, as both write floors take them.
template <typename Each>
void ForEachMeasurement(const QString &dad, Each each)
{
    TDadSource source;
    source.Open(dad);
    std::array<std::int32_t, 6> bytes{};
    std::size_t n = 0;
    std::int32_t measNr = 0;
    std::int32_t value = 0;
    while (source.Next(value) != TDadLine::End) {
        bytes[n++] = value;
        if (n < bytes.size())
            continue;
        n = 0;
        each(++measNr, std::array<std::int32_t, 3>{bytes[0] + 256 * bytes[1], bytes[2] + 256 * bytes[3],
                                                   bytes[4] + 256 * bytes[5]});
    }
}

void BM_BareParseMaxDownload(benchmark::State &state)
{
    const TBenchDownload &d = Download();
    for (auto _ : state) {
        TDadSource source;
        source.Open(d.dad);
        std::uint64_t sum = 0;
        std::int32_t value = 0;
        while (source.Next(value) != TDadLine::End)
            sum += static_cast<std::uint32_t>(value);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(MemoryBytes));
}
BENCHMARK(BM_BareParseMaxDownload)->Unit(benchmark::kMillisecond)->Iterations(3);

// A fuller floor than the bare parse: the parse and one .DAT row for each
// sextet (number, date-time, three values), written through the file
// writer and committed, as the least a conversion must do.
void BM_ParseAndWriteDatMaxDownload(benchmark::State &state)
{
    const TBenchDownload &d = Download();
    const TRowFormat format{'\t', '.'};
    for (auto _ : state) {
        FileWriter dat;
        dat.open(d.dataFile);
        std::string row;
        std::string dateTime = "01.01.00\t00:00:00";
        ForEachMeasurement(d.dad, [&](std::int32_t measNr, const std::array<std::int32_t, 3> &counts) {
            dateTime[16] = static_cast<char>('0' + measNr % 10);
            dateTime[15] = static_cast<char>('0' + measNr / 10 % 6);
            const std::array<TRowValue, 3> values{TRowValue{counts[0] * 0.01L, 3, true},
                                                  TRowValue{counts[1] * 0.01L, 2, true},
                                                  TRowValue{counts[2] * 0.01L, 0, true}};
            row.clear();
            AppendDatRow(row, format, measNr, dateTime, values);
            dat.appendLine(row);
        });
        if (!dat.commit())
            state.SkipWithError("the .DAT could not be written");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(MemoryBytes));
}
BENCHMARK(BM_ParseAndWriteDatMaxDownload)->Unit(benchmark::kMillisecond)->Iterations(3);

// How one value of a result file's rows is written, learnt from the file a
// conversion wrote: its decimals (-1: a whole number, a count), the digits
// before the point, its sign and the decimal separator.
struct TFieldShape {
    int Decimals = -1;
    int Digits = 1;
    bool Negative = false;
    char Separator = '.';
};

// The shape of a result file's rows: the date-time text between the record
// number and the first value, and each value's shape; or, for a listing of
// each measurement's bytes (a tab, then numbers right-aligned in columns),
// the columns' widths.
struct TRowShape {
    std::string DateTime;
    std::vector<TFieldShape> Fields;
    std::vector<std::size_t> Columns;
};

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A listing row: a tab, then numbers right-aligned in columns.
bool IsListingRow(std::string_view line)
{
    if (line.empty() || line.front() != '\t')
        return false;
    const std::size_t at = line.find_first_not_of(' ', 1);
    return at != std::string_view::npos && IsDigit(line[at]);
}

// Each column's width in a listing row: its spaces and its digits.
std::vector<std::size_t> ListingColumns(std::string_view line)
{
    std::vector<std::size_t> columns;
    std::size_t from = 1;
    while (from < line.size()) {
        std::size_t end = line.find_first_not_of(' ', from);
        if (end == std::string_view::npos)
            break;
        while (end < line.size() && IsDigit(line[end]))
            ++end;
        columns.push_back(end - from);
        from = end;
    }
    return columns;
}

// What one conversion of the download leaves: each result file's size, and
// for the files that get a row from every measurement the shape of those
// rows and their bytes; and the measurements, from a conversion made once.
struct TResultFile {
    QString Name;
    std::int64_t Bytes = 0;
    std::int64_t RowBytes = 0;
    std::optional<TRowShape> Rows;
};

struct TConversionOutput {
    std::vector<TResultFile> Files;
    std::int64_t Measurements = 0;
};

std::vector<std::string_view> SplitFields(std::string_view line, char separator)
{
    std::vector<std::string_view> fields;
    std::size_t from = 0;
    for (std::size_t at = line.find(separator); at != std::string_view::npos; at = line.find(separator, from)) {
        fields.push_back(line.substr(from, at - from));
        from = at + 1;
    }
    fields.push_back(line.substr(from));
    return fields;
}

TFieldShape FieldShape(std::string_view text)
{
    TFieldShape shape;
    if (!text.empty() && text.front() == '-') {
        shape.Negative = true;
        text.remove_prefix(1);
    }
    const std::size_t point = text.find_first_of(".,");
    shape.Digits = static_cast<int>(std::min<std::size_t>({point, text.size(), 19}));
    if (point != std::string_view::npos) {
        shape.Decimals = static_cast<int>(text.size() - point - 1);
        shape.Separator = text[point];
    }
    return shape;
}

// The rows of a file that has one for every measurement (the lines that
// start with their record number): the first row's shape, or nothing when
// the file has other rows; rowBytes is what those rows take.
std::optional<TRowShape> RowShape(const QString &path, std::int64_t measurements, std::int64_t &rowBytes)
{
    rowBytes = 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    std::int64_t rows = 0;
    std::int64_t inRows = 0;
    std::string_view first;
    for (std::size_t from = 0; from < text.size();) {
        std::size_t end = text.find('\n', from);
        end = end == std::string_view::npos ? text.size() : end + 1;
        const std::string_view line = text.substr(from, end - from);
        if (IsDigit(line.front()) || IsListingRow(line)) {
            if (rows++ == 0)
                first = line;
            inRows += static_cast<std::int64_t>(line.size());
        }
        from = end;
    }
    if (rows != measurements)
        return std::nullopt;
    while (!first.empty() && (first.back() == '\n' || first.back() == '\r'))
        first.remove_suffix(1);
    if (first.front() == '\t') {
        TRowShape shape;
        shape.Columns = ListingColumns(first);
        rowBytes = inRows;
        return shape;
    }
    const std::vector<std::string_view> fields = SplitFields(first, '\t');
    // Number, then the date-time (one field or two), the time last.
    std::size_t time = 1;
    while (time < fields.size() && fields[time].find(':') == std::string_view::npos)
        ++time;
    if (time >= fields.size())
        return std::nullopt;
    TRowShape shape;
    const std::size_t dateStart = fields[0].size() + 1;
    const std::size_t dateEnd = static_cast<std::size_t>(fields[time].data() - first.data()) + fields[time].size();
    shape.DateTime.assign(first.substr(dateStart, dateEnd - dateStart));
    for (std::size_t f = time + 1; f < fields.size(); ++f)
        shape.Fields.push_back(FieldShape(fields[f]));
    rowBytes = inRows;
    return shape;
}

const TConversionOutput &ConversionOutput()
{
    static const TConversionOutput output = [] {
        TConversionOutput o;
        const TBenchDownload &d = Download();
        QTemporaryDir dir;
        SetUpRecorder(false);
        TConvertDataRequest request;
        request.FileName = dir.filePath("TD.DAT");
        request.SourceFileName = d.dad;
        TConversionOORs oors;
        if (!ConvertData(request, oors))
            return o;
        o.Measurements = Conversion().Totals.Measurements;
        for (const QFileInfo &info : QDir(dir.path()).entryInfoList(QDir::Files)) {
            TResultFile file;
            file.Name = info.fileName();
            file.Bytes = info.size();
            file.Rows = RowShape(info.filePath(), o.Measurements, file.RowBytes);
            o.Files.push_back(std::move(file));
        }
        return o;
    }();
    return output;
}

// Puts the measurement's time of day into a date-time text that ends with
// the seconds ("hh:mm:ss"): a row a second, as the conversion's recorder
// measures. The date stays: its text is as long every day.
void SetTimeOfDay(std::string &dateTime, std::int32_t measNr)
{
    const std::int32_t seconds = (measNr - 1) % 86400;
    const std::size_t n = dateTime.size();
    const auto two = [&](std::size_t at, std::int32_t value) {
        dateTime[at] = static_cast<char>('0' + value / 10);
        dateTime[at + 1] = static_cast<char>('0' + value % 10);
    };
    two(n - 2, seconds % 60);
    two(n - 5, seconds / 60 % 60);
    two(n - 8, seconds / 3600);
}

constexpr char DigitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                              "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                              "8081828384858687888990919293949596979899";

// The n lowest digits of units written backwards before end, two at a
// time, as any plain integer formatting does; units keeps the digits above
// them. Returns where the digits start.
char *PutDigitsBackwards(char *end, std::uint64_t &units, int n)
{
    for (; n >= 2; n -= 2) {
        end -= 2;
        std::memcpy(end, DigitPairs + 2 * (units % 100), 2);
        units /= 100;
    }
    if (n > 0) {
        *--end = static_cast<char>('0' + units % 10);
        units /= 10;
    }
    return end;
}

// A value field as the floor writes it: from a measurement's count, a
// number of exactly the digits the conversion's field has (Low is its
// lowest, Mask keeps the count's low bits within its range), with its sign
// and its decimal separator in place.
struct TFloorField {
    std::uint64_t Low = 1;
    std::uint64_t Mask = 0;
    int Digits = 1;
    int Decimals = 0;
    bool Negative = false;
    char Separator = '.';
};

TFloorField FloorField(const TFieldShape &shape)
{
    TFloorField field;
    field.Digits = shape.Digits + std::max(shape.Decimals, 0);
    field.Decimals = std::max(shape.Decimals, 0);
    field.Negative = shape.Negative;
    field.Separator = shape.Separator;
    for (int i = 1; i < field.Digits; ++i)
        field.Low *= 10;
    // The largest 2^k - 1 that keeps Low + (count & Mask) below 10 x Low.
    while (field.Mask * 2 + 1 < 9 * field.Low && field.Mask < 0xFFFFFFFFULL)
        field.Mask = field.Mask * 2 + 1;
    return field;
}

char *PutFloorField(char *p, const TFloorField &field, std::int32_t count)
{
    if (field.Negative)
        *p++ = '-';
    std::uint64_t units = field.Low + (static_cast<std::uint64_t>(count) & field.Mask);
    char *const end = p + field.Digits + (field.Decimals > 0 ? 1 : 0);
    char *at = end;
    if (field.Decimals > 0) {
        at = PutDigitsBackwards(at, units, field.Decimals);
        *--at = field.Separator;
    }
    PutDigitsBackwards(at, units, field.Digits - field.Decimals);
    return end;
}

// A listing column: the number right-aligned in Width places, with at least
// Blanks blanks before it (the listing keeps its columns apart when a
// number outgrows its places).
struct TListingColumn {
    std::size_t Width = 0;
    std::size_t Blanks = 0;
};

char *PutListingColumn(char *p, const TListingColumn &column, std::int64_t value)
{
    char digits[24];
    const char *end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const auto length = static_cast<std::size_t>(end - digits);
    const std::size_t blanks = std::max(column.Blanks, column.Width > length ? column.Width - length : 0);
    p = std::fill_n(p, blanks, ' ');
    return std::copy(static_cast<const char *>(digits), end, p);
}

// The floor of a conversion: what a plain loop does that writes the
// conversion's files byte for byte as long: the same .DAD parsed and, for
// every measurement, each file that has a row of it given one of the same
// shape (the record number, the date-time text with the measurement's time
// of day, each value from the measurement's counts with the digits,
// decimals, sign and separator of the conversion's; a listing row of the
// measurement's number, place and bytes in the conversion's columns); the
// other bytes (headers, reports) written as they stand. Every file goes
// through the file writer and is committed (written in the same blocks,
// synced, renamed). Each file's size is checked against the conversion's.
// The commits are timed apart (commit_ms): what keeping the files safe
// costs.
void BM_ConversionFloorMaxDownload(benchmark::State &state)
{
    const TBenchDownload &d = Download();
    const TConversionOutput &output = ConversionOutput();
    if (output.Measurements == 0 || output.Files.empty()) {
        state.SkipWithError("the conversion failed");
        return;
    }
    const std::size_t files = output.Files.size();
    // Each file's rows as the floor writes them.
    struct TFloorRows {
        bool Listing = false;
        std::vector<TListingColumn> Columns;
        std::string DateTime;
        std::vector<TFloorField> Fields;
        std::size_t Bound = 0;
    };
    std::vector<TFloorRows> rows;
    for (const TResultFile &file : output.Files) {
        if (!file.Rows)
            continue;
        TFloorRows r;
        r.Listing = !file.Rows->Columns.empty();
        for (std::size_t k = 0; k < file.Rows->Columns.size(); ++k)
            r.Columns.push_back({file.Rows->Columns[k], std::size_t{k == 0 ? 0U : 1U}});
        r.DateTime = file.Rows->DateTime;
        for (const TFieldShape &shape : file.Rows->Fields)
            r.Fields.push_back(FloorField(shape));
        r.Bound = r.DateTime.size() + 32 * (r.Fields.size() + r.Columns.size()) + 32;
        rows.push_back(std::move(r));
    }
    QTemporaryDir dir;
    const auto floorFile = [&](std::size_t f) { return dir.filePath(QStringLiteral("floor%1.txt").arg(f)); };
    double commitSeconds = 0;
    bool sizesMatch = true;
    for (auto _ : state) {
        std::vector<std::unique_ptr<FileWriter>> writers;
        std::vector<FileWriter *> rowWriters;
        for (std::size_t f = 0; f < files; ++f) {
            writers.push_back(std::make_unique<FileWriter>());
            writers.back()->open(floorFile(f));
            const TResultFile &file = output.Files[f];
            // The headers and the files without a row a measurement.
            writers[f]->append(std::string(static_cast<std::size_t>(file.Bytes - file.RowBytes), '#'));
            if (file.Rows)
                rowWriters.push_back(writers[f].get());
        }
        ForEachMeasurement(d.dad, [&](std::int32_t measNr, const std::array<std::int32_t, 3> &counts) {
            for (std::size_t f = 0; f < rows.size(); ++f) {
                TFloorRows &r = rows[f];
                FileWriter &writer = *rowWriters[f];
                char *p = writer.rowSpace(r.Bound);
                if (r.Listing) {
                    // Number, place of its first byte, then its six bytes.
                    *p++ = '\t';
                    p = PutListingColumn(p, r.Columns[0], measNr);
                    p = PutListingColumn(p, r.Columns[1], std::int64_t{measNr} * 6);
                    for (std::size_t k = 2; k < r.Columns.size(); ++k) {
                        const std::int32_t count = counts[(k - 2) / 2 % 3];
                        p = PutListingColumn(p, r.Columns[k], k % 2 == 0 ? count & 255 : count >> 8);
                    }
                } else {
                    SetTimeOfDay(r.DateTime, measNr);
                    p = std::to_chars(p, p + 16, measNr).ptr;
                    *p++ = '\t';
                    p = std::copy(r.DateTime.begin(), r.DateTime.end(), p);
                    for (std::size_t k = 0; k < r.Fields.size(); ++k) {
                        *p++ = '\t';
                        p = PutFloorField(p, r.Fields[k], counts[k % 3]);
                    }
                }
                *p++ = '\r';
                *p++ = '\n';
                writer.rowEnd(p);
            }
        });
        const auto commitStart = std::chrono::steady_clock::now();
        bool ok = true;
        for (const auto &writer : writers)
            ok = writer->commit() && ok;
        commitSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - commitStart).count();
        if (!ok)
            state.SkipWithError("a file could not be written");
        state.PauseTiming();
        for (std::size_t f = 0; f < files; ++f) {
            const qint64 bytes = QFileInfo(floorFile(f)).size();
            if (bytes != output.Files[f].Bytes) {
                std::fprintf(stderr, "floor file %s: %lld bytes, the conversion's %s: %lld\n",
                             qPrintable(floorFile(f)), static_cast<long long>(bytes),
                             qPrintable(output.Files[f].Name), static_cast<long long>(output.Files[f].Bytes));
                sizesMatch = false;
            }
        }
        state.ResumeTiming();
    }
    if (!sizesMatch)
        state.SkipWithError("the floor's files are not as long as the conversion's");
    std::int64_t converted = 0;
    for (const TResultFile &file : output.Files)
        converted += file.Bytes;
    state.counters["files"] = static_cast<double>(files);
    state.counters["row_files"] = static_cast<double>(rows.size());
    state.counters["conversion_MB"] = static_cast<double>(converted) / 1e6;
    state.counters["commit_ms"] = commitSeconds * 1e3 / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(MemoryBytes));
}
BENCHMARK(BM_ConversionFloorMaxDownload)->Unit(benchmark::kMillisecond)->Iterations(3);

// range(0): 1 one pass, 2 with the dive response shift's second pass;
// range(1): the part of the full memory in sixteenths, for the cost curve.
void BM_ConvertMaxDownload(benchmark::State &state)
{
    const TBenchDownload &d = Download(static_cast<int>(state.range(1)));
    const bool secondPass = state.range(0) == 2;
    bool ok = true;
    for (auto _ : state) {
        SetUpRecorder(secondPass);
        TConvertDataRequest request;
        request.FileName = d.dataFile;
        request.SourceFileName = d.dad;
        TConversionOORs oors;
        ok = ConvertData(request, oors) && ok;
    }
    if (!ok)
        state.SkipWithError("the conversion failed");
    state.counters["measurements"] = static_cast<double>(Conversion().Totals.Measurements);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(d.bytes));
}
BENCHMARK(BM_ConvertMaxDownload)
    ->Args({1, 1})
    ->Args({1, 4})
    ->Args({1, 16})
    ->Args({2, 16})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
