/*
 * Implements the out-of-line helpers of TUtilConv and a few free helpers. They clear out-of-range
 * counters and decide whether, and at which temperature, a count is corrected, reading the shared
 * Core() and Conversion() settings. They also pack two 12-bit counts into three bytes and back,
 * convert Celsius to Fahrenheit, clear the per-pass counters and join little-endian byte pairs
 * into words.
 */
#include "conversion/formulas/util_conv.h"

#include "conversion/state/conversion_state.h"
#include "core/calibration/power_series.h"
#include "core/results/conversion_helpers.h"
#include "core/state/core_state.h"

namespace pelagon {

void TUtilConv::ResetOOR(TOOR &record)
{
    record.DV.Detected = 0;
    record.DV.Corrected = 0;
    record.UV.Detected = 0;
    record.UV.Corrected = 0;
}

bool TUtilConv::UseTemperatureCorrection(bool outOfRangeCase)
{
    const CoreState &core = Core();
    if (core.NoTemperatureCorrection)
        return false;
    // A global NoTemperatureCorrection always wins; in the out-of-range case correction is also
    // dropped when NoTempCorrOTCR is set.
    return !(outOfRangeCase && core.NoTempCorrOTCR);
}

long double TUtilConv::CorrectionTemperature(bool useFreeze, std::int32_t measurement, long double t)
{
    const TFreezeDef &freeze = Conversion().Formulas.FreezeDef;
    // The freeze takes precedence over the range limit; both freeze bounds are inclusive.
    if (useFreeze && freeze.From <= measurement && measurement <= freeze.To)
        return freeze.Temp;
    // When LimitToCalibrationRange returns true, the core's stored correction temperature replaces
    // t.
    if (LimitToCalibrationRange(t))
        return Core().CorrectionTemperature.Value;
    return t;
}

std::array<std::uint8_t, 3> TUtilConv::Pack12BitPair(std::uint8_t lo1, std::uint8_t hi1, std::uint8_t lo2,
                                                      std::uint8_t hi2)
{
    // Byte order is lo2, lo1, then hi1 in the high nibble and hi2 in the low one, so hi1 and hi2
    // must be 0..15: hi1 3 and hi2 5 give 53.
    return {lo2, lo1, static_cast<std::uint8_t>(hi1 * 16 + hi2)};
}

std::array<std::uint8_t, 3> TUtilConv::Pack12BitPairTD(std::uint8_t lo1, std::uint8_t hi1, std::uint8_t lo2,
                                                        std::uint8_t hi2)
{
    // The TD layout puts lo1 first and swaps the nibbles, with hi2 high and hi1 low.
    return {lo1, lo2, static_cast<std::uint8_t>(hi2 * 16 + hi1)};
}

std::array<std::uint8_t, 4> TUtilConv::Unpack12BitBytes(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2)
{
    // Inverse of Pack12BitPair: b0 7, b1 200 and b2 53 give {200, 3, 7, 5}.
    return {b1, static_cast<std::uint8_t>(b2 / 16), b0, static_cast<std::uint8_t>(b2 % 16)};
}

std::array<std::uint16_t, 2> TUtilConv::Unpack12BitPair(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2)
{
    const auto bytes = Unpack12BitBytes(b0, b1, b2);
    // {200, 3, 7, 5} gives 200 + 768 = 968 and 7 + 1280 = 1287.
    return {static_cast<std::uint16_t>(bytes[0] + 256 * bytes[1]),
            static_cast<std::uint16_t>(bytes[2] + 256 * bytes[3])};
}

long double CelsiusToFahrenheit(long double x)
{
    // 100 gives 212 and -40 gives -40.
    return x * 1.8L + 32;
}

void ResetPassCounters()
{
    TFormulaSettings &f = Conversion().Formulas;
    f.TemperatureEstimate.Count = 0;
    f.InnerTemperatureEstimate.Count = 0;
    f.PressureEstimate.Count = 0;
    Core().CorrectionTemperature.LimitedCount = 0;
}

std::array<std::uint16_t, 3> AssembleSampleWords(const std::array<std::uint8_t, 6> &bytes)
{
    std::array<std::uint16_t, 3> words{};
    for (std::size_t i = 0; i < 3; ++i)
        words[i] = static_cast<std::uint16_t>(bytes[2 * i] + 256 * bytes[2 * i + 1]);
    return words;
}

} // namespace pelagon
