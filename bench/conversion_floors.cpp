/*
 * Writes a conversion's output files straight from a DAD source, as a fixed reference to measure
 * against. TakePlainSettings copies the formats, calibration sets, out-of-range limits and the
 * options the conversion has already decided on out of the shared core and conversion state into
 * one flat TPlainSettings. RunConversionFloor opens a writer for each requested file and writes
 * its head, then starts a clock from the first .DAT row. It walks the six-byte records, building
 * three 16-bit counts from each. In the Arithmetic kind it converts them with the TD arithmetic;
 * otherwise it passes the counts through. Rows go to whichever of the DAB, DAT, DAC, BTD, BPD and
 * BPI files were given, with hand-made number formatting, and the tails and commits come last.
 */
#include "conversion_floors.h"

#include "conversion/readers/dad_source.h"
#include "conversion/state/conversion_state.h"
#include "core/images/rid_ranges.h"
#include "core/model/type_tables.h"
#include "core/state/core_state.h"
#include "platform/file_writer.h"

#include <QDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>

namespace pelagon::bench {

namespace {

// ---- Text ----

char *PutUnsigned(char *p, std::uint64_t value)
{
    // Twenty places hold the largest 64-bit value. The digits are written from the end backwards,
    // and the do-while writes "0" for zero. No terminator is added, and p must have room.
    char digits[20];
    char *d = digits + sizeof digits;
    do {
        *--d = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    const auto n = static_cast<std::size_t>(digits + sizeof digits - d);
    std::memcpy(p, d, n);
    return p + n;
}

char *PutSigned(char *p, std::int64_t value)
{
    if (value < 0) {
        *p++ = '-';
        // The magnitude is taken in unsigned arithmetic, where it is defined even for the most
        // negative value.
        return PutUnsigned(p, 0 - static_cast<std::uint64_t>(value));
    }
    return PutUnsigned(p, static_cast<std::uint64_t>(value));
}

// value right-aligned in width places.
char *PutPadded(char *p, std::uint64_t value, int width)
{
    char digits[20];
    // When the number is wider than width no padding is written and nothing is cut. For example, 7
    // in four places gives "   7".
    const int n = static_cast<int>(PutUnsigned(digits, value) - digits);
    for (int i = n; i < width; ++i)
        *p++ = ' ';
    std::memcpy(p, digits, static_cast<std::size_t>(n));
    return p + n;
}

constexpr std::array<std::int64_t, 10> PowersOfTen{1,      10,      100,      1000,      10000,
                                                    100000, 1000000, 10000000, 100000000, 1000000000};

// units / 10^decimals with its decimals after point.
char *PutFixed(char *p, std::int64_t units, int decimals, char point)
{
    if (units < 0) {
        *p++ = '-';
        units = -units;
    }
    // For example, 12345 units at 2 decimals give "123.45", and 5 at 3 give "0.005".
    const std::int64_t scale = PowersOfTen[static_cast<std::size_t>(decimals)];
    p = PutUnsigned(p, static_cast<std::uint64_t>(units / scale));
    if (decimals > 0) {
        *p++ = point;
        std::int64_t rest = units % scale;
        // The fraction is filled from the right, so its leading zeros stay.
        for (int i = decimals - 1; i >= 0; --i) {
            p[i] = static_cast<char>('0' + rest % 10);
            rest /= 10;
        }
        p += decimals;
    }
    return p;
}

constexpr std::array<long double, 6> Scales{1, 10, 100, 1000, 10000, 100000};

// A converted value as the result rows give it: rounded half to even at
// its decimals; beyond a million (or no number) it is written as 0.
char *PutValue(char *p, long double x, int decimals, char point)
{
    // The comparison is negated so that a NaN fails it and is written as 0.
    if (!(x >= -1000000.0L && x <= 1000000.0L)) {
        *p++ = '0';
        return p;
    }
    decimals = std::clamp(decimals, 0, 5);
    // For example, 0.125 at 2 decimals is 12.5 units, which rounds to 12 and gives "0.12", while
    // 0.375 gives "0.38". A value rounding to 0 loses any sign.
    return PutFixed(p, std::llrintl(x * Scales[static_cast<std::size_t>(decimals)]), decimals, point);
}

// ---- The clock ----

int DaysInMonth(int month, int year)
{
    constexpr std::array<int, 12> Days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // A year counts as leap on year % 4 alone, so year 00 is leap. month must be 1..12.
    return month == 2 && year % 4 == 0 ? 29 : Days[static_cast<std::size_t>(month - 1)];
}

int TwoDigits(const char *p)
{
    // The two characters are not checked to be digits.
    return (p[0] - '0') * 10 + (p[1] - '0');
}

void PutTwo(char *p, int value)
{
    p[0] = static_cast<char>('0' + value / 10);
    p[1] = static_cast<char>('0' + value % 10);
}

// Calendar fields with a two-digit year, stepped a whole number of seconds
// at a time, and the date and time texts of the data files.
struct TPlainClock {
    int Year = 0;
    int Month = 1;
    int Day = 1;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    char Date[8]{};
    char Time[8]{};

    // The carries go seconds, then minutes, then hours, then days, and the loop can pass several
    // months. For example, 23:59:50 on 31/12/99 stepped 15 s gives 00:00:05 on 01/01/00.
    void Step(int seconds)
    {
        Second += seconds;
        Minute += Second / 60;
        Second %= 60;
        Hour += Minute / 60;
        Minute %= 60;
        Day += Hour / 24;
        Hour %= 24;
        while (Day > DaysInMonth(Month, Year)) {
            Day -= DaysInMonth(Month, Year);
            if (++Month > 12) {
                Month = 1;
                Year = (Year + 1) % 100;
            }
        }
    }

    // This must run after each Step, because PutDateTime copies the cached texts.
    void Format(const TPlainSettings &s)
    {
        PutTwo(Date, s.MonthFirst ? Month : Day);
        Date[2] = s.DateSeparator;
        PutTwo(Date + 3, s.MonthFirst ? Day : Month);
        Date[5] = s.DateSeparator;
        PutTwo(Date + 6, Year);
        PutTwo(Time, Hour);
        Time[2] = s.TimeSeparator;
        PutTwo(Time + 3, Minute);
        Time[5] = s.TimeSeparator;
        PutTwo(Time + 6, Second);
    }

    // It writes 17 characters: the 8 date characters, the join, then the 8 time characters, with
    // no terminator.
    char *PutDateTime(char *p, char join) const
    {
        std::memcpy(p, Date, 8);
        p[8] = join;
        std::memcpy(p + 9, Time, 8);
        return p + 17;
    }
};

// The first measurement's time, from the first .DAT row: number, date, time.
bool StartClock(TPlainClock &clock, const std::string &firstRow, const TPlainSettings &s)
{
    // The date follows the first separator and the time comes 9 places later. For example, in
    // "1;01/02/26 10:20:30" the separator is at 1, the date at 2 and the time at 11.
    const std::size_t at = firstRow.find(s.Separator);
    if (at == std::string::npos || firstRow.size() < at + 18)
        return false;
    const char *date = firstRow.data() + at + 1;
    const char *time = date + 9;
    clock.Day = TwoDigits(s.MonthFirst ? date + 3 : date);
    clock.Month = TwoDigits(s.MonthFirst ? date : date + 3);
    clock.Year = TwoDigits(date + 6);
    clock.Hour = TwoDigits(time);
    clock.Minute = TwoDigits(time + 3);
    clock.Second = TwoDigits(time + 6);
    // Only the month is checked; the day and the digits are not.
    return clock.Month >= 1 && clock.Month <= 12;
}

// ---- The TD's arithmetic ----

// A channel's out-of-range bookkeeping.
struct TPlainOor {
    // The counters build up over the whole run. The last good count and value are what method 1
    // puts in place of a value out of range.
    std::uint16_t LastGoodCount = 0;
    long double LastGoodValue = 0;
    std::int32_t DvDetected = 0;
    std::int32_t DvCorrected = 0;
    std::int32_t UvDetected = 0;
    std::int32_t UvCorrected = 0;
    std::int32_t Estimates = 0;
};

// b + c1·x + ... + c5·x^5, the powers as repeated squaring makes them.
long double Poly5(const TCoefficientSet &c, long double b, long double x)
{
    // b is passed apart from c[0], so callers can supply c[0], a raw count or 0 as the constant
    // term.
    const long double x2 = x * x;
    const long double x4 = x2 * x2;
    return b + c[1] * x + c[2] * x2 + c[3] * (x * x2) + c[4] * x4 + c[5] * (x * x4);
}

long double Clamp16(long double v)
{
    // This keeps the value within the 16-bit count range before it is rounded.
    return v < 0 ? 0 : (v > 65535 ? 65535 : v);
}

// The DV test of a raw count: the count the conversion goes on with (the
// count, its replacement or its linear estimate); outside tells whether it
// was outside.
long double TestCount(std::uint16_t raw, const TPlainLimits &limits, const TPlainEstimate &estimate, int method,
                      TPlainOor &oor, bool &outside)
{
    // For example, with limits 100..60000, a raw 65000 becomes 65000 under method 0, the last good
    // count under method 1 (0 before any) and 60000 under any other method.
    const bool above = raw > limits.DvHigh;
    outside = above || raw < limits.DvLow;
    if (!outside) {
        oor.LastGoodCount = raw;
        return raw;
    }
    ++oor.DvDetected;
    std::uint16_t count = raw;
    if (method != 0) {
        count = method == 1 ? oor.LastGoodCount : (above ? limits.DvHigh : limits.DvLow);
        ++oor.DvCorrected;
    }
    // When the estimate is on, it replaces any correction and is worked from the raw count.
    if (estimate.On) {
        ++oor.Estimates;
        return raw * estimate.Slope + estimate.Intercept;
    }
    return count;
}

// The UV test of a value, which it may replace.
void TestValue(long double &value, long double low, long double high, int method, TPlainOor &oor)
{
    // A NaN fails both bounds and counts as outside.
    if (value >= low && value <= high) {
        oor.LastGoodValue = value;
        return;
    }
    ++oor.UvDetected;
    if (method != 0) {
        value = method == 1 ? oor.LastGoodValue : (value < low ? low : high);
        ++oor.UvCorrected;
    }
}

long double ToFahrenheit(long double t)
{
    return t * 1.8L + 32;
}

struct TPlainTemperature {
    long double Celsius = 0;
    long double Value = 0; // in the temperature unit
    long double Count = 0; // the count the polynomial took
    bool DvOutside = false;
};

TPlainTemperature ConvertTemperature(std::uint16_t raw, const TPlainSettings &s, TPlainOor &oor)
{
    TPlainTemperature t;
    // The UV limits are tested on Celsius before any Fahrenheit conversion, and Celsius keeps the
    // value as the UV test left it.
    t.Count = TestCount(raw, s.Temperature, s.TemperatureEstimate, s.DvMethod, oor, t.DvOutside);
    long double c = Poly5(s.TemperatureSet, s.TemperatureSet[0], t.Count);
    if (s.TemperatureReferenceOn)
        c -= s.TemperatureReference;
    TestValue(c, s.Temperature.UvLow, s.Temperature.UvHigh, s.UvMethod, oor);
    t.Celsius = c;
    t.Value = s.Fahrenheit ? ToFahrenheit(c) : c;
    return t;
}

// One converted TD measurement, what its rows need.
struct TPlainMeasurement {
    long double Temperature = 0;
    long double Pressure = 0;
    long double InnerTemperature = 0;
    std::uint16_t TemperatureWord = 0;
    std::int32_t TemperatureCompensated = 0;
    std::int32_t TemperatureCompensation = 0;
    std::int32_t PressureCompensated = 0;       // by the temperature
    std::int32_t PressureCompensation = 0;
    std::int32_t PressureCompensatedInner = 0;  // again, by the correction temperature
    std::int64_t PressureCompensationInner = 0;
};

struct TPlainState {
    TPlainOor Temperature;
    TPlainOor InnerTemperature;
    TPlainOor Pressure;
    long double PressureReferenceTemperature = 0; // the temperature of the pressure calibration's reference count
};

TPlainMeasurement ConvertMeasurement(std::int32_t measNr, long double elapsed, std::uint16_t rawT, std::uint16_t rawP,
                                     std::uint16_t rawTi, const TPlainSettings &s, TPlainState &state)
{
    TPlainMeasurement m;

    // Inner temperature, and the correction temperature it gives.
    bool outside = false;
    const long double xi = TestCount(rawTi, s.InnerTemperature, s.InnerTemperatureEstimate, s.DvMethod,
                                     state.InnerTemperature, outside);
    long double ti = Poly5(s.InnerTemperatureSet, s.InnerTemperatureSet[0], xi);
    if (s.InnerTemperatureReferenceOn)
        ti -= s.InnerTemperatureReference;
    // tc is taken before the UV test on ti, so a corrected ti does not change the correction
    // temperature.
    const long double tc = s.FixedReferenceOn ? s.FixedReference : ti;
    TestValue(ti, s.InnerTemperature.UvLow, s.InnerTemperature.UvHigh, s.UvMethod, state.InnerTemperature);
    m.InnerTemperature = s.InnerFahrenheit ? ToFahrenheit(ti) : ti;

    // Temperature, its count compensated for the inner temperature, and
    // again from the compensated count.
    const TPlainTemperature t1 = ConvertTemperature(rawT, s, state.Temperature);
    // This gives raw + P(t1) − P(tc), with no constant term. When tc equals t1.Celsius the count
    // stays rawT and the compensation is 0.
    long double vT = s.SkipTemperatureCount
        ? rawT
        : Poly5(s.TemperatureCountSet, rawT, t1.Celsius) - Poly5(s.TemperatureCountSet, 0, tc);
    vT = Clamp16(vT);
    m.TemperatureCompensated = static_cast<std::int32_t>(std::lrintl(vT));
    m.TemperatureCompensation = m.TemperatureCompensated - rawT;
    // The second pass shares state.Temperature, so that channel's counters count both passes.
    const TPlainTemperature t2 =
        ConvertTemperature(static_cast<std::uint16_t>(std::abs(m.TemperatureCompensated)), s, state.Temperature);
    // The rounded count the second pass took, as the DAB rows and the statistics use it.
    m.TemperatureWord = static_cast<std::uint16_t>(std::clamp<long long>(std::llrintl(std::fabs(t2.Count)), 0, 65535));
    m.Temperature = t2.Value;

    // The pressure count compensated for the temperature about the
    // calibration's reference temperature.
    long double vP = s.SkipPressureCount
        ? rawP
        : Poly5(s.PressureReferenceSet, rawP, state.PressureReferenceTemperature)
              - Poly5(s.PressureReferenceSet, 0, t2.Celsius);
    vP = Clamp16(vP);
    m.PressureCompensated = static_cast<std::int32_t>(std::lrintl(vP));
    m.PressureCompensation = m.PressureCompensated - rawP;

    // Pressure: the count compensated again for the correction temperature.
    long double tcorr = tc;
    // The freeze covers From through To, both included, and comes before the calibration limit.
    if (s.FreezeOn && s.FreezeFrom <= measNr && measNr <= s.FreezeTo)
        tcorr = s.FreezeTemperature;
    else if (s.LimitCorrectionTemperature)
        tcorr = std::clamp(tc, s.CalibrationLow, s.CalibrationHigh);
    const auto rawPc = static_cast<std::uint16_t>(m.PressureCompensated);
    // The correction is left out entirely when it is switched off, or when the temperature count
    // was out of range and the option for that case is set.
    const bool correct = !s.NoTemperatureCorrection && !(t2.DvOutside && s.NoTemperatureCorrectionOutside);
    long double v = correct ? Poly5(s.PressureCountSet, rawPc, t2.Celsius) - Poly5(s.PressureCountSet, 0, tcorr)
                            : rawPc;
    v = Clamp16(v);
    m.PressureCompensatedInner = static_cast<std::int32_t>(std::lrintl(v));
    // This is taken from the unrounded v, not from the rounded count.
    m.PressureCompensationInner = std::llrintl(v - rawPc);
    bool pOutside = false;
    TPlainEstimate noEstimate;
    // The pressure estimate is not used inside TestCount; it is applied below from v.
    const long double count =
        TestCount(static_cast<std::uint16_t>(m.PressureCompensatedInner), s.Pressure, noEstimate, s.DvMethod,
                  state.Pressure, pOutside);
    long double p = 0;
    if (pOutside && s.PressureEstimate.On) {
        p = v * s.PressureEstimate.Slope + s.PressureEstimate.Intercept;
        ++state.Pressure.Estimates;
    } else {
        // An out-of-range count goes in as TestCount replaced it; otherwise the unrounded v is
        // used.
        p = Poly5(s.PressureSet, s.PressureSet[0], pOutside ? count : v);
    }
    if (s.PressureReferenceOn)
        p -= s.PressureReference;
    if (s.PressureLinearCorrection)
        p += elapsed * s.PressureLinearRate;
    // Units 1 and 2 are depth: bar times metres per bar and density. They are tested in metres,
    // then unit 2 is turned into fathoms.
    if (s.PressureUnit == 1 || s.PressureUnit == 2) {
        p = p * s.MetresPerBar * s.DensityFactor;
        TestValue(p, s.Pressure.UvLow, s.Pressure.UvHigh, s.UvMethod, state.Pressure);
        if (s.PressureUnit == 2)
            p /= MetresPerFathom;
    } else {
        const long double barPerMetre = StandardGravity / 100;
        // The depth limits are turned into bar, so the test happens before any psi conversion.
        TestValue(p, s.Pressure.UvLow * barPerMetre, s.Pressure.UvHigh * barPerMetre, s.UvMethod, state.Pressure);
        if (s.PressureUnit == 3)
            p *= PsiPerBar;
    }
    // This comes after the UV test and its replacement.
    if (s.ZeroNegativePressure && p < 0)
        p = 0;
    m.Pressure = p;
    return m;
}

// A channel's statistics for the conversion report.
struct TPlainStatistic {
    std::uint32_t Count = 0;
    std::uint64_t RawSum = 0;
    long double ValueSum = 0;
    std::uint16_t RawMin = 0xFFFF;
    std::uint16_t RawMax = 0;
    // The minimum and maximum start at ±2e7, so the first Add replaces both.
    long double ValueMin = 2e7L;
    long double ValueMax = -2e7L;

    void Add(std::uint16_t raw, long double value)
    {
        ++Count;
        RawSum += raw;
        ValueSum += value;
        RawMin = std::min(RawMin, raw);
        RawMax = std::max(RawMax, raw);
        ValueMin = std::min(ValueMin, value);
        ValueMax = std::max(ValueMax, value);
    }
};

// ---- The files ----

// The decimals of each value in a row, as the row shows them.
std::vector<int> RowDecimals(const std::string &row, char separator, char point)
{
    std::vector<int> decimals;
    // from starts at the separator after the number, and the loop moves past the one date-time
    // field. For example, "12;01/02/26 10:20:30;3456.00;-12.5" gives {2, 1}.
    std::size_t from = row.find(separator);
    // Number and date-time come first; a table's date-time is one field.
    for (int skip = 0; skip < 1 && from != std::string::npos; ++skip)
        from = row.find(separator, from + 1);
    while (from != std::string::npos) {
        const std::size_t end = std::min(row.find(separator, from + 1), row.size());
        const std::string field = row.substr(from + 1, end - from - 1);
        const std::size_t at = field.find(point);
        decimals.push_back(at == std::string::npos ? 0 : static_cast<int>(field.size() - at - 1));
        from = end < row.size() ? end : std::string::npos;
    }
    return decimals;
}

// What a download byte looks like in the listing: right-aligned in four places.
struct TByteTexts {
    // These are built once, so each byte of a listing row is a four-character copy with no
    // terminator.
    std::array<std::array<char, 4>, 256> Text{};
    TByteTexts()
    {
        for (int b = 0; b < 256; ++b) {
            char *p = Text[static_cast<std::size_t>(b)].data();
            PutPadded(p, static_cast<std::uint64_t>(b), 4);
        }
    }
};

struct TFloorFiles {
    // The writers are kept in the order of the files, which the commit loop relies on. The named
    // pointers stay null for files that were not given.
    std::vector<std::unique_ptr<FileWriter>> Writers;
    FileWriter *Dab = nullptr;
    FileWriter *Dat = nullptr;
    FileWriter *Dac = nullptr;
    FileWriter *Btd = nullptr;
    FileWriter *Bpd = nullptr;
    FileWriter *Bpi = nullptr;
    std::vector<int> BpdDecimals;
    std::vector<int> BpiDecimals;
};

// Row of a table: number, date-time with a blank, the two counts with the
// column's decimals.
char *PutTableRow(char *p, std::int32_t measNr, const TPlainClock &clock, const TPlainSettings &s,
                  const std::vector<int> &decimals, std::int64_t a, std::int64_t b)
{
    p = PutUnsigned(p, static_cast<std::uint64_t>(measNr));
    *p++ = s.Separator;
    p = clock.PutDateTime(p, ' ');
    const std::array<std::int64_t, 2> values{a, b};
    for (std::size_t k = 0; k < 2; ++k) {
        *p++ = s.Separator;
        const int d = k < decimals.size() ? decimals[k] : 0;
        // Integers are scaled by 10^d, so they show d zero decimals. For example, 3456 with d = 2
        // gives "3456.00".
        p = PutFixed(p, values[k] * PowersOfTen[static_cast<std::size_t>(d)], d, s.DecimalPoint);
    }
    *p++ = '\r';
    *p++ = '\n';
    return p;
}

char *PutHead(char *p, std::int32_t measNr, const TPlainClock &clock, const TPlainSettings &s)
{
    p = PutUnsigned(p, static_cast<std::uint64_t>(measNr));
    *p++ = s.Separator;
    return clock.PutDateTime(p, s.DateTimeJoin);
}

// A value of the bytes floor: count × hundredths per count, at decimals
// (rounded half to even below two).
char *PutCountValue(char *p, std::uint16_t count, int hundredths, int decimals, char point)
{
    // Take count 1234 at 5 hundredths, which is 6170. At 3 decimals it gives "61.700", and at 1 it
    // gives "61.7". At 0 the remainder 70 rounds up to 62. A tie such as 6250 stays at the even
    // 62.
    std::int64_t units = std::int64_t{count} * hundredths;
    if (decimals >= 2) {
        units *= PowersOfTen[static_cast<std::size_t>(decimals - 2)];
    } else {
        const std::int64_t scale = PowersOfTen[static_cast<std::size_t>(2 - decimals)];
        const std::int64_t rest = units % scale;
        units /= scale;
        if (rest * 2 > scale || (rest * 2 == scale && units % 2 != 0))
            ++units;
    }
    return PutFixed(p, units, decimals, point);
}

} // namespace

// This reads the shared state at call time, so it must run after the conversion has set its
// Applied decisions. The separators are cut to Latin-1 characters.
TPlainSettings TakePlainSettings()
{
    const CoreState &core = Core();
    const ConversionState &conversion = Conversion();
    const TFormulaSettings &f = conversion.Formulas;
    const TOutOfRangeSettings &oor = conversion.OutOfRange;
    const TCalibrationSets &sets = core.Calibration;
    TPlainSettings s;
    s.Separator = static_cast<char>(core.DataFormat.DataColumnSeparator.toLatin1());
    // Only preference 1 gives a point; any other value gives a comma.
    s.DecimalPoint = core.DataFilePrefs.DecimalPointPref == 1 ? '.' : ',';
    s.DateTimeJoin = core.DataFormat.JoinedDateTime ? ' ' : s.Separator;
    s.MonthFirst = core.DataFilePrefs.DateOrderPref == 1;
    s.DateSeparator = static_cast<char>(core.DataFormat.DataDateSeparator.toLatin1());
    s.TimeSeparator = static_cast<char>(core.DataFormat.DataTimeSeparator.toLatin1());
    s.TemperatureDecimals = core.TemperatureUnits.Decimals;
    s.PressureDecimals = core.PressureUnits.Decimals;
    s.InnerTemperatureDecimals = core.InnerTemperatureUnits.Decimals;

    s.InnerTemperatureSet = sets.InnerTemperature;
    s.TemperatureSet = sets.Temperature;
    s.TemperatureCountSet = sets.TemperatureCountCompensation;
    s.PressureReferenceSet = sets.PressureReference;
    s.PressureCountSet = sets.PressureCountCompensation;
    s.PressureSet = sets.Pressure;

    // DvOorMethod 0..3 picks the set of DV limits; anything else falls back to set 0.
    const std::size_t set = oor.DvOorMethod < 4 ? oor.DvOorMethod : 0;
    const auto limits = [&](const TDvLimits &dv, const TUvLimits &uv) {
        return TPlainLimits{dv.Lower[set], dv.Upper[set], static_cast<long double>(uv.Low),
                            static_cast<long double>(uv.High)};
    };
    s.Temperature = limits(oor.TemperatureDV, oor.TemperatureUV);
    s.InnerTemperature = limits(oor.InnerTemperatureDV, oor.InnerTemperatureUV);
    // Pressure takes the depth UV limits, which the arithmetic treats as metres.
    s.Pressure = limits(oor.PressureDV, oor.DepthUV);
    s.DvMethod = oor.DvCorrectionMethod;
    s.UvMethod = oor.UvCorrectionMethod;

    // What the conversion applied, as it decided when it started; the
    // floor takes the decisions only and does the arithmetic itself.
    const TAppliedOptions &applied = conversion.Applied;
    s.TemperatureEstimate = {applied.TemperatureEstimation, f.TemperatureEstimate.Slope,
                             f.TemperatureEstimate.Intercept};
    s.InnerTemperatureEstimate = {applied.InnerTemperatureEstimation, f.InnerTemperatureEstimate.Slope,
                                  f.InnerTemperatureEstimate.Intercept};
    s.PressureEstimate = {applied.PressureEstimation, f.PressureEstimate.Slope, f.PressureEstimate.Intercept};

    s.TemperatureReferenceOn = applied.TemperatureOffset;
    s.TemperatureReference = applied.TemperatureReference;
    s.InnerTemperatureReferenceOn = applied.InnerTemperatureOffset;
    s.InnerTemperatureReference = applied.InnerTemperatureReference;
    s.PressureReferenceOn = applied.PressureOffset;
    s.PressureReference = applied.PressureReference;
    s.FixedReferenceOn = applied.FixedTemperatureReference;
    s.FixedReference = applied.FixedTemperatureReferenceValue;
    s.FreezeOn = f.FreezeDef.UseFreeze;
    s.FreezeFrom = f.FreezeDef.From;
    s.FreezeTo = f.FreezeDef.To;
    s.FreezeTemperature = f.FreezeDef.Temp;
    s.LimitCorrectionTemperature = core.LimitTempCorrOTCR;
    const TCalibrationRange &range = RidDecoding().Temperature;
    // min and max make the range correct whichever end is lower.
    s.CalibrationLow = std::min(range.EngAtLow, range.EngAtHigh);
    s.CalibrationHigh = std::max(range.EngAtLow, range.EngAtHigh);
    s.SkipTemperatureCount = f.SkipTemperatureCountCompensation;
    s.SkipPressureCount = f.SkipPressureCountCompensation;
    s.NoTemperatureCorrection = applied.NoTemperatureCorrection;
    s.NoTemperatureCorrectionOutside = core.NoTempCorrOTCR;
    s.PressureLinearCorrection = applied.PressureLinearCorrection;
    s.PressureLinearRate = f.PressureLinearRate;

    s.Fahrenheit = applied.TemperatureUnits.Unit == 1;
    s.InnerFahrenheit = core.InnerTemperatureUnits.Unit == 1;
    s.PressureUnit = applied.PressureUnits.Unit;
    s.MetresPerBar = DepthFactor(applied.UserGravity, applied.Gravity);
    s.DensityFactor = DensityFactor(applied.SeawaterDensity);
    s.ZeroNegativePressure = core.NoNegativePressure;
    return s;
}

TFloorRun RunConversionFloor(TFloorKind kind, const QString &dad, const std::vector<TFloorFile> &files,
                             const TPlainSettings &settings, const THundredthsPerCount &scale, int intervalSeconds,
                             const QString &folder)
{
    TFloorRun run;
    const TPlainSettings &s = settings;
    TFloorFiles out;
    const TFloorFile *datFile = nullptr;
    for (const TFloorFile &file : files) {
        auto writer = std::make_unique<FileWriter>();
        // A failed open returns at once, and the writers opened before it are dropped without a
        // commit.
        if (!writer->open(QDir(folder).filePath(file.Name))) {
            run.Ok = false;
            run.Error = writer->errorText();
            return run;
        }
        writer->append(file.Head);
        FileWriter *w = writer.get();
        // A file with any other extension still gets its head and tail but no rows.
        if (file.Extension == u"DAB")
            out.Dab = w;
        else if (file.Extension == u"DAT")
            out.Dat = w, datFile = &file;
        else if (file.Extension == u"DAC")
            out.Dac = w;
        else if (file.Extension == u"BTD")
            out.Btd = w;
        else if (file.Extension == u"BPD")
            out.Bpd = w, out.BpdDecimals = RowDecimals(file.FirstRow, s.Separator, s.DecimalPoint);
        else if (file.Extension == u"BPI")
            out.Bpi = w, out.BpiDecimals = RowDecimals(file.FirstRow, s.Separator, s.DecimalPoint);
        out.Writers.push_back(std::move(writer));
    }
    TPlainClock clock;
    // Measurement 1 takes the first .DAT row's time, and each later one adds the interval.
    if (!datFile || !StartClock(clock, datFile->FirstRow, s)) {
        run.Ok = false;
        run.Error = QStringLiteral("no .DAT row to start the clock from");
        return run;
    }

    const TByteTexts bytes;
    TPlainState state;
    // The reference temperature is the temperature polynomial at the count
    // PressureReferenceSet[0], worked out once for the whole run.
    state.PressureReferenceTemperature = Poly5(s.TemperatureSet, s.TemperatureSet[0], s.PressureReferenceSet[0]);
    std::array<TPlainStatistic, 3> statistics;
    const bool arithmetic = kind == TFloorKind::Arithmetic;

    run.Measurements = ForEachSextet(dad, [&](std::int32_t measNr, const std::array<std::int32_t, 6> &b) {
        // The clock assumes the measurement numbers run 1, 2, 3 and so on.
        if (measNr > 1)
            clock.Step(intervalSeconds);
        clock.Format(s);
        // The low byte comes first. For example, bytes 52 and 18 give 52 + 256·18 = 4660.
        const auto rawT = static_cast<std::uint16_t>(b[0] + 256 * b[1]);
        const auto rawP = static_cast<std::uint16_t>(b[2] + 256 * b[3]);
        const auto rawTi = static_cast<std::uint16_t>(b[4] + 256 * b[5]);

        TPlainMeasurement m;
        if (arithmetic) {
            const long double elapsed = static_cast<long double>(measNr - 1) * intervalSeconds;
            m = ConvertMeasurement(measNr, elapsed, rawT, rawP, rawTi, s, state);
            statistics[0].Add(m.TemperatureWord, m.Temperature);
            statistics[1].Add(rawP, m.Pressure);
            statistics[2].Add(rawTi, m.InnerTemperature);
        } else {
            m.TemperatureWord = rawT;
            m.TemperatureCompensated = rawT;
            m.PressureCompensated = rawP;
            m.PressureCompensatedInner = rawP;
        }

        if (out.Bpd) {
            // rowSpace reserves room for the longest row and rowEnd takes the end of what was
            // written, so a row must stay within the bytes reserved.
            char *p = out.Bpd->rowSpace(128);
            out.Bpd->rowEnd(
                PutTableRow(p, measNr, clock, s, out.BpdDecimals, m.PressureCompensated, m.PressureCompensation));
        }
        if (out.Bpi) {
            char *p = out.Bpi->rowSpace(128);
            out.Bpi->rowEnd(PutTableRow(p, measNr, clock, s, out.BpiDecimals, m.PressureCompensatedInner,
                                        m.PressureCompensationInner));
        }
        if (out.Dab) {
            char *p = PutHead(out.Dab->rowSpace(96), measNr, clock, s);
            // The DAB row writes TemperatureWord, the second pass's count, which equals rawT only
            // in the counts kind.
            for (const std::uint16_t raw : {m.TemperatureWord, rawP, rawTi}) {
                *p++ = s.Separator;
                p = PutUnsigned(p, raw);
            }
            *p++ = '\r';
            *p++ = '\n';
            out.Dab->rowEnd(p);
        }
        if (out.Dat) {
            char *p = PutHead(out.Dat->rowSpace(128), measNr, clock, s);
            *p++ = s.Separator;
            p = arithmetic ? PutValue(p, m.Temperature, s.TemperatureDecimals, s.DecimalPoint)
                           : PutCountValue(p, rawT, scale[0], s.TemperatureDecimals, s.DecimalPoint);
            *p++ = s.Separator;
            p = arithmetic ? PutValue(p, m.Pressure, s.PressureDecimals, s.DecimalPoint)
                           : PutCountValue(p, rawP, scale[1], s.PressureDecimals, s.DecimalPoint);
            *p++ = s.Separator;
            p = arithmetic ? PutValue(p, m.InnerTemperature, s.InnerTemperatureDecimals, s.DecimalPoint)
                           : PutCountValue(p, rawTi, scale[2], s.InnerTemperatureDecimals, s.DecimalPoint);
            *p++ = '\r';
            *p++ = '\n';
            out.Dat->rowEnd(p);
        }
        if (out.Btd) {
            char *p = PutHead(out.Btd->rowSpace(96), measNr, clock, s);
            *p++ = s.Separator;
            p = PutSigned(p, m.TemperatureCompensated);
            *p++ = s.Separator;
            p = PutSigned(p, m.TemperatureCompensation);
            *p++ = '\r';
            *p++ = '\n';
            out.Btd->rowEnd(p);
        }
        if (out.Dac) {
            // Number, place of the record's last byte, then its bytes.
            char *p = out.Dac->rowSpace(96);
            *p++ = '\t';
            p = PutPadded(p, static_cast<std::uint64_t>(measNr), 5);
            *p++ = ' ';
            // Each record is six bytes, so measurement 3 ends at place 18.
            p = PutPadded(p, static_cast<std::uint64_t>(measNr) * 6, 7);
            std::memset(p, ' ', 7);
            p += 7;
            for (const std::int32_t byte : b) {
                std::memcpy(p, bytes.Text[static_cast<std::size_t>(byte & 255)].data(), 4);
                p += 4;
            }
            *p++ = '\r';
            *p++ = '\n';
            out.Dac->rowEnd(p);
        }
    });
    // The statistics and counters are summed into the result the caller receives.
    for (const TPlainStatistic &c : statistics)
        run.Kept += c.ValueSum + c.ValueMin + c.ValueMax + static_cast<long double>(c.RawSum + c.RawMin + c.RawMax);
    for (const TPlainOor *o : {&state.Temperature, &state.InnerTemperature, &state.Pressure})
        run.Kept += o->DvDetected + o->DvCorrected + o->UvDetected + o->UvCorrected + o->Estimates;

    // Only appending the tails and committing are timed. The first error is kept, and the
    // remaining files are still committed.
    const auto commitStart = std::chrono::steady_clock::now();
    for (std::size_t k = 0; k < files.size(); ++k) {
        FileWriter &w = *out.Writers[k];
        w.append(files[k].Tail);
        if (!w.commit() && run.Ok) {
            run.Ok = false;
            run.Error = w.errorText();
        }
    }
    run.CommitSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - commitStart).count();
    return run;
}

} // namespace pelagon::bench
