/*
 * Times comparing two date-times and writing one row's time column with the pattern "ddddd tt".
 * The pattern is either appended to a reused string or returned as a new one. Each step moves the
 * value on one second (1/86400 of a day), so consecutive rows format different times.
 */
#include "platform/date_time.h"

#include <benchmark/benchmark.h>

#include <string>

static void BM_CompareDateTimes(benchmark::State &state)
{
    pelagon::TDateTime a(45000.25), b(45000.5);
    for (auto _ : state)
        benchmark::DoNotOptimize(a < b);
}
BENCHMARK(BM_CompareDateTimes);

// One data-file row's time column.
static void BM_AppendFormatDateTimeRow(benchmark::State &state)
{
    std::string out;
    double value = 45000.0;
    for (auto _ : state) {
        out.clear();
        pelagon::AppendFormatDateTime(out, u"ddddd tt", pelagon::TDateTime(value));
        value += 1.0 / 86400.0;
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_AppendFormatDateTimeRow);

static void BM_FormatDateTimeRow(benchmark::State &state)
{
    double value = 45000.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pelagon::FormatDateTime(u"ddddd tt", pelagon::TDateTime(value)));
        value += 1.0 / 86400.0;
    }
}
BENCHMARK(BM_FormatDateTimeRow);
