/*
 * Checks BinRowsPerColumn, which thins time-stamped rows to a few points per pixel column. Rows
 * First to Last, inclusive, are placed on pixels by the scale {origin day, origin pixel, pixels
 * per day}. Each column keeps its first, lowest, highest and last values, with coinciding ones
 * merged. Points holds the kept points in order. Ends holds the running end index of each unbroken
 * piece, and a missing row starts a new piece.
 */
#include "charts/decimation/column_bins.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace pelagon {
namespace {

// Row i at i / rowsPerDay days; scale pixels per day from pixel 0.
std::vector<TDateTime> EvenTimes(std::size_t rows, double rowsPerDay)
{
    std::vector<TDateTime> times;
    times.reserve(rows);
    for (std::size_t i = 0; i < rows; ++i)
        times.push_back(TDateTime(static_cast<double>(i) / rowsPerDay));
    return times;
}

// Brace-wraps the missing-row indices into TNullRows. An empty list means no row is missing.
TNullRows NullsOf(const std::vector<int> &rows)
{
    return {rows};
}

TEST(ColumnBinsTest, OneRowSpikeAmongAMillionRowsReachesTheLine)
{
    // 2^20 rows over 1024 pixel columns: 1024 rows per column, all exact.
    constexpr std::size_t rows = std::size_t{1} << 20;
    // With scale {0, 0, 1024}, row i sits at i / 2^20 days, so at pixel i / 1024. Row 500000 gives
    // 488.28, so it lands in column 488.
    const std::vector<TDateTime> times = EvenTimes(rows, rows);
    std::vector<double> values(rows, 0.0);
    values[500000] = 100.0; // in pixel column 488
    const TColumnLine line = BinRowsPerColumn(times, values, TNullRows{}, 0, static_cast<int>(rows) - 1, {0, 0, 1024});

    std::vector<TColumnPoint> expected;
    // A flat column collapses to one zero point. Column 488 keeps its first zero, the spike, and
    // its last zero, with the lowest merged into the first.
    for (long c = 0; c < 1024; ++c) {
        expected.push_back({c, 0.0});
        if (c == 488) {
            expected.push_back({c, 100.0});
            expected.push_back({c, 0.0});
        }
    }
    EXPECT_EQ(line.Points, expected);
    // No row is missing, so the single piece ends at the total point count.
    EXPECT_EQ(line.Ends, std::vector<std::size_t>{expected.size()});
}

TEST(ColumnBinsTest, ColumnsKeepFirstLowestHighestLastAndMissingRowsBreakTheLine)
{
    // Eight rows, four per pixel column: columns 0 0 0 0 1 1 1 1.
    const std::vector<TDateTime> times = EvenTimes(8, 8);
    struct TCase {
        const char *Name;
        std::vector<double> Values;
        std::vector<int> Nulls;
        int First;
        std::vector<TColumnPoint> Points;
        std::vector<std::size_t> Ends;
    };
    // Case four: row 2 is missing, so the piece ends after points 1 and 2. Row 3 alone then starts
    // the next piece, which runs on into column 1 and ends at 5. Case eight starts at row 4, so
    // missing row 1 is ignored and only row 5 breaks the piece.
    const TCase cases[] = {
        {"first, lowest, highest, last in that order", {5, 9, 1, 4, 2, 2, 2, 2}, {}, 0,
         {{0, 5}, {0, 1}, {0, 9}, {0, 4}, {1, 2}}, {5}},
        {"a falling column still draws its lowest before its highest", {5, 9, 1, 4, 8, 7, 6, 3}, {}, 0,
         {{0, 5}, {0, 1}, {0, 9}, {0, 4}, {1, 8}, {1, 3}, {1, 8}, {1, 3}}, {8}},
        {"a first that is lowest and a last that is highest are drawn once", {1, 3, 2, 4, 6, 6, 7, 6}, {}, 0,
         {{0, 1}, {0, 4}, {1, 6}, {1, 7}, {1, 6}}, {5}},
        {"a missing row ends a piece within a column", {1, 2, 0, 3, 4, 5, 6, 7}, {2}, 0,
         {{0, 1}, {0, 2}, {0, 3}, {1, 4}, {1, 7}}, {2, 5}},
        {"a missing row at a column's end", {1, 2, 3, 0, 4, 5, 6, 7}, {3}, 0,
         {{0, 1}, {0, 3}, {1, 4}, {1, 7}}, {2, 4}},
        {"missing first and last rows leave no empty piece", {0, 2, 3, 4, 5, 6, 7, 0}, {0, 7}, 0,
         {{0, 2}, {0, 4}, {1, 5}, {1, 7}}, {4}},
        {"two missing rows in a row break once", {1, 0, 0, 2, 3, 4, 5, 6}, {1, 2}, 0,
         {{0, 1}, {0, 2}, {1, 3}, {1, 6}}, {1, 4}},
        {"missing rows before the first row are passed over", {1, 0, 3, 4, 5, 0, 7, 8}, {1, 5}, 4,
         {{1, 5}, {1, 7}, {1, 8}}, {1, 3}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // A scale of 2 pixels per day puts row i at pixel i / 4. Row 7 is the inclusive last row.
        const TColumnLine line = BinRowsPerColumn(times, c.Values, NullsOf(c.Nulls), c.First, 7, {0, 0, 2});
        EXPECT_EQ(line.Points, c.Points);
        EXPECT_EQ(line.Ends, c.Ends);
    }
}

TEST(ColumnBinsTest, ColumnsFollowTheAxisOffsetAndNoRowsGiveNoLine)
{
    // Pixel 10 at day 1, 4 pixels per day: days 1.0, 1.25, 1.5, 2.0 fall on
    // pixels 10, 11, 12, 14.
    const std::vector<TDateTime> times{TDateTime(1.0), TDateTime(1.25), TDateTime(1.5), TDateTime(2.0)};
    const std::vector<double> values{1, 2, 3, 4};
    const TColumnLine line = BinRowsPerColumn(times, values, TNullRows{}, 0, 3, {1.0, 10, 4});
    // Pixel 13 holds no row but does not break the line; only missing rows end a piece.
    EXPECT_EQ(line.Points, (std::vector<TColumnPoint>{{10, 1}, {11, 2}, {12, 3}, {14, 4}}));
    EXPECT_EQ(line.Ends, std::vector<std::size_t>{4});

    // A first row past the last row gives no points and no pieces.
    const TColumnLine none = BinRowsPerColumn(times, values, TNullRows{}, 2, 1, {1.0, 10, 4});
    EXPECT_TRUE(none.Points.empty());
    EXPECT_TRUE(none.Ends.empty());
}

} // namespace
} // namespace pelagon
