#include "charts/widgets/plot_painting.h"

#include <QPainter>
#include <QPicture>
#include <qcustomplot.h>

namespace pelagon {

int PlotRecordingResolution()
{
    return QPicture().logicalDpiY();
}

void DrawPlot(QPainter &painter, QCustomPlot &plot, int width, int height, const QRectF &target)
{
    if (width <= 0 || height <= 0 || target.isEmpty())
        return;
    if (painter.device()->logicalDpiY() != PlotRecordingResolution()) {
        painter.drawPixmap(target, plot.toPixmap(width, height, target.height() / height), QRectF());
    } else {
        QPicture picture;
        {
            QCPPainter recorder(&picture);
            recorder.setMode(QCPPainter::pmVectorized);
            recorder.setMode(QCPPainter::pmNoCaching);
            plot.toPainter(&recorder, width, height);
        }
        painter.save();
        painter.translate(target.topLeft());
        painter.scale(target.width() / width, target.height() / height);
        painter.drawPicture(0, 0, picture);
        painter.restore();
    }
    // Drawn at another size, the plot stays laid out for that one (its
    // clicks and its ticks would miss) until it is laid out again for the
    // screen.
    if (plot.viewport().size() != QSize(width, height))
        plot.replot();
}

} // namespace pelagon
