#include "charts/editor/chart_edit.h"

#include <gtest/gtest.h>

namespace pelagon {
namespace {

TEST(ChartEditTest, LimitsWhatTheChartCannotTake)
{
    struct Case {
        int PenWidth, PenStyle, Axis;
        int ExpectedWidth, ExpectedStyle, ExpectedAxis;
    };
    const Case cases[] = {
        {1, 1, 0, 1, 1, 0},   // as it is
        {0, 3, 1, 1, 3, 1},   // width below 1
        {99, 5, 2, 10, 5, 2}, // width above the largest
        {2, 0, 3, 2, 1, 0},   // no line at all is no style here; axis beyond the chart's
        {2, 6, -1, 2, 1, 0},  // a custom pen; the left standard axis, which the chart hides
    };
    for (const Case &c : cases) {
        TChartEdit edit;
        TTemplateSeries series;
        series.PenWidth = c.PenWidth;
        series.PenStyle = c.PenStyle;
        series.Axis = c.Axis;
        edit.Look.Series.push_back(series);
        LimitChartEdit(edit, 3);
        EXPECT_EQ(edit.Look.Series[0].PenWidth, c.ExpectedWidth) << c.PenWidth;
        EXPECT_EQ(edit.Look.Series[0].PenStyle, c.ExpectedStyle) << c.PenStyle;
        EXPECT_EQ(edit.Look.Series[0].Axis, c.ExpectedAxis) << c.Axis;
    }
}

TEST(ChartEditTest, PointsPerPageStayWithinZeroAndTheLargest)
{
    for (const auto &[given, taken] : {std::pair{-1, 0}, {0, 0}, {30, 30}, {MaximumPointsPerPage + 1, MaximumPointsPerPage}}) {
        TChartEdit edit;
        edit.PointsPerPage = given;
        LimitChartEdit(edit, 1);
        EXPECT_EQ(edit.PointsPerPage, taken) << given;
    }
}

TEST(ChartEditTest, OffersTheFiveLineStyles)
{
    QStringList names;
    for (const auto &[name, style] : ChartEditPenStyles())
        names << name;
    EXPECT_EQ(names, QStringList({"Solid", "Dash", "Dot", "Dash Dot", "Dash Dot Dot"}));
}

} // namespace
} // namespace pelagon
