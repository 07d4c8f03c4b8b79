#include "charts/tiling/window_tiling.h"

#include <algorithm>

namespace pelagon {

std::vector<QRect> TileBesideColumn(QSize room, int count, const std::vector<int> &columnWidths)
{
    std::vector<QRect> cells;
    int columnWidth = 0;
    for (const int width : columnWidths)
        columnWidth = std::max(columnWidth, width);
    columnWidth = std::min(columnWidth, room.width() / 2);
    // Without windows for the grid the column takes the whole width.
    if (count <= 0 && !columnWidths.empty())
        columnWidth = room.width();
    const int gridWidth = room.width() - columnWidth;
    if (count > 0) {
        // The grid whose cells hold the largest chart of its usual
        // proportions, 8 wide to 5 high: side by side in a wide room, one
        // under another in a narrow one.
        int columns = 1;
        double best = -1;
        for (int c = 1; c <= count; ++c) {
            const int r = (count + c - 1) / c;
            const double fits = std::min(gridWidth / (c * 1.6), static_cast<double>(room.height()) / r);
            if (fits > best) {
                best = fits;
                columns = c;
            }
        }
        const int rows = (count + columns - 1) / columns;
        for (int i = 0; i < count; ++i) {
            const int column = i % columns;
            const int row = i / columns;
            cells.emplace_back(QPoint(gridWidth * column / columns, room.height() * row / rows),
                               QPoint(gridWidth * (column + 1) / columns - 1, room.height() * (row + 1) / rows - 1));
        }
    }
    const int stacked = static_cast<int>(columnWidths.size());
    for (int i = 0; i < stacked; ++i)
        cells.emplace_back(QPoint(gridWidth, room.height() * i / stacked),
                           QPoint(room.width() - 1, room.height() * (i + 1) / stacked - 1));
    return cells;
}

} // namespace pelagon
