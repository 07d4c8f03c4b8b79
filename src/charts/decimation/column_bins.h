#pragma once

#include "platform/date_time.h"

#include <cstddef>
#include <span>
#include <vector>

namespace pelagon {

// Where a time lands on the screen: pixel X0 + (time - Lower) * Scale.
struct TKeyPixels {
    double Lower = 0;
    double X0 = 0;
    double Scale = 0; // pixels per day, above 0
};

// One point of a decimated line: a pixel column and a value.
struct TColumnPoint {
    long Column = 0;
    double Value = 0;

    bool operator==(const TColumnPoint &) const = default;
};

// A line of many rows cut down to at most four points per pixel column: the
// column's first, lowest, highest and last value, in that order, each left
// out where it equals the one before. The line is drawn as pieces: a missing
// row ends a piece. Pieces are Points[0, Ends[0]), Points[Ends[0], Ends[1])
// and so on; none is empty.
struct TColumnLine {
    std::vector<TColumnPoint> Points;
    std::vector<std::size_t> Ends;
};

// The rows without a value, ascending: a view of the table's own list.
struct TNullRows {
    std::span<const int> Rows;

    // The j-th null row, or -1 past the last.
    int At(int j) const { return j < static_cast<int>(Rows.size()) ? Rows[static_cast<std::size_t>(j)] : -1; }
};

// Index of the first null row at or after row; the count when there is none.
int FirstNullFrom(const TNullRows &nulls, int row);

// Bins rows first..last (times ascending, one value per row) per pixel
// column, leaving out the null rows.
TColumnLine BinRowsPerColumn(std::span<const TDateTime> times, std::span<const double> values,
                             const TNullRows &nulls, int first, int last, const TKeyPixels &pixels);

} // namespace pelagon
