/*
 * Times three small conversion steps with Google Benchmark: formatting a long double to three
 * decimals into a new string, appending it to a reused one, and stepping the measurement clock by
 * one measurement. Each value rises by 0.001 per iteration, so no call repeats the previous input.
 * The clock case resets core and conversion state once, sets the logger model and fills the
 * interval plan, and only then steps.
 */
#include "conversion/intervals/time_stepping.h"
#include "conversion/state/conversion_state.h"
#include "conversion/values/decimal_value_text.h"
#include "core/state/core_state.h"

#include <benchmark/benchmark.h>

#include <string>

// One value column of a result row.
static void BM_FloatToDecimalText(benchmark::State &state)
{
    long double value = 12.3456L;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pelagon::FloatToDecimalText(3, value));
        value += 0.001L;
    }
}
BENCHMARK(BM_FloatToDecimalText);

static void BM_AppendFloatToDecimalText(benchmark::State &state)
{
    std::string out;
    long double value = 12.3456L;
    for (auto _ : state) {
        out.clear();
        pelagon::AppendFloatToDecimalText(out, 3, value);
        value += 0.001L;
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_AppendFloatToDecimalText);

// The clock of one measurement: plan, counters, calendar and the two texts.
static void BM_StepMeasurementTime(benchmark::State &state)
{
    pelagon::ResetCoreState();
    pelagon::ResetConversionState();
    pelagon::Core().CurrentLogger.Model = pelagon::TesselHulmaNr;
    pelagon::TIntervalPlan &plan = pelagon::Conversion().IntervalPlan;
    plan.Rows.fill({10, 1000});
    plan.Order.fill(1);
    // Measurement numbers start at 1 and rise by one per step, so every timed call sees a new
    // measurement.
    std::int64_t n = 1;
    for (auto _ : state) {
        pelagon::StepMeasurementTime(n++);
        benchmark::DoNotOptimize(pelagon::Conversion().Clock.TimeText.constData());
    }
}
BENCHMARK(BM_StepMeasurementTime);
