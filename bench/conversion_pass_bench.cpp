// A whole conversion of a full 32 MiB Vostrel TD download (every result file
// and table) against a bare parse of the same .DAD and against two floors
// that write the conversion's files byte for byte (checked before they are
// timed): one that writes them from the download's counts with no
// calibration arithmetic, one that also does a TD measurement's arithmetic
// plainly (bench/conversion_floors.h); with one pass and with the dive
// response shift's second pass, and at a sixteenth and a quarter of the
// memory for the cost curve.
#include "conversion_floors.h"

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

#include <sys/resource.h>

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

// The recorder's calibration, which the floor that does no arithmetic
// writes its values by: temperature and pressure a hundredth of a unit per
// count, inner temperature 0; its compensation sets are zero.
constexpr bench::THundredthsPerCount HundredthsPerCount{1, 1, 0};
// It measures every second.
constexpr int IntervalSeconds = 1;

// A Vostrel TD measuring every IntervalSeconds, calibrated as HundredthsPerCount says.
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
        mid.SetWord(67, IntervalSeconds);
    else
        mid[70] = IntervalSeconds;
    mid.SetWord(71, 60000);
    for (RegisterImage::Register r = 115; r <= 128; ++r)
        mid[r] = 1;
    const TRec &row = RecorderTypes[VostrelTDNr];
    const auto perCount = [](std::size_t channel) { return HundredthsPerCount[channel] / 100.0L; };
    Put(mid, row.CalibOffset1, {0, perCount(0), 0, 0, 0, 0});
    Put(mid, row.CalibOffset2, {0, perCount(1), 0, 0, 0, 0});
    Put(mid, row.CalibOffset3, {0, perCount(2), 0, 0, 0, 0});
    core.MidImage = mid;
    core.DiveResponseShiftEnabled = secondPass;
    Conversion().Formulas.DiveShiftStart = 0;
    Conversion().Formulas.DiveShiftEnd = 1000;
    Conversion().Formulas.DiveShift = 2;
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
        bench::ForEachSextet(d.dad, [&](std::int32_t measNr, const std::array<std::int32_t, 6> &b) {
            const std::array<std::int32_t, 3> counts{b[0] + 256 * b[1], b[2] + 256 * b[3], b[4] + 256 * b[5]};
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


// The process's CPU seconds so far, in user and system mode apart: the
// system's share is mostly the copying of the files into the page cache,
// which a loaded machine makes slower for the program and the floors alike.
struct TCpuTimes {
    double User = 0;
    double System = 0;
};

TCpuTimes CpuTimes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

// The user and system milliseconds an iteration took since start.
void SetCpuCounters(benchmark::State &state, const TCpuTimes &start)
{
    const TCpuTimes end = CpuTimes();
    const double iterations = static_cast<double>(state.iterations());
    state.counters["user_ms"] = (end.User - start.User) * 1e3 / iterations;
    state.counters["sys_ms"] = (end.System - start.System) * 1e3 / iterations;
}

// The conversion the floors stand beside, made once: its files kept for the
// floors to be compared with, each file's bytes around its measurement rows
// for the floors to write as they stand, and the settings it ran with.
struct TReferenceConversion {
    QTemporaryDir Dir;
    std::vector<bench::TFloorFile> Files;
    bench::TPlainSettings Settings;
    std::int64_t Measurements = 0;
    QString Error;
};

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A measurement's row: its number first, or in the byte listing a tab,
// blanks and its number.
bool IsRow(std::string_view line, bool listing)
{
    if (!listing)
        return !line.empty() && IsDigit(line.front());
    if (line.empty() || line.front() != '\t')
        return false;
    const std::size_t at = line.find_first_not_of(' ', 1);
    return at != std::string_view::npos && IsDigit(line[at]);
}

// Splits a result file into the bytes before its first row, its first row
// and the bytes after its last; false when it has not one row a measurement.
bool SplitRows(const QString &path, bool listing, std::int64_t measurements, bench::TFloorFile &file)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    std::int64_t rows = 0;
    std::size_t first = text.size();
    std::size_t last = text.size();
    for (std::size_t from = 0; from < text.size();) {
        std::size_t end = text.find('\n', from);
        end = end == std::string_view::npos ? text.size() : end + 1;
        if (IsRow(text.substr(from, end - from), listing)) {
            if (rows++ == 0) {
                first = from;
                std::string_view row = text.substr(from, end - from);
                while (!row.empty() && (row.back() == '\n' || row.back() == '\r'))
                    row.remove_suffix(1);
                file.FirstRow.assign(row);
            }
            last = end;
        }
        from = end;
    }
    if (rows != measurements)
        return false;
    file.Head.assign(text.substr(0, first));
    file.Tail.assign(text.substr(last));
    return true;
}

TConvertDataRequest BenchRequest(const QString &dataFile, const QString &dad)
{
    TConvertDataRequest request;
    request.FileName = dataFile;
    request.SourceFileName = dad;
    return request;
}

const TReferenceConversion &Reference()
{
    static const std::unique_ptr<TReferenceConversion> reference = [] {
        auto r = std::make_unique<TReferenceConversion>();
        const TBenchDownload &d = Download();
        SetUpRecorder(false);
        const TConvertDataRequest request = BenchRequest(r->Dir.filePath("TD.DAT"), d.dad);
        TConversionOORs oors;
        if (!ConvertData(request, oors)) {
            r->Error = QStringLiteral("the conversion failed");
            return r;
        }
        r->Measurements = Conversion().Totals.Measurements;
        r->Settings = bench::TakePlainSettings();
        for (const QFileInfo &info : QDir(r->Dir.path()).entryInfoList(QDir::Files, QDir::Name)) {
            bench::TFloorFile file;
            file.Name = info.fileName();
            file.Extension = info.suffix().toUpper();
            const bool rows = file.Extension != u"OOR";
            if (!rows) {
                QFile in(info.filePath());
                if (in.open(QIODevice::ReadOnly))
                    file.Head = in.readAll().toStdString();
            } else if (!SplitRows(info.filePath(), file.Extension == u"DAC", r->Measurements, file)) {
                r->Error = QStringLiteral("%1 has not one row a measurement").arg(file.Name);
                return r;
            }
            r->Files.push_back(std::move(file));
        }
        return r;
    }();
    return *reference;
}

// Where the floor's file first differs from the conversion's, or nothing
// when they are equal byte for byte.
std::optional<QString> FirstDifference(const QString &floorPath, const QString &conversionPath)
{
    QFile a(floorPath);
    QFile b(conversionPath);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot be read");
    std::int64_t offset = 0;
    std::int64_t line = 1;
    for (;;) {
        const QByteArray x = a.read(1 << 20);
        const QByteArray y = b.read(1 << 20);
        const qsizetype n = std::min(x.size(), y.size());
        for (qsizetype i = 0; i < n; ++i) {
            if (x[i] != y[i]) {
                const qsizetype from = x.lastIndexOf('\n', i) + 1;
                const qsizetype to = x.indexOf('\n', i);
                return QStringLiteral("differs at byte %1, line %2: \"%3\" where the conversion has \"%4\"")
                    .arg(offset + i)
                    .arg(line)
                    .arg(QString::fromLatin1(x.mid(from, to < 0 ? -1 : to - from).trimmed()))
                    .arg(QString::fromLatin1(y.mid(from, std::max<qsizetype>(y.indexOf('\n', i) - from, 0)).trimmed()));
            }
            if (x[i] == '\n')
                ++line;
        }
        if (x.size() != y.size())
            return QStringLiteral("has %1 bytes where the conversion's has %2").arg(a.size()).arg(b.size());
        if (x.isEmpty())
            return std::nullopt;
        offset += x.size();
    }
}

// The floor of a conversion: the .DAD read, every measurement's rows
// formatted straight into the file writer's buffers of the conversion's
// files (the headers and summaries as they stand), every file committed
// (written in the same blocks, synced, renamed). Run once untimed first, its
// files compared with the conversion's byte for byte (creation times
// included: the floor writes the conversion's headers). The commits are
// timed apart (commit_ms): what keeping the files safe costs.
void RunFloor(benchmark::State &state, bench::TFloorKind kind)
{
    const TBenchDownload &d = Download();
    const TReferenceConversion &reference = Reference();
    if (!reference.Error.isEmpty()) {
        state.SkipWithError(qPrintable(reference.Error));
        return;
    }
    QTemporaryDir dir;
    const auto run = [&] {
        return bench::RunConversionFloor(kind, d.dad, reference.Files, reference.Settings, HundredthsPerCount,
                                         IntervalSeconds, dir.path());
    };
    const bench::TFloorRun check = run();
    bool same = check.Ok && check.Measurements == reference.Measurements;
    for (const bench::TFloorFile &file : reference.Files) {
        const auto difference =
            FirstDifference(dir.filePath(file.Name), reference.Dir.filePath(file.Name));
        if (difference) {
            std::fprintf(stderr, "the floor's %s %s\n", qPrintable(file.Name), qPrintable(*difference));
            same = false;
        }
    }
    if (!same) {
        state.SkipWithError(check.Ok ? "the floor's files are not the conversion's" : qPrintable(check.Error));
        return;
    }
    double commitSeconds = 0;
    const TCpuTimes start = CpuTimes();
    for (auto _ : state) {
        const bench::TFloorRun floor = run();
        if (!floor.Ok)
            state.SkipWithError(qPrintable(floor.Error));
        benchmark::DoNotOptimize(floor.Kept);
        commitSeconds += floor.CommitSeconds;
    }
    SetCpuCounters(state, start);
    std::int64_t converted = 0;
    for (const bench::TFloorFile &file : reference.Files)
        converted += QFileInfo(reference.Dir.filePath(file.Name)).size();
    state.counters["files"] = static_cast<double>(reference.Files.size());
    state.counters["conversion_MB"] = static_cast<double>(converted) / 1e6;
    state.counters["commit_ms"] = commitSeconds * 1e3 / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(MemoryBytes));
}

// The conversion's bytes and nothing else: each value written from its
// counts (the calibration is linear), the compensated counts as the raw ones
// (the compensation sets are zero), the date as the clock steps it.
void BM_ConversionFloorMaxDownload(benchmark::State &state)
{
    RunFloor(state, bench::TFloorKind::Bytes);
}
BENCHMARK(BM_ConversionFloorMaxDownload)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same bytes from a TD measurement's arithmetic done plainly: ten
// degree-5 polynomials in long double, the DV and UV tests with their
// counters, units and corrections, the clock with its month lengths and one
// date text a measurement, the statistics of three channels.
void BM_ConversionArithmeticFloorMaxDownload(benchmark::State &state)
{
    RunFloor(state, bench::TFloorKind::Arithmetic);
}
BENCHMARK(BM_ConversionArithmeticFloorMaxDownload)->Unit(benchmark::kMillisecond)->Iterations(3);

// range(0): 1 one pass, 2 with the dive response shift's second pass;
// range(1): the part of the full memory in sixteenths, for the cost curve.
void BM_ConvertMaxDownload(benchmark::State &state)
{
    const TBenchDownload &d = Download(static_cast<int>(state.range(1)));
    const bool secondPass = state.range(0) == 2;
    bool ok = true;
    const TCpuTimes start = CpuTimes();
    for (auto _ : state) {
        SetUpRecorder(secondPass);
        const TConvertDataRequest request = BenchRequest(d.dataFile, d.dad);
        TConversionOORs oors;
        ok = ConvertData(request, oors) && ok;
    }
    SetCpuCounters(state, start);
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
