#include "shell/child_placement.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace pelagon;

namespace {

struct TextChildCase {
    const char *Name;
    QSize Text;
    QSize Room;
    QSize Expected;
};

TEST(ChildPlacement, ATextWindowShowsItsLongestLineWithinTheWorkSpace)
{
    // Frame 12 x 30 (sides and title), scroll bars 16 across.
    const QSize frame(12, 30);
    const TextChildCase cases[] = {
        // The width keeps room for the vertical bar, whether or not it comes.
        {"all of it fits", {500, 300}, {939, 560}, {528, 330}},
        {"too many lines", {500, 900}, {939, 560}, {528, 560}},
        // A line wider than the work space: the horizontal bar takes from the height.
        {"too wide a line", {1200, 300}, {939, 560}, {939, 346}},
        {"too wide and too long", {1200, 900}, {939, 560}, {939, 560}},
        {"the bar's room tips the width", {920, 300}, {939, 560}, {939, 346}},
    };
    for (const TextChildCase &c : cases)
        EXPECT_EQ(TextChildSize(c.Text, frame, 16, c.Room), c.Expected) << c.Name;
}

struct FitCase {
    const char *Name;
    QRect Window;
    QSize Room;
    QRect Expected;
};

TEST(ChildPlacement, AWindowIsMovedInsideTheWorkSpaceAndShrunkOnlyWhereItMust)
{
    const FitCase cases[] = {
        {"inside already", {10, 20, 300, 200}, {800, 600}, {10, 20, 300, 200}},
        // The chart centred at nine tenths of 939 x 560, after a 200-pixel panel docked.
        {"past the right edge", {47, 28, 845, 504}, {735, 560}, {0, 28, 735, 504}},
        {"moved back, not shrunk", {500, 300, 300, 200}, {735, 560}, {435, 300, 300, 200}},
        {"past the bottom", {0, 500, 300, 200}, {800, 560}, {0, 360, 300, 200}},
        {"left of the work space", {-40, -10, 300, 200}, {800, 560}, {0, 0, 300, 200}},
        {"larger both ways", {0, 0, 1000, 700}, {800, 560}, {0, 0, 800, 560}},
    };
    for (const FitCase &c : cases)
        EXPECT_EQ(FitInside(c.Window, c.Room), c.Expected) << c.Name;
}

} // namespace
