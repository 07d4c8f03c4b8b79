#include "conversion/intervals/time_stepping.h"

#include "conversion/families/ctd_records.h"
#include "conversion/intervals/measurement_intervals.h"
#include "conversion/state/conversion_state.h"
#include "conversion/values/date_time_text.h"
#include "core/model/type_tables.h"
#include "core/state/core_state.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace pelagon {

namespace {

constexpr std::array<int, 12> MonthLengths{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr TypeTable<bool> TwoIntervalTypes = TypeSet("0, 1, 8, 30, 35");
constexpr long double CorrectionSeconds = 60;

void NextMonth(TMeasurementClock &clock)
{
    clock.Month += 1;
    if (clock.Month > 12) {
        clock.Month = 1;
        clock.Year = clock.Year >= 99 ? 0 : clock.Year + 1;
    }
}

void PreviousMonth(TMeasurementClock &clock)
{
    clock.Month -= 1;
    if (clock.Month < 1) {
        clock.Month = 12;
        clock.Year = clock.Year <= 0 ? 99 : clock.Year - 1;
    }
}

int MonthLength(const TMeasurementClock &clock)
{
    return DaysInMonth(clock.Month, clock.Year);
}

// Brings field into 0..limit-1 and returns the carry into the next field.
template <typename Field>
int Carry(Field &field, int limit)
{
    int carry = 0;
    while (field >= limit) {
        field -= limit;
        ++carry;
    }
    while (field < 0) {
        field += limit;
        --carry;
    }
    return carry;
}

void StepPlan(ConversionState &conversion, std::int64_t n)
{
    TMeasurementClock &clock = conversion.Clock;
    const CoreState &core = Core();
    if (TwoIntervalTypes[core.CurrentLogger.Model]) {
        const TSequenceTiming &timing = core.Timing;
        clock.Interval = clock.PhaseB ? timing.Interval2Seconds : timing.Interval1Seconds;
        const std::int64_t change = std::int64_t(timing.Interval1Count) * clock.Cycle
                                    + std::int64_t(timing.Interval2Count) * clock.CountB + 1;
        if (n == change) {
            if (clock.PhaseB)
                ++clock.Cycle;
            else
                ++clock.CountB;
            clock.PhaseB = !clock.PhaseB;
        }
    } else {
        TIntervalPlan &plan = conversion.IntervalPlan;
        const std::size_t row = static_cast<std::size_t>(plan.CurrentRow - 1);
        const auto &options = conversion.IntervalOptions[row];
        const bool subSecondRow = core.IntervalFlags[row].Burst || options[OptionBurst] || options[OptionFifteenHz]
                                  || options[OptionTiltBurst];
        if (conversion.SubSecondTiming && subSecondRow) {
            clock.Interval = 0;
        } else {
            clock.Interval = plan.Rows[row].Seconds;
            if (++plan.CountInRow == plan.Rows[row].Count) {
                plan.CountInRow = 0;
                plan.Pointer = plan.Pointer >= 14 ? 1 : plan.Pointer + 1;
                plan.CurrentRow = ValidIntervalRow(plan.Order[static_cast<std::size_t>(plan.Pointer - 1)]);
                plan.RowChanged = true;
            }
        }
    }
    clock.Elapsed += clock.Interval;
}

// The recorder's clock drifts by a set number of minutes over a span of
// days; a minute is added, or taken off, each time the elapsed time passes
// another span. The elapsed time is measured with the minutes added so far,
// and so that a correction that takes minutes off comes at the same moments,
// with the minutes taken off counted back in.
void ApplyTimeCorrection(TMeasurementClock &clock)
{
    const TTimeLinearCorrection &correction = Core().TimeLinearCorrection;
    const long double span = correction.Offset;
    if (!TimeCorrectionApplies())
        return;
    const long double applied = clock.CorrectionApplied;
    const long double measured = clock.Elapsed - applied + std::fabs(applied);
    if (measured >= span * clock.CorrectionStep) {
        const long double minute = correction.Minutes < 0 ? -CorrectionSeconds : CorrectionSeconds;
        clock.Interval += minute;
        clock.Elapsed += minute;
        clock.CorrectionApplied += minute;
        ++clock.CorrectionStep;
    }
}

TMeasurementTime TimeFromSeconds(std::int32_t seconds)
{
    return TMeasurementTime{seconds / 86400, seconds / 3600, seconds / 60, seconds};
}

void UpdateCounters(ConversionState &conversion, std::int64_t n)
{
    CoreState &core = Core();
    const auto total = static_cast<std::int32_t>(std::lrintl(conversion.Clock.Elapsed));
    core.TotalMeasurementTime = TimeFromSeconds(total);

    const std::int64_t first = conversion.ReconAllData ? 1 : conversion.ReconFirstNr;
    const bool inRange = conversion.ReconAllData || (n >= conversion.ReconFirstNr && n <= conversion.ReconLastNr);
    if (!inRange)
        return;
    if (n == first)
        conversion.Clock.RangeFirstSeconds = total;
    core.ConvertedMeasurementTime = TimeFromSeconds(total - conversion.Clock.RangeFirstSeconds);
}

// Through double, which holds every field exactly and rounds the same way
// without the slow long double call.
int Whole(long double field)
{
    return static_cast<int>(std::lrint(static_cast<double>(field)));
}

int Whole(int field)
{
    return field;
}

// The stamp's seconds: the whole seconds, the fraction dropped (the texts
// round it instead).
int StampSeconds(long double second)
{
    return static_cast<int>(static_cast<double>(second));
}

bool TwoDigitField(int n)
{
    return n >= 0 && n <= 99;
}

// As TwoDigitTimeText, appended in place: the texts are rebuilt for every
// measurement of a download, and building them from temporaries dominated.
void AppendTwoDigits(QString &text, int n)
{
    if (n >= 0 && n <= 9) {
        text.append(u'0');
        text.append(QChar(u'0' + n));
    } else {
        text.append(QString::number(n));
    }
}

// Three fields of two digits joined by separator. The usual case, a text
// of that shape already there and every field below 100, is rewritten in
// place: no allocation for each measurement of a download.
void SetThreeFields(QString &text, int a, int b, int c, QChar separator)
{
    if (text.size() == 8 && TwoDigitField(a) && TwoDigitField(b) && TwoDigitField(c)) {
        QChar *d = text.data();
        const int fields[3]{a, b, c};
        for (int k = 0; k < 3; ++k) {
            d[3 * k] = QChar(u'0' + fields[k] / 10);
            d[3 * k + 1] = QChar(u'0' + fields[k] % 10);
        }
        d[2] = separator;
        d[5] = separator;
        return;
    }
    text.clear();
    AppendTwoDigits(text, a);
    text.append(separator);
    AppendTwoDigits(text, b);
    text.append(separator);
    AppendTwoDigits(text, c);
}

QChar RowJoin()
{
    const TDataFileFormatSettings &format = Core().DataFormat;
    return format.JoinedDateTime ? QChar(u' ') : format.DataColumnSeparator;
}

TMeasurementStamp StampOf(const TMeasurementClock &clock)
{
    return {FullYearOfTwoDigits(clock.Year), clock.Month, clock.Day, clock.Hour, clock.Minute,
            StampSeconds(clock.Second)};
}

// The row text from the clock's texts, one byte a character as the files
// are written, and the stamp from its fields.
void MakeRowText(TMeasurementClock &clock)
{
    clock.Stamp = StampOf(clock);
    const QByteArray row = JoinDateTime(clock.DateText, clock.TimeText).toLatin1();
    clock.RowText.assign(row.constData(), static_cast<std::size_t>(row.size()));
    clock.RowBase = clock.RowText.size();
    clock.TimeBase = clock.TimeText.size();
}

void UpdateTexts(TMeasurementClock &clock)
{
    const CoreState &core = Core();
    const QChar ds = core.DataFormat.DataDateSeparator;
    const QChar ts = core.DataFormat.DataTimeSeparator;
    const QChar join = RowJoin();
    const bool monthFirst = core.DataFilePrefs.DateOrderPref == 1;
    const int day = Whole(clock.Day);
    const int month = Whole(clock.Month);
    const std::array<int, 6> fields{monthFirst ? month : day, monthFirst ? day : month, Whole(clock.Year),
                                    Whole(clock.Hour),        Whole(clock.Minute),     Whole(clock.Second)};
    SetThreeFields(clock.DateText, fields[0], fields[1], fields[2], ds);
    SetThreeFields(clock.TimeText, fields[3], fields[4], fields[5], ts);
    // The usual row, "dd.mm.yy hh:mm:ss" in ASCII, is written in place.
    const bool usual = std::all_of(fields.begin(), fields.end(), TwoDigitField) && ds.unicode() < 0x80
                       && ts.unicode() < 0x80 && join.unicode() < 0x80;
    if (!usual) {
        MakeRowText(clock);
        return;
    }
    clock.Stamp = StampOf(clock);
    clock.RowText.resize(17);
    char *p = clock.RowText.data();
    for (std::size_t k = 0; k < fields.size(); ++k) {
        char *at = p + 3 * k;
        at[0] = static_cast<char>('0' + fields[k] / 10);
        at[1] = static_cast<char>('0' + fields[k] % 10);
    }
    p[2] = static_cast<char>(ds.unicode());
    p[5] = static_cast<char>(ds.unicode());
    p[8] = static_cast<char>(join.unicode());
    p[11] = static_cast<char>(ts.unicode());
    p[14] = static_cast<char>(ts.unicode());
    clock.RowBase = 17;
    clock.TimeBase = 8;
}

} // namespace

int DaysInMonth(int month, int twoDigitYear)
{
    if (month < 1 || month > 12)
        return 31;
    if (month == 2 && twoDigitYear % 4 == 0)
        return 29;
    return MonthLengths[static_cast<std::size_t>(month - 1)];
}

void AdvanceCalendar(TMeasurementClock &clock, long double seconds)
{
    int days = 0;
    int hours = 0;
    int minutes = 0;
    long double rest = seconds;
    // For a short step (the usual one) the divisions below give zero whole
    // days, hours and minutes and leave the seconds as they are; well under
    // a minute so that no quotient can round up to one.
    const bool shortStep = seconds >= 0 && seconds < 30 && !std::signbit(seconds);
    if (!shortStep) {
        const long double d = std::trunc(seconds / 86400);
        rest = seconds - d * 86400;
        const long double h = std::trunc(rest / 3600);
        rest -= h * 3600;
        const long double m = std::trunc(rest / 60);
        rest -= m * 60;
        // Whole numbers already: taken as they are.
        days = static_cast<int>(std::llrint(d));
        hours = static_cast<int>(std::llrint(h));
        minutes = static_cast<int>(std::llrint(m));
    }

    clock.Second += rest;
    clock.Minute += minutes + Carry(clock.Second, 60);
    clock.Hour += hours + Carry(clock.Minute, 60);
    clock.Day += days + Carry(clock.Hour, 24);

    // No month is shorter than 28 days: a day in 1..28 needs no month change,
    // and finding the month's length costs more than the rest of the step.
    if (clock.Day >= 1 && clock.Day <= 28)
        return;
    while (clock.Day > MonthLength(clock)) {
        clock.Day -= MonthLength(clock);
        NextMonth(clock);
    }
    while (clock.Day < 1) {
        PreviousMonth(clock);
        clock.Day += MonthLength(clock);
    }
}

void LoadMeasurementStart()
{
    const CoreState &core = Core();
    TMeasurementClock &clock = Conversion().Clock;
    const TDateRecord &start = core.Timing.InitiationDate;
    clock = TMeasurementClock{};
    clock.Year = start.Year % 100;
    clock.Month = start.Month;
    clock.Day = start.Day;
    clock.Hour = start.Hour;
    clock.Minute = start.Minute;
    clock.Second = start.Second;

    long double delay = core.Timing.StartDelay;
    const TCurrentLogger &logger = core.CurrentLogger;
    // Newer firmware starts on a whole minute.
    if (logger.FirmwareVersion >= NewFirmwareVersion[logger.Model])
        delay = std::ceil(delay / 60) * 60;
    clock.Interval = delay;
    clock.Elapsed = delay;
}

bool TimeCorrectionApplies()
{
    const TTimeLinearCorrection &correction = Core().TimeLinearCorrection;
    return correction.On && correction.Offset > 0;
}

void StepMeasurementTime(std::int64_t n)
{
    ConversionState &conversion = Conversion();
    if (n == 1 && !conversion.RecycledMemory)
        LoadMeasurementStart();
    else
        StepPlan(conversion, n);
    TMeasurementClock &clock = conversion.Clock;
    ApplyTimeCorrection(clock);
    UpdateCounters(conversion, n);
    AdvanceCalendar(clock, clock.Interval);
    UpdateTexts(clock);
}

void SetClockTexts(const QString &dateText, const QString &timeText)
{
    TMeasurementClock &clock = Conversion().Clock;
    clock.DateText = dateText;
    clock.TimeText = timeText;
    MakeRowText(clock);
}

void SetTimeSuffix(char decimalPoint, int milliseconds)
{
    TMeasurementClock &clock = Conversion().Clock;
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, "%c%03d", decimalPoint, milliseconds);
    clock.TimeText.truncate(clock.TimeBase);
    clock.TimeText += QString::fromLatin1(suffix);
    clock.RowText.resize(clock.RowBase);
    clock.RowText += suffix;
}

const std::string &CurrentRowDateTime()
{
    return Conversion().Clock.RowText;
}

const TMeasurementStamp &ClockStamp()
{
    return Conversion().Clock.Stamp;
}

TDateTime ClockDateTime(int milliseconds)
{
    // The stamp's date, in the year the stamp reads the clock's year as.
    // The date's day number is worked out again only when the date moves:
    // once a day of measurements.
    const TMeasurementStamp &s = Conversion().Clock.Stamp;
    thread_local TMeasurementStamp lastDate{0, 0, 0};
    thread_local TDateTime date;
    thread_local bool dateValid = false;
    if (s.Year != lastDate.Year || s.Month != lastDate.Month || s.Day != lastDate.Day) {
        dateValid = TryEncodeDate(s.Year, s.Month, s.Day, date);
        lastDate = {s.Year, s.Month, s.Day};
    }
    TDateTime time;
    if (!dateValid || !TryEncodeTime(s.Hour, s.Minute, s.Second, milliseconds, time))
        return TDateTime();
    return JoinDateAndTime(date, time);
}

} // namespace pelagon
