// The histogram of a 6.5-million-row series: opening it (gathering the
// visible values, sorting them once, statistics and the default bins) and
// a change of the user bins, which reuses the sorted values.
#include "charts/histogram/histogram.h"
#include "charts/histogram/histogram_report.h"
#include "core/results/data_table.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

using namespace pelagon;

constexpr int Rows = 6'500'000;

const TData &Table()
{
    static const std::unique_ptr<TData> table = [] {
        auto t = std::make_unique<TData>();
        t->SetColumnCount(1);
        t->SetCapacity(Rows);
        const double start = EncodeDate(2026, 1, 1).value;
        for (int i = 0; i < Rows; ++i) {
            // A noisy wave with a gap now and then.
            const TDataValue value = i % 1000 == 999 ? TDataValue() : TDataValue(20 + 10 * std::sin(i * 1e-4) + (i * 7919 % 100) * 0.01);
            t->AddRow(static_cast<std::uint32_t>(i + 1), TDateTime(start + i / 86400.0), {value});
        }
        return t;
    }();
    return *table;
}

void BM_HistogramOpen(benchmark::State &state)
{
    const TData &table = Table();
    for (auto _ : state) {
        const TPresentValues present = CollectPresentValues(table, 0, {0, Rows - 1});
        THistogram histogram;
        histogram.SetValues(present.Values);
        benchmark::DoNotOptimize(histogram.DefaultBins(THistogramKind::Equal));
        benchmark::DoNotOptimize(HistogramTexts(histogram.Statistics(), 2));
    }
}
BENCHMARK(BM_HistogramOpen)->Unit(benchmark::kMillisecond);

void BM_HistogramBinEdit(benchmark::State &state)
{
    const TData &table = Table();
    THistogram histogram;
    histogram.SetValues(CollectPresentValues(table, 0, {0, Rows - 1}).Values);
    int bins = 10;
    for (auto _ : state) {
        const std::vector<THistogramBin> counts = histogram.UserBins(bins, 10, 30);
        benchmark::DoNotOptimize(HistogramBars(THistogramKind::Equal, true, counts, histogram.Statistics().Points, 2));
        bins = bins == 10 ? 100 : 10;
    }
}
BENCHMARK(BM_HistogramBinEdit)->Unit(benchmark::kMillisecond);

} // namespace
