/*
 * Checks TileBesideColumn against a table of cases. Each case takes a 1000x600 room, a chart count
 * and the widths of the column items, and expects the rectangles with the charts first and the
 * column entries after them.
 */
#include "charts/tiling/window_tiling.h"

#include <gtest/gtest.h>

namespace pelagon {
namespace {

struct TTilingCase {
    const char *What;
    int Count;
    std::vector<int> ColumnWidths;
    std::vector<QRect> Expected;
};

TEST(TileBesideColumn, TheGridAndTheColumnShareTheRoomWithoutOverlap)
{
    const QSize room(1000, 600);
    // With five charts, 1000 split three ways gives 333 per column and the last column takes the
    // leftover pixel as 334. The two rows share 600 as 300 each.
    const TTilingCase cases[] = {
        {"two charts: side by side", 2, {}, {QRect(0, 0, 500, 600), QRect(500, 0, 500, 600)}},
        {"three charts: a square grid", 3, {}, {QRect(0, 0, 500, 300), QRect(500, 0, 500, 300), QRect(0, 300, 500, 300)}},
        {"two charts and two reports: the reports at the right as wide as the widest, the charts one under another",
         2,
         {200, 240},
         {QRect(0, 0, 760, 300), QRect(0, 300, 760, 300), QRect(760, 0, 240, 300), QRect(760, 300, 240, 300)}},
        {"five charts: three across", 5, {},
         {QRect(0, 0, 333, 300), QRect(333, 0, 333, 300), QRect(666, 0, 334, 300), QRect(0, 300, 333, 300),
          QRect(333, 300, 333, 300)}},
        {"a report wider than half the room: half", 1, {900}, {QRect(0, 0, 500, 600), QRect(500, 0, 500, 600)}},
        {"reports alone: the whole width", 0, {200}, {QRect(0, 0, 1000, 600)}},
        {"nothing", 0, {}, {}},
    };
    for (const TTilingCase &c : cases)
        EXPECT_EQ(TileBesideColumn(room, c.Count, c.ColumnWidths), c.Expected) << c.What;
}

} // namespace
} // namespace pelagon
