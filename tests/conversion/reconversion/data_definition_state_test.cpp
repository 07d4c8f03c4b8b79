/*
 * Checks the reconversion data-definition state TDRFormState. Load fills its edits from the Core
 * and Conversion settings, and Store writes them back with range corrections and message boxes.
 * Refused, Cancel and Previous stand for the OK, Cancel and Previous buttons. Store takes the
 * current time as an argument, so the future-start checks run against fixed clocks built by At.
 * Because the state shares the fixture's settings, a second Opened reads what the first Store
 * wrote.
 */
#include "conversion/reconversion/data_definition_state.h"

#include "conversion_fixture.h"
#include "core/model/model_table.h"

namespace pelagon {
namespace {

class DataDefinitionState : public ConversionTest {
protected:
    // Seconds and milliseconds are zero, so every time compared below is a whole minute.
    static TDateTime At(int year, int month, int day, int hour, int minute)
    {
        return EncodeDateTime(year, month, day, hour, minute, 0, 0);
    }

    // Every test opens through here, so Load's side effects, such as clearing
    // Conversion().ReconAllData, happen before any edit.
    TDRFormState Opened()
    {
        TDRFormState state;
        state.Load();
        return state;
    }
};

TEST_F(DataDefinitionState, TheUserRangeIsCorrectedIntoAValidPairOfNumbers)
{
    // A From above To, 500 to 100, becomes 99 to 100, and 1 to 0 becomes 1 to 1. For the CTD
    // models both ends move down to an odd From and an even To, so 4..101 becomes 3..100 and 2..9
    // becomes 1..8.
    const struct {
        const char *Name;
        TLoggerType Type;
        std::int32_t From, To;
        std::int32_t First, Last;
    } cases[] = {
        {"to 0", VostrelOrviNr, 1, 0, 1, 1},
        {"from above to", VostrelOrviNr, 500, 100, 99, 100},
        {"ordinary", VostrelOrviNr, 10, 20, 10, 20},
        {"CTD keeps whole pairs", TesselCTDNr, 4, 101, 3, 100},
        {"logic CTD", TesselLogicCTDNr, 2, 9, 1, 8},
        {"CTD from 1 stays", TesselCTDNr, 1, 10, 1, 10},
    };
    for (const auto &c : cases) {
        Reset();
        Core().CurrentLogger.Model = c.Type;
        TDRFormState state = Opened();
        state.AllData = false;
        state.FromNr = c.From;
        state.ToNr = c.To;
        state.Store(At(2026, 1, 10, 12, 0));
        // The live range and its saved copy both get the corrected numbers.
        EXPECT_EQ(Conversion().ReconFirstNr, c.First) << c.Name;
        EXPECT_EQ(Conversion().ReconLastNr, c.Last) << c.Name;
        EXPECT_EQ(Conversion().Recon.ReconFirstNrSaved, c.First) << c.Name;
        EXPECT_EQ(Conversion().Recon.ReconLastNrSaved, c.Last) << c.Name;
        EXPECT_FALSE(Conversion().Recon.ReconAllDataSaved) << c.Name;
    }
}

TEST_F(DataDefinitionState, OpeningTakesTheSavedRangeAndFillsAnEmptyOneWithTheCapacity)
{
    Conversion().Recon.ReconFirstNrSaved = 0;
    Conversion().Recon.ReconLastNrSaved = 0;
    Conversion().Recon.ReconAllDataSaved = false;
    Conversion().ReconAllData = true;
    const TDRFormState state = Opened();
    // Saved ends of 0 open as 1 up to the capacity of VostrelOrviNr. The all-data choice follows
    // the saved false flag, and Load also clears the live ReconAllData.
    const auto capacity = std::int32_t(RecorderTypes[VostrelOrviNr].MaxMeasurements);
    EXPECT_EQ(state.FromNr, 1);
    EXPECT_EQ(state.ToNr, capacity);
    EXPECT_FALSE(state.AllData);
    EXPECT_FALSE(Conversion().ReconAllData);
}

TEST_F(DataDefinitionState, AllDataConvertsFromTheFirstMeasurement)
{
    Conversion().ReconFirstNr = 40;
    TDRFormState state = Opened();
    // With all data chosen, Store moves the first number to 1 whatever it was, here 40.
    state.AllData = true;
    state.Store(At(2026, 1, 10, 12, 0));
    EXPECT_EQ(Conversion().ReconFirstNr, 1);
    EXPECT_TRUE(Conversion().Recon.ReconAllDataSaved);
}

TEST_F(DataDefinitionState, AStartLaterTodayBecomesNowLessTwoMinutesWithItsMessage)
{
    TDRFormState state = Opened();
    state.StartDate = At(2026, 3, 5, 0, 0);
    state.StartHour = 15;
    state.StartMinute = 30;
    // 15:30 on the clock's own date lies after 10:00. Store replaces the time with 09:58 and keeps
    // the date, copies the time into PreviousReconStartTime and raises the correction box.
    state.Store(At(2026, 3, 5, 10, 0));
    const TReconversionSettings &recon = Conversion().Recon;
    EXPECT_DOUBLE_EQ(recon.ReconStartDate.value, At(2026, 3, 5, 0, 0).value);
    EXPECT_NEAR(recon.ReconStartTime.value, EncodeTime(9, 58, 0, 0).value, 1e-9);
    EXPECT_EQ(recon.PreviousReconStartTime, recon.ReconStartTime);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Caption, "Start time correction");
    EXPECT_TRUE(Messages[0].Text.startsWith("The Start time was in the future")) << Messages[0].Text.toStdString();
    EXPECT_TRUE(Messages[0].Text.contains("The start time was changed to currenttime - 2min"));
}

TEST_F(DataDefinitionState, AStartEarlierTodayOrOnAnotherDayIsKept)
{
    for (const int day : {5, 6}) {
        Messages.clear();
        TDRFormState state = Opened();
        state.StartDate = At(2026, 3, day, 0, 0);
        // Day 5 at 08:15 is before the 10:00 clock. Day 6 at 23:15 is later than the clock but on
        // another date, and it is kept too, with no box.
        state.StartHour = day == 5 ? 8 : 23;
        state.StartMinute = 15;
        state.Store(At(2026, 3, 5, 10, 0));
        EXPECT_NEAR(Conversion().Recon.ReconStartTime.value, EncodeTime(day == 5 ? 8 : 23, 15, 0, 0).value, 1e-9);
        EXPECT_TRUE(Messages.empty());
    }
}

TEST_F(DataDefinitionState, MinutesOutsideTheMarginsKeepTheOldValueWithTheFaultBox)
{
    // 0 and 1441 lie just outside the 1 to 1440 minutes that Refused accepts. Store keeps the
    // previous 7 minutes and the switch and raises the fault box, yet it still stores the 2-day
    // span and recomputes the offset from it.
    for (const int minutes : {0, 1441}) {
        Reset();
        Messages.clear();
        Core().TimeLinearCorrection.Minutes = 7;
        TDRFormState state = Opened();
        state.TimeLinearOn = true;
        state.Minutes = minutes;
        state.Days = 2;
        state.Store(At(2026, 1, 10, 12, 0));
        EXPECT_EQ(Core().TimeLinearCorrection.Minutes, 7) << minutes;
        EXPECT_TRUE(Core().TimeLinearCorrection.On);
        ASSERT_EQ(Messages.size(), 1u) << minutes;
        EXPECT_EQ(Messages[0].Text, "User Time Linear def. outside margins");
        EXPECT_EQ(Messages[0].Caption, "Time Linear Input Fault");
        EXPECT_EQ(Messages[0].Flags & MB_ICONMASK, MB_ICONERROR);
        // The span still counts, with the minutes that stayed.
        EXPECT_EQ(Core().TimeLinearCorrection.SpanDays, 2);
        EXPECT_EQ(Core().TimeLinearCorrection.Offset, 24686); // round(172800 / 7)
    }
}

TEST_F(DataDefinitionState, TimeLinearAdjustmentStoresTheSignedMinutesAndTheFactor)
{
    TDRFormState state = Opened();
    state.TimeLinearOn = true;
    state.Minutes = 3;
    state.SubtractMinutes = true;
    state.Days = 10;
    state.Store(At(2026, 1, 10, 12, 0));
    const TTimeLinearCorrection &linear = Core().TimeLinearCorrection;
    EXPECT_EQ(linear.Minutes, -3);
    EXPECT_EQ(linear.SpanDays, 10);
    // Subtracting stores the minutes as negative. The offset is the span in seconds over the size
    // of the minutes: 10 × 86400 / 3 = 288000.
    EXPECT_EQ(linear.Offset, 288000);
    EXPECT_TRUE(Messages.empty());

    // Reopening splits the sign back out into SubtractMinutes and shows 3.
    const TDRFormState reopened = Opened();
    EXPECT_EQ(reopened.Minutes, 3);
    EXPECT_TRUE(reopened.SubtractMinutes);
    EXPECT_EQ(reopened.Days, 10);
}

TEST_F(DataDefinitionState, DaysOutsideTheMarginsKeepTheSpanWithTheirBox)
{
    TDRFormState state = Opened();
    state.TimeLinearOn = true;
    state.Minutes = 2;
    state.Days = 3651;
    state.Store(At(2026, 1, 10, 12, 0));
    // 3651 is one past the 3650-day limit, so SpanDays stays 1 instead of taking it, and the span
    // gets its own box.
    EXPECT_EQ(Core().TimeLinearCorrection.SpanDays, 1);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Text, "User Linear Pressure TimeSpan outside margins");
    EXPECT_EQ(Messages[0].Caption, "Linear TimeSpan Input Fault");
}

// OK refuses minutes or days outside their margins before anything is
// stored, so the dialog stays open on the field; without the adjustment
// they are not asked.
TEST_F(DataDefinitionState, OkRefusesTimeLinearValuesOutsideTheirMargins)
{
    using TField = TDRFormState::TField;
    // Minutes are asked before days, so 0 minutes with 0 days reports only the minutes. The ends 1
    // and 1440 minutes, and 1 and 3650 days, pass.
    const struct {
        bool On;
        int Minutes;
        int Days;
        TField Refused;
        const char *Box;
    } cases[] = {
        {true, 0, 10, TField::Minutes, "User Time Linear def. outside margins"},
        {true, 1441, 10, TField::Minutes, "User Time Linear def. outside margins"},
        {true, 0, 0, TField::Minutes, "User Time Linear def. outside margins"},
        {true, 5, 0, TField::Days, "User Linear Pressure TimeSpan outside margins"},
        {true, 5, 3651, TField::Days, "User Linear Pressure TimeSpan outside margins"},
        {true, 1, 1, TField::None, ""},
        {true, 1440, 3650, TField::None, ""},
        {false, 0, 0, TField::None, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.Minutes) + " min, " + std::to_string(c.Days) + " days");
        Messages.clear();
        TDRFormState state = Opened();
        state.TimeLinearOn = c.On;
        state.Minutes = c.Minutes;
        state.Days = c.Days;
        EXPECT_EQ(state.Refused(), c.Refused);
        if (*c.Box) {
            ASSERT_EQ(Messages.size(), 1u);
            EXPECT_EQ(Messages[0].Text, c.Box);
            EXPECT_EQ(Messages[0].Flags & MB_ICONMASK, MB_ICONERROR);
        } else {
            EXPECT_TRUE(Messages.empty());
        }
    }
}

TEST_F(DataDefinitionState, ImageRangeMethodsWithoutRangesOpenAsFullScale)
{
    // Without calibration ranges, methods 1, 2 and 7 open as 0 and are stored as 0. Once
    // CalibrationRangesFoundInRid is set, method 2 opens unchanged.
    for (const std::uint8_t method : {1, 2, 7}) {
        Reset();
        Conversion().OutOfRange.DvOorMethod = method;
        TDRFormState state = Opened();
        EXPECT_EQ(state.OorMethod, 0) << int(method);
        EXPECT_FALSE(state.RidValuesShown);
        EXPECT_FALSE(state.RbdValuesShown);
        state.Store(At(2026, 1, 10, 12, 0));
        EXPECT_EQ(Conversion().OutOfRange.DvOorMethod, 0);
    }
    Core().CalibrationRangesFoundInRid = true;
    Conversion().OutOfRange.DvOorMethod = 2;
    EXPECT_EQ(Opened().OorMethod, 2);
}

TEST_F(DataDefinitionState, ChoicesReachTheirSettings)
{
    Core().CurrentLogger.Model = TesselZervaNr;
    Core().Edition = 2;
    TDRFormState state = Opened();
    // Edition 2 shows the temperature-correction choice. Choosing 2 stores LimitTempCorrOTCR false
    // and NoTempCorrOTCR true.
    EXPECT_TRUE(state.TemperatureCorrectionShown);
    EXPECT_EQ(state.LastTimeText, "Last calc. meas. time (days):  1");
    state.IntervalsFromMid = false;
    state.CalibrationSource = 2;
    state.OorMethod = 3;
    state.Comment = QStringLiteral("second look");
    state.TemperatureCorrection = 2;
    state.RemoveFutureTimestamps = false;
    state.Store(At(2026, 1, 10, 12, 0));
    EXPECT_FALSE(Conversion().ReconIntervalsFromMid);
    EXPECT_EQ(Core().CalibrationSource, 2);
    EXPECT_EQ(Conversion().OutOfRange.DvOorMethod, 3);
    EXPECT_EQ(Conversion().Recon.ReconComment, "second look");
    EXPECT_FALSE(Core().LimitTempCorrOTCR);
    EXPECT_TRUE(Core().NoTempCorrOTCR);
    EXPECT_FALSE(Core().RemoveFutureTimestamps);

    // Under edition 3 the choice is hidden, but Load still rebuilds 2 from those flags. The label
    // prints the stored day count after two spaces.
    Core().Edition = 3;
    Core().ConvertedMeasurementTime.Days = 12;
    const TDRFormState again = Opened();
    EXPECT_FALSE(again.TemperatureCorrectionShown);
    EXPECT_EQ(again.TemperatureCorrection, 2);
    EXPECT_EQ(again.LastTimeText, "Last calc. meas. time (days):  12");
}

TEST_F(DataDefinitionState, CancelPutsBackTheStartThatMidDefinitionChanged)
{
    Conversion().Recon.ReconStartDate = TDateTime(45000);
    Conversion().Recon.ReconStartTime = EncodeTime(6, 0, 0, 0);
    TDRFormState state = Opened();
    // Load remembers the start date, so when it is changed while the dialog is open, here to
    // 46000, Cancel writes back the 45000 it opened with.
    Conversion().Recon.ReconStartDate = TDateTime(46000);
    state.Cancel();
    EXPECT_DOUBLE_EQ(Conversion().Recon.ReconStartDate.value, 45000);
}

TEST_F(DataDefinitionState, PreviousShowsTheStartOfTheLastOk)
{
    Conversion().Recon.PreviousReconStartDate = TDateTime(45123);
    Conversion().Recon.PreviousReconStartTime = EncodeTime(13, 45, 0, 0);
    TDRFormState state = Opened();
    // Previous fills the start edits from the previous start and splits 13:45 into hour and
    // minute.
    state.Previous();
    EXPECT_DOUBLE_EQ(state.StartDate.value, 45123);
    EXPECT_EQ(state.StartHour, 13);
    EXPECT_EQ(state.StartMinute, 45);
}

} // namespace
} // namespace pelagon
