#include "shell/child_placement.h"

#include <algorithm>

namespace pelagon {

QSize TextChildSize(QSize text, QSize frame, int scrollBar, QSize room)
{
    // The width always leaves room for the vertical bar: an editor that once
    // showed both bars (while small) keeps them when it is a bar short of its
    // text each way, and the room lets it drop them.
    QSize wanted = text + frame + QSize(scrollBar, 0);
    // A cut width brings the horizontal bar, which takes its height from the lines.
    if (wanted.width() > room.width())
        wanted.rheight() += scrollBar;
    return wanted.boundedTo(room);
}

QRect FitInside(const QRect &window, QSize room)
{
    const QSize size = window.size().boundedTo(room);
    const int x = std::clamp(window.x(), 0, std::max(0, room.width() - size.width()));
    const int y = std::clamp(window.y(), 0, std::max(0, room.height() - size.height()));
    return {QPoint(x, y), size};
}

} // namespace pelagon
