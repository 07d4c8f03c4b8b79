#include "charts/axis/time_axis.h"

#include <array>
#include <cmath>

namespace pelagon {

namespace {

struct TSpanRow {
    double AtLeastDays;
    const char *Format;
    double StepDays;
};

constexpr double Hour = 1.0 / HoursPerDay;
constexpr double Minute = 1.0 / MinsPerDay;
constexpr double Second = 1.0 / SecsPerDay;

constexpr std::array<TSpanRow, 10> SpanTable = {{
    {730, " dd.mm ", 365},
    {90, " dd.mm ", 30},
    {21, " dd.mm ", 7},
    {3, " dd.mm hh:nn ", 1},
    {2, " dd.mm hh:nn ", 12 * Hour},
    {1, " dd.mm hh:nn ", 6 * Hour},
    {0.5, " hh:nn ", Hour},
    {2400 * Second, " hh:nn ", 10 * Minute},
    {240 * Second, " hh:nn ", Minute},
    {40 * Second, " hh:nn:ss ", 10 * Second},
}};

// Spans come from differences of date-times: a span meant as 2400 s may lie
// a rounding error below it.
constexpr double SpanTolerance = 1e-9;

} // namespace

TTimeAxisStep ZoomCalculations(double spanDays)
{
    for (const TSpanRow &row : SpanTable)
        if (spanDays >= row.AtLeastDays * (1 - SpanTolerance))
            return {QString::fromLatin1(row.Format), row.StepDays, false};
    return {QStringLiteral(" hh:nn:ss "), Second, false};
}

TTimeAxisStep VerticalGridStep(TVerticalGridChoice choice, double spanDays)
{
    switch (choice) {
    case TVerticalGridChoice::Minute:
        return {QStringLiteral(" hh:mm "), Minute, false};
    case TVerticalGridChoice::Hour:
        return {QStringLiteral(" hh'h' "), Hour, false};
    case TVerticalGridChoice::Day:
        return {QStringLiteral(" d.m "), 1, false};
    case TVerticalGridChoice::Week:
        return {QStringLiteral(" d.m "), 7, true};
    case TVerticalGridChoice::Month:
        return {QStringLiteral("mmm"), 30, true};
    case TVerticalGridChoice::Year:
        return {QStringLiteral("yyyy"), 365, true};
    case TVerticalGridChoice::Off:
    case TVerticalGridChoice::Auto:
        break;
    }
    return ZoomCalculations(spanDays);
}

QString TimeAxisTitle(const QString &prefix, TDateTime minimum, TDateTime maximum, const TFormatSettings &settings)
{
    const QString first = FormatDateTime(settings.ShortDateFormat, minimum, settings);
    const QString last = FormatDateTime(settings.ShortDateFormat, maximum, settings);
    if (first == last)
        return prefix + u' ' + first;
    return prefix + u' ' + first + QStringLiteral(" - ") + last;
}

namespace {

// The first calendar boundary at or after day: a Monday, the first of a
// month or the first of a year.
double NextCalendarTick(double day, double stepDays)
{
    TDateTime start(std::ceil(day - Second / 2));
    int year = 0, month = 0, dayOfMonth = 0;
    DecodeDate(start, year, month, dayOfMonth);
    if (stepDays >= 365) {
        if (month == 1 && dayOfMonth == 1)
            return start.value;
        return EncodeDate(year + 1, 1, 1).value;
    }
    if (stepDays >= 28) {
        if (dayOfMonth == 1)
            return start.value;
        return month == 12 ? EncodeDate(year + 1, 1, 1).value : EncodeDate(year, month + 1, 1).value;
    }
    // Day 2 (1900-01-01) was a Monday.
    const double weekday = std::fmod(std::fmod(start.value - 2, 7) + 7, 7);
    return weekday == 0 ? start.value : start.value + (7 - weekday);
}

double AfterCalendarTick(double tick, double stepDays)
{
    if (stepDays < 28)
        return tick + 7 * std::round(stepDays / 7);
    int year = 0, month = 0, day = 0;
    DecodeDate(TDateTime(tick), year, month, day);
    if (stepDays >= 365)
        return EncodeDate(year + 1, 1, 1).value;
    return month == 12 ? EncodeDate(year + 1, 1, 1).value : EncodeDate(year, month + 1, 1).value;
}

} // namespace

std::vector<TTimeTick> TimeAxisTicks(double minimum, double maximum, const TTimeAxisStep &step,
                                     const TFormatSettings &settings, int maxTicks)
{
    std::vector<TTimeTick> ticks;
    if (!(maximum >= minimum) || !std::isfinite(minimum) || !std::isfinite(maximum) || step.StepDays <= 0 ||
        maxTicks < 1)
        return ticks;
    double stepDays = step.StepDays;
    // Too many ticks for the span: whole multiples of the step.
    const double count = (maximum - minimum) / stepDays;
    if (count > maxTicks)
        stepDays *= std::ceil(count / maxTicks - 1e-9);
    // Ticks outside the years a date-time can name have no label.
    const double lowest = EncodeDate(1, 1, 1).value;
    const double highest = EncodeDate(9999, 12, 31).value;
    if (minimum < lowest || maximum > highest)
        return ticks;

    const auto add = [&](double position) {
        ticks.push_back({position, FormatDateTime(step.LabelFormat, TDateTime(position), settings)});
    };
    if (step.ExactStepping) {
        for (double tick = NextCalendarTick(minimum, stepDays);
             tick <= maximum && static_cast<int>(ticks.size()) < maxTicks; tick = AfterCalendarTick(tick, stepDays))
            add(tick);
        return ticks;
    }
    // Steps below a day count from midnight, longer ones from the day
    // origin; rounded to the millisecond so that a tick lands on its second.
    const double origin = stepDays < 1 ? std::floor(minimum) : 0;
    const double firstIndex = std::ceil((minimum - origin) / stepDays - 1e-9);
    for (double i = firstIndex; static_cast<int>(ticks.size()) < maxTicks; ++i) {
        const double position = std::round((origin + i * stepDays) * MSecsPerDay) / MSecsPerDay;
        if (position > maximum + 1e-9 * stepDays)
            break;
        if (position >= minimum - 1e-9 * stepDays)
            add(position);
    }
    return ticks;
}

} // namespace pelagon
