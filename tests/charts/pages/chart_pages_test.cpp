/*
 * Tests TChartPages, which splits a table's points into pages of a set size and remembers the page
 * shown, and PageTimeSpan, which turns a page's rows into a time range for the chart. The tests
 * fix four things: how page count and each page's inclusive row range follow from points per page
 * and point count, how stepping stops at both ends, how a changed size starts again at page one,
 * and how ShowRow moves to a row's page.
 */
#include "charts/pages/chart_pages.h"

#include <gtest/gtest.h>

#include <vector>

namespace pelagon {
namespace {

// Each case walks forward with Next, so page p+1 is shown when its rows are checked, and Next
// moves only while a page remains. For example, 30 per page over 100 points gives 4 pages, and the
// last one holds rows 90..99.
TEST(ChartPages, CountAndRowsOfEachPageTheLastHoldingWhatIsLeft)
{
    struct Case {
        int perPage;
        int points;
        int pages;
        std::vector<TPointRange> rows; // per page
    };
    // A size of 0 means not paged: one page of every point. A range {0, -1} has its last row
    // before its first, so it is empty.
    const Case cases[] = {
        {0, 100, 1, {{0, 99}}},                          // not paged: every point
        {30, 100, 4, {{0, 29}, {30, 59}, {60, 89}, {90, 99}}}, // last page partial
        {25, 100, 4, {{0, 24}, {25, 49}, {50, 74}, {75, 99}}}, // last page full
        {1, 3, 3, {{0, 0}, {1, 1}, {2, 2}}},
        {500, 7, 1, {{0, 6}}},                           // fewer points than a page
        {10, 0, 1, {{0, -1}}},                           // empty table: one empty page
    };
    for (const Case &c : cases) {
        TChartPages pages;
        pages.SetPointsPerPage(c.perPage);
        EXPECT_EQ(pages.PageCount(c.points), c.pages) << c.perPage << " per page, " << c.points << " points";
        for (std::size_t p = 0; p < c.rows.size(); ++p) {
            EXPECT_EQ(pages.Page(c.points), int(p) + 1);
            EXPECT_EQ(pages.Rows(c.points), c.rows[p]) << c.perPage << " per page, page " << p + 1;
            EXPECT_EQ(pages.Step(TPageStep::Next, c.points), p + 1 < c.rows.size());
        }
    }
}

TEST(ChartPages, TheNavigatorStopsAtBothEnds)
{
    TChartPages pages;
    pages.SetPointsPerPage(30);
    const int points = 100;
    struct Step {
        TPageStep step;
        bool moves;
        int page;
    };
    const Step steps[] = {
        {TPageStep::Prior, false, 1}, {TPageStep::First, false, 1}, {TPageStep::Last, true, 4},
        {TPageStep::Next, false, 4},  {TPageStep::Prior, true, 3},  {TPageStep::First, true, 1},
        {TPageStep::Next, true, 2},
    };
    for (const Step &s : steps) {
        // CanStep must predict what Step returns, and the page is read back after each move.
        EXPECT_EQ(pages.CanStep(s.step, points), s.moves) << int(s.step) << " from page " << pages.Page(points);
        EXPECT_EQ(pages.Step(s.step, points), s.moves);
        EXPECT_EQ(pages.Page(points), s.page);
    }
    // Not paged: one page, no button moves.
    pages.SetPointsPerPage(0);
    for (const TPageStep step : {TPageStep::First, TPageStep::Prior, TPageStep::Next, TPageStep::Last})
        EXPECT_FALSE(pages.CanStep(step, points));
}

TEST(ChartPages, ANewPageSizeStartsAtTheFirstPageAndRowsFindTheirPage)
{
    TChartPages pages;
    // A negative size is kept as 0, which is the unpaged state, so no row can move the page.
    pages.SetPointsPerPage(-5);
    EXPECT_EQ(pages.PointsPerPage(), 0);
    EXPECT_FALSE(pages.ShowRow(70, 100)) << "no pages";
    pages.SetPointsPerPage(30);
    // Row 70 at 30 per page lies on page 3 (rows 60..89), so the page changes and ShowRow returns
    // true.
    EXPECT_TRUE(pages.ShowRow(70, 100));
    EXPECT_EQ(pages.Page(100), 3);
    EXPECT_FALSE(pages.ShowRow(60, 100)) << "the same page";
    EXPECT_FALSE(pages.ShowRow(100, 100)) << "no such row";
    pages.SetPointsPerPage(30);
    EXPECT_EQ(pages.Page(100), 3) << "the same size keeps the page";
    // At 20 per page, 100 points make 5 pages, and the new size goes back to page 1.
    pages.SetPointsPerPage(20);
    EXPECT_EQ(pages.Page(100), 1);
    // Rows appended later make more pages; the page shown stays.
    pages.Step(TPageStep::Last, 100);
    EXPECT_EQ(pages.Page(100), 5);
    // With 101 points at 20 per page there are 6 pages, so page 5 can step on, and its rows stay
    // 80..99.
    EXPECT_TRUE(pages.CanStep(TPageStep::Next, 101));
    EXPECT_EQ(pages.Rows(101), (TPointRange{80, 99}));
}

TEST(ChartPages, ThePageTimeSpanRunsFromItsFirstToItsLastPoint)
{
    const double day = 46000;
    std::vector<TDateTime> times;
    // Points one minute apart, a minute being 1/1440 of a day.
    for (int i = 0; i < 5; ++i)
        times.emplace_back(day + i / 1440.0);
    EXPECT_EQ(PageTimeSpan(times, {1, 3}), (TViewRange{day + 1 / 1440.0, day + 3 / 1440.0}));
    // A span over a single point is widened by one second (1/86400 day) so that it is never zero
    // wide.
    EXPECT_EQ(PageTimeSpan(times, {4, 4}), (TViewRange{day + 4 / 1440.0, day + 4 / 1440.0 + 1.0 / 86400}))
        << "one point: a second wide";
    EXPECT_EQ(PageTimeSpan(times, {0, -1}), std::nullopt);
    // Row 5 is past the last index 4, so no span is given.
    EXPECT_EQ(PageTimeSpan(times, {3, 5}), std::nullopt);
}

} // namespace
} // namespace pelagon
