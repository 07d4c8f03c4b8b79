/*
 * Tests the checks that correct typed interval rows in place and return mark bits naming each
 * correction, and the lookup that turns those marks into message lines. CheckIntervalRow fixes the
 * time of a row, CheckTdPsRow fixes the secondary counter and count under a counter rule, and
 * TdPsCorrectionLines picks the lines a box shows.
 */
#include "sequences/dialogs/interval_row_checks.h"

#include <gtest/gtest.h>

namespace pelagon {
namespace {

TEST(IntervalRowChecks, RowCorrections)
{
    // MarkA goes with changed seconds, and MarkB with a count changed so that seconds x count is a
    // whole number of minutes.
    const struct {
        const char *Name;
        TRowTime Typed;
        TRowTime Corrected;
        int Marks;
    } cases[] = {
        {"seconds beside minutes", {0, 5, 30, 10}, {0, 5, 0, 10}, MarkA},
        {"zero interval", {0, 0, 0, 100}, {0, 0, 10, 102}, MarkA | MarkB},
        {"7 s x 100", {0, 0, 7, 100}, {0, 0, 7, 120}, MarkB},
        {"30 s x 61", {0, 0, 30, 61}, {0, 0, 30, 62}, MarkB},
        {"whole minutes already", {0, 0, 30, 62}, {0, 0, 30, 62}, 0},
        {"hours and minutes", {2, 15, 0, 7}, {2, 15, 0, 7}, 0},
        // No count at or above 65535 fits: the largest that does.
        {"rounding past 65535", {0, 0, 7, 65535}, {0, 0, 7, 65520}, MarkB},
    };
    // For a zero interval, 10 s needs a count divisible by 6, so 100 becomes 102 (1020 s = 17
    // min). For 7 s the count must be a multiple of 60, so 100 becomes 120 (840 s).
    for (const auto &c : cases) {
        TRowTime row = c.Typed;
        EXPECT_EQ(CheckIntervalRow(row), c.Marks) << c.Name;
        EXPECT_EQ(row, c.Corrected) << c.Name;
    }
}

TEST(IntervalRowChecks, CounterRules)
{
    // Choice 0 is a normal row. Other choices use the secondary counter, which the rule then
    // corrects.
    const struct {
        const char *Name;
        TCounterRule Rule;
        int Choice, Counter, Count;
        int NewCounter, NewCount, Marks;
    } cases[] = {
        {"odd: 4 becomes 5", TCounterRule::Odd, 1, 4, 100, 5, 100, MarkC},
        {"odd: 6 becomes 7, count 98", TCounterRule::Odd, 1, 6, 100, 7, 98, MarkC | MarkH},
        {"odd: 1 becomes 3", TCounterRule::Odd, 2, 1, 99, 3, 99, MarkC},
        {"odd: 0 with odd count", TCounterRule::Odd, 1, 0, 61, 0, 62, MarkF},
        {"odd: 0 with 65535 stays in 16 bits", TCounterRule::Odd, 1, 0, 65535, 0, 65534, MarkF},
        {"light: 5 becomes 7", TCounterRule::Light, 1, 5, 140, 7, 140, MarkD},
        {"light: 2 becomes 3", TCounterRule::Light, 1, 2, 60, 3, 60, MarkD},
        {"light: 0 with 10 becomes 12", TCounterRule::Light, 2, 0, 10, 0, 12, MarkG},
        {"light: 0 with 65535", TCounterRule::Light, 2, 0, 65535, 0, 65532, MarkG},
        {"plain: 1 becomes 2", TCounterRule::Plain, 1, 1, 60, 2, 60, MarkE},
        {"normal row clears its counter", TCounterRule::Odd, 0, 9, 60, 0, 60, MarkI},
        // A counter above the count would leave a count of 0.
        {"counter above the count", TCounterRule::Odd, 1, 7, 5, 7, 7, MarkH},
    };
    // The count becomes a multiple of the counter: 100 stays for counter 5 and falls to 98 = 14 x
    // 7 for counter 7. With counter 0, Odd needs an even count and Light a multiple of 4, so 10
    // becomes 12 and 65535 becomes 65532.
    for (const auto &c : cases) {
        // Every row is 1 h long, so only the counter and count can change.
        TTdPsRow row{{1, 0, 0, c.Count}, c.Choice, c.Counter};
        EXPECT_EQ(CheckTdPsRow(row, c.Rule), c.Marks) << c.Name;
        EXPECT_EQ(row.Counter, c.NewCounter) << c.Name;
        EXPECT_EQ(row.Time.Count, c.NewCount) << c.Name;
    }
}

TEST(IntervalRowChecks, TheFirstMatchingLinesAreShown)
{
    EXPECT_EQ(TdPsCorrectionLines(MarkI | MarkH)[0], "If Normal then secondary counter should be 0");
    EXPECT_EQ(TdPsCorrectionLines(MarkC | MarkI)[0], "Only the 0,3,5,7,9..255 secondary counter values are allowed");
    EXPECT_EQ(TdPsCorrectionLines(MarkE | MarkH)[0], "Secondary counter = 1 not allowed");
    EXPECT_EQ(TdPsCorrectionLines(MarkH)[1], "Primary counter was corrected");
    EXPECT_EQ(TdPsCorrectionLines(MarkB)[1], "Sec times number must be multiples of 60");
}

} // namespace
} // namespace pelagon
