// The battery estimate and the duration report at their largest: the
// longest replays a user can ask for.
#include "core/model/model_table.h"
#include "core/model/recorder_type_change.h"
#include "core/state/core_state.h"
#include "sequences/battery_estimate.h"
#include "sequences/report/nms_battery_report.h"
#include "sequences/sequence_state.h"

#include <benchmark/benchmark.h>

namespace {

using namespace pelagon;

// The recorder list is reset to every known type before the type change. The firmware is set after
// ChangeRecorderType, so it overrides whatever the change left there.
void UseRecorder(TLoggerType type, std::uint8_t firmware)
{
    CoreState &core = Core();
    core.CurrentLogger = TCurrentLogger(RArrayOfLoggerType(AllLoggerTypes.begin(), AllLoggerTypes.end()));
    ChangeRecorderType(type, false);
    core.CurrentLogger.FirmwareVersion = firmware;
    core.CurrentLogger.NotConnected = false;
}

// One row of the report's sequence, used at every position.
void OneRowReport(TLoggerType type, std::uint8_t firmware, std::int32_t memoryBytes)
{
    ResetCoreState();
    ResetSequenceState();
    UseRecorder(type, firmware);
    TNmsDefinition &nms = Sequences().Nms;
    // Every report row is the same, 65,535 counts at a 10-second interval, and every position of
    // the sequence holds 1.
    for (TIntervalSummary &row : nms.NmsReportRows)
        row = TIntervalSummary{.Primary = 0, .Count = 65535, .IntervalSum = 10, .IntervalSeconds = 10};
    nms.NmsReportSequence.fill(1);
    TCD_SET &set = Core().CDSet;
    set.MemoryBytes = memoryBytes;
    // The battery starts full: its energy equals its capacity.
    set.BatteryCapacity = RecorderTypes[type].BatteryCapacity;
    set.BatteryEnergy = RecorderTypes[type].BatteryCapacity;
    set.StartTime = EncodeDateTime(2024, 3, 1, 12, 0, 0, 0);
    set.StartValue = RecorderTypes[type].StartValue;
}

// Runs the prediction in the timed loop and keeps the round count of the last run for the
// counters.
void Report(benchmark::State &state)
{
    std::uint64_t rounds = 0;
    for (auto _ : state) {
        const TNmsPrediction prediction = PredictNmsSequence();
        rounds = prediction.Rounds;
        benchmark::DoNotOptimize(prediction.Estimate.MemoryFullTotal);
    }
    state.counters["rounds"] = static_cast<double>(rounds);
    // A rate counter gives rounds × 1e-9 per second of iteration time, and inverting it gives
    // nanoseconds per round. For example, 5.6 million rounds in 28 ms gives 0.028 / 0.0056 = 5 ns.
    state.counters["ns_per_round"] = benchmark::Counter(static_cast<double>(rounds) * 1e-9,
                                                        benchmark::Counter::kIsIterationInvariantRate
                                                            | benchmark::Counter::kInvert);
}

// Vostrel TD with its 32 MB: about 5.6 million rounds.
void BM_NmsReportVostrelTD(benchmark::State &state)
{
    OneRowReport(VostrelTDNr, 3, 33554432);
    Report(state);
}
BENCHMARK(BM_NmsReportVostrelTD)->Unit(benchmark::kMillisecond);

// A logic recorder always on deck stores one byte per 100 steps: about 39
// million rounds at 392,874 bytes and 79 million at 786,101.
void BM_NmsReportLogicAlwaysOnDeck(benchmark::State &state)
{
    // state.range(0) is the memory size in bytes, taken from the Arg list.
    OneRowReport(TesselLogicNr, 2, static_cast<std::int32_t>(state.range(0)));
    // This is set after OneRowReport, because that function resets core state and would otherwise
    // erase it.
    Core().CDSet.TimeOnDeckPercent = 100;
    Report(state);
}
BENCHMARK(BM_NmsReportLogicAlwaysOnDeck)->Arg(392874)->Arg(786101)->Unit(benchmark::kMillisecond);

// The estimate of a Vostrel TD whose whole 32 MB are used.
void BM_BatteryEstimateLargestMemory(benchmark::State &state)
{
    ResetCoreState();
    ResetSequenceState();
    UseRecorder(VostrelTDNr, 3);
    SequenceState &seq = Sequences();
    TBatteryCalcSetup &setup = seq.BatteryCalcSetup;
    // The setup is first cleared to its defaults, so no value from an earlier benchmark is left in
    // it.
    setup = TBatteryCalcSetup{};
    setup.MemoryBytes = 33554432;
    // The whole memory is marked as used.
    setup.MemoryUsed = 33554432;
    setup.Capacity = RecorderTypes[VostrelTDNr].BatteryCapacity;
    setup.EnergyAtInitiation = setup.Capacity;
    setup.InitiationTime = EncodeDateTime(2024, 3, 1, 12, 0, 0, 0);
    setup.StartTime = setup.InitiationTime;
    setup.BlockSize = 42;
    // These are the same rows as in the report benchmarks: 65,535 counts at a 10-second interval,
    // and every position of the sequence holds 1.
    for (TIntervalSummary &row : seq.CalcIntervals)
        row = TIntervalSummary{.Primary = 0, .Count = 65535, .IntervalSum = 10, .IntervalSeconds = 10};
    seq.CalcSequence.fill(1);
    const TDateTime now = EncodeDateTime(2026, 3, 1, 12, 0, 0, 0);
    for (auto _ : state) {
        // The calculation writes its result into core state, which is read here and again after
        // the loop.
        RunBatteryCalculation(1, now);
        benchmark::DoNotOptimize(Core().BatteryCalcResult.MeasurementsTaken);
    }
    // The rounds are the measurements taken in the last run.
    const double rounds = Core().BatteryCalcResult.MeasurementsTaken;
    state.counters["rounds"] = rounds;
    state.counters["ns_per_round"] =
        benchmark::Counter(rounds * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BatteryEstimateLargestMemory)->Unit(benchmark::kMillisecond);

} // namespace
