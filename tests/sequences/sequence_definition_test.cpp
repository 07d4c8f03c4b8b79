/*
 * Tests the sequence definition routines. Each test edits the shared settings through
 * SequenceSettings(), calls one library routine, and checks what that routine wrote into the
 * settings, the NMS file copy, the report rows or the core state. The fixture resets all state
 * before and after every test, so each test begins from the start-up values the first test lists.
 * Some tests first pick a recorder type and index with test::UseRecorder, since what gets stored
 * can differ by type, as the Vostrel test shows.
 */
#include "core/images/image_timing.h"
#include "core/images/interval_flags.h"
#include "sequences/files/nms_definition_file.h"
#include "sequences/sequence_definition.h"
#include "sequences_fixture.h"
#include "support/recorder_setup.h"

#include <cmath>

namespace pelagon {
namespace {

using SequenceDefinition = SequencesTest;

// Builds a row from hours, minutes, seconds and count, leaving every other field at its default,
// so comparing against it also checks that the flags and Dg are clear.
TIntervalRow Row(std::uint16_t h, std::uint16_t m, std::uint16_t s, std::uint16_t n)
{
    return TIntervalRow{.Dh = h, .Dm = m, .Ds = s, .Dn = n};
}

TEST_F(SequenceDefinition, AFreshStartHoldsTheStartUpValues)
{
    const TNmsDefinition &nms = Sequences().Nms;
    const TSequenceSettings &s = nms.Settings;
    // The start date is the whole-day part of Now(), since dates count days with the time of day
    // as the fraction.
    EXPECT_EQ(s.NmsStartDate.value, std::floor(Now().value));
    // Date plus time must lie within an hour (1/24 of a day) of Now(), which allows for the time
    // the fixture itself takes.
    EXPECT_LT(std::abs(s.NmsStartDate.value + s.NmsStartTime.value - Now().value), 1.0 / 24);
    EXPECT_EQ(s.NmsLastStartDate, s.NmsStartDate);
    EXPECT_FALSE(s.NmsMultiMode);
    EXPECT_FALSE(s.MultiIntervalMode);
    EXPECT_EQ(s.SingleInterval, (std::array<std::uint16_t, 3>{0, 0, 10}));
    EXPECT_EQ(s.SingleIntervalHms, "00:00:10");
    // 65535 is the largest std::uint16_t, and it is the same value as SingleIntervalCount checked
    // at the end.
    EXPECT_EQ(s.SingleCount, 65535);
    EXPECT_EQ(s.TwoIntervals, (std::array<std::uint16_t, 8>{0, 0, 10, 1000, 0, 0, 10, 1000}));
    const TIntervalRows rows{Row(0, 0, 1, 600),  Row(0, 0, 1, 1200), Row(0, 0, 1, 1800), Row(0, 0, 1, 2400),
                             Row(0, 0, 1, 3000), Row(0, 0, 1, 3600), Row(24, 0, 0, 700)};
    EXPECT_EQ(s.IntervalRows, rows);
    // The 14 entries are 1-based row numbers: rows 1 to 6 twice, then row 7 twice.
    EXPECT_EQ(s.IntervalSequence, (TIntervalSequence{1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6, 7, 7}));
    EXPECT_EQ(s.GpsSpecialInterval, (std::array<std::uint16_t, 5>{0, 0, 1, 60, 0}));
    EXPECT_EQ(s.GpsDigitalFilter, 10);
    EXPECT_EQ(s.GpsPosition, (TGpsOptionBlock{1, 0, 60, 20, 0}));

    EXPECT_EQ(nms.Options, TSingleIntervalOptions{});
    EXPECT_TRUE(nms.Options.RfMinuteShift);
    EXPECT_TRUE(nms.Options.HeartRfOn);
    EXPECT_EQ(nms.Options.RfIntervalMinutes, 1);
    EXPECT_EQ(nms.Options.HeartFilter, 10);
    EXPECT_EQ(nms.Options.EstimatedPeriodDays, 7);

    EXPECT_EQ(NmsTemplateName(), "MST121005M1430SI");
    EXPECT_EQ(nms.File.NmsFileSequence, TIntervalSequence{});
    EXPECT_EQ(SingleIntervalCount, 65535);
}

TEST_F(SequenceDefinition, StartUpDefaultsLetTheGpsRowsWin)
{
    TSequenceSettings &s = SequenceSettings();
    s.IntervalRows[2].Dsb = true;
    s.GpsSpecialInterval = {1, 2, 3, 4, 5};
    s.MgpsPrimary[0] = 1;

    // The defaults overwrite rows 0, 1, 2 and 6 and the sequence, clearing the Dsb set on row 2.
    // The sequence becomes rows 1 to 3 four times, then row 7 twice.
    SetDefaultSequenceSettings();
    EXPECT_EQ(s.IntervalRows[0], Row(1, 0, 0, 5400));
    EXPECT_EQ(s.IntervalRows[1], Row(0, 10, 0, 5328));
    EXPECT_EQ(s.IntervalRows[2], Row(24, 0, 0, 102));
    EXPECT_EQ(s.IntervalRows[6], Row(24, 0, 0, 10500));
    EXPECT_EQ(s.IntervalSequence, (TIntervalSequence{1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 7, 7}));

    s.IntervalRows[2].Dsb = true;
    // InitSequenceDefinition goes further and restores the start-up rows, the GPS special
    // interval, MgpsPrimary and the single interval.
    InitSequenceDefinition();
    EXPECT_EQ(s.IntervalRows, StartUpIntervalRows());
    EXPECT_EQ(s.IntervalSequence, StartUpIntervalSequence);
    EXPECT_EQ(s.GpsSpecialInterval, (std::array<std::uint16_t, 5>{0, 0, 1, 60, 0}));
    EXPECT_EQ(s.MgpsPrimary, (std::array<std::uint8_t, 7>{}));
    EXPECT_EQ(s.SingleInterval, (std::array<std::uint16_t, 3>{0, 0, 10}));
}

TEST_F(SequenceDefinition, GpsDefaultsKeepTheOptionsAndTheSpecialInterval)
{
    TSequenceSettings &s = SequenceSettings();
    s.IntervalRows[4] = Row(3, 3, 3, 3);
    s.IntervalRows[4].Dbl = true;
    s.IntervalRows[4].Dg = 9;
    s.GpsSpecialInterval = {1, 2, 3, 4, 5};
    s.GpsDigitalFilter = 3;
    s.MgpsAfterGood[6] = 2;
    // Row 4 gets back its start-up times and count and loses Dg, but keeps Dbl. The special
    // interval is kept, while the digital filter and MgpsAfterGood return to their defaults.
    SetDefaultGpsMultiIntervals();
    TIntervalRow expected = Row(0, 0, 1, 3000);
    expected.Dbl = true;
    EXPECT_EQ(s.IntervalRows[4], expected);
    EXPECT_EQ(s.GpsSpecialInterval, (std::array<std::uint16_t, 5>{1, 2, 3, 4, 5}));
    EXPECT_EQ(s.GpsDigitalFilter, 10);
    EXPECT_EQ(s.MgpsAfterGood[6], 0);
}

TEST_F(SequenceDefinition, SingleIntervalText)
{
    SequenceSettings().SingleInterval = {1, 2, 30};
    MakeSingleIntervalText();
    EXPECT_EQ(SequenceSettings().SingleIntervalHms, "01:02:30");
}

TEST_F(SequenceDefinition, ASingleIntervalDialogStoresEveryCopy)
{
    SequenceSettings().SingleInterval = {0, 5, 30};
    TIntervalRow options;
    options.Dsb = true;
    // The 1 and 3 become the last two entries of NmsFileInterval, every row's Dg and primary, and
    // the summary's Primary and SecondaryCount.
    StoreSingleIntervalDefinition(1, 3, SingleIntervalCount, options);

    const TNmsDefinition &nms = Sequences().Nms;
    EXPECT_EQ(nms.File.NmsFileInterval, (std::array<std::uint16_t, 5>{0, 5, 30, 1, 3}));
    EXPECT_EQ(nms.File.NmsFileInterval1, (std::array<std::uint16_t, 4>{0, 5, 30, 65535}));
    EXPECT_EQ(nms.File.NmsFileInterval2, nms.File.NmsFileInterval1);
    TIntervalRow row = Row(0, 5, 30, 65535);
    row.Dg = 3;
    row.Dsb = true;
    for (const TIntervalRow &stored : nms.File.NmsFileRows)
        EXPECT_EQ(stored, row);
    EXPECT_EQ(nms.File.NmsFilePrimary, (std::array<std::uint16_t, 7>{1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(nms.File.NmsFileSequence, (TIntervalSequence{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(nms.NmsReportSequence, nms.File.NmsFileSequence);
    // IntervalSum is 0 + 5 + 30 = 35, and IntervalSeconds is 5 * 60 + 30 = 330.
    const TIntervalSummary summary{.Primary = 1, .Count = 65535, .SecondaryCount = 3, .IntervalSum = 35,
                                   .IntervalSeconds = 330, .Dsb = true};
    for (const TIntervalSummary &reported : nms.NmsReportRows)
        EXPECT_EQ(reported, summary);
}

TEST_F(SequenceDefinition, AMultiIntervalDialogStoresItsRows)
{
    test::UseRecorder(TesselSarvoNr, 13);
    TSequenceSettings &s = SequenceSettings();
    s.IntervalRows[0] = Row(1, 2, 3, 40);
    s.IntervalRows[0].Dg = 300; // the report keeps the low byte
    s.IntervalRows[0].Dacc = true;
    s.IntervalPrimary[0] = 2;
    s.IntervalSequence = {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7};

    StoreMultiIntervalDefinition(false);
    const TNmsDefinition &nms = Sequences().Nms;
    EXPECT_EQ(nms.File.NmsFileRows[0], Row(1, 2, 3, 40));
    EXPECT_EQ(nms.File.NmsFilePrimary[0], 0);
    // With false, Dg, Dacc and the primary are left out of the file row, while Dacc still reaches
    // the report. IntervalSum is 1 + 2 + 3 = 6, and IntervalSeconds is 3600 + 120 + 3 = 3723.
    EXPECT_EQ(nms.NmsReportRows[0], (TIntervalSummary{.Count = 40, .IntervalSum = 6, .IntervalSeconds = 3723,
                                                      .Dacc = true}));
    EXPECT_EQ(nms.File.NmsFileSequence, s.IntervalSequence);
    EXPECT_EQ(nms.NmsReportSequence, s.IntervalSequence);

    // With true, Dg and the primary are also stored, and the report's secondary count is 300 &
    // 0xFF = 44.
    StoreMultiIntervalDefinition(true);
    TIntervalRow withCounter = Row(1, 2, 3, 40);
    withCounter.Dg = 300;
    EXPECT_EQ(nms.File.NmsFileRows[0], withCounter);
    EXPECT_EQ(nms.File.NmsFilePrimary[0], 2);
    EXPECT_EQ(nms.NmsReportRows[0].Primary, 2);
    EXPECT_EQ(nms.NmsReportRows[0].SecondaryCount, 300 & 0xFF);
}

TEST_F(SequenceDefinition, TheVostrelTdKeepsItsBurstAndBlinkFlags)
{
    test::UseRecorder(VostrelTDNr, 3);
    TIntervalRow &row = SequenceSettings().IntervalRows[1];
    row.Dbl = true;
    row.DB10 = true;
    row.Dsb = true;
    StoreMultiIntervalDefinition(false);
    const TIntervalRow &stored = Sequences().Nms.File.NmsFileRows[1];
    EXPECT_TRUE(stored.Dbl);
    EXPECT_TRUE(stored.DB10);
    // For this recorder type, Dbl and DB10 survive storing while Dsb is dropped.
    EXPECT_FALSE(stored.Dsb);
}

TEST_F(SequenceDefinition, TheChosenStartIsKeptAndTheBatterySetRefilled)
{
    test::UseRecorder(TesselZervaNr, 14);
    TSequenceSettings &s = SequenceSettings();
    s.NmsStartDate = EncodeDate(2017, 4, 2);
    s.NmsStartTime = EncodeTime(6, 30, 0, 0);
    // Storing copies the chosen start into the last-start fields and sets the core start time to
    // date plus time. The core's memory figure for the chosen recorder is then compared with a
    // fixed value.
    StoreSequenceStart();
    EXPECT_EQ(s.NmsLastStartDate, s.NmsStartDate);
    EXPECT_EQ(s.NmsLastStartTime, s.NmsStartTime);
    EXPECT_EQ(Core().CDSet.StartTime.value, s.NmsStartDate.value + s.NmsStartTime.value);
    EXPECT_EQ(Core().CDSet.MemoryBytes, 261821);
}

TEST_F(SequenceDefinition, TheCoreReadsTheSettingsThroughTheServices)
{
    TSequenceSettings &s = SequenceSettings();
    s.NmsStartTime = EncodeTime(9, 8, 7, 0);
    s.MultiIntervalMode = true;
    s.TwoIntervals = {1, 0, 0, 300, 0, 0, 20, 400};
    s.IntervalRows[3].Dg = 7;
    s.MgpsSpecial[3] = 2;

    EXPECT_EQ(MakeStartTimeText(), "09:08:07");
    SetIntervalsFromSequenceSettings();
    // In multi-interval mode, TwoIntervals {1, 0, 0, 300, ...} gives 1 hour = 3600 s for the first
    // interval, and its eighth entry, 400, becomes the second count.
    EXPECT_EQ(Core().Timing.Interval1Seconds, 3600);
    EXPECT_EQ(Core().Timing.Interval2Count, 400);

    const TGpsSequenceSettings gps = SequenceServices().GpsSequenceSettings();
    EXPECT_EQ(gps.Rows[3].GpsPeriod, 7);
    EXPECT_EQ(gps.Rows[3].SiDefinition, 2);
    // GpsPeriod comes from Dg and SiDefinition from MgpsSpecial, and the count 2400 is the
    // start-up count of row 3.
    EXPECT_EQ(gps.Rows[3].Count, 2400);
    EXPECT_EQ(gps.Sequence, s.IntervalSequence);

    s.GpsPosition = {0, 1, 2, 3, 2};
    // Any edited option block goes back to DefaultGpsOptionBlock.
    SetDefaultOptionBlocks();
    EXPECT_EQ(s.GpsPosition, DefaultGpsOptionBlock);
}

} // namespace
} // namespace pelagon
