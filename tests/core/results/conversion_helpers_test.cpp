/*
 * Tests helpers that read and write the shared core state: per-channel statistics, resets of the
 * linear corrections and measurement times, clamping of the correction temperature to the
 * calibration range, the out-of-range message box, and a three-point line fit. The statistics must
 * be built in order: ResetChannelStatistics, then any number of AddChannelStatistics calls, then
 * FinishChannelStatistics, which derives the means, middles and padded labels. The helpers keep
 * their results in Core() and RidDecoding(), so the cases inside one test see what earlier cases
 * left behind, for example the running count of limited temperatures.
 */
#include "core/results/channel_statistics.h"
#include "core/results/conversion_helpers.h"
#include "core/images/rid_ranges.h"
#include "fresh_state.h"
#include "support/box_recorder.h"

#include <gtest/gtest.h>

namespace pelagon {
namespace {

using test::BoxRecorder;
using ConversionHelpers = FreshState;

TEST_F(ConversionHelpers, ChannelStatisticsOfARun)
{
    // Adding accumulates into the channels in Core(), so the reset must come first or values from
    // earlier work would be mixed in.
    ResetChannelStatistics();
    AddChannelStatistics(0, 100, 1.5L);
    AddChannelStatistics(0, 300, 2.5L);
    AddChannelStatistics(0, 201, 4.0L);
    AddChannelStatistics(9, 1, 1); // beyond the table: ignored
    Core().ChannelStatistics.LongLabels[0] = QStringLiteral("Temperature (°C)");
    FinishChannelStatistics();

    const TChannelStatistic &c = Core().ChannelStatistics.Channels[0];
    EXPECT_EQ(c.Count, 3u);
    EXPECT_EQ(c.RawMin, 100);
    EXPECT_EQ(c.RawMax, 300);
    EXPECT_EQ(c.ValueMin, 1.5L);
    EXPECT_EQ(c.ValueMax, 4.0L);
    // The mean value is the plain average: (1.5 + 2.5 + 4.0) / 3 = 8 / 3.
    EXPECT_EQ(c.MeanValue, 8.0L / 3);
    // The middle value is halfway between the smallest and largest value, (1.5 + 4.0) / 2 = 2.75,
    // not a median of the samples.
    EXPECT_EQ(c.MiddleValue, 2.75L);
    EXPECT_EQ(c.MeanRaw, 200); // 601 / 3 = 200.33
    // The middle raw count is likewise halfway between the raw extremes: (100 + 300) / 2 = 200.
    EXPECT_EQ(c.MiddleRaw, 200);
    EXPECT_EQ(c.CountAndHalf, 4u);
    // Finishing pads the long labels with spaces to 20 characters, so the 16-character label gains
    // 4 spaces.
    EXPECT_EQ(Core().ChannelStatistics.LongLabels[0], "Temperature (°C)    ");
    // A label that was never set comes out as 20 spaces rather than staying empty.
    EXPECT_EQ(Core().ChannelStatistics.ShortLabels[3], QString(20, u' '));
}

TEST_F(ConversionHelpers, AChannelWithoutSamplesKeepsItsResetValues)
{
    // The mean is set to 7 before the reset, to show that the reset clears it and that finishing
    // without samples does not compute a new one.
    Core().ChannelStatistics.Channels[2].MeanValue = 7;
    ResetChannelStatistics();
    FinishChannelStatistics();
    const TChannelStatistic &c = Core().ChannelStatistics.Channels[2];
    EXPECT_EQ(c.Count, 0u);
    // The reset extremes are sentinels, a minimum above and a maximum below any real value, so the
    // first added sample replaces both.
    EXPECT_EQ(c.ValueMin, 2e7L);
    EXPECT_EQ(c.ValueMax, -2e7L);
    EXPECT_EQ(c.RawMin, 0xFFFF);
    EXPECT_EQ(c.RawMax, 0);
    EXPECT_EQ(c.MeanValue, 0);
}

TEST_F(ConversionHelpers, HalfSamplesRoundToEven)
{
    ResetChannelStatistics();
    AddChannelStatistics(1, 1, 0);
    AddChannelStatistics(1, 2, 0);
    FinishChannelStatistics();
    EXPECT_EQ(Core().ChannelStatistics.Channels[1].MeanRaw, 2); // 1.5
}

TEST_F(ConversionHelpers, CorrectionResets)
{
    CoreState &core = Core();
    // Every field is given a value other than its reset value, so the comparisons below show that
    // each reset touches every field.
    core.ConductivityLinearCorrection = {true, 5, 3.0L, 1, 2};
    core.PressureLinearCorrection = {true, 7, 9};
    core.TimeLinearCorrection = {true, 4, 8, 2};
    ResetConductivityLinearCorrection();
    ResetPressureLinearCorrection();
    ResetTimeLinearCorrection();
    EXPECT_EQ(core.ConductivityLinearCorrection, (TConductivityLinearCorrection{false, 0, 1.0L, 0, 0}));
    EXPECT_EQ(core.PressureLinearCorrection, (TPressureLinearCorrection{false, 0, 1}));
    EXPECT_EQ(core.TimeLinearCorrection, (TTimeLinearCorrection{false, 1, 1, 0}));

    // One day is written in each unit at once: 1 day, 24 hours, 1440 minutes and 86400 seconds, in
    // both the total and the converted time.
    SetMeasurementTimesToOneDay();
    EXPECT_EQ(core.TotalMeasurementTime, (TMeasurementTime{1, 24, 1440, 86400}));
    EXPECT_EQ(core.ConvertedMeasurementTime, (TMeasurementTime{1, 24, 1440, 86400}));
    ClearMeasurementTimes();
    EXPECT_EQ(core.TotalMeasurementTime, TMeasurementTime{});
    EXPECT_EQ(core.ConvertedMeasurementTime, TMeasurementTime{});
}

TEST_F(ConversionHelpers, CorrectionTemperatureLimitedToTheCalibrationRange)
{
    struct Case {
        bool Limit;
        long double Temperature;
        bool Result;
        long double Used;
    };
    // Without the limit flag the temperature is kept as given and reported as not limited. With
    // the flag, the bounds are -5 and 100; a value beyond a bound is replaced by it, and a value
    // equal to a bound also counts as limited.
    const Case cases[] = {
        {false, 120, false, 120}, {true, 20, false, 20}, {true, 100, true, 100},
        {true, 120, true, 100},   {true, -5, true, -5},  {true, -9, true, -5},
    };
    // The limited count in Core() grows with each call that returns true, so the expected total is
    // summed from the cases (4 here).
    int limited = 0;
    for (const Case &c : cases) {
        Core().LimitTempCorrOTCR = c.Limit;
        EXPECT_EQ(LimitToCalibrationRange(c.Temperature), c.Result) << double(c.Temperature);
        // The used temperature is stored even when no limit applies.
        EXPECT_EQ(Core().CorrectionTemperature.Value, c.Used) << double(c.Temperature);
        limited += c.Result;
    }
    EXPECT_EQ(Core().CorrectionTemperature.LimitedCount, limited);
}

// The limits are the degrees of the temperature's calibration range as the
// information image gave them, whichever end of the counts is the warmer.
TEST_F(ConversionHelpers, TheLimitsAreTheEndsOfTheDecodedTemperatureRange)
{
    struct Case {
        long double AtRawLow;
        long double AtRawHigh;
        long double Temperature;
        bool Result;
        long double Used;
    };
    // The two ends can come in either order: 44 at the low count with -2 at the high count gives
    // the same limits as the reverse. Values exactly at an end count as limited, which together
    // with the values beyond the ends makes 6 of the 8 cases.
    const Case cases[] = {
        {44, -2, 45, true, 44},        {44, -2, 20, false, 20},  {44, -2, -3.75L, true, -2},
        {-2, 44, 45, true, 44},        {-2, 44, 43.9L, false, 43.9L}, {-2, 44, -3.75L, true, -2},
        {-2, 44, 44, true, 44},        {-2, 44, -2, true, -2},
    };
    Core().LimitTempCorrOTCR = true;
    for (const Case &c : cases) {
        RidDecoding().Temperature.EngAtLow = c.AtRawLow;
        RidDecoding().Temperature.EngAtHigh = c.AtRawHigh;
        EXPECT_EQ(LimitToCalibrationRange(c.Temperature), c.Result) << double(c.Temperature);
        EXPECT_EQ(Core().CorrectionTemperature.Value, c.Used) << double(c.Temperature);
    }
    EXPECT_EQ(Core().CorrectionTemperature.LimitedCount, 6);
}

TEST_F(ConversionHelpers, BeforeAnyDecodingTheLimitsAre100AndMinus5)
{
    RidDecoding().Temperature.EngAtLow = 44;
    // After ResetCoreState the end set just before is no longer used, and the limits are 100 and
    // -5.
    ResetCoreState();
    Core().LimitTempCorrOTCR = true;
    EXPECT_FALSE(LimitToCalibrationRange(99));
    EXPECT_TRUE(LimitToCalibrationRange(101));
    EXPECT_EQ(Core().CorrectionTemperature.Value, 100);
    EXPECT_TRUE(LimitToCalibrationRange(-6));
    EXPECT_EQ(Core().CorrectionTemperature.Value, -5);
}

TEST_F(ConversionHelpers, OutOfRangeSummary)
{
    struct Case {
        std::int64_t Calibration;
        std::int64_t UnitValue;
        const char *Text;
    };
    // When both counts are zero no box is shown at all. Otherwise the lines are joined with a bare
    // "\r", the calibration line comes before the Unit Value line, each appears only when its
    // count is non-zero, and the two closing lines are always added.
    const Case cases[] = {
        {0, 0, nullptr},
        {0, 3, "There are 3 measurements outside Unit Value range\rFor more information, please view the\r"
               "OOR- and the CIT- files"},
        {2, 0, "There are 2 measurements outside calibration range\rFor more information, please view the\r"
               "OOR- and the CIT- files"},
        {2, 3, "There are 2 measurements outside calibration range\rThere are 3 measurements outside Unit Value "
               "range\rFor more information, please view the\rOOR- and the CIT- files"},
    };
    for (const Case &c : cases) {
        // A new recorder is made for each case, so each case sees only the boxes its own call
        // showed.
        BoxRecorder boxes;
        ShowOutOfRangeSummary(c.Calibration, c.UnitValue);
        if (!c.Text) {
            EXPECT_TRUE(boxes.Boxes().empty());
            continue;
        }
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].Text, c.Text);
        EXPECT_EQ(boxes.Boxes()[0].Caption, "");
        EXPECT_EQ(boxes.Boxes()[0].Flags & MB_ICONMASK, MB_ICONINFORMATION);
    }
}

TEST_F(ConversionHelpers, LineThroughThreePoints)
{
    CoreState &core = Core();
    // These points lie exactly on y = 2x + 1.
    core.FitPoints = {TFitPoint{0, 1}, TFitPoint{1, 3}, TFitPoint{2, 5}};
    ASSERT_TRUE(FitLineThreePoints());
    EXPECT_EQ(core.FitSlope, 2);
    EXPECT_EQ(core.FitIntercept, 1);

    // These points do not lie on one line, so the result is a least-squares fit. The means are x =
    // 2 and y = 1, the slope is ((-1)(-1) + 0 + (1)(0)) / 2 = 0.5, and the intercept is 1 - 0.5 *
    // 2 = 0.
    core.FitPoints = {TFitPoint{1, 0}, TFitPoint{2, 2}, TFitPoint{3, 1}};
    ASSERT_TRUE(FitLineThreePoints());
    EXPECT_NEAR(double(core.FitSlope), 0.5, 1e-15);
    EXPECT_NEAR(double(core.FitIntercept), 0.0, 1e-15);

    // All x values are equal, so no slope can be fitted. The call returns false and leaves the
    // previous slope of 0.5 in place.
    core.FitPoints = {TFitPoint{4, 0}, TFitPoint{4, 2}, TFitPoint{4, 1}};
    EXPECT_FALSE(FitLineThreePoints());
    EXPECT_NEAR(double(core.FitSlope), 0.5, 1e-15);
}

} // namespace
} // namespace pelagon
