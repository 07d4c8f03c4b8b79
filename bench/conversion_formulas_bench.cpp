/*
 * Times four single-sample conversion formulas one at a time: temperature, pressure, conductivity
 * and practical salinity. The first three read calibration from the global core state, so each of
 * their benchmarks calls SetUpFormulas before its timed loop. Each loop steps its input through a
 * small range so that no call repeats the last one's value, and DoNotOptimize keeps every result.
 */
#include "conversion/formulas/util_conv.h"
#include "conversion/salinity/practical_salinity.h"
#include "conversion/state/conversion_state.h"
#include "core/state/core_state.h"

#include <benchmark/benchmark.h>

namespace pelagon {
namespace {

// Resets both global states first, so no earlier benchmark's settings leak in. The pressure count
// compensation is a copy of the reference set.
void SetUpFormulas()
{
    ResetCoreState();
    ResetConversionState();
    Core().CurrentLogger.Model = VostrelTDNr;
    TCalibrationSets &sets = Core().Calibration;
    sets.Temperature = {-5.1L, 0.0151L, 1.2e-7L, -3.1e-11L, 2.2e-15L, -1.1e-19L};
    sets.Pressure = {-0.3L, 0.0152L, 2.1e-8L, -1.3e-12L, 4.4e-17L, -2.5e-22L};
    sets.PressureReference = {2000, 0.31L, 1.2e-3L, -2.2e-5L, 1.1e-7L, -3.3e-10L};
    sets.PressureCountCompensation = sets.PressureReference;
    Core().PressureUnits.Unit = 1;
}

void BM_TemperatureSample(benchmark::State &state)
{
    SetUpFormulas();
    TOOR oor;
    std::uint16_t raw = 1000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ConvertTemperatureSample(false, nullptr, 0, false, false, oor, false, raw));
        // Cycles raw through 1..4000: 3999 becomes 4000, and 4000 becomes 1.
        raw = static_cast<std::uint16_t>(raw % 4000 + 1);
    }
}
BENCHMARK(BM_TemperatureSample);

void BM_PressureSample(benchmark::State &state)
{
    SetUpFormulas();
    const TCalibrationSets &sets = Core().Calibration;
    TOOR oor;
    std::uint16_t raw = 1000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TUtilConv::ConvertPressureSample(false, sets.PressureCountCompensation, sets.Pressure,
                                                                  false, false, 12.5L, 20, raw, oor));
        raw = static_cast<std::uint16_t>(raw % 4000 + 1);
    }
}
BENCHMARK(BM_PressureSample);

void BM_ConductivitySample(benchmark::State &state)
{
    SetUpFormulas();
    // Conductivity also needs these coefficients and both compensation sets, beyond the common
    // setup.
    Core().Coefficients12 = {-1.2L, 0.021L, 1.1e-6L, -2.1e-10L, 1.3e-14L, -2.2e-19L};
    Core().Calibration.ConductivityCompensation1 = {2000, 0.4L, 1e-3L};
    Core().Calibration.ConductivityCompensation2 = {3000, 0.5L, 1.1e-3L};
    TOOR oor;
    long double raw = 1500;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            TUtilConv::ConvertConductivitySample(false, 1000, oor, false, 500, 10, 5, 0, false, 3000, 12.5L, raw, 20,
                                                 12.5L));
        // Steps raw from 1500 up to 3501, then restarts at 1500.
        raw = raw > 3500 ? 1500 : raw + 1;
    }
}
BENCHMARK(BM_ConductivitySample);

void BM_PracticalSalinity(benchmark::State &state)
{
    long double r = 0.8L;
    for (auto _ : state) {
        benchmark::DoNotOptimize(PracticalSalinity(true, 2500, 15, 12.5L, r));
        // Steps the ratio by 1e-4 from 0.8 until it passes 1.2, then restarts at 0.8.
        r = r > 1.2L ? 0.8L : r + 1e-4L;
    }
}
BENCHMARK(BM_PracticalSalinity);

} // namespace
} // namespace pelagon
