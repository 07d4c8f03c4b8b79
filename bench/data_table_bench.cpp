/*
 * Times writing a large table to a tab-separated data file, and appending one decimal cell the way
 * the writer does. The save case builds its million-row table once, outside the timed loop. Each
 * iteration saves to the same temporary file, and throughput comes from the file's size after the
 * loop.
 */
#include "core/results/data_table.h"
#include "core/util/decimal_text.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// A conversion's largest tables: a million rows of eight channels saved as a
// tab-separated data file. Reports the file's megabytes (10^6 bytes) per second.
static void BM_SaveToFile(benchmark::State &state)
{
    constexpr int Rows = 1'000'000;
    constexpr int Columns = 8;
    pelagon::TData table;
    table.SetColumnCount(Columns);
    table.SetCapacity(Rows);
    for (int c = 0; c < Columns; ++c)
        table.SetDecimals(c, 1 + c % 3);
    const double start = pelagon::EncodeDateTime(2015, 1, 27, 10, 0, 0, 0).value;
    std::array<pelagon::TDataValue, Columns> values;
    for (int row = 0; row < Rows; ++row) {
        for (int c = 0; c < Columns; ++c)
            values[static_cast<std::size_t>(c)] = 12.345 * (c + 1) + row * 0.0137 * (c % 2 == 0 ? 1 : -1);
        // Every thousandth row leaves column 3 without a value, so the save also meets empty
        // cells.
        if (row % 1000 == 0)
            values[3].reset();
        // Record numbers start at 1, and the rows lie one second (1/86400 of a day) apart.
        table.AddRow(static_cast<std::uint32_t>(row + 1), pelagon::TDateTime(start + row / 86400.0), values);
    }

    QTemporaryDir dir;
    table.SetOutputFileName(dir.filePath(QStringLiteral("bench.DAT")));
    pelagon::TFormatSettings settings;
    settings.DateSeparator = u'.';
    settings.TimeSeparator = u':';
    // A comma decimal separator with dotted dates and colon times.
    settings.DecimalSeparator = u',';
    settings.ShortDateFormat = QStringLiteral("dd.mm.yy");
    settings.LongTimeFormat = QStringLiteral("hh:mm:ss");

    for (auto _ : state)
        table.SaveToFile(QStringLiteral("\t"), settings, pelagon::TDateTime(start));

    // Every save writes the same table, so the size after the loop is the size of each write.
    const double bytes = static_cast<double>(QFileInfo(table.OutputFileName()).size());
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    // kIsRate divides the total megabytes by the elapsed time, which gives MB/s.
    state.counters["MB/s"] = benchmark::Counter(bytes * static_cast<double>(state.iterations()) / 1e6,
                                                benchmark::Counter::kIsRate);
    state.counters["file_MB"] = bytes / 1e6;
}
BENCHMARK(BM_SaveToFile)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// One value cell of a data-file row, by the writer's own path.
static void BM_AppendDecimalFormat(benchmark::State &state)
{
    std::string out;
    double value = 12.345678;
    const pelagon::TFormatSettings &settings = pelagon::DefaultFormatSettings();
    for (auto _ : state) {
        out.clear();
        pelagon::AppendDecimalFormat(out, 3, value, settings);
        // The value rises by 0.001 each time, so the digits change between calls.
        value += 0.001;
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_AppendDecimalFormat);
