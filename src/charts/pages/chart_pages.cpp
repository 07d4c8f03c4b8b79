/*
 * Keeps the chart's paging state as only a points-per-page count and a stored page number, and
 * derives everything else from the point count each call passes, so the table may grow or shrink
 * between calls.
 */
#include "charts/pages/chart_pages.h"

#include <algorithm>
#include <cstddef>

namespace pelagon {

void TChartPages::SetPointsPerPage(int points)
{
    points = std::max(points, 0);
    if (points == pointsPerPage_)
        return;
    pointsPerPage_ = points;
    page_ = 1;
}

int TChartPages::PageCount(int pointCount) const
{
    if (!Paged() || pointCount <= 0)
        return 1;
    // Rounds up: 250 points at 100 per page give 3 pages.
    return (pointCount + pointsPerPage_ - 1) / pointsPerPage_;
}

int TChartPages::Page(int pointCount) const
{
    // page_ can lie beyond the last page after the table shrinks; reading it clamps the value
    // without changing what is stored.
    return std::clamp(page_, 1, PageCount(pointCount));
}

TPointRange TChartPages::Rows(int pointCount) const
{
    if (pointCount <= 0)
        return {};
    if (!Paged())
        return {0, pointCount - 1};
    const int first = (Page(pointCount) - 1) * pointsPerPage_;
    // Page 3 of 250 points at 100 per page covers rows 200 to 249.
    return {first, std::min(first + pointsPerPage_, pointCount) - 1};
}

bool TChartPages::CanStep(TPageStep step, int pointCount) const
{
    const int page = Page(pointCount);
    switch (step) {
    case TPageStep::First:
    case TPageStep::Prior:
        return page > 1;
    case TPageStep::Next:
    case TPageStep::Last:
        return page < PageCount(pointCount);
    }
    return false;
}

bool TChartPages::Step(TPageStep step, int pointCount)
{
    const int page = Page(pointCount);
    int next = page;
    switch (step) {
    case TPageStep::First:
        next = 1;
        break;
    case TPageStep::Prior:
        next = page - 1;
        break;
    case TPageStep::Next:
        next = page + 1;
        break;
    case TPageStep::Last:
        next = PageCount(pointCount);
        break;
    }
    next = std::clamp(next, 1, PageCount(pointCount));
    page_ = next;
    return next != page;
}

bool TChartPages::ShowRow(int row, int pointCount)
{
    if (!Paged() || row < 0 || row >= pointCount)
        return false;
    const int page = Page(pointCount);
    // Row 250 at 100 per page lands on page 3, and row 0 on page 1.
    page_ = row / pointsPerPage_ + 1;
    return page_ != page;
}

std::optional<TViewRange> PageTimeSpan(std::span<const TDateTime> times, TPointRange rows)
{
    if (rows.Empty() || rows.First < 0 || rows.Last >= static_cast<int>(times.size()))
        return std::nullopt;
    const double first = times[static_cast<std::size_t>(rows.First)].value;
    const double last = times[static_cast<std::size_t>(rows.Last)].value;
    // A TDateTime value counts days, so adding 1/SecsPerDay gives a single-row page a width of one
    // second.
    return TViewRange{first, std::max(last, first + 1.0 / SecsPerDay)};
}

} // namespace pelagon
