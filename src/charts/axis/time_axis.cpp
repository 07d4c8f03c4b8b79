#include "charts/axis/time_axis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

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

constexpr double Never = std::numeric_limits<double>::infinity();

// The first of the month that index counts from January of the year 0;
// infinity past the years a date-time can name (told apart before the index
// becomes an int).
double FirstOfMonth(double index)
{
    if (index >= 10000 * 12.0)
        return Never;
    const int month = static_cast<int>(index);
    TDateTime first;
    return TryEncodeDate(month / 12, month % 12 + 1, 1, first) ? first.value : Never;
}

// The first calendar boundary at or after day: a Monday, the first of a
// month or the first of a year; infinity when the years a date-time can
// name have none left.
double NextCalendarTick(double day, double stepDays)
{
    TDateTime start(std::ceil(day - Second / 2));
    int year = 0, month = 0, dayOfMonth = 0;
    DecodeDate(start, year, month, dayOfMonth);
    if (stepDays >= 365)
        return month == 1 && dayOfMonth == 1 ? start.value : FirstOfMonth((year + 1) * 12.0);
    if (stepDays >= 28)
        return dayOfMonth == 1 ? start.value : FirstOfMonth(year * 12.0 + month);
    // Day 2 (1900-01-01) was a Monday.
    const double weekday = std::fmod(std::fmod(start.value - 2, 7) + 7, 7);
    return weekday == 0 ? start.value : start.value + (7 - weekday);
}

// The calendar boundary multiple steps after tick, infinity past the
// years a date-time can name.
double AfterCalendarTick(double tick, double stepDays, double multiple)
{
    if (stepDays < 28)
        return tick + 7 * std::max(1.0, std::round(stepDays / 7)) * multiple;
    int year = 0, month = 0, day = 0;
    DecodeDate(TDateTime(tick), year, month, day);
    const double months = multiple * (stepDays >= 365 ? 12 * std::max(1.0, std::round(stepDays / 365))
                                                      : std::max(1.0, std::round(stepDays / 30)));
    return FirstOfMonth(year * 12.0 + (month - 1) + months);
}

// The shortest distance in days between two ticks of the step: a calendar
// month may have 28 days.
double ShortestStepDays(const TTimeAxisStep &step)
{
    if (!step.ExactStepping)
        return step.StepDays;
    if (step.StepDays >= 365)
        return 365;
    if (step.StepDays >= 28)
        return 28;
    return 7 * std::max(1.0, std::round(step.StepDays / 7));
}

// The ticks every multiple-th step inside minimum..maximum, at most maxTicks.
std::vector<TTimeTick> TicksEvery(double minimum, double maximum, const TTimeAxisStep &step, double multiple,
                                  const TFormatSettings &settings, int maxTicks)
{
    std::vector<TTimeTick> ticks;
    // Ticks only inside the years a date-time can name: a range that
    // reaches past them is labelled up to their first or last day.
    minimum = std::max(minimum, EncodeDate(1, 1, 1).value);
    maximum = std::min(maximum, EncodeDateTime(9999, 12, 31, 23, 59, 59, 999).value);
    if (maximum < minimum)
        return ticks;

    const auto add = [&](double position) {
        ticks.push_back({position, FormatDateTime(step.LabelFormat, TDateTime(position), settings)});
    };
    if (step.ExactStepping) {
        for (double tick = NextCalendarTick(minimum, step.StepDays);
             tick <= maximum && static_cast<int>(ticks.size()) < maxTicks;
             tick = AfterCalendarTick(tick, step.StepDays, multiple))
            add(tick);
        return ticks;
    }
    const double stepDays = step.StepDays * multiple;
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

bool ValidSpan(double minimum, double maximum, const TTimeAxisStep &step)
{
    return maximum >= minimum && std::isfinite(minimum) && std::isfinite(maximum) && step.StepDays > 0;
}

} // namespace

std::vector<TTimeTick> TimeAxisTicks(double minimum, double maximum, const TTimeAxisStep &step,
                                     const TFormatSettings &settings, int maxTicks)
{
    if (!ValidSpan(minimum, maximum, step) || maxTicks < 1)
        return {};
    // Too many ticks for the span: whole multiples of the step.
    const double count = (maximum - minimum) / step.StepDays;
    const double multiple = count > maxTicks ? std::ceil(count / maxTicks - 1e-9) : 1;
    return TicksEvery(minimum, maximum, step, multiple, settings, maxTicks);
}

std::vector<TTimeTick> FittedTimeAxisTicks(double minimum, double maximum, const TTimeAxisStep &step,
                                           const TFormatSettings &settings, int pixels, int labelPixels)
{
    if (!ValidSpan(minimum, maximum, step))
        return {};
    double multiple = 1;
    if (maximum > minimum) {
        // An axis not yet laid out (no pixels) gets a tick or two, never the
        // thousands a fine grid has over a long span.
        const double stepPixels = ShortestStepDays(step) * std::max(pixels, 1) / (maximum - minimum);
        multiple = std::max(1.0, std::ceil(std::max(labelPixels, 1) / stepPixels - 1e-9));
    }
    std::vector<TTimeTick> ticks =
        TicksEvery(minimum, maximum, step, multiple, settings, std::numeric_limits<int>::max());
    // An axis too narrow for two labels still names one time.
    if (ticks.empty())
        ticks = TicksEvery(minimum, maximum, step, 1, settings, 1);
    return ticks;
}

} // namespace pelagon
