/*
 * Checks the single-interval rules as plain functions, with no dialog involved. The rules covered
 * are interval correction, secondary-counter checks, the per-copy count, the stored primary and
 * counter pair, the extra heart-measurement threshold and the radio interval product. Most checks
 * are table rows: each row feeds one call and compares every field of its result. SCOPED_TRACE
 * folds a row's inputs into one number, so a failing row can be found in the output.
 */
#include "sequences/dialogs/single_interval_rules.h"

#include <gtest/gtest.h>

namespace pelagon {
namespace {

// Casts a plain number to TLoggerType so the tables can list types as ints. Nothing checks the
// range, so each value passed must be one the enum holds.
TLoggerType T(int type)
{
    return static_cast<TLoggerType>(type);
}

TEST(SingleIntervalRules, IntervalCorrections)
{
    // In and Out are hours, minutes and seconds. Case is the code CorrectSingleInterval reports,
    // and 0 leaves the interval as typed. With seconds shown, {0,0,0} becomes 10 seconds (case 2).
    // With seconds hidden, {0,0,30} counts as zero and becomes one minute (case 3). {1,0,30} and
    // {0,5,1} lose their seconds (case 1).
    const struct {
        THms In;
        bool SecondsShown;
        int Case;
        THms Out;
    } cases[] = {
        {{0, 0, 0}, true, 2, {0, 0, 10}},
        {{0, 0, 0}, false, 3, {0, 1, 0}},
        {{0, 0, 30}, false, 3, {0, 1, 0}}, // hidden seconds count as 0
        {{1, 0, 30}, true, 1, {1, 0, 0}},
        {{0, 5, 1}, true, 1, {0, 5, 0}},
        {{0, 0, 45}, true, 0, {0, 0, 45}},
        {{2, 30, 0}, true, 0, {2, 30, 0}},
    };
    for (const auto &c : cases) {
        // The trace reads as hhmmss, so {1,0,30} shows as 10030.
        SCOPED_TRACE(c.In[0] * 10000 + c.In[1] * 100 + c.In[2]);
        const TIntervalCorrection r = CorrectSingleInterval(c.In, c.SecondsShown);
        EXPECT_EQ(r.Case, c.Case);
        EXPECT_EQ(r.Interval, c.Out);
    }
    EXPECT_EQ(IntervalCorrectionLines(2)[1], "Sec. was changed to 10");
    EXPECT_EQ(IntervalCorrectionLines(3)[1], "Min. was changed to 1");
}

TEST(SingleIntervalRules, SecondaryCounter)
{
    // Line is the first line of the message and is empty when the counter is kept. With primary 1,
    // type 23 raises 4 to 5 and 1 to 3. Type 22 raises 5 to 7, and type 11 raises 1 to 2. Primary
    // 0 clears the counter with no message.
    const struct {
        int Type, Primary, Counter, Expected;
        const char *Line;
    } cases[] = {
        {23, 1, 4, 5, "Only values 0,3,5,7,9 -> 255 are allowed "},
        {23, 1, 1, 3, "Only values 0,3,5,7,9 -> 255 are allowed "},
        {4, 2, 255, 255, ""},
        {4, 1, 0, 0, ""},
        {23, 0, 4, 0, ""}, // "normal": cleared silently
        {22, 1, 5, 7, "Only values 0,3,7,11 -> 255 are allowed "},
        {22, 1, 1, 3, "Only values 0,3,7,11 -> 255 are allowed "},
        {22, 1, 11, 11, ""},
        {11, 1, 1, 2, "1 is not allowed "},
        {11, 1, 4, 4, ""},
        {24, 1, 1, 1, ""},
    };
    for (const auto &c : cases) {
        // For example, type 23, primary 1 and counter 4 trace as 231004.
        SCOPED_TRACE(c.Type * 10000 + c.Primary * 1000 + c.Counter);
        const TCounterCheck check = CheckSecondaryCounter(T(c.Type), c.Primary, c.Counter);
        EXPECT_EQ(check.Counter, c.Expected);
        EXPECT_EQ(check.Lines[0], QString::fromLatin1(c.Line));
        // The second line exists only when the counter changed, so it is checked only then.
        if (check.Corrected()) {
            EXPECT_EQ(check.Lines[1], "Secondary counter was changed");
        }
    }
}

TEST(SingleIntervalRules, CountOfEveryCopy)
{
    EXPECT_EQ(SingleIntervalCountFor(T(4), 0, 7), 65535);
    EXPECT_EQ(SingleIntervalCountFor(T(4), 1, 7), 65534);
    EXPECT_EQ(SingleIntervalCountFor(T(4), 1, 5), 65535);
    EXPECT_EQ(SingleIntervalCountFor(T(22), 1, 0), 65532);
    EXPECT_EQ(SingleIntervalCountFor(T(4), 1, 0), 65534);
}

// With type 23, the second argument 11 turns {0,0} into {1,1}, while 12 keeps {0,0}. Types 24, 26
// and 27 raise a zero counter to 1. Type 27 keeps an explicit {3,4}.
TEST(SingleIntervalRules, StoredChoicesAndLimits)
{
    EXPECT_EQ(StoredPrimaryAndCounter(T(23), 11, 0, 0), (std::array<int, 2>{1, 1}));
    EXPECT_EQ(StoredPrimaryAndCounter(T(23), 12, 0, 0), (std::array<int, 2>{0, 0}));
    EXPECT_EQ(StoredPrimaryAndCounter(T(24), 1, 0, 0), (std::array<int, 2>{0, 1}));
    EXPECT_EQ(StoredPrimaryAndCounter(T(26), 1, 0, 0), (std::array<int, 2>{0, 1}));
    EXPECT_EQ(StoredPrimaryAndCounter(T(27), 1, 0, 0), (std::array<int, 2>{0, 1}));
    EXPECT_EQ(StoredPrimaryAndCounter(T(27), 1, 3, 4), (std::array<int, 2>{3, 4}));
    EXPECT_EQ(StoredPrimaryAndCounter(T(25), 1, 0, 0), (std::array<int, 2>{0, 0}));
    EXPECT_FALSE(HeartExtraMeasurementsAllowed(5));
    EXPECT_TRUE(HeartExtraMeasurementsAllowed(6));
    // The arguments are hours, minutes and counter. (1*60+5)*255 = 16575 fits 16 bits.
    // (99*60+59)*11 = 65989 does not, so no value is returned.
    EXPECT_EQ(RfIntervalMinutesFor(1, 5, 255), std::optional<std::uint16_t>(16575));
    EXPECT_EQ(RfIntervalMinutesFor(99, 59, 11), std::nullopt); // 65989 minutes
    EXPECT_EQ(RfIntervalMinutesFor(0, 0, 0), std::optional<std::uint16_t>(0));
}

} // namespace
} // namespace pelagon
