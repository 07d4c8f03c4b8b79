/*
 * Lists the line styles the chart editor offers, and clamps an edit's numbers into the ranges the
 * chart accepts.
 */
#include "charts/editor/chart_edit.h"

#include <algorithm>

namespace pelagon {

const std::vector<std::pair<QString, int>> &ChartEditPenStyles()
{
    // Qt::SolidLine .. Qt::DashDotDotLine
    static const std::vector<std::pair<QString, int>> styles = {
        {QStringLiteral("Solid"), 1},    {QStringLiteral("Dash"), 2},         {QStringLiteral("Dot"), 3},
        {QStringLiteral("Dash Dot"), 4}, {QStringLiteral("Dash Dot Dot"), 5},
    };
    return styles;
}

void LimitChartEdit(TChartEdit &edit, int axisCount)
{
    const auto &styles = ChartEditPenStyles();
    edit.PointsPerPage = std::clamp(edit.PointsPerPage, 0, MaximumPointsPerPage);
    for (TTemplateSeries &series : edit.Look.Series) {
        series.PenWidth = std::clamp(series.PenWidth, 1, MaximumPenWidth);
        // A style missing from the list, such as 0 (Qt::NoPen), becomes the first entry, solid.
        if (std::none_of(styles.begin(), styles.end(), [&](const auto &s) { return s.second == series.PenStyle; }))
            series.PenStyle = styles.front().second;
        // With an axisCount of 0, every series ends up on axis 0.
        if (series.Axis < 0 || series.Axis >= axisCount)
            series.Axis = 0;
    }
}

} // namespace pelagon
