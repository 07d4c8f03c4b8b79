#pragma once

#include <qcustomplot.h>

namespace pelagon {

class TData;

// One column of a table drawn against its times, straight from the table's
// arrays: nothing is copied, so appending rows costs no copy of the data.
// Where more points fall on the screen than it has pixel columns, each pixel
// column draws the span of its values; a missing value breaks the line.
class TSeriesPlottable : public QCPAbstractPlottable {
    Q_OBJECT

public:
    TSeriesPlottable(QCPAxis *keyAxis, QCPAxis *valueAxis, const TData &data, int column);

    int Column() const { return column_; }
    // Point markers: every point drawn as a small square when the points are
    // few enough to tell apart.
    void SetShowPoints(bool show) { showPoints_ = show; }
    bool ShowPoints() const { return showPoints_; }

    double selectTest(const QPointF &pos, bool onlySelectable, QVariant *details = nullptr) const override;
    QCPRange getKeyRange(bool &foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
    QCPRange getValueRange(bool &foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                           const QCPRange &inKeyRange = QCPRange()) const override;

protected:
    void draw(QCPPainter *painter) override;
    void drawLegendIcon(QCPPainter *painter, const QRectF &rect) const override;

private:
    const TData &data_;
    int column_;
    bool showPoints_ = false;
};

} // namespace pelagon
