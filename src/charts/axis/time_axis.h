#pragma once

#include "platform/date_time.h"
#include "platform/format_settings.h"

#include <QString>

#include <vector>

namespace pelagon {

// How the time axis labels its ticks: a date-time pattern and the distance
// between ticks in days. Exact stepping follows the calendar (weeks from
// Monday, months, years) instead of plain multiples of the step.
struct TTimeAxisStep {
    QString LabelFormat;
    double StepDays = 1.0 / SecsPerDay;
    bool ExactStepping = false;

    bool operator==(const TTimeAxisStep &) const = default;
};

// The automatic label format and step for a visible span of days.
TTimeAxisStep ZoomCalculations(double spanDays);

// The fixed choices of the vertical grid menu.
enum class TVerticalGridChoice { Off, Auto, Minute, Hour, Day, Week, Month, Year };
// The step of a fixed choice; Off and Auto have none and give the automatic
// step of the span.
TTimeAxisStep VerticalGridStep(TVerticalGridChoice choice, double spanDays);

// The time-axis title: the prefix and the first and last day of the visible
// range in the short date format, one date when both are the same day.
QString TimeAxisTitle(const QString &prefix, TDateTime minimum, TDateTime maximum, const TFormatSettings &settings);

struct TTimeTick {
    double Position = 0;
    QString Label;
};

// The ticks inside minimum..maximum at the step, each labelled with the
// format. Capped at maxTicks, the step being widened to stay under it.
std::vector<TTimeTick> TimeAxisTicks(double minimum, double maximum, const TTimeAxisStep &step,
                                     const TFormatSettings &settings, int maxTicks = 200);

// The ticks inside minimum..maximum on an axis pixels wide whose labels
// take labelPixels each: the step widened by the fewest whole steps (whole
// weeks, months or years on the calendar) that keep every label clear of
// the next. An axis too narrow for that keeps the first tick of the step.
std::vector<TTimeTick> FittedTimeAxisTicks(double minimum, double maximum, const TTimeAxisStep &step,
                                           const TFormatSettings &settings, int pixels, int labelPixels);

} // namespace pelagon
