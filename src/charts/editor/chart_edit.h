#pragma once

#include "charts/templates/chart_template.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace pelagon {

// What the chart editor changes of a chart: the look a template keeps, and
// the texts besides it (title lines, the time title's prefix, the series'
// and value axes' titles). The data are never part of it.
struct TChartEdit {
    QString TitleLine1;
    QString TitleLine2;
    QString TimeTitlePrefix;
    QStringList SeriesTitles; // one per series
    QStringList AxisTitles;   // one per value axis
    TChartLook Look;
    // Above 0 the chart shows pages of that many points.
    int PointsPerPage = 0;

    bool operator==(const TChartEdit &) const = default;
};

inline constexpr int MaximumPenWidth = 10;
inline constexpr int MaximumPointsPerPage = 1000000;

// The line styles the editor offers, as shown and as Qt::PenStyle.
const std::vector<std::pair<QString, int>> &ChartEditPenStyles();

// Brings an edit within what the chart can take: pen widths 1 to
// MaximumPenWidth, a line style of the list (else solid), each series on
// one of axisCount value axes (else the first), points per page 0 to
// MaximumPointsPerPage.
void LimitChartEdit(TChartEdit &edit, int axisCount);

} // namespace pelagon
