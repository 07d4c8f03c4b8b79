#pragma once

#include <QRectF>

class QCustomPlot;
class QPainter;

namespace pelagon {

// The resolution, in dots per inch, at which a plot is recorded as vectors.
int PlotRecordingResolution();

// Draws plot, laid out at width x height pixels, into target on painter's
// device: as vectors when the device has the recording resolution (a
// recorded plot sizes its texts by the device, its lines by the recording),
// else as an image of the device's resolution, so texts and lines keep
// their proportions either way. What follows the plot's layout (the time
// axis' labels) fits width x height; afterwards the plot is laid out for
// the screen again.
void DrawPlot(QPainter &painter, QCustomPlot &plot, int width, int height, const QRectF &target);

} // namespace pelagon
