/*
 * Tests helpers that set which series are visible from the popup's commands, choose the table
 * columns to show, and find the last visible series.
 */
#include "charts/series_list/series_visibility.h"

#include <gtest/gtest.h>

namespace pelagon {
namespace {

TEST(SeriesVisibilityTest, PopupCommands)
{
    struct Case {
        TSeriesVisibilityCommand command;
        std::vector<bool> after;
    };
    const Case cases[] = {
        {TSeriesVisibilityCommand::All, {true, true, true}},
        {TSeriesVisibilityCommand::None, {false, false, false}},
        {TSeriesVisibilityCommand::Invert, {false, true, false}},
    };
    for (const Case &c : cases) {
        // Each command starts from the same {true, false, true}, and Invert flips each entry.
        std::vector<bool> visible{true, false, true};
        ApplySeriesVisibility(visible, c.command);
        EXPECT_EQ(visible, c.after);
    }
}

TEST(SeriesVisibilityTest, TableColumnsAndCursorAfterOk)
{
    const std::vector<bool> visible{true, false, true, false};
    // With false every column shows whatever is visible; with true the columns follow visibility.
    // LastVisibleSeries gives the highest visible index, or -1 when none is visible.
    EXPECT_EQ(ShownTableColumns(visible, false), std::vector<bool>(4, true));
    EXPECT_EQ(ShownTableColumns(visible, true), visible);
    EXPECT_EQ(LastVisibleSeries(visible), 2);
    EXPECT_EQ(LastVisibleSeries({false, false}), -1);
}

} // namespace
} // namespace pelagon
