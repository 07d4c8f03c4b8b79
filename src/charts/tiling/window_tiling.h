#pragma once

#include <QRect>
#include <QSize>

#include <vector>

namespace pelagon {

// Where the windows of a run go in the work space (room, from 0,0), so that
// none covers another: first the cells of count windows in the grid whose
// cells hold the largest 8:5 chart, then one rectangle per entry of columnWidths,
// stacked from the top at the right edge and sharing the height, the column
// as wide as its widest window but at most half the room. The grid fills
// what the column leaves.
std::vector<QRect> TileBesideColumn(QSize room, int count, const std::vector<int> &columnWidths);

} // namespace pelagon
