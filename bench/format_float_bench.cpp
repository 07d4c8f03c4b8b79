/*
 * Times formatting a double with the pattern 0.000 in two ways: appended into one reused string,
 * and returned as a new string on each call.
 */
#include "platform/format_float.h"

#include <benchmark/benchmark.h>

#include <string>

// One value column of a data-file row.
static void BM_AppendFormatFloat(benchmark::State &state)
{
    std::string out;
    double value = 12.345678;
    for (auto _ : state) {
        out.clear();
        pelagon::AppendFormatFloat(out, u"0.000", value);
        // Stepping by 0.001 gives each iteration a different value to format.
        value += 0.001;
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_AppendFormatFloat);

static void BM_FormatFloat(benchmark::State &state)
{
    double value = 12.345678;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pelagon::FormatFloat(u"0.000", value));
        value += 0.001;
    }
}
BENCHMARK(BM_FormatFloat);
