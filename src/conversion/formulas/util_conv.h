#pragma once

#include "conversion/out_of_range/oor_tests.h"
#include "core/calibration/calibration_sets.h"
#include "core/calibration/power_series.h"
#include "core/calibration/pressure_units.h"

#include <array>
#include <cstdint>
#include <vector>

namespace pelagon {

struct TTemperatureSample {
    std::uint8_t DvResult = 0; // 0 in range, 1 below, 2 above
    std::uint8_t UvResult = 0;
    bool DvOutOfRange = false;
    std::uint16_t RawUsed = 0;
    // The raw count, its replacement or its linear estimate, after linearisation.
    long double DecimalValue = 0;
    long double Value = 0; // in the temperature unit
    long double Value2 = 0;
    long double CorrectionTemperature = 0; // °C, or the fixed reference
    long double Celsius = 0;
    long double Celsius2 = 0;

    bool operator==(const TTemperatureSample &) const = default;
};

struct TPressureSample {
    std::int32_t CompensatedCount = 0;   // rounded
    std::int64_t CompensationCounts = 0; // compensated minus raw, rounded
    std::uint8_t DvResult = 0;
    long double Value = 0; // pressure or depth in the pressure unit
    long double Value2 = 0;
    long double Bar = 0; // after reference and linear correction
    std::uint8_t UvResult = 0;
    long double SalinityPressure = 0; // dbar

    bool operator==(const TPressureSample &) const = default;
};

struct TTDSample {
    long double InnerTemperature = 0;
    long double CorrectionTemperature = 0;
    std::uint16_t RawTemperature = 0;
    long double CompensatedTemperatureCount = 0;
    std::int32_t CompensatedTemperatureRounded = 0;
    std::int32_t TemperatureCompensationCounts = 0;
    long double CompensatedPressureCount = 0;
    std::int32_t CompensatedPressureRounded = 0;
    std::int32_t PressureCompensationCounts = 0;
    std::uint8_t InnerDvResult = 0;
    std::uint8_t InnerUvResult = 0;
    // The word stored as the sample's temperature count.
    std::uint16_t TemperatureWord = 0;
    TTemperatureSample Temperature;
    TPressureSample Pressure;

    bool operator==(const TTDSample &) const = default;
};

struct TPaineSample {
    long double InnerTemperature = 0;
    long double CorrectionTemperature = 0;
    std::uint16_t RawTemperature = 0;
    long double CompensatedTemperatureCount = 0;
    std::int32_t CompensatedTemperatureRounded = 0;
    std::int32_t TemperatureCompensationCounts = 0;
    long double CompensatedPressureCount = 0;
    std::int32_t CompensatedPressureRounded = 0;
    std::int32_t PressureCompensationCounts = 0;
    long double Pressure = 0; // in the pressure unit
    long double Pressure2 = 0;
    std::uint8_t PressureUvResult = 0;
    long double Temperature = 0; // in the temperature unit
    long double TemperatureCelsius = 0;
    std::uint8_t TemperatureUvResult = 0;
    long double Volts = 0;
    long double Ohms = 0;

    bool operator==(const TPaineSample &) const = default;
};

struct TConductivitySample {
    long double Conductivity = 0; // mS/cm
    long double Salinity = 0;     // PSU
    std::int32_t CompensatedCount = 0;
    std::int32_t CompensationCounts = 0;
    std::uint8_t DvResult = 0;
    std::uint8_t ConductivityUvResult = 0;
    std::uint8_t SalinityUvResult = 0;

    bool operator==(const TConductivitySample &) const = default;
};

// The conversion's shared arithmetic: class methods only, no state of its own.
class TUtilConv {
public:
    TUtilConv() = delete;

    // b + sum of c[i]·x^i for i = 1..n.
    // Kept here, with the two below, so that the few instructions they take
    // are inline where they run several times for every value.
    static long double PolyValue(const TCoefficientSet &c, int n, long double b, long double x)
    {
        return SumOfPowers(c, n < 0 ? 0 : (n > 11 ? 11 : n), b, x);
    }
    // PolyValue(c, n, b, xb) - PolyValue(c, n, a, xa).
    static long double PolyDifference(const TCoefficientSet &c, int n, long double a, long double xa,
                                      long double b, long double xb)
    {
        return PolyValue(c, n, b, xb) - PolyValue(c, n, a, xa);
    }
    static void LimitValue(long double &x, std::int64_t low, std::int64_t high)
    {
        if (x < static_cast<long double>(low))
            x = static_cast<long double>(low);
        else if (x > static_cast<long double>(high))
            x = static_cast<long double>(high);
    }
    // The four counters of a record back to 0 for a new pass; last good
    // values, value and text stay.
    static void ResetOOR(TOOR &record);
    static bool UseTemperatureCorrection(bool outOfRangeCase);
    static long double CorrectionTemperature(bool useFreeze, std::int32_t measurement, long double t);
    static TPressureSample ConvertPressureSample(bool outOfRangeCase, const TCoefficientSet &compensation,
                                                 const TCoefficientSet &pressure, bool prefFlag,
                                                 bool gravityFlag, long double t, long double tr,
                                                 std::uint16_t raw, TOOR &oor)
    {
        TPressureSample r;
        ConvertPressureSample(outOfRangeCase, compensation, pressure, prefFlag, gravityFlag, t, tr, raw, oor, r);
        return r;
    }
    // The same into a record of the caller's: the conversion keeps its
    // samples where it writes them from, with no copy.
    static void ConvertPressureSample(bool outOfRangeCase, const TCoefficientSet &compensation,
                                      const TCoefficientSet &pressure, bool prefFlag, bool gravityFlag, long double t,
                                      long double tr, std::uint16_t raw, TOOR &oor, TPressureSample &into);
    // t: the correction temperature the raw count is compensated at (the
    // record's temperature, or what the corrections outside the calibration
    // range and the freeze make of it); salinityT: the record's own
    // temperature, at which the water's salinity is computed.
    static TConductivitySample ConvertConductivitySample(bool singleSet, std::uint16_t a, TOOR &oor,
                                                         bool offsetFlag, long double pressureDbar,
                                                         std::int32_t measurement, int degree,
                                                         std::uint8_t dvLimitSet, bool skipCompensation,
                                                         std::uint16_t b, long double t, long double raw,
                                                         long double tr, long double salinityT);

    static std::array<std::uint8_t, 3> Pack12BitPair(std::uint8_t lo1, std::uint8_t hi1, std::uint8_t lo2,
                                                     std::uint8_t hi2);
    static std::array<std::uint8_t, 3> Pack12BitPairTD(std::uint8_t lo1, std::uint8_t hi1, std::uint8_t lo2,
                                                       std::uint8_t hi2);
    // lo1, hi1, lo2, hi2.
    static std::array<std::uint8_t, 4> Unpack12BitBytes(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2);
    // lo1 + 256·hi1 and lo2 + 256·hi2.
    static std::array<std::uint16_t, 2> Unpack12BitPair(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2);
};

long double CelsiusToFahrenheit(long double x);
// The counters a pass starts from 0, for its report: the linear estimates of
// temperature, inner temperature and pressure, and the correction
// temperatures limited to the calibration range.
void ResetPassCounters();
std::array<std::uint16_t, 3> AssembleSampleWords(const std::array<std::uint8_t, 6> &bytes);

// rawList, when given, is the dive response shift's list of raw counts.
// The record goes into into, as the conversion keeps it.
void ConvertTemperatureSample(bool collect, std::vector<std::uint16_t> *rawList, std::int32_t measurement,
                              bool linearEstimation, bool trefFlag, TOOR &oor, bool fixedReference, std::uint16_t raw,
                              TTemperatureSample &into);
inline TTemperatureSample ConvertTemperatureSample(bool collect, std::vector<std::uint16_t> *rawList,
                                                   std::int32_t measurement, bool linearEstimation, bool trefFlag,
                                                   TOOR &oor, bool fixedReference, std::uint16_t raw)
{
    TTemperatureSample r;
    ConvertTemperatureSample(collect, rawList, measurement, linearEstimation, trefFlag, oor, fixedReference, raw, r);
    return r;
}

struct TInnerTemperature {
    long double Value = 0; // in the inner-temperature unit
    long double CorrectionTemperature = 0;
    std::uint8_t DvResult = 0;
    std::uint8_t UvResult = 0;
};
TInnerTemperature ConvertInnerTemperature(std::uint16_t raw, const TCoefficientSet &set, bool linearEstimation,
                                          bool referenceFlag, TOOR &oor, bool fixedReference);

// The three out-of-range records of a TD or Paine sample.
struct TSampleOOR {
    TOOR &InnerTemperature;
    TOOR &Temperature;
    TOOR &Pressure;
};

// Flags of a TD or Paine sample.
struct TSampleFlags {
    bool LinearEstimation = false;
    bool TemperatureReference = false;
    bool InnerTemperatureReference = false;
    bool PressureReference = false;
    bool Gravity = false;
    bool FixedReference = false;
    bool Collect = false;
};

// The record goes into into, as the conversion keeps it.
void ConvertTDSample(std::uint16_t rawTi, std::uint16_t rawT, std::uint16_t rawP, const TSampleFlags &flags,
                     const TSampleOOR &oor, std::int32_t measurement, std::vector<std::uint16_t> *rawList,
                     TTDSample &into);
inline TTDSample ConvertTDSample(std::uint16_t rawTi, std::uint16_t rawT, std::uint16_t rawP,
                                 const TSampleFlags &flags, const TSampleOOR &oor, std::int32_t measurement,
                                 std::vector<std::uint16_t> *rawList)
{
    TTDSample r;
    ConvertTDSample(rawTi, rawT, rawP, flags, oor, measurement, rawList, r);
    return r;
}
TPaineSample ConvertPaineSample(std::uint16_t rawTi, std::uint16_t rawT, std::uint16_t rawP,
                                const TSampleFlags &flags, const TSampleOOR &oor);

} // namespace pelagon
