/*
 * Checks histogram report helpers over a small table. CollectPresentValues walks one column over
 * an inclusive row range, skipping empty cells. It returns the values with the first and last rows
 * that had one, or -1 when none did. HistogramReportRow turns those into header texts.
 * HistogramReportBands and HistogramReportLayout are checked for fixed inch positions, fonts and
 * alignment. ReportDateTimeText is checked for its date format.
 */
#include "charts/histogram/histogram_report.h"

#include "core/results/data_table.h"
#include "support/day_fractions.h"

#include <gtest/gtest.h>

namespace pelagon {
namespace {

using test::Minute;

class HistogramReportTest : public ::testing::Test {
protected:
    // Rows are one minute apart from midnight. Column 0 is empty at rows 0, 3 and 9, and column 1
    // holds i in every row.
    void SetUp() override
    {
        table.SetColumnCount(2);
        // Column 0 misses rows 0, 3 and 9; column 1 is complete.
        for (int i = 0; i < 10; ++i)
            table.AddRow(static_cast<std::uint32_t>(i + 1), TDateTime(day + i * Minute),
                         {i == 0 || i == 3 || i == 9 ? TDataValue() : TDataValue(i), double(i)});
    }

    TData table;
    double day = EncodeDate(2026, 12, 10).value;
};

TEST_F(HistogramReportTest, GapsAreLeftOutOfTheValuesAndTheRange)
{
    // Over rows 0 to 9, column 0 yields rows 1, 2 and 4 to 8. FirstRow and LastRow are the first
    // and last present rows, not the range ends.
    const TPresentValues present = CollectPresentValues(table, 0, {0, 9});
    EXPECT_EQ(present.Values, std::vector<double>({1, 2, 4, 5, 6, 7, 8}));
    EXPECT_EQ(present.FirstRow, 1);
    EXPECT_EQ(present.LastRow, 8);

    // The same values without gaps give the same statistics.
    THistogram withGaps, without;
    withGaps.SetValues(present.Values);
    without.SetValues({1, 2, 4, 5, 6, 7, 8});
    // Statistics depend only on the collected values, not on where the gaps were.
    EXPECT_EQ(HistogramTexts(withGaps.Statistics(), 2), HistogramTexts(without.Statistics(), 2));

    const THistogramReportRow row = HistogramReportRow(QStringLiteral("Pelagon"), QStringLiteral("/d/23A1.DAT"), table,
                                                       present, HistogramTexts(withGaps.Statistics(), 2));
    EXPECT_EQ(row.FileName, "File name: /d/23A1.DAT");
    // Rows 1 and 8 show as 2 and 9.
    EXPECT_EQ(row.DataRangeFrom, "2");
    EXPECT_EQ(row.DataRangeTo, "9");
    // The time range spans the first and last present rows, one and eight minutes past midnight,
    // not rows 0 and 9.
    EXPECT_EQ(row.TimeRange, "Time range: " + FormatDateTime(u"ddddd tt", TDateTime(day + Minute)) + " to " +
                                 FormatDateTime(u"ddddd tt", TDateTime(day + 8 * Minute)));

    // Range 9 to 9 holds only an empty cell, so there are no values and FirstRow is -1.
    EXPECT_TRUE(CollectPresentValues(table, 0, {9, 9}).Values.empty());
    EXPECT_EQ(CollectPresentValues(table, 0, {9, 9}).FirstRow, -1);
    // Column 1 has no gaps, and both range ends are included, so three values come back.
    EXPECT_EQ(CollectPresentValues(table, 1, {2, 4}).Values, std::vector<double>({2, 3, 4}));
}

TEST_F(HistogramReportTest, BandsAndItemsStandWhereTheReportPutsThem)
{
    // Six bands come back in page order, each with a top in inches.
    const std::vector<TReportBand> bands = HistogramReportBands();
    ASSERT_EQ(bands.size(), 6u);
    const double tops[] = {0.5, 1.5, 2.1, 3.0, 7.6, 8.1};
    const char *names[] = {"HeaderBand", "TitleBand", "InformationBand", "ChartBand", "StatisticsTitleBand",
                           "StatisticsDataBand"};
    for (std::size_t i = 0; i < bands.size(); ++i) {
        EXPECT_EQ(bands[i].Name, names[i]);
        EXPECT_NEAR(bands[i].Top, tops[i], 1e-9);
    }
    // The last band ends at 9.2 inches, so its height is 1.1 inches.
    EXPECT_NEAR(bands.back().Top + bands.back().Height, 9.2, 1e-9);

    THistogramReportRow row;
    row.AppTitle = QStringLiteral("Pelagon");
    row.DataRangeFrom = QStringLiteral("2");
    row.DataRangeTo = QStringLiteral("9");
    row.Texts.Min = QStringLiteral("Min: 1");
    row.Texts.Mode = QStringLiteral("Mode: ");
    // The printed date-time comes in as text, so the layout does not read the clock.
    const std::vector<TReportItem> items = HistogramReportLayout(row, QStringLiteral("2026-12-10 10:00:00"));
    // Returns the first text item with exactly this text, or null if there is none.
    const auto find = [&](const QString &text) -> const TReportItem * {
        for (const TReportItem &item : items)
            if (item.Kind == TReportItemKind::Text && item.Text == text)
                return &item;
        return nullptr;
    };
    struct Expected {
        QString text;
        double left, top;
        int size;
        bool bold, italic;
    };
    // Texts sit at their bands' tops, for example Data Statistics at 7.6. An empty mode value
    // still lays out its label at 5.6 and 8.7.
    const Expected expected[] = {
        {"Pelagon", 1.6, 0.6, 18, true, true},
        {"2026-12-10 10:00:00", 4.3, 0.8, 11, false, false},
        {"Histogram and Statistics", 1.1, 1.5, 16, true, false},
        {"Measurements: 2 to 9", 1.1, 2.7, 12, false, false},
        {"Data Statistics", 1.1, 7.6, 14, true, true},
        {"Min: 1", 1.1, 8.1, 12, false, false},
        {"Mode: ", 5.6, 8.7, 12, false, false},
    };
    for (const Expected &e : expected) {
        const TReportItem *item = find(e.text);
        ASSERT_NE(item, nullptr) << e.text.toStdString();
        EXPECT_NEAR(item->Inches.left(), e.left, 1e-9) << e.text.toStdString();
        EXPECT_NEAR(item->Inches.top(), e.top, 1e-9) << e.text.toStdString();
        EXPECT_EQ(item->PointSize, e.size);
        EXPECT_EQ(item->Bold, e.bold);
        EXPECT_EQ(item->Italic, e.italic);
    }
    EXPECT_TRUE(find("2026-12-10 10:00:00")->AlignRight);
    // Non-text items are checked by rectangle. The line has zero height, so it is a horizontal
    // rule 1 inch down.
    for (const TReportItem &item : items) {
        if (item.Kind == TReportItemKind::Chart) {
            EXPECT_EQ(item.Inches, QRectF(1.0, 3.2, 6.1, 3.6));
        } else if (item.Kind == TReportItemKind::Icon) {
            EXPECT_EQ(item.Inches, QRectF(1.1, 0.5, 0.4, 0.4));
        } else if (item.Kind == TReportItemKind::Line) {
            EXPECT_EQ(item.Inches, QRectF(0.8, 1.0, 7.1, 0.0));
        }
    }
}

TEST(HistogramReportDateTest, InternationalDateAndLongTime)
{
    // Only the year-month-day date and the space after it are checked.
    EXPECT_TRUE(ReportDateTimeText(EncodeDate(2026, 3, 4)).startsWith("2026-03-04 "));
}

} // namespace
} // namespace pelagon
