// The .DAD readers against a bare block read with std::from_chars over the
// same file, and the result-row writer against bare std::to_chars with a
// buffered write of the same values.
#include "conversion/output/record_rows.h"
#include "conversion/readers/download_readers.h"
#include "platform/file_writer.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace pelagon;

// A 32 MiB memory as its download: one value per line, about 150 MB.
constexpr std::size_t DadValues = 32U * 1024 * 1024;

// The generated download and the temporary directory that holds it; the directory lives as long as
// this object, so the file stays on disk for every benchmark.
struct TDadFile {
    QTemporaryDir dir;
    QString path;
    std::size_t bytes = 0;
};

const TDadFile &BenchDad()
{
    // A function-local static is built only on the first call, so the roughly 150 MB file is
    // written once per process, and all four read benchmarks read the same bytes.
    static const std::unique_ptr<TDadFile> file = [] {
        auto f = std::make_unique<TDadFile>();
        f->path = f->dir.filePath("bench.DAD");
        std::FILE *out = std::fopen(f->path.toLocal8Bit().constData(), "wb");
        std::string block;
        std::uint32_t seed = 17;
        for (std::size_t i = 0; i < DadValues; ++i) {
            // A linear congruential step; the unsigned multiply and add wrap modulo 2^32, so the
            // sequence is fixed by the seed of 17 and repeats on every run.
            seed = seed * 1664525U + 1013904223U;
            // The top eight bits give 0 to 255, so each line is one to three digits plus "\r\n",
            // between 3 and 5 bytes.
            block += std::to_string(seed >> 24);
            block += "\r\n";
            // The text is flushed once it passes 1 MiB, so the whole file is never held in memory;
            // bytes adds up what fwrite reports.
            if (block.size() > (1 << 20)) {
                f->bytes += std::fwrite(block.data(), 1, block.size(), out);
                block.clear();
            }
        }
        // Writes the last, partly filled block, which always ends in "\r\n".
        f->bytes += std::fwrite(block.data(), 1, block.size(), out);
        std::fclose(out);
        return f;
    }();
    return *file;
}

void BM_DadBareFromChars(benchmark::State &state)
{
    const TDadFile &dad = BenchDad();
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        std::FILE *in = std::fopen(dad.path.toLocal8Bit().constData(), "rb");
        std::uint64_t sum = 0;
        std::size_t kept = 0;
        for (;;) {
            // New data goes in after the kept bytes, so a line cut at the previous block's end is
            // joined to its rest.
            const std::size_t got = std::fread(buffer.data() + kept, 1, buffer.size() - kept, in);
            if (got == 0)
                break;
            const char *p = buffer.data();
            const char *end = buffer.data() + kept + got;
            for (;;) {
                const char *lf = static_cast<const char *>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
                if (!lf)
                    break;
                int value = 0;
                // lf - 1 stops before the '\r' that the generator writes ahead of each '\n'; for
                // "137\r\n" this parses 137.
                std::from_chars(p, lf - 1, value);
                sum += static_cast<std::uint64_t>(value);
                p = lf + 1;
            }
            // The unfinished line after the last '\n' is moved to the front of the buffer; the
            // file ends in '\n', so nothing is left over at the end.
            kept = static_cast<std::size_t>(end - p);
            std::memmove(buffer.data(), p, kept);
        }
        std::fclose(in);
        benchmark::DoNotOptimize(sum);
    }
    // The bytes count as the file's size times the iterations, so all four read benchmarks report
    // throughput for the same bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * dad.bytes));
}
BENCHMARK(BM_DadBareFromChars)->Unit(benchmark::kMillisecond);

// The readers as a pass uses them: the parse alone, without the echo file.
void BM_DadReaderTriples(benchmark::State &state)
{
    const TDadFile &dad = BenchDad();
    for (auto _ : state) {
        TDadSource source;
        source.Open(dad.path);
        TDownloadReader reader(source, nullptr, TesselSarvoNr, 16);
        std::uint64_t sum = 0;
        while (reader.ReadDadTriple())
            sum += reader.B[0] + reader.B[1] + reader.B[2];
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * dad.bytes));
}
BENCHMARK(BM_DadReaderTriples)->Unit(benchmark::kMillisecond);

// The same with the raw echo written to a .DAC, one line per measurement end
// as a pass writes it; the bytes counted are those of the download.
void BM_DadReaderTriplesWithDac(benchmark::State &state)
{
    const TDadFile &dad = BenchDad();
    // The echo goes into the same temporary directory, and every iteration writes the same path
    // again.
    const QString dacPath = dad.dir.filePath("bench.DAC");
    for (auto _ : state) {
        TDadSource source;
        source.Open(dad.path);
        FileWriter dac;
        dac.open(dacPath);
        TDownloadReader reader(source, &dac, TesselSarvoNr, 16);
        std::uint64_t sum = 0;
        std::int32_t measNr = 0;
        while (reader.ReadDadTriple()) {
            sum += reader.B[0] + reader.B[1] + reader.B[2];
            // The pre-increment numbers the measurements from 1.
            reader.WriteDacLine(++measNr);
        }
        // Committed once, after the last row has been echoed.
        dac.commit();
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * dad.bytes));
}
BENCHMARK(BM_DadReaderTriplesWithDac)->Unit(benchmark::kMillisecond);

// The line source alone.
void BM_DadSourceLines(benchmark::State &state)
{
    const TDadFile &dad = BenchDad();
    for (auto _ : state) {
        TDadSource source;
        source.Open(dad.path);
        std::uint64_t sum = 0;
        std::int32_t value = 0;
        // The loop runs until the source reports End; the value is only used after a line that is
        // not End.
        while (source.Next(value) != TDadLine::End)
            sum += static_cast<std::uint64_t>(value);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * dad.bytes));
}
BENCHMARK(BM_DadSourceLines)->Unit(benchmark::kMillisecond);

// The row-writer cases write 200,000 rows of four values with three decimals.
constexpr int Rows = 200000;
constexpr int Decimals = 3;

long double RowValue(int row, int column)
{
    // Spreads values over about -10000 to 18571 without overflowing int (199999 * 7919 + 3 *
    // 104729 fits). For example, row 1, column 0 gives 7919 / 7 - 10000 = -8868.714.
    return static_cast<long double>((row * 7919 + column * 104729) % 200000) / 7.0L - 10000;
}

void BM_RowsBareToChars(benchmark::State &state)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("bare.DAT").toStdString();
    std::string buffer;
    for (auto _ : state) {
        std::FILE *out = std::fopen(path.c_str(), "wb");
        for (int row = 0; row < Rows; ++row) {
            char digits[64];
            // to_chars writes the row number, and ptr - digits is its length.
            buffer.append(digits, static_cast<std::size_t>(std::to_chars(digits, digits + 64, row).ptr - digits));
            // The date and time are a fixed text, the same one WriteDatRow gets, so only the
            // number formatting differs between the two cases.
            buffer += "\t01.02.24\t10:00:00";
            for (int column = 0; column < 4; ++column) {
                buffer.push_back('\t');
                // to_chars formats a double in fixed notation with Decimals places, so
                // -8868.714... is written as "-8868.714".
                const double v = static_cast<double>(RowValue(row, column));
                buffer.append(digits, static_cast<std::size_t>(
                                          std::to_chars(digits, digits + 64, v, std::chars_format::fixed, Decimals).ptr
                                          - digits));
            }
            buffer += "\r\n";
            // The buffer is written out past 64 KiB.
            if (buffer.size() > (1 << 16)) {
                std::fwrite(buffer.data(), 1, buffer.size(), out);
                buffer.clear();
            }
        }
        std::fwrite(buffer.data(), 1, buffer.size(), out);
        // The buffer is reused across iterations, so it is cleared after the final write.
        buffer.clear();
        std::fclose(out);
    }
    // Reported per row written, the same count as BM_RowsDatWriter.
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_RowsBareToChars)->Unit(benchmark::kMillisecond);

void BM_RowsDatWriter(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("rows.DAT");
    // The same tab and '.' characters that the bare to_chars loop writes.
    const TRowFormat format{'\t', '.'};
    for (auto _ : state) {
        FileWriter file;
        file.open(path);
        std::array<TRowValue, 4> values{};
        for (int row = 0; row < Rows; ++row) {
            for (int column = 0; column < 4; ++column)
                values[static_cast<std::size_t>(column)] = {RowValue(row, column), Decimals, true};
            WriteDatRow(file, format, row, "01.02.24\t10:00:00", values);
        }
        // Committed once per iteration, after all rows.
        file.commit();
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(BM_RowsDatWriter)->Unit(benchmark::kMillisecond);

} // namespace
