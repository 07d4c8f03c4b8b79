/*
 * Checks StepMeasurementTime, which moves the measurement clock to a given measurement number. The
 * first call places the start time plus its delay, and later calls add the current row's interval,
 * carry through a calendar with two-digit years, switch rows by their counts, hold still on
 * sub-second rows, apply the linear time correction, and keep counters for the whole sequence and
 * the converted range. The Start helper builds a plan whose rows all share one interval with a
 * zero count, so most tests see a plain fixed step. Results are read back as the row text, the
 * clock stamp and the date-time the tables use. Numbers are stepped in order from 1, and a test
 * that starts over calls ResetConversionState first.
 */
#include "conversion/intervals/time_stepping.h"

#include "conversion/families/ctd_records.h"
#include "conversion_fixture.h"
#include "core/model/type_tables.h"

#include <array>
#include <span>
#include <vector>

namespace pelagon {
namespace {

class TimeStepping : public FreshConversion {
protected:
    void SetUp() override
    {
        FreshConversion::SetUp();
        Core().CurrentLogger.Model = TesselHulmaNr;
        Core().CurrentLogger.FirmwareVersion = 1; // below the whole-minute start
        // Pref 0 gives day.month.year, as in every expected stamp below.
        Core().DataFilePrefs.DateOrderPref = 0;
    }

    // A one-row plan of interval seconds, starting at the given time.
    static void Start(int year, int month, int day, int hour, int minute, int second, std::uint32_t interval)
    {
        TSequenceTiming &timing = Core().Timing;
        // The four-digit year is stored as given, yet stamps show only its last two digits.
        SetDateRecord(timing.InitiationDate, std::uint16_t(year), std::uint16_t(month), std::uint16_t(day),
                      std::uint16_t(hour), std::uint16_t(minute), std::uint16_t(second));
        timing.StartDelay = 0;
        TIntervalPlan &plan = Conversion().IntervalPlan;
        // Count 0 on every row, with Order all 1, keeps each step on row 1's interval.
        plan.Rows.fill({interval, 0});
        plan.Order.fill(1);
    }

    static QString Stamp() { return QString::fromLatin1(CurrentRowDateTime()); }
};

TEST_F(TimeStepping, FirstMeasurementIsTheStartPlusItsDelay)
{
    Start(2015, 3, 4, 10, 0, 0, 60);
    Core().Timing.StartDelay = 90;
    // Step 1 is the first measurement: 10:00:00 plus 90 s gives 10:01:30, and those 90 s are also
    // the total time counted so far.
    StepMeasurementTime(1);
    EXPECT_EQ(Stamp(), "04.03.15 10:01:30");
    EXPECT_EQ(Core().TotalMeasurementTime.Seconds, 90);
}

TEST_F(TimeStepping, NewerFirmwareStartsOnTheNextWholeMinute)
{
    Start(2015, 3, 4, 10, 0, 0, 60);
    // The newer firmware raises the same 10:01:30 to the next whole minute, 10:02:00.
    Core().CurrentLogger.FirmwareVersion = NewFirmwareVersion[TesselHulmaNr];
    Core().Timing.StartDelay = 90;
    StepMeasurementTime(1);
    EXPECT_EQ(Stamp(), "04.03.15 10:02:00");
}

struct CalendarCase {
    const char *name;
    int year, month, day, hour, minute, second;
    std::uint32_t interval;
    const char *next; // the second measurement
};

class CalendarSteps : public TimeStepping, public ::testing::WithParamInterface<CalendarCase> {};

TEST_P(CalendarSteps, CarryIntoTheNextField)
{
    const CalendarCase &c = GetParam();
    Start(c.year, c.month, c.day, c.hour, c.minute, c.second, c.interval);
    StepMeasurementTime(1);
    // Step 1 places the start itself, so step 2 is the first to add the interval.
    StepMeasurementTime(2);
    EXPECT_EQ(Stamp(), c.next);
}

// Examples: 23:59:30 plus 45 s lands on 00:00:15 of 7 May. 2099 keeps only 99, so 31.12.99 23:00
// plus 2 h prints 01.01.00 01:00. Three days and 3661 s from 30 January reach 02.02.15 01:01:01,
// and a zero interval leaves the start unchanged. Each case's name labels its test.
INSTANTIATE_TEST_SUITE_P(
    Values, CalendarSteps,
    ::testing::Values(CalendarCase{"across_midnight", 2003, 5, 6, 23, 59, 30, 45, "07.05.03 00:00:15"},
                      CalendarCase{"end_of_february", 2003, 2, 28, 12, 0, 0, 86400, "01.03.03 12:00:00"},
                      CalendarCase{"leap_february", 2004, 2, 28, 12, 0, 0, 86400, "29.02.04 12:00:00"},
                      CalendarCase{"year_00_is_a_leap_year", 2000, 2, 28, 0, 0, 0, 86400, "29.02.00 00:00:00"},
                      CalendarCase{"end_of_april", 2003, 4, 30, 8, 0, 0, 86400, "01.05.03 08:00:00"},
                      CalendarCase{"year_99_rolls_to_00", 2099, 12, 31, 23, 0, 0, 7200, "01.01.00 01:00:00"},
                      CalendarCase{"several_days_across_a_month", 2015, 1, 30, 0, 0, 0, 3 * 86400 + 3661,
                                   "02.02.15 01:01:01"},
                      CalendarCase{"zero_interval_stands_still", 2015, 1, 30, 6, 7, 8, 0, "30.01.15 06:07:08"}),
    [](const ::testing::TestParamInfo<CalendarCase> &info) { return std::string(info.param.name); });

// Each step's row text, its stamp (the conversion window's) and its
// date-time (the tables') tell the same moment, in the year the data files'
// two-digit year is read back as: across a midnight and the turn of the
// century too.
TEST_F(TimeStepping, TheRowTheStampAndTheTablesTellOneMomentAcrossTheCentury)
{
    struct Case {
        const char *row;
        int year, month, day, hour, minute;
    };
    // In ClockStamp and ClockDateTime the stamp years 98 and 99 come back as 1998 and 1999, and 00
    // as 2000.
    const Case from1998[] = {
        {"15.06.98 23:59:00", 1998, 6, 15, 23, 59},
        {"16.06.98 00:00:00", 1998, 6, 16, 0, 0},
    };
    const Case from1999[] = {
        {"31.12.99 23:58:00", 1999, 12, 31, 23, 58},
        {"31.12.99 23:59:00", 1999, 12, 31, 23, 59},
        {"01.01.00 00:00:00", 2000, 1, 1, 0, 0},
        {"01.01.00 00:01:00", 2000, 1, 1, 0, 1},
    };
    const auto check = [](std::span<const Case> cases) {
        for (std::size_t k = 0; k < cases.size(); ++k) {
            const Case &c = cases[k];
            StepMeasurementTime(static_cast<std::int64_t>(k + 1));
            EXPECT_EQ(Stamp(), c.row);
            const TMeasurementStamp &stamp = ClockStamp();
            EXPECT_EQ((std::array{stamp.Year, stamp.Month, stamp.Day, stamp.Hour, stamp.Minute}),
                      (std::array{c.year, c.month, c.day, c.hour, c.minute}))
                << c.row;
            // Formatting both sides with milliseconds shows that ClockDateTime's argument, 250,
            // becomes the milliseconds of the result.
            EXPECT_EQ(FormatDateTime(u"yyyy-mm-dd hh:nn:ss.zzz", ClockDateTime(250)).toStdString(),
                      FormatDateTime(u"yyyy-mm-dd hh:nn:ss.zzz",
                                     EncodeDateTime(c.year, c.month, c.day, c.hour, c.minute, 0, 250))
                          .toStdString())
                << c.row;
        }
    };
    Start(1998, 6, 15, 23, 59, 0, 60);
    check(from1998);
    // Resetting lets step 1 count as the first measurement again for the second start.
    ResetConversionState();
    Start(1999, 12, 31, 23, 58, 0, 60);
    check(from1999);
}

TEST_F(TimeStepping, TextsFollowTheDateOrderAndSeparators)
{
    Core().DataFilePrefs.DateOrderPref = 1;
    Core().DataFormat = BuildDataFileFormatSettings(
        TDataFilePrefs{.SeparateDateTimePref = 1, .DateSeparatorPref = 1, .TimeSeparatorPref = 1});
    Start(2009, 8, 7, 6, 5, 4, 1);
    StepMeasurementTime(1);
    EXPECT_EQ(Conversion().Clock.DateText, "08/07/09");
    EXPECT_EQ(Conversion().Clock.TimeText, "06.05.04");
    EXPECT_EQ(Stamp(), "08/07/09\t06.05.04");
}

TEST_F(TimeStepping, RowsSwitchAfterTheirCount)
{
    Start(2015, 1, 1, 0, 0, 0, 0);
    TIntervalPlan &plan = Conversion().IntervalPlan;
    plan.Rows[0] = {10, 3};
    plan.Rows[1] = {100, 2};
    plan.Order = {1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2};
    // Row 1 gives 10 s for three steps and row 2 gives 100 s for two, alternating by Order from
    // row 1. Step 1 adds 0, and Elapsed is the sum of the rest: 30 + 200 + 30 = 260.
    plan.CurrentRow = 1;

    std::vector<long double> intervals;
    for (int n = 1; n <= 9; ++n) {
        StepMeasurementTime(n);
        intervals.push_back(Conversion().Clock.Interval);
    }
    EXPECT_EQ(intervals, (std::vector<long double>{0, 10, 10, 10, 100, 100, 10, 10, 10}));
    EXPECT_EQ(Conversion().Clock.Elapsed, 260);
    EXPECT_TRUE(plan.RowChanged);
}

TEST_F(TimeStepping, OrderEntriesOutsideTheRowsMeanRowOne)
{
    Start(2015, 1, 1, 0, 0, 0, 0);
    TIntervalPlan &plan = Conversion().IntervalPlan;
    plan.Rows[0] = {5, 1};
    plan.Rows[1] = {50, 1};
    plan.Order = {2, 9, 0, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    // Row 2 runs first with 50 s for one step. The next entries, 9 and 0, name no row and both run
    // row 1 (5 s), and the entry 2 brings back 50.
    plan.CurrentRow = 2;
    std::vector<long double> intervals;
    for (int n = 1; n <= 5; ++n) {
        StepMeasurementTime(n);
        intervals.push_back(Conversion().Clock.Interval);
    }
    EXPECT_EQ(intervals, (std::vector<long double>{0, 50, 5, 5, 50}));
}

TEST_F(TimeStepping, BurstRowsStandStillOnlyWhileSubSecondTimingIsOn)
{
    Start(2015, 1, 1, 0, 0, 0, 30);
    Core().IntervalFlags[0].Burst = true;
    StepMeasurementTime(1);
    Conversion().SubSecondTiming = true;
    StepMeasurementTime(2);
    // On the burst row, while SubSecondTiming is on, steps 2 and 3 add nothing and CountInRow
    // stays 0.
    StepMeasurementTime(3);
    EXPECT_EQ(Stamp(), "01.01.15 00:00:00");
    EXPECT_EQ(Conversion().IntervalPlan.CountInRow, 0u);
    Conversion().SubSecondTiming = false;
    // Once the sub-second timing is off, a single 30 s interval is added, giving 00:00:30.
    StepMeasurementTime(4);
    EXPECT_EQ(Stamp(), "01.01.15 00:00:30");
}

// Only the sub-second rates (burst, fifteen a second, tilt burst / five a
// second) hold the clock; heart rate, RF, blink and filter rows step as usual.
TEST_F(TimeStepping, OnlyTheSubSecondOptionsHoldTheClock)
{
    struct Case {
        TIntervalOption option;
        const char *stamp;
    };
    const Case cases[] = {
        {OptionHeartRate, "01.01.15 00:01:00"}, {OptionRF, "01.01.15 00:01:00"},
        {OptionBlink, "01.01.15 00:01:00"},     {OptionFilter, "01.01.15 00:01:00"},
        {OptionBurst, "01.01.15 00:00:00"},     {OptionFifteenHz, "01.01.15 00:00:00"},
        {OptionTiltBurst, "01.01.15 00:00:00"},
    };
    for (const Case &c : cases) {
        ResetConversionState();
        Start(2015, 1, 1, 0, 0, 0, 30);
        // Only row 1 gets the option. Rows that step add 2 × 30 s to reach 00:01:00, and holding
        // rows stay at 00:00:00.
        Conversion().IntervalOptions[0][c.option] = true;
        StepMeasurementTime(1);
        Conversion().SubSecondTiming = true;
        StepMeasurementTime(2);
        StepMeasurementTime(3);
        EXPECT_EQ(Stamp(), c.stamp) << "option " << int(c.option);
    }
}

TEST_F(TimeStepping, TwoIntervalTypesAlternateByTheirCounts)
{
    // This model takes its intervals from Timing's two interval types rather than the plan: 10 s
    // three times, then 100 s twice, repeating.
    Core().CurrentLogger.Model = VostrelOrviNr;
    Start(2015, 1, 1, 0, 0, 0, 0);
    TSequenceTiming &timing = Core().Timing;
    timing.Interval1Seconds = 10;
    timing.Interval1Count = 3;
    timing.Interval2Seconds = 100;
    timing.Interval2Count = 2;
    std::vector<long double> intervals;
    for (int n = 1; n <= 12; ++n) {
        StepMeasurementTime(n);
        intervals.push_back(Conversion().Clock.Interval);
    }
    EXPECT_EQ(intervals, (std::vector<long double>{0, 10, 10, 10, 100, 100, 10, 10, 10, 100, 100, 10}));
}

class TimeCorrection : public TimeStepping {
protected:
    // Measurements every hour over two days, with the correction of minutes per day.
    static QString TwoDaysLater(bool on, std::int32_t minutes)
    {
        ResetConversionState();
        Start(2015, 6, 1, 12, 0, 0, 3600);
        TTimeLinearCorrection &correction = Core().TimeLinearCorrection;
        correction.On = on;
        correction.Minutes = minutes;
        correction.SpanDays = 1;
        correction.Offset = 86400; // seconds per minute of correction
        // 49 hourly steps span 48 h, so the stamp without correction is 03.06.15 12:00. With one
        // minute per 86400 s elapsed, two minutes are added or taken off.
        for (int n = 1; n <= 49; ++n)
            StepMeasurementTime(n);
        return Stamp();
    }
};

TEST_F(TimeCorrection, AddsOneMinutePerSpan)
{
    EXPECT_EQ(TwoDaysLater(false, 1), "03.06.15 12:00:00");
    EXPECT_EQ(TwoDaysLater(true, 1), "03.06.15 12:02:00");
}

TEST_F(TimeCorrection, SubtractsWhenTheMinutesAreNegative)
{
    EXPECT_EQ(TwoDaysLater(true, -1), "03.06.15 11:58:00");
}

TEST_F(TimeCorrection, TakesBackAMinuteAcrossMidnightAndAMonthStart)
{
    Start(2015, 6, 30, 23, 59, 30, 30);
    // Fields are On, Minutes, SpanDays and Offset: one minute comes off for every 60 s of elapsed
    // time.
    Core().TimeLinearCorrection = {true, -1, 1, 60};
    StepMeasurementTime(1);
    StepMeasurementTime(2); // elapsed 30: no correction yet
    EXPECT_EQ(Stamp(), "01.07.15 00:00:00");
    StepMeasurementTime(3); // elapsed 60: the minute comes off
    // 00:00:30 minus 60 s goes back across midnight and the month start to 30.06 23:59:30, and
    // Elapsed starts again from 0.
    EXPECT_EQ(Stamp(), "30.06.15 23:59:30");
    EXPECT_EQ(Conversion().Clock.Elapsed, 0);
}

TEST_F(TimeCorrection, BothDirectionsCorrectAtTheSameMeasurements)
{
    auto corrected = [](std::int32_t minutes) {
        ResetConversionState();
        Start(2015, 6, 1, 0, 0, 0, 3600);
        // With Offset 7200 and hourly steps, the steps where CorrectionStep changes must be the
        // same for +1 and -1 minutes.
        Core().TimeLinearCorrection = {true, minutes, 1, 7200};
        std::vector<int> at;
        for (int n = 1; n <= 12; ++n) {
            const std::int32_t before = Conversion().Clock.CorrectionStep;
            StepMeasurementTime(n);
            if (Conversion().Clock.CorrectionStep != before)
                at.push_back(n);
        }
        return at;
    };
    EXPECT_EQ(corrected(1), corrected(-1));
}

TEST(AdvanceCalendar, GoesBackThroughMonthsAndTheCentury)
{
    TMeasurementClock clock;
    clock.Year = 0;
    clock.Month = 3;
    clock.Day = 1;
    // Going backwards, year 00 is still a leap year: one day before 1 March is 29 February.
    AdvanceCalendar(clock, -86400);
    EXPECT_EQ(clock.Day, 29);
    EXPECT_EQ(clock.Month, 2);
    clock = TMeasurementClock{};
    // One second back from a default-constructed clock wraps every field, the year from 0 to 99.
    AdvanceCalendar(clock, -1);
    EXPECT_EQ(clock.Year, 99);
    EXPECT_EQ(clock.Month, 12);
    EXPECT_EQ(clock.Day, 31);
    EXPECT_EQ(clock.Hour, 23);
    EXPECT_EQ(clock.Minute, 59);
    EXPECT_EQ(clock.Second, 59);
}

// The last second of a day stepped over, at the month ends and the days
// just before them.
TEST(AdvanceCalendar, StepsOverTheLastSecondIntoTheRightDay)
{
    struct Case {
        int year, month, day;
        int nextMonth, nextDay;
    };
    // Each case starts at 23:59:59. February has 29 days in year 00 and 28 in year 01, and month
    // 13 steps from day 28 to 29 without changing month.
    const Case cases[] = {
        {0, 2, 27, 2, 28}, {0, 2, 28, 2, 29}, {0, 2, 29, 3, 1}, {1, 2, 28, 3, 1},
        {1, 4, 28, 4, 29}, {1, 4, 30, 5, 1}, {1, 1, 31, 2, 1},  {1, 13, 28, 13, 29},
    };
    for (const Case &c : cases) {
        TMeasurementClock clock;
        clock.Year = c.year;
        clock.Month = c.month;
        clock.Day = c.day;
        clock.Hour = 23;
        clock.Minute = 59;
        clock.Second = 59;
        AdvanceCalendar(clock, 1);
        EXPECT_EQ(clock.Month, c.nextMonth) << c.month << "/" << c.day;
        EXPECT_EQ(clock.Day, c.nextDay) << c.month << "/" << c.day;
        EXPECT_EQ(clock.Hour, 0);
        EXPECT_EQ(clock.Second, 0);
    }
}

TEST_F(TimeCorrection, WithoutASpanDoesNothing)
{
    Start(2015, 6, 1, 12, 0, 0, 60);
    // An Offset of 0 turns the correction off: two 60 s steps give a plain 12:01:00.
    Core().TimeLinearCorrection = {true, 1, 1, 0};
    StepMeasurementTime(1);
    StepMeasurementTime(2);
    EXPECT_EQ(Stamp(), "01.06.15 12:01:00");
}

TEST_F(TimeStepping, CountersOfTheWholeSequenceAndTheConvertedRange)
{
    Start(2015, 1, 1, 0, 0, 0, 3600);
    Core().Timing.StartDelay = 60;
    ConversionState &conversion = Conversion();
    conversion.ReconAllData = false;
    conversion.ReconFirstNr = 3;
    // Only measurements 3 to 30 count as converted, and 28 steps of 3600 s follow a 60 s delay.
    conversion.ReconLastNr = 30;
    for (int n = 1; n <= 28; ++n)
        StepMeasurementTime(n);
    // One span is held in four units. The total runs from the start to measurement 28: 27 h 60 s,
    // which is 1 day, 27 h, 1621 min and 97260 s. The converted span runs from measurement 3 and
    // covers 25 intervals, or 90000 s.
    EXPECT_EQ(Core().TotalMeasurementTime, (TMeasurementTime{1, 27, 27 * 60 + 1, 27 * 3600 + 60}));
    EXPECT_EQ(Core().ConvertedMeasurementTime, (TMeasurementTime{1, 25, 25 * 60, 25 * 3600}));
}

TEST(DaysInMonth, TwoDigitYears)
{
    // Years are two-digit: 0 and 96 are leap years, and 1 is not.
    EXPECT_EQ(DaysInMonth(2, 0), 29);
    EXPECT_EQ(DaysInMonth(2, 1), 28);
    EXPECT_EQ(DaysInMonth(2, 96), 29);
    EXPECT_EQ(DaysInMonth(12, 5), 31);
    EXPECT_EQ(DaysInMonth(11, 5), 30);
}

} // namespace
} // namespace pelagon
