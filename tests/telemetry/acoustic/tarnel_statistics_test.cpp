/*
 * Checks the package statistics and the timing helpers: the wait after a poll, the expected
 * interval between packages, the per-byte error check for each package type, the MAT numbering
 * rule, lost-window counting and the text report. Add takes the six bytes, the highest byte index
 * to check and the arrival time in days. Reset chooses the type and clears the counts.
 * SetExpectedId and SetExpectedInterval give the values packages are compared against, and Counts
 * reads the running totals.
 */
#include "telemetry/acoustic/tarnel_statistics.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace pelagon {
namespace {

using TBytes = std::array<std::uint8_t, 6>;

// A MAT package as the transmitter sends it: code = id, measurement number
// in 14 bits, both values 0.
TBytes MatBytes(int id, int number)
{
    // Every byte keeps its top bit set. For example, id 2 with number 10 gives byte 0 as 0x80 |
    // 0x20 | 2 = 0xA2, byte 1 as 0x80 | 1 = 0x81 and byte 2 as 0x80.
    return {static_cast<std::uint8_t>(0x80 | (number & 7) << 4 | (id & 0x0F)),
            static_cast<std::uint8_t>(0x80 | (number >> 3 & 0x7F)), static_cast<std::uint8_t>(0x80 | (number >> 10 & 0x0F)),
            0x80, 0x80, 0x20};
}

// One second as a fraction of a day, the unit that TDateTime and the expected interval use.
constexpr double Second = 1.0 / SecsPerDay;

TEST(TarnelTiming, WaitAfterAPollIsPullTimerPlusAirTimeLessTheExchange)
{
    struct Case {
        int pull, pulse, interval;
        long elapsed, wait;
    };
    // The cases fit the expected interval below, rounded to whole milliseconds, less the elapsed
    // time. 211.1 rounds to 211, and 211 - 150 = 61 while 211 - 300 = -89. 100.7 rounds to 101,
    // and 0.7 rounds to 1, less 5 gives -4. An exchange that takes longer than the interval
    // therefore gives a negative wait.
    for (const Case c : {Case{100, 700, 1700, 150, 61}, Case{100, 0, 0, 0, 101}, Case{0, 0, 0, 5, -4},
                         Case{100, 700, 1700, 300, -89}}) {
        SCOPED_TRACE(c.elapsed);
        EXPECT_EQ(TarnelPollWaitMs(c.pull, c.pulse, c.interval, c.elapsed), c.wait);
    }
}

TEST(TarnelTiming, ExpectedIntervalIsNotRounded)
{
    // The interval is compared unrounded, and the 0.7 is added even when pulse and interval are 0.
    EXPECT_DOUBLE_EQ(TarnelExpectedIntervalDays(100, 700, 1700) * MSecsPerDay, 100 + 110.4 + 0.7);
    EXPECT_DOUBLE_EQ(TarnelExpectedIntervalDays(100, 0, 0) * MSecsPerDay, 100.7);
}

TEST(TStatistics, CheckPacketPerTypeAndMask)
{
    struct Case {
        int type;
        TBytes bytes;
        int high;
        std::array<int, 6> errors;
    };
    // Each case expects ID 1. errors gives, for each byte, whether that byte is counted as wrong,
    // and high limits the check to bytes 0 to high.
    const std::vector<Case> cases{
        {StMesPackage, {0xFA, 0xE3, 0xE9, 0xDD, 0xB8, 0x37}, 5, {0, 0, 0, 0, 0, 0}},
        {StMesPackage, {0xFB, 0xE3, 0xE9, 0xDD, 0xB8, 0x36}, 5, {1, 0, 0, 0, 0, 1}},
        {Mes01Package, {0x80, 0x80, 0x80, 0x80, 0x80, 0x20}, 5, {0, 0, 0, 0, 0, 0}},
        {Mes85Package, {0x55, 0x55, 0x54, 0x55, 0x55, 0x35}, 5, {0, 0, 1, 0, 0, 0}},
        // MAT, ID 1: byte 0 and 0x8F is 0x81, the expected 0x80 + 1.
        {MatPackage, {0xC1, 0x97, 0xF1, 0xD4, 0xF4, 0x3F}, 5, {0, 0, 0, 0, 0, 0}},
        {MatPackage, {0xC2, 0x17, 0xF1, 0xD4, 0xF4, 0x5F}, 5, {1, 1, 0, 0, 0, 1}},
        // Two bytes read: the rest is masked out and not even looked at.
        {SingleBytePackage, {0xE2, 0x01, 0x12, 0x34, 0x56, 0x78}, 1, {0, 0, 0, 0, 0, 0}},
        {SingleBytePackage, {0xE2, 0x02, 0, 0, 0, 0}, 1, {0, 1, 0, 0, 0, 0}},
        // Only bytes up to high count.
        {StMesPackage, {0xFA, 0xE3, 0, 0, 0, 0}, 1, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        TStatistics statistics;
        statistics.Reset(c.type);
        statistics.SetExpectedId(1);
        statistics.Add(c.bytes, c.high, TDateTime(1.0));
        const auto counts = statistics.Counts();
        for (std::size_t k = 0; k < 6; ++k)
            EXPECT_EQ(counts.ErrorCount[k], c.errors[k]) << "byte " << k;
        // A package with any byte error counts once as bad and clears LastOK; otherwise it counts
        // once as good.
        const bool bad = c.errors != std::array<int, 6>{};
        EXPECT_EQ(counts.PacksWithErrors, bad ? 1 : 0);
        EXPECT_EQ(counts.GoodPacks, bad ? 0 : 1);
        EXPECT_EQ(counts.LastOK, !bad);
    }
}

TEST(TStatistics, MatNumberingMarksOnlyPackagesOutOfStep)
{
    struct Case {
        std::vector<int> numbers;
        std::vector<bool> good;
    };
    // The cases show that a repeat (6, 6) and a restart at 1 (7, 1) pass, and that 0x3FFF followed
    // by 0 is in step. A skip (6 to 8) and any other step (7 to 3) are marked.
    const std::vector<Case> cases{
        {{5, 6, 6, 8}, {true, true, true, false}},
        {{0x3FFF, 0, 1}, {true, true, true}},
        {{7, 1, 2}, {true, true, true}},
        {{7, 3}, {true, false}},
        // After a bad package the next one is not held against it.
        {{5, 9, 20}, {true, false, true}},
    };
    for (const Case &c : cases) {
        TStatistics statistics;
        statistics.Reset(MatPackage);
        statistics.SetExpectedId(2);
        for (std::size_t i = 0; i < c.numbers.size(); ++i) {
            statistics.Add(MatBytes(2, c.numbers[i]), 5, TDateTime(1.0));
            EXPECT_EQ(statistics.Counts().LastOK, c.good[i]) << "package " << i + 1;
            // The measurement number is stored even from a package marked bad.
            EXPECT_EQ(statistics.Counts().LastMeasNumber, c.numbers[i]);
        }
    }
}

TEST(TStatistics, LostWindows)
{
    struct Case {
        std::vector<double> seconds;
        int windows, packs;
    };
    // In units of the expected interval, a gap above 1.75 opens one lost window. The lost packs
    // are the gap rounded, less one: 3 gives 2, 1.76 gives 1 and 10 gives 9. Gaps of 1.75 or less,
    // such as 0.5 and 1, lose nothing.
    const std::vector<Case> cases{
        {{0, 1, 4}, 1, 2},
        {{0, 1.75}, 0, 0},
        {{0, 1.76}, 1, 1},
        {{0, 0.5, 1.5}, 0, 0},
        {{0, 10}, 1, 9},
    };
    // An interval that is a power of two keeps 1.75 intervals exact.
    constexpr double Interval = 1.0 / 1024;
    for (const Case &c : cases) {
        TStatistics statistics;
        statistics.SetExpectedInterval(Interval);
        for (double s : c.seconds)
            statistics.Add(TBytes{0xFA, 0xE3, 0xE9, 0xDD, 0xB8, 0x37}, 5, TDateTime(s * Interval));
        EXPECT_EQ(statistics.Counts().LostWindows, c.windows) << c.seconds.back();
        EXPECT_EQ(statistics.Counts().LostPacks, c.packs) << c.seconds.back();
        // PacketNumber counts received and lost packages together; for example, 3 received plus 2
        // lost is 5.
        EXPECT_EQ(statistics.PacketNumber(), int(c.seconds.size()) + c.packs);
    }
}

TEST(TStatistics, NoExpectedIntervalCountsNoLostWindowsInsteadOfDividingByZero)
{
    TStatistics statistics;
    statistics.SetExpectedInterval(0.0);
    statistics.Add(TBytes{}, 5, TDateTime(1.0));
    statistics.Add(TBytes{}, 5, TDateTime(2.0));
    EXPECT_EQ(statistics.Counts().LostWindows, 0);
}

TEST(TStatistics, ToTextLinesAndResetOnTypeChange)
{
    TStatistics statistics;
    statistics.SetExpectedInterval(Second);
    statistics.Add(TBytes{0xFA, 0xE3, 0xE9, 0xDD, 0xB8, 0x37}, 5, TDateTime(1.0));
    // Three seconds after the first package, with a one-second interval, gives one window with 2
    // packs lost. The last byte differs from the first package's, so byte 6 gets one error, and
    // the packet number is 2 + 2 = 4.
    statistics.Add(TBytes{0xFA, 0xE3, 0xE9, 0xDD, 0xB8, 0x00}, 5, TDateTime(1.0 + 3 * Second));
    EXPECT_EQ(statistics.ToText(), QStringLiteral("Total received: 2\r\n"
                                                  "Packs with errors: 1\r\n"
                                                  "Lost windows: 1\r\n"
                                                  "Lost packs: 2\r\n"
                                                  "Error byte 1: 0\r\n"
                                                  "Error byte 2: 0\r\n"
                                                  "Error byte 3: 0\r\n"
                                                  "Error byte 4: 0\r\n"
                                                  "Error byte 5: 0\r\n"
                                                  "Error byte 6: 1\r\n"));
    EXPECT_EQ(statistics.PacketNumber(), 4);

    // Resetting to a new type clears every count and the report text, and records the type.
    statistics.Reset(Mes01Package);
    EXPECT_EQ(statistics.Counts().PackageType, Mes01Package);
    EXPECT_EQ(statistics.ToText(), QStringLiteral("Total received: 0\r\nPacks with errors: 0\r\nLost windows: 0\r\n"
                                                  "Lost packs: 0\r\nError byte 1: 0\r\nError byte 2: 0\r\n"
                                                  "Error byte 3: 0\r\nError byte 4: 0\r\nError byte 5: 0\r\n"
                                                  "Error byte 6: 0\r\n"));
    // The first package after a reset opens no gap.
    statistics.Add(TBytes{0x80, 0x80, 0x80, 0x80, 0x80, 0x20}, 5, TDateTime(5.0));
    EXPECT_EQ(statistics.Counts().LostWindows, 0);
    EXPECT_EQ(statistics.Counts().GoodPacks, 1);
}

TEST(TStatistics, TypeNamesInListOrder)
{
    EXPECT_EQ(TarnelPackageTypeNames(),
              QStringList({"St MES", "01 MES", "85 MES", "MAT", "Single byte"}));
}

} // namespace
} // namespace pelagon
