// The chart window over the largest tables, drawn offscreen: the first
// paint, a zoom, a scroll and the statistics of the visible range at 6.5
// million rows of five series, and an appended row with its refresh at
// 100,000 rows.
#include "charts/statistics/window_statistics.h"
#include "charts/widgets/data_chart.h"
#include "core/results/data_table.h"

#include "bench_app.h"

#include <QApplication>
#include <qcustomplot.h>

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>

namespace {

using namespace pelagon;

constexpr int Series = 5;
// Times are fractions of a day, so row r lies r seconds after Start.
constexpr double Second = 1.0 / SecsPerDay;

QApplication &App()
{
    return bench::BenchApplication();
}

const double Start = EncodeDateTime(2026, 1, 1, 0, 0, 0, 0).value;

// Each of the five series sits on its own axis s. Its values are a sine whose frequency grows with
// s, plus a ramp of period 97 rows.
std::unique_ptr<TData> MakeTable(int rows)
{
    auto table = std::make_unique<TData>();
    for (int s = 0; s < Series; ++s)
        table->AddAxisLine(s, QStringLiteral("Axis %1").arg(s), qRgb(40 * s, 0, 255 - 40 * s), false);
    table->SetColumnCount(Series);
    for (int s = 0; s < Series; ++s)
        table->AddSeriesLine(s, QStringLiteral("Series %1").arg(s), qRgb(40 * s, 0, 255 - 40 * s), s,
                             QStringLiteral("C%1").arg(s), 2);
    // The capacity is reserved before the rows go in, so filling the table does not grow it row by
    // row.
    table->SetCapacity(rows);
    std::array<TDataValue, Series> values;
    for (int row = 0; row < rows; ++row) {
        for (int s = 0; s < Series; ++s)
            values[static_cast<std::size_t>(s)] = 10 * std::sin(row * 1e-4 * (s + 1)) + (row % 97) * 0.01;
        // Series 2 is cleared on every 5000th row (0, 5000, …), which leaves gaps. The next row
        // assigns every value again, so each gap is only one row wide.
        if (row % 5000 == 0)
            values[2].reset();
        table->AddRow(static_cast<std::uint32_t>(row + 1), TDateTime(Start + row * Second), values);
    }
    return table;
}

// The chart the benchmarks share; it goes before the application does.
std::unique_ptr<TDataChart> &BigChart()
{
    // The static lambda runs once, on the first call, and registers a release that destroys the
    // chart before the application ends.
    static std::unique_ptr<TDataChart> chart;
    static const bool released = [] {
        bench::BeforeApplicationEnds([] { chart.reset(); });
        return true;
    }();
    (void)released;
    return chart;
}

constexpr int BigRows = 6'500'000;

TDataChart &ShownChart(std::unique_ptr<TData> table)
{
    // The shared QApplication must exist before any widget is made.
    App();
    auto &chart = BigChart();
    // Any earlier chart is replaced and destroyed here.
    chart = std::make_unique<TDataChart>(std::move(table), false);
    chart->resize(1400, 900);
    chart->show();
    // An immediate replot makes the first paint finish inside this call, so it is timed.
    chart->Plot()->replot(QCustomPlot::rpImmediateRefresh);
    return *chart;
}

// range(0): the rows in sixteenths of the largest table, for the cost curve.
void BM_ChartFirstPaint(benchmark::State &state)
{
    // Arguments 1, 4 and 16 give 406,250, 1,625,000 and 6,500,000 rows.
    const auto rows = static_cast<int>(BigRows / 16 * state.range(0));
    for (auto _ : state) {
        // Destroying the old chart and building the table are left out of the time.
        state.PauseTiming();
        BigChart().reset();
        auto table = MakeTable(rows);
        state.ResumeTiming();
        ShownChart(std::move(table));
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_ChartFirstPaint)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(2);

TDataChart &Big()
{
    // The chart is built only when none exists. Any chart left by an earlier benchmark is reused
    // as it is, whatever its size.
    if (!BigChart())
        ShownChart(MakeTable(BigRows));
    return *BigChart();
}

// Alternating between a narrow and a wide view: each zoom redraws the chart
// and its statistics.
void BM_ChartZoom(benchmark::State &state)
{
    TDataChart &chart = Big();
    bool wide = false;
    // This clears any zoom left by an earlier benchmark.
    chart.UndoZoom();
    for (auto _ : state) {
        // The wide view spans about 5,000,000 seconds of rows and the narrow one 100,000.
        if (wide)
            chart.ZoomTo(Start + 1000 * Second, Start + 5'000'000 * Second);
        else
            chart.ZoomTo(Start + 3'000'000 * Second, Start + 3'100'000 * Second);
        wide = !wide;
    }
}
BENCHMARK(BM_ChartZoom)->Unit(benchmark::kMillisecond);

void BM_ChartScroll(benchmark::State &state)
{
    TDataChart &chart = Big();
    chart.UndoZoom();
    // A view of 3,000,000 seconds, moved ±300,000 seconds alternately, so it swings between two
    // places within the data.
    chart.ZoomTo(Start + 1'000'000 * Second, Start + 4'000'000 * Second);
    double direction = 1;
    for (auto _ : state) {
        chart.ScrollBy(direction * 300'000 * Second);
        direction = -direction;
    }
}
BENCHMARK(BM_ChartScroll)->Unit(benchmark::kMillisecond);

void BM_VisibleStatistics(benchmark::State &state)
{
    TDataChart &chart = Big();
    const TData &data = chart.Data();
    for (auto _ : state) {
        // The range covers the whole table. Series 2 is the one with the gaps.
        const TPointRange rows = VisiblePointRange(data.GetTimes(), Start, Start + BigRows * Second);
        benchmark::DoNotOptimize(ComputeWindowStatistics(data, 2, rows));
    }
}
BENCHMARK(BM_VisibleStatistics)->Unit(benchmark::kMillisecond);

void BM_AppendAndRefresh(benchmark::State &state)
{
    // The shared chart is dropped so that this benchmark gets its own 100,000-row table.
    BigChart().reset();
    TDataChart &chart = ShownChart(MakeTable(100'000));
    chart.SelectRow(99'999);
    const std::array<TDataValue, Series> values{1.0, 2.0, 3.0, 4.0, 5.0};
    for (auto _ : state) {
        TData &data = chart.Data();
        // Each appended row continues the sequence: number RowCount+1, at RowCount seconds after
        // Start.
        data.AddRow(static_cast<std::uint32_t>(data.RowCount() + 1), TDateTime(Start + data.RowCount() * Second),
                    values);
        chart.RefreshFromData();
    }
    // The chart is freed, so a later Big() builds the full table again.
    BigChart().reset();
}
BENCHMARK(BM_AppendAndRefresh)->Unit(benchmark::kMillisecond);

} // namespace
