#pragma once

#include "charts/statistics/window_statistics.h"
#include "charts/zoom/view_stack.h"
#include "platform/date_time.h"

#include <optional>
#include <span>

namespace pelagon {

// The buttons of the page navigator.
enum class TPageStep { First, Prior, Next, Last };

// The chart's pages: with a number of points per page above 0 the chart
// shows one page of that many points at a time (the last page holds what
// is left); 0 shows every point. Pages count from 1.
class TChartPages {
public:
    int PointsPerPage() const { return pointsPerPage_; }
    // A new number of points per page starts again at the first page;
    // negative numbers count as 0.
    void SetPointsPerPage(int points);
    bool Paged() const { return pointsPerPage_ > 0; }

    // At least 1, also for an empty table.
    int PageCount(int pointCount) const;
    // The page shown, within 1..PageCount.
    int Page(int pointCount) const;
    // The rows of the page shown; every row when not paged.
    TPointRange Rows(int pointCount) const;
    bool CanStep(TPageStep step, int pointCount) const;
    // Moves to another page; false when the page stays.
    bool Step(TPageStep step, int pointCount);
    // Shows the page that holds row; false when the page stays.
    bool ShowRow(int row, int pointCount);

private:
    int pointsPerPage_ = 0;
    int page_ = 1;
};

// The time span of rows: from the first row's time to the last one's, at
// least a second wide; nothing for an empty range.
std::optional<TViewRange> PageTimeSpan(std::span<const TDateTime> times, TPointRange rows);

} // namespace pelagon
