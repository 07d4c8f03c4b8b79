// Two floors for the conversion of a Vostrel TD download: plain loops that
// write the conversion's result files byte for byte, one with no calibration
// arithmetic at all, one that also does the arithmetic a TD measurement asks
// for, written plainly beside the program's (none of its conversion is
// called). What the program takes above them is what its organisation costs.
#pragma once

#include "conversion/pass/conversion_pass.h"
#include "conversion/readers/dad_source.h"
#include "core/calibration/calibration_sets.h"
#include "core/calibration/pressure_units.h"

#include <QString>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pelagon::bench {

// One result file of the conversion the floors stand beside: the bytes
// before its first measurement row and after its last (headers and
// summaries, which a floor writes as they stand), and its first row, from
// which a floor learns what only the file tells (a table's decimals).
struct TFloorFile {
    QString Name;
    QString Extension; // upper case, "DAT"
    std::string Head;
    std::string Tail;
    std::string FirstRow;
};

// A channel's out-of-range limits: raw counts of the limit set in use, and
// the unit values (pressure: metres, and bar for bar and psi).
struct TPlainLimits {
    std::uint16_t DvLow = 0;
    std::uint16_t DvHigh = 0;
    long double UvLow = 0;
    long double UvHigh = 0;
};

struct TPlainEstimate {
    bool On = false;
    long double Slope = 1;
    long double Intercept = 0;
};

// The settings a TD measurement is converted with, taken once from the
// program's state after its conversion: the data-file format, the
// calibration sets, the limits and corrections, the units.
struct TPlainSettings {
    char Separator = '\t';
    char DecimalPoint = '.';
    char DateTimeJoin = '\t';
    bool MonthFirst = false;
    char DateSeparator = '.';
    char TimeSeparator = ':';
    int TemperatureDecimals = 0;
    int PressureDecimals = 0;
    int InnerTemperatureDecimals = 0;

    TCoefficientSet InnerTemperatureSet{};
    TCoefficientSet TemperatureSet{};
    TCoefficientSet TemperatureCountSet{};    // the temperature count's compensation
    TCoefficientSet PressureReferenceSet{};   // c0 the reference's raw count
    TCoefficientSet PressureCountSet{};       // the pressure count's compensation
    TCoefficientSet PressureSet{};

    TPlainLimits InnerTemperature;
    TPlainLimits Temperature;
    TPlainLimits Pressure; // UV in metres
    int DvMethod = 0;
    int UvMethod = 0;
    TPlainEstimate TemperatureEstimate;
    TPlainEstimate InnerTemperatureEstimate;
    TPlainEstimate PressureEstimate;

    bool TemperatureReferenceOn = false;
    long double TemperatureReference = 0;
    bool InnerTemperatureReferenceOn = false;
    long double InnerTemperatureReference = 0;
    bool PressureReferenceOn = false;
    long double PressureReference = 0;
    bool FixedReferenceOn = false;
    long double FixedReference = 20;
    bool FreezeOn = false;
    std::int32_t FreezeFrom = 0;
    std::int32_t FreezeTo = 0;
    long double FreezeTemperature = 0;
    bool LimitCorrectionTemperature = false;
    long double CalibrationLow = 0;
    long double CalibrationHigh = 0;
    bool SkipTemperatureCount = false;
    bool SkipPressureCount = false;
    bool NoTemperatureCorrection = false;
    bool NoTemperatureCorrectionOutside = false;
    bool PressureLinearCorrection = false;
    long double PressureLinearRate = 0;

    bool Fahrenheit = false;
    bool InnerFahrenheit = false;
    int PressureUnit = 0;
    long double MetresPerBar = 100 / StandardGravity;
    long double DensityFactor = 1;
    bool ZeroNegativePressure = false;
};

// The settings of the program's last conversion and what it applied; call
// after it.
TPlainSettings TakePlainSettings();

enum class TFloorKind {
    // Each value written from its counts (the benchmark's calibration is
    // linear), the compensated counts as the raw ones (its compensation
    // sets are zero): the bytes and nothing else.
    Bytes,
    // The TD's arithmetic for every measurement, plainly.
    Arithmetic,
};

// What the benchmark's calibration makes of a count: hundredths of a unit
// per count for temperature, pressure and inner temperature.
using THundredthsPerCount = std::array<int, 3>;

struct TFloorRun {
    bool Ok = true;
    QString Error;
    double CommitSeconds = 0;
    std::int64_t Measurements = 0;
    // What the arithmetic floor keeps (the channel statistics and the
    // out-of-range counts), so that none of it is left out as unused.
    long double Kept = 0;
};

// Writes every file of the conversion into folder (the same names), reading
// the download at dad; interval: seconds between measurements.
TFloorRun RunConversionFloor(TFloorKind kind, const QString &dad, const std::vector<TFloorFile> &files,
                             const TPlainSettings &settings, const THundredthsPerCount &scale, int intervalSeconds,
                             const QString &folder);

// Reads a .DAD once and hands on each measurement's number and its six
// bytes, three two-byte counts low byte first; returns how many it handed on.
template <typename Each>
std::int32_t ForEachSextet(const QString &dad, Each each)
{
    TDadSource source;
    source.Open(dad);
    std::array<std::int32_t, 6> bytes{};
    std::size_t n = 0;
    std::int32_t measNr = 0;
    std::int32_t value = 0;
    while (source.Next(value) != TDadLine::End) {
        bytes[n++] = value;
        if (n < bytes.size())
            continue;
        n = 0;
        each(++measNr, bytes);
    }
    return measNr;
}

} // namespace pelagon::bench
