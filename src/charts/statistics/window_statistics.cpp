/*
 * Computes the statistics and vertical scaling of a time window over a table. VisiblePointRange
 * turns a time interval into a row range by binary search. ComputeWindowStatistics walks that
 * range and skips the rows listed as missing. StatisticsTexts formats the result, and
 * AutoScaleVisibleRange merges the per-series results into one span per value axis. The searches
 * need the times and each column's missing-row list in ascending order.
 */
#include "charts/statistics/window_statistics.h"

#include "core/results/data_table.h"
#include "core/util/kelvara_utils.h"
#include "platform/format_float.h"

#include <algorithm>
#include <cstddef>

namespace pelagon {

TPointRange VisiblePointRange(std::span<const TDateTime> times, double minimum, double maximum)
{
    // first is the first time >= minimum, and end is the first time > maximum. For times 1, 2, 3,
    // 4 with a window of 1.5 to 3, the range is rows 1..2. A window with no times gives Last <
    // First, which is empty.
    const auto first = std::lower_bound(times.begin(), times.end(), minimum,
                                        [](TDateTime t, double x) { return t.value < x; });
    const auto end = std::upper_bound(times.begin(), times.end(), maximum,
                                      [](double x, TDateTime t) { return x < t.value; });
    return {static_cast<int>(first - times.begin()), static_cast<int>(end - times.begin()) - 1};
}

namespace {

// Calls visit(row) for the present values of the column in range, in order.
template <typename Visit>
void ForPresentRows(const TData &data, int column, TPointRange range, Visit visit)
{
    // The range is not clamped here; ComputeWindowStatistics clamps it before calling.
    if (range.Empty())
        return;
    // The first missing row at or after First.
    const std::span<const int> nulls = data.GetNullRows(column);
    auto nextNull = std::lower_bound(nulls.begin(), nulls.end(), range.First);
    int row = range.First;
    while (row <= range.Last) {
        // Rows up to the next missing row, or to Last, are visited, then that missing row is
        // stepped over. For range 0..5 with missing rows {2, 4}, rows 0, 1, 3 and 5 are visited.
        const int stop = nextNull != nulls.end() ? std::min(*nextNull, range.Last + 1) : range.Last + 1;
        for (; row < stop; ++row)
            visit(row);
        if (nextNull != nulls.end() && row == *nextNull) {
            ++row;
            ++nextNull;
        }
    }
}

} // namespace

TWindowStatistics ComputeWindowStatistics(const TData &data, int column, TPointRange range)
{
    TWindowStatistics result;
    // The range is clamped to the table, so an empty table gives Last = -1 and no visits.
    range.First = std::max(range.First, 0);
    range.Last = std::min(range.Last, data.RowCount() - 1);
    const std::span<const double> values = data.GetColumnValues(column);
    const std::span<const TDateTime> times = data.GetTimes();
    int maxRow = -1, minRow = -1;
    double maxValue = 0, minValue = 0, sum = 0;
    ForPresentRows(data, column, range, [&](int row) {
        const double v = values[static_cast<std::size_t>(row)];
        // The first present value seeds both extremes. The strict comparisons keep the earliest
        // row when a value repeats.
        if (maxRow < 0) {
            maxRow = minRow = row;
            maxValue = minValue = v;
        } else if (v > maxValue) {
            maxValue = v;
            maxRow = row;
        } else if (v < minValue) {
            minValue = v;
            minRow = row;
        }
        sum += v;
        ++result.Count;
    });
    // With no present values, Count stays 0 and the values and times keep their defaults.
    if (result.Count == 0)
        return result;
    result.Maximum = maxValue;
    result.Minimum = minValue;
    result.MaximumTime = times[static_cast<std::size_t>(maxRow)];
    result.MinimumTime = times[static_cast<std::size_t>(minRow)];
    result.Average = sum / result.Count;
    return result;
}

TStatisticsTexts StatisticsTexts(const QString &seriesTitle, const std::optional<TWindowStatistics> &statistics,
                                 int decimals, const QString &timeFormat, const TFormatSettings &settings)
{
    TStatisticsTexts texts{QStringLiteral("Time-Window Statistics for "), QStringLiteral("Max: "),
                           QStringLiteral("Min: "), QStringLiteral("Average: ")};
    // With no statistics, or statistics without values, only the bare labels are returned, without
    // the series title.
    if (seriesTitle.isEmpty() && !statistics)
        return texts;
    if (!statistics || statistics->Count == 0)
        return texts;
    const QString pattern = DecimalFormat(decimals);
    texts.Caption += seriesTitle;
    texts.MaximumText += FormatFloat(pattern, statistics->Maximum, settings) + QStringLiteral(" at ") +
                         FormatDateTime(timeFormat, statistics->MaximumTime, settings);
    texts.MinimumText += FormatFloat(pattern, statistics->Minimum, settings) + QStringLiteral(" at ") +
                         FormatDateTime(timeFormat, statistics->MinimumTime, settings);
    texts.AverageText += FormatFloat(pattern, statistics->Average, settings);
    return texts;
}

std::vector<std::optional<TViewRange>> AutoScaleVisibleRange(const TData &data, std::span<const TScaledSeries> series,
                                                             int axisCount, double minimum, double maximum)
{
    // A negative axisCount gives no axes.
    std::vector<std::optional<TViewRange>> axes(static_cast<std::size_t>(std::max(axisCount, 0)));
    // One row range is worked out for the window and shared by every series.
    const TPointRange range = VisiblePointRange(data.GetTimes(), minimum, maximum);
    for (const TScaledSeries &s : series) {
        // Inactive series, or those naming an axis or column out of range, are skipped rather than
        // indexed.
        if (!s.Active || s.Axis < 0 || s.Axis >= axisCount || s.Column < 0 || s.Column >= data.ColumnCount())
            continue;
        const TWindowStatistics statistics = ComputeWindowStatistics(data, s.Column, range);
        if (statistics.Count == 0)
            continue;
        std::optional<TViewRange> &axis = axes[static_cast<std::size_t>(s.Axis)];
        // The first series with values on an axis seeds its span, and later ones widen it. Series
        // spanning 2..5 and -1..3 give the axis -1..5.
        if (!axis)
            axis = TViewRange{statistics.Minimum, statistics.Maximum};
        axis->Minimum = std::min(axis->Minimum, statistics.Minimum);
        axis->Maximum = std::max(axis->Maximum, statistics.Maximum);
    }
    return axes;
}

} // namespace pelagon
