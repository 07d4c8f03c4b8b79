// A whole conversion of a full 32 MiB Vostrel TD download (every result file
// and table) against a bare parse of the same .DAD and against the floor
// that writes the same bytes into as many files, in the same run; with one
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
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <numeric>
#include <string>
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

// What one conversion of the download leaves: each result file's size and
// the measurements, from a conversion made once.
struct TConversionOutput {
    std::vector<std::int64_t> FileBytes;
    std::int64_t Measurements = 0;
};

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
        for (const QFileInfo &file : QDir(dir.path()).entryInfoList(QDir::Files))
            o.FileBytes.push_back(file.size());
        return o;
    }();
    return output;
}

// The floor of a conversion: the same .DAD parsed, and as many bytes as the
// conversion writes put into as many files, every measurement giving each
// file a row of its share (number and values by to_chars, padded), each
// file written through the file writer and committed. The commits are timed
// apart (commit_ms): what keeping the files safe costs.
void BM_ConversionFloorMaxDownload(benchmark::State &state)
{
    const TBenchDownload &d = Download();
    const TConversionOutput &output = ConversionOutput();
    if (output.Measurements == 0 || output.FileBytes.empty()) {
        state.SkipWithError("the conversion failed");
        return;
    }
    const std::size_t files = output.FileBytes.size();
    std::vector<std::size_t> rowBytes(files);
    std::vector<std::size_t> restBytes(files);
    for (std::size_t f = 0; f < files; ++f) {
        rowBytes[f] = static_cast<std::size_t>(output.FileBytes[f] / output.Measurements);
        restBytes[f] = static_cast<std::size_t>(output.FileBytes[f] % output.Measurements);
    }
    QTemporaryDir dir;
    double commitSeconds = 0;
    std::int64_t written = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<FileWriter>> writers;
        for (std::size_t f = 0; f < files; ++f) {
            writers.push_back(std::make_unique<FileWriter>());
            writers.back()->open(dir.filePath(QStringLiteral("floor%1.txt").arg(f)));
        }
        ForEachMeasurement(d.dad, [&](std::int32_t measNr, const std::array<std::int32_t, 3> &counts) {
            const std::array<double, 3> values{counts[0] * 0.01, counts[1] * 0.01, counts[2] * 0.01};
            for (std::size_t f = 0; f < files; ++f) {
                const std::size_t length = rowBytes[f];
                if (length == 0)
                    continue;
                char *start = writers[f]->rowSpace(length + 64);
                char *p = std::to_chars(start, start + 16, measNr).ptr;
                for (std::size_t k = 0; static_cast<std::size_t>(p - start) + 16 < length; ++k) {
                    *p++ = '\t';
                    p = std::to_chars(p, p + 32, values[k % 3], std::chars_format::fixed, 3).ptr;
                }
                while (static_cast<std::size_t>(p - start) < length)
                    *p++ = ' ';
                if (length >= 2) {
                    start[length - 2] = '\r';
                    start[length - 1] = '\n';
                }
                writers[f]->rowEnd(start + length);
            }
        });
        for (std::size_t f = 0; f < files; ++f)
            writers[f]->append(std::string(restBytes[f], ' '));
        const auto commitStart = std::chrono::steady_clock::now();
        bool ok = true;
        for (const auto &writer : writers)
            ok = writer->commit() && ok;
        commitSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - commitStart).count();
        if (!ok)
            state.SkipWithError("a file could not be written");
        written = 0;
        for (std::size_t f = 0; f < files; ++f)
            written += QFileInfo(dir.filePath(QStringLiteral("floor%1.txt").arg(f))).size();
    }
    state.counters["files"] = static_cast<double>(files);
    state.counters["written_MB"] = static_cast<double>(written) / 1e6;
    state.counters["conversion_MB"] =
        static_cast<double>(std::accumulate(output.FileBytes.begin(), output.FileBytes.end(), std::int64_t{0})) / 1e6;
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
