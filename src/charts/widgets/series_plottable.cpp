/*
 * Draws one table column as a QCustomPlot plottable, reading the times and values from the
 * referenced TData at every draw and range query. getKeyRange spans the first to the last time,
 * and getValueRange takes the statistics of the rows inside a key range. draw takes the rows
 * visible on the key axis plus one on each side. When those rows are at most twice the pixel
 * columns, each row is plotted and the line breaks at missing rows; otherwise BinRowsPerColumn
 * gives per-column spans. TSegments gathers points and flushes them on each break and at its
 * destruction.
 */
#include "charts/widgets/series_plottable.h"

#include "charts/decimation/column_bins.h"
#include "charts/statistics/window_statistics.h"
#include "core/results/data_table.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace pelagon {

TSeriesPlottable::TSeriesPlottable(QCPAxis *keyAxis, QCPAxis *valueAxis, const TData &data, int column)
    : QCPAbstractPlottable(keyAxis, valueAxis), data_(data), column_(column)
{
    setSelectable(QCP::stNone);
    setAntialiased(false);
}

double TSeriesPlottable::selectTest(const QPointF &, bool, QVariant *) const
{
    // A negative distance means no hit. With stNone set in the constructor, clicks never select
    // this plottable.
    return -1;
}

QCPRange TSeriesPlottable::getKeyRange(bool &foundRange, QCP::SignDomain) const
{
    const auto times = data_.GetTimes();
    foundRange = !times.empty();
    if (times.empty())
        return {};
    // Front and back are taken as minimum and maximum, so the times are expected in ascending
    // order.
    return {times.front().value, times.back().value};
}

QCPRange TSeriesPlottable::getValueRange(bool &foundRange, QCP::SignDomain, const QCPRange &inKeyRange) const
{
    TPointRange rows{0, data_.RowCount() - 1};
    // A default QCPRange stands for no key restriction, so every row is taken.
    if (inKeyRange != QCPRange())
        rows = VisiblePointRange(data_.GetTimes(), inKeyRange.lower, inKeyRange.upper);
    const TWindowStatistics statistics = ComputeWindowStatistics(data_, column_, rows);
    // The minimum and maximum are returned either way; foundRange alone tells whether any value
    // was counted.
    foundRange = statistics.Count > 0;
    return {statistics.Minimum, statistics.Maximum};
}

void TSeriesPlottable::drawLegendIcon(QCPPainter *painter, const QRectF &rect) const
{
    painter->setPen(mPen);
    painter->drawLine(QLineF(rect.left(), rect.center().y(), rect.right(), rect.center().y()));
}

namespace {

// Polylines broken where a value is missing.
class TSegments {
public:
    explicit TSegments(QCPPainter *painter) : painter_(painter) {}
    ~TSegments() { Break(); }
    void Add(double x, double y) { points_.append(QPointF(x, y)); }
    void Break()
    {
        // A lone point between two missing values has no line to belong to, so it is drawn as a
        // dot and still shows.
        if (points_.size() > 1)
            painter_->drawPolyline(points_.constData(), static_cast<int>(points_.size()));
        else if (points_.size() == 1)
            painter_->drawPoint(points_.front());
        points_.clear();
    }

private:
    QCPPainter *painter_;
    QVector<QPointF> points_;
};

} // namespace

void TSeriesPlottable::draw(QCPPainter *painter)
{
    QCPAxis *keyAxis = mKeyAxis.data();
    QCPAxis *valueAxis = mValueAxis.data();
    // A column index beyond the table draws nothing.
    if (!keyAxis || !valueAxis || column_ >= data_.ColumnCount())
        return;
    const auto times = data_.GetTimes();
    const auto values = data_.GetColumnValues(column_);
    if (times.empty())
        return;

    // One point beyond each edge, so that the line runs out of the plot.
    const QCPRange range = keyAxis->range();
    TPointRange rows = VisiblePointRange(times, range.lower, range.upper);
    // For example, visible rows 10..20 become 9..21, while row 0 or the last row is not stepped
    // past.
    rows.First = std::max(rows.First - 1, 0);
    rows.Last = std::min(rows.Last + 1, static_cast<int>(times.size()) - 1);
    if (rows.Empty())
        return;

    const TNullRows nulls{data_.GetNullRows(column_)};

    applyDefaultAntialiasingHint(painter);
    painter->setPen(mPen);
    painter->setBrush(Qt::NoBrush);

    // Pixel positions of both axes are linear in the values.
    const double x0 = keyAxis->coordToPixel(range.lower);
    // xScale is the number of pixels per key unit. A zero-size range gives 0, which sends drawing
    // to the per-row branch below.
    const double xScale = range.size() > 0 ? (keyAxis->coordToPixel(range.upper) - x0) / range.size() : 0;
    // Example: with range 0..100, x0 50 and upper pixel 450, xScale is 4, so key 25 maps to 150.
    const auto xOf = [&](double key) { return x0 + (key - range.lower) * xScale; };
    const auto yOf = [&](double value) { return valueAxis->coordToPixel(value); };

    const int count = rows.Last - rows.First + 1;
    const double width = std::max(1, keyAxis->axisRect()->width());
    TSegments segments(painter);

    // For example, with an axis rect 800 pixels wide, up to 1600 rows are drawn point by point.
    if (count <= 2 * width || xScale <= 0) {
        // The first missing row at or after First.
        int j = FirstNullFrom(nulls, rows.First);
        // row and nextNull advance together, so the missing rows must be in ascending order.
        int nextNull = nulls.At(j);
        std::vector<QPointF> markers;
        for (int row = rows.First; row <= rows.Last; ++row) {
            if (row == nextNull) {
                segments.Break();
                nextNull = nulls.At(++j);
                continue;
            }
            const QPointF p(xOf(times[static_cast<std::size_t>(row)].value), yOf(values[static_cast<std::size_t>(row)]));
            segments.Add(p.x(), p.y());
            if (showPoints_)
                markers.push_back(p);
        }
        segments.Break();
        if (showPoints_) {
            // Markers are drawn after every line so that they lie on top. Each is a 3x3 pixel
            // square centred on its point and filled with the pen colour.
            painter->setBrush(mPen.color());
            for (const QPointF &p : markers)
                painter->drawRect(QRectF(p.x() - 1.5, p.y() - 1.5, 3, 3));
        }
        return;
    }

    // Many points per pixel column: each column draws the span of its
    // values, pieces broken where a value is missing.
    const TColumnLine line = BinRowsPerColumn(times, values, nulls, rows.First, rows.Last, {range.lower, x0, xScale});
    std::size_t start = 0;
    // Each end is an exclusive index into Points: Ends {3, 7} gives the pieces 0..2 and 3..6.
    for (const std::size_t end : line.Ends) {
        for (std::size_t i = start; i < end; ++i)
            segments.Add(static_cast<double>(line.Points[i].Column), yOf(line.Points[i].Value));
        segments.Break();
        start = end;
    }
}

} // namespace pelagon
