/*
 * Decimates a time series for drawing. Rows are grouped by the pixel column their time falls in,
 * and each column keeps only its first, lowest, highest and last value. Null rows split the line
 * into separate pieces. BinRowsPerColumn walks the rows once, finds where each column ends by a
 * binary search in the ascending times, and steps through the sorted null list in parallel.
 */
#include "charts/decimation/column_bins.h"

#include <algorithm>
#include <cmath>

namespace pelagon {

int FirstNullFrom(const TNullRows &nulls, int row)
{
    // This is a binary search in the ascending null list: with rows {3, 8}, row 5 gives index 1
    // and row 9 gives 2, the count.
    return static_cast<int>(std::lower_bound(nulls.Rows.begin(), nulls.Rows.end(), row) - nulls.Rows.begin());
}

TColumnLine BinRowsPerColumn(std::span<const TDateTime> times, std::span<const double> values,
                             const TNullRows &nulls, int first, int last, const TKeyPixels &pixels)
{
    TColumnLine line;
    if (last < first)
        return line;
    const auto endPiece = [&line] {
        // A piece is closed only if it gained points since the last end, so runs of nulls leave no
        // empty piece.
        const std::size_t start = line.Ends.empty() ? 0 : line.Ends.back();
        if (line.Points.size() > start)
            line.Ends.push_back(line.Points.size());
    };

    int j = FirstNullFrom(nulls, first);
    // Past the last null, nextNull is -1, which never falls inside row..end-1.
    int nextNull = nulls.At(j);

    bool open = false;
    long column = 0;
    double firstValue = 0, low = 0, high = 0, lastValue = 0;
    const auto flush = [&] {
        if (!open)
            return;
        line.Points.push_back({column, firstValue});
        // Each point is left out where it equals the one before it; first 2, low 2, high 5, last 5
        // gives two points.
        if (low != firstValue)
            line.Points.push_back({column, low});
        if (high != low)
            line.Points.push_back({column, high});
        if (lastValue != high)
            line.Points.push_back({column, lastValue});
        open = false;
    };
    // Rows a..b-1, all present, in pixel column c. The values run through
    // in one tight loop.
    const double *v = values.data();
    const auto addRun = [&](long c, int a, int b) {
        double lo = v[a], hi = v[a];
        for (int row = a + 1; row < b; ++row) {
            lo = v[row] < lo ? v[row] : lo;
            hi = v[row] > hi ? v[row] : hi;
        }
        // A run in the column still open extends that column's low, high and last value, while its
        // first value stays.
        if (open && c == column) {
            low = std::min(low, lo);
            high = std::max(high, hi);
            lastValue = v[b - 1];
            return;
        }
        flush();
        column = c;
        firstValue = v[a];
        low = lo;
        high = hi;
        lastValue = v[b - 1];
        open = true;
    };

    // The rows of a pixel column are found by a search in the times.
    const TDateTime *t = times.data();
    int row = first;
    while (row <= last) {
        const double x = pixels.X0 + (t[row].value - pixels.Lower) * pixels.Scale;
        // The floor makes x 12.7 column 12 and x -0.3 column -1.
        const long c = std::lround(std::floor(x));
        // The first row of the next pixel column.
        const double columnEnd = pixels.Lower + (static_cast<double>(c + 1) - pixels.X0) / pixels.Scale;
        int end = static_cast<int>(std::partition_point(t + row + 1, t + last + 1,
                                                        [columnEnd](TDateTime time) { return time.value < columnEnd; }) -
                                   t);
        // At least one row is consumed, so the loop advances even when rounding puts the next time
        // at or before columnEnd.
        end = std::max(end, row + 1);
        while (row < end) {
            // A null inside this column ends the run before it and the current piece; the rows
            // after the null continue in the same column as a new piece.
            if (nextNull >= row && nextNull < end) {
                if (nextNull > row)
                    addRun(c, row, nextNull);
                flush();
                endPiece();
                row = nextNull + 1;
                nextNull = nulls.At(++j);
                continue;
            }
            addRun(c, row, end);
            row = end;
        }
    }
    // Closes the last column and piece, which no later column or null would flush.
    flush();
    endPiece();
    return line;
}

} // namespace pelagon
