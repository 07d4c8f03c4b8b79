#pragma once

#include "charts/zoom/view_stack.h"
#include "platform/date_time.h"
#include "platform/format_settings.h"

#include <QString>

#include <optional>
#include <span>
#include <vector>

namespace pelagon {

class TData;

// Rows First..Last of a table; empty when Last < First.
struct TPointRange {
    int First = 0;
    int Last = -1;

    bool Empty() const { return Last < First; }
    bool operator==(const TPointRange &) const = default;
};

// The rows whose time lies in minimum..maximum (times ascending).
TPointRange VisiblePointRange(std::span<const TDateTime> times, double minimum, double maximum);

struct TWindowStatistics {
    int Count = 0; // values that are present
    double Maximum = 0;
    double Minimum = 0;
    double Average = 0;
    TDateTime MaximumTime;
    TDateTime MinimumTime;
};

// Maximum and minimum (their first occurrence) and the average of one
// column over the rows of range. Missing values are skipped: they are no
// measurement, and the table holds 0 in their place.
TWindowStatistics ComputeWindowStatistics(const TData &data, int column, TPointRange range);

struct TStatisticsTexts {
    QString Caption;
    QString MaximumText;
    QString MinimumText;
    QString AverageText;

    bool operator==(const TStatisticsTexts &) const = default;
};

// The texts of the statistics group; seriesTitle empty when there is no
// series to follow, statistics without values when no point is visible.
TStatisticsTexts StatisticsTexts(const QString &seriesTitle, const std::optional<TWindowStatistics> &statistics,
                                 int decimals, const QString &timeFormat, const TFormatSettings &settings);

// One series of a chart for the vertical scaling: its column in the table
// and the value axis it is drawn against.
struct TScaledSeries {
    int Column = 0;
    int Axis = 0;
    bool Active = true;
};

// Each value axis spans the present values of its active series inside
// minimum..maximum of time; an axis without such values gets nothing.
std::vector<std::optional<TViewRange>> AutoScaleVisibleRange(const TData &data, std::span<const TScaledSeries> series,
                                                             int axisCount, double minimum, double maximum);

} // namespace pelagon
