/*
 * Tests how a chart window's statistics are made. VisiblePointRange selects the rows whose times
 * fall inside the window, ComputeWindowStatistics takes one column's maximum, minimum and average
 * over them, and StatisticsTexts formats the results. AutoScaleVisibleRange fits each axis to the
 * visible values of its series. Rows are placed by minutes into one day, and std::nullopt stands
 * for a missing value.
 */
#include "charts/statistics/window_statistics.h"

#include "core/results/data_table.h"
#include "support/day_fractions.h"

#include <gtest/gtest.h>

namespace pelagon {
namespace {

using test::Minute;

class WindowStatisticsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.ShortDateFormat = QStringLiteral("dd.mm.yyyy");
        table.SetColumnCount(2);
    }
    // Rows are numbered one after the last, timed `minute` minutes into the day, and the second
    // column defaults to 1.0.
    void Add(int minute, TDataValue a, TDataValue b = 1.0)
    {
        table.AddRow(static_cast<std::uint32_t>(table.RowCount() + 1), TDateTime(day + minute * Minute), {a, b});
    }
    // Takes a time range in minutes, selects its rows, and formats one column's statistics with
    // the given decimals and the time format " hh:nn ".
    TStatisticsTexts Texts(int column, double from, double to, int decimals = 2)
    {
        const TPointRange rows = VisiblePointRange(table.GetTimes(), day + from * Minute, day + to * Minute);
        return StatisticsTexts(QStringLiteral("Temp"), ComputeWindowStatistics(table, column, rows), decimals,
                               QStringLiteral(" hh:nn "), settings);
    }

    double day = EncodeDate(2026, 12, 10).value;
    TData table;
    TFormatSettings settings = DefaultFormatSettings();
};

TEST_F(WindowStatisticsTest, VisibleRowsAreThoseInsideTheTimeRange)
{
    for (int m = 0; m < 5; ++m)
        Add(m * 10, m);
    const auto times = table.GetTimes();
    // Both ends are inclusive: 10..30 takes the rows at 10, 20 and 30, which is {1, 3}. 11..29
    // keeps only row 2, and 11..19 holds none.
    EXPECT_EQ(VisiblePointRange(times, day + 10 * Minute, day + 30 * Minute), (TPointRange{1, 3}));
    EXPECT_EQ(VisiblePointRange(times, day + 11 * Minute, day + 29 * Minute), (TPointRange{2, 2}));
    EXPECT_TRUE(VisiblePointRange(times, day + 11 * Minute, day + 19 * Minute).Empty());
    EXPECT_TRUE(VisiblePointRange(times, day + 50 * Minute, day + 60 * Minute).Empty());
}

TEST_F(WindowStatisticsTest, TextsNameValueAndTimeOfTheFirstExtremes)
{
    Add(0, 2.0);
    Add(1, 7.5);
    Add(2, -1.25);
    Add(3, 7.5); // a second maximum later keeps the first
    // The average is (2 + 7.5 - 1.25 + 7.5) / 4 = 3.9375, shown as "3.94", and the maximum keeps
    // its first time, minute 1.
    EXPECT_EQ(Texts(0, 0, 3), (TStatisticsTexts{QStringLiteral("Time-Window Statistics for Temp"),
                                                QStringLiteral("Max: 7.50 at  00:01 "),
                                                QStringLiteral("Min: -1.25 at  00:02 "),
                                                QStringLiteral("Average: 3.94")}));
}

TEST_F(WindowStatisticsTest, MissingValuesAreNoZeros)
{
    Add(0, 5.0);
    Add(1, std::nullopt);
    Add(2, 3.0);
    Add(3, std::nullopt);
    const TWindowStatistics s = ComputeWindowStatistics(table, 0, {0, 3});
    // Only the two present values count, so the average is (5 + 3) / 2 = 4.
    EXPECT_EQ(s.Count, 2);
    EXPECT_EQ(s.Minimum, 3.0); // not the 0 held for the missing rows
    EXPECT_EQ(s.Average, 4.0);
    // Minute 1 holds only the missing value, so the text carries no number.
    EXPECT_EQ(Texts(0, 1, 1).MaximumText, QStringLiteral("Max: ")); // only a missing value visible
}

TEST_F(WindowStatisticsTest, OneRowAndNoPoints)
{
    Add(0, 1.23456);
    EXPECT_EQ(Texts(0, 0, 0, 3), (TStatisticsTexts{QStringLiteral("Time-Window Statistics for Temp"),
                                                   QStringLiteral("Max: 1.235 at  00:00 "),
                                                   QStringLiteral("Min: 1.235 at  00:00 "),
                                                   QStringLiteral("Average: 1.235")}));
    const TStatisticsTexts empty{QStringLiteral("Time-Window Statistics for "), QStringLiteral("Max: "),
                                 QStringLiteral("Min: "), QStringLiteral("Average: ")};
    // No row lies between minutes 5 and 6, which gives the same blank texts as passing no
    // statistics and no name.
    EXPECT_EQ(Texts(0, 5, 6), empty);
    EXPECT_EQ(StatisticsTexts(QString(), std::nullopt, 2, QString(), settings), empty);
}

TEST_F(WindowStatisticsTest, AutoScaleMergesTheVisibleValuesPerAxis)
{
    Add(0, 1.0, 10.0);
    Add(1, 4.0, std::nullopt);
    Add(2, -2.0, 30.0);
    Add(3, 100.0, 50.0);
    // Each entry gives a column, its axis and whether it counts. Both series here share axis 0.
    const std::vector<TScaledSeries> series{{0, 0, true}, {1, 0, true}};
    // Over minutes 0..2, column 0 holds 1, 4 and -2, and column 1 holds 10 and 30, its missing
    // value skipped. The merged range is -2..30, and axis 1, having no series, gets none.
    auto axes = AutoScaleVisibleRange(table, series, 2, day, day + 2 * Minute);
    ASSERT_EQ(axes.size(), 2u);
    EXPECT_EQ(axes[0], (TViewRange{-2.0, 30.0}));
    EXPECT_FALSE(axes[1]);
    // A later series on the axis widens it at either end.
    const std::vector<TScaledSeries> reversed{{1, 0, true}, {0, 0, true}};
    EXPECT_EQ(AutoScaleVisibleRange(table, reversed, 2, day, day + 2 * Minute)[0], (TViewRange{-2.0, 30.0}));
    // Widening the window to minute 3 brings in 100, so the range becomes -2..100.
    EXPECT_EQ(AutoScaleVisibleRange(table, reversed, 2, day, day + 3 * Minute)[0], (TViewRange{-2.0, 100.0}));
    const std::vector<TScaledSeries> split{{0, 0, true}, {1, 1, false}};
    axes = AutoScaleVisibleRange(table, split, 2, day, day + 3 * Minute);
    EXPECT_EQ(axes[0], (TViewRange{-2.0, 100.0}));
    EXPECT_FALSE(axes[1]); // the inactive series counts for nothing
}

} // namespace
} // namespace pelagon
