#include "platform/date_time.h"

#include <benchmark/benchmark.h>

static void BM_CompareDateTimes(benchmark::State &state)
{
    pelagon::TDateTime a(45000.25), b(45000.5);
    for (auto _ : state)
        benchmark::DoNotOptimize(a < b);
}
BENCHMARK(BM_CompareDateTimes);
