/*
 * Checks the histogram of a series of values: its statistics and their texts, the default bins of
 * each kind, user bins parsed from text, and the bars built from bins. Each test builds a
 * THistogram through Of, which hands the values to SetValues. It then reads Statistics,
 * DefaultBins or UserBins and passes the result on to HistogramTexts or HistogramBars. Counts
 * reduces a bin list to its counts, so a whole bin layout is compared in one expectation.
 */
#include "charts/histogram/histogram.h"

#include <gtest/gtest.h>

#include <vector>

namespace pelagon {
namespace {

// Takes the vector by value and moves it into SetValues, so a caller can pass a brace list
// directly.
THistogram Of(std::vector<double> values)
{
    THistogram histogram;
    histogram.SetValues(std::move(values));
    return histogram;
}

// Keeps the bins' order, so the result is compared position by position with the expected layout.
std::vector<int> Counts(const std::vector<THistogramBin> &bins)
{
    std::vector<int> counts;
    for (const THistogramBin &bin : bins)
        counts.push_back(bin.Count);
    return counts;
}

// The cases show that a tie for most frequent gives no mode: in 1,2,2,3,3 both 2 and 3 appear
// twice, and in 1,2,3,4 every value appears once. An even count takes the mean of the middle pair,
// so 1,2,3,4 gives 2.5. In the last case the chained run of three beats the pair of 5s, and the
// median is the third of the five sorted values.
TEST(HistogramTest, MedianAndMode)
{
    struct Case {
        std::vector<double> values;
        double median;
        bool modeValid;
        double mode;
    };
    const Case cases[] = {
        {{1, 2, 2, 3, 3}, 2, false, 0},
        {{3, 2, 1, 2}, 2, true, 2},
        {{7.5}, 7.5, true, 7.5},
        {{4, 4, 4}, 4, true, 4},
        {{1, 2, 3, 4}, 2.5, false, 0},
        // Runs chain: each value is within 1e-8 of the one before.
        {{1, 1 + 0.6e-8, 1 + 1.2e-8, 5, 5}, 1 + 1.2e-8, true, 1 + 1.2e-8},
    };
    for (const Case &c : cases) {
        const THistogram h = Of(c.values);
        // The value count is streamed into the failure message so that a failing case can be told
        // apart.
        EXPECT_DOUBLE_EQ(h.Statistics().Median, c.median) << c.values.size();
        EXPECT_EQ(h.Statistics().ModeValid, c.modeValid) << c.values.size();
        if (c.modeValid) {
            // Mode is cast to double so that EXPECT_DOUBLE_EQ can compare it; it is checked only
            // when the case says a mode exists.
            EXPECT_DOUBLE_EQ(static_cast<double>(h.Statistics().Mode), c.mode);
        }
    }
}

// At two decimals, 1,2,2,3,3 gives a mean of 11/5 = 2.20 and a variance of
// (1.44+0.04+0.04+0.64+0.64)/5 = 0.56, dividing by the count. The standard deviation is sqrt(0.56)
// ≈ 0.748, shown as 0.75.
TEST(HistogramTest, StatisticsTexts)
{
    const THistogram h = Of({1, 2, 2, 3, 3});
    const THistogramTexts t = HistogramTexts(h.Statistics(), 2);
    EXPECT_EQ(t.Max, "Max: 3.00");
    EXPECT_EQ(t.Min, "Min: 1.00");
    EXPECT_EQ(t.Range, "Range: 2.00");
    EXPECT_EQ(t.Points, "Points: 5");
    EXPECT_EQ(t.Mean, "Mean: 2.20");
    EXPECT_EQ(t.Median, "Median: 2.00");
    // With no valid mode, the label has nothing after it.
    EXPECT_EQ(t.Mode, "Mode: ");
    EXPECT_EQ(t.Variance, "Variance: 0.56");
    EXPECT_EQ(t.StdDev, "Std. Dev: 0.75");
    // At precision 0 there are no decimals: 1,2,2,3 has the single most frequent value 2, shown as
    // "2".
    EXPECT_EQ(HistogramTexts(Of({1, 2, 2, 3}).Statistics(), 0).Mode, "Mode: 2");
    // The pattern has one zero per decimal place and no point at precision 0.
    EXPECT_EQ(HistogramNumberFormat(0), "###0");
    EXPECT_EQ(HistogramNumberFormat(2), "###0.00");
}

// An empty series reports zeros formatted at the given precision (1 gives "0.0"). The Equal kind
// still yields its five bins, all empty.
TEST(HistogramTest, EmptySeriesHasZeroStatisticsAndNoBars)
{
    const THistogram h = Of({});
    const THistogramTexts t = HistogramTexts(h.Statistics(), 1);
    EXPECT_EQ(t.Points, "Points: 0");
    EXPECT_EQ(t.Max, "Max: 0.0");
    EXPECT_EQ(Counts(h.DefaultBins(THistogramKind::Equal)), std::vector<int>({0, 0, 0, 0, 0}));
}

// With a range of 0, every value lands in the first of the five equal bins, and the first label
// shows 5 at both ends.
TEST(HistogramTest, AllEqualValuesFallInTheFirstBin)
{
    const THistogram h = Of({5, 5, 5, 5});
    EXPECT_EQ(h.Statistics().Range, 0);
    EXPECT_EQ(Counts(h.DefaultBins(THistogramKind::Equal)), std::vector<int>({4, 0, 0, 0, 0}));
    const QStringList labels =
        HistogramBars(THistogramKind::Equal, false, h.DefaultBins(THistogramKind::Equal), 4, 0).Labels;
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels.front(), "5 - 5");
}

// Settings 0 and 9 give Equal, and so do series numbers outside those a setting lists, such as
// series 5 under setting 1.
TEST(HistogramTest, DefaultKindsBySettingAndSeries)
{
    struct Case {
        int setting;
        int series;
        THistogramKind kind;
    };
    const Case cases[] = {
        {1, 3, THistogramKind::Compass}, {1, 4, THistogramKind::Compass}, {1, 5, THistogramKind::Equal},
        {2, 3, THistogramKind::Angle},   {2, 5, THistogramKind::Angle},   {2, 6, THistogramKind::Compass},
        {2, 7, THistogramKind::Compass}, {2, 8, THistogramKind::Equal},   {3, 4, THistogramKind::Angle},
        {3, 5, THistogramKind::Equal},   {4, 5, THistogramKind::Angle},   {5, 3, THistogramKind::Quality},
        {5, 1, THistogramKind::Equal},   {0, 3, THistogramKind::Equal},   {9, 3, THistogramKind::Equal},
    };
    // The setting is cast to std::uint8_t to match the parameter; the failure message names both
    // inputs.
    for (const Case &c : cases)
        EXPECT_EQ(DefaultHistogramKind(static_cast<std::uint8_t>(c.setting), c.series), c.kind)
            << c.setting << " " << c.series;
}

TEST(HistogramTest, DefaultBinBoundaries)
{
    // Compass: 45 and 135 are east, 225 south, 315 west.
    const THistogram compass = Of({0, 44.9, 45, 135, 135.1, 225, 225.1, 315, 315.1, 359});
    // North takes 0, 44.9, 315.1 and 359, wrapping past 360. Each other bin includes its upper
    // end: 135 is east and 135.1 south.
    EXPECT_EQ(Counts(compass.DefaultBins(THistogramKind::Compass)), std::vector<int>({4, 2, 2, 2}));
    EXPECT_EQ(HistogramBars(THistogramKind::Compass, false, compass.DefaultBins(THistogramKind::Compass), 10, 0).Labels,
              QStringList({"N", "E", "S", "W"}));
    const THistogram angles = Of({-91, -90, -60, -20, 19.9, 20, 60, 90, 91});
    // The counts add up to seven of the nine values, so two fall outside every angle bin.
    EXPECT_EQ(Counts(angles.DefaultBins(THistogramKind::Angle)), std::vector<int>({1, 1, 2, 1, 2}));
    const THistogram quality = Of({0, 1, 1, 1.5, 2, 3, 3, 3, 4});
    // Here too only seven of the nine values are counted.
    EXPECT_EQ(Counts(quality.DefaultBins(THistogramKind::Quality)), std::vector<int>({1, 2, 1, 3}));
    const THistogramChart bars =
        HistogramBars(THistogramKind::Quality, false, quality.DefaultBins(THistogramKind::Quality), 9, 0);
    EXPECT_EQ(bars.Labels, QStringList({"Great", "Good", "Fair", "Poor"}));
    // These values equal the bin counts, and the axis title carries no percent sign.
    EXPECT_EQ(bars.Values, std::vector<double>({1, 2, 1, 3}));
    EXPECT_EQ(bars.LeftTitle, "Points");
}

TEST(HistogramTest, EqualBinsAndPercentBars)
{
    // The values span 0 to 10, so there are five bins of width 2, each including its upper end:
    // {0,1,2}, {3,4}, {5,6}, {7,8}, {10}.
    const THistogram h = Of({0, 1, 2, 3, 4, 5, 6, 7, 8, 10});
    const std::vector<THistogramBin> bins = h.DefaultBins(THistogramKind::Equal);
    EXPECT_EQ(Counts(bins), std::vector<int>({3, 2, 2, 2, 1}));
    const THistogramChart bars = HistogramBars(THistogramKind::Equal, false, bins, 10, 1);
    ASSERT_FALSE(bars.Labels.empty());
    EXPECT_EQ(bars.Labels.front(), "0.0 - 2.0");
    EXPECT_EQ(bars.Labels.back(), "8.0 - 10.0");
    ASSERT_FALSE(bars.Values.empty());
    // 30 is the first bin's 3 of the 10 points passed in, as a percent.
    EXPECT_DOUBLE_EQ(bars.Values.front(), 30);
    EXPECT_EQ(bars.LeftTitle, "Points(%)");
}

TEST(HistogramTest, UserBins)
{
    const THistogram h = Of({-5, 0, 1, 2, 3, 4, 11});
    struct Case {
        TBin bin;
        bool valid;
        std::vector<int> counts;
    };
    // A bins text of "0" still gives one bin, which holds 0 to 4 plus the -5 below it, six values
    // in all. A non-numeric bins text or lower end, or an empty upper end, makes the parse fail.
    const Case cases[] = {
        {{true, "0", "0", "4"}, true, {6}},
        {{true, "2", "4", "0"}, true, {4, 2}}, // ends swapped; -5 in the first bin, 11 nowhere
        {{true, "x", "0", "4"}, false, {}},
        {{true, "2", "a", "4"}, false, {}},
        {{true, "2", "0", ""}, false, {}},
    };
    for (const Case &c : cases) {
        int count = 0;
        double lower = 0, upper = 0;
        // ASSERT stops at a wrong validity, since count and ends are then not fit to use.
        ASSERT_EQ(ParseUserBins(c.bin, count, lower, upper), c.valid) << c.bin.BinsText.toStdString();
        if (c.valid) {
            EXPECT_EQ(Counts(h.UserBins(count, lower, upper)), c.counts);
        }
    }
    int count = 0;
    double lower = 0, upper = 0;
    // Asking for 250 bins yields 100 bins.
    ASSERT_TRUE(ParseUserBins({true, "250", "0", "100"}, count, lower, upper));
    EXPECT_EQ(h.UserBins(count, lower, upper).size(), 100u);
    TFormatSettings comma;
    comma.DecimalSeparator = u',';
    // With a comma as the decimal separator in the format settings, "0,5" parses as 0.5.
    ASSERT_TRUE(ParseUserBins({true, "3", "0,5", "1,5"}, count, lower, upper, comma));
    EXPECT_DOUBLE_EQ(lower, 0.5);
}

TEST(HistogramTest, LargestValueStaysInTheLastBinDespiteRounding)
{
    // 0.1 + 3 * (0.9 / 3) falls just short of 1.0.
    const THistogram h = Of({0.1, 0.5, 1.0});
    // Each value gets its own bin; 1.0, the upper end, is counted in the last bin and not dropped.
    EXPECT_EQ(Counts(h.UserBins(3, 0.1, 1.0)), std::vector<int>({1, 1, 1}));
}

} // namespace
} // namespace pelagon
