/*
 * Tests the GPS interval rules and the dialogs that apply them. CheckGpsRow and CheckStdi judge a
 * row and the STDI time, return finding bits and correct values in place. CheckGpsSequenceEntry
 * judges a row against the GPS row before it and builds two message lines. The dialog tests
 * override ShowModal to type values and press OK, then check the sequence settings, the NMS file
 * record and Core().CDSet.
 */
#include "sequences/dialogs/gps_forms.h"
#include "sequences/sequence_services.h"
#include "sequences_fixture.h"
#include "support/box_recorder.h"
#include "support/recorder_setup.h"

#include <QTemporaryDir>

namespace pelagon {
namespace {

using test::BoxRecorder;
using test::UseRecorder;

TEST(GpsRules, StdiAndIntervalFindings)
{
    // Times are {hours, minutes, seconds, count}. A Counter of 0 means no GPS measurement, and
    // StdiAfter is the Stdi left in the row after the check.
    const struct {
        const char *Name;
        TRowTime Interval;
        bool Primary;
        int Counter;
        int Stdi;
        TRowTime StdiTime;
        int Findings;
        int CorrectionHours, CorrectionMinutes;
        int StdiAfter;
    } cases[] = {
        {"STDI fits in minutes", {0, 10, 0, 1}, false, 10, StdiAlways, {0, 4, 0, 1}, 0, 0, 4, StdiAlways},
        {"STDI too big", {0, 5, 0, 1}, false, 10, StdiAlways, {0, 4, 0, 1}, GpsTooBigFinding, 0, 0, StdiAlways},
        {"STDI in hours", {2, 0, 0, 1}, false, 10, StdiAlways, {1, 30, 0, 1}, 0, 1, 0, StdiAlways},
        // The too-big test comes before the hour test.
        {"longer than the interval", {1, 0, 0, 1}, false, 10, StdiAlways, {1, 30, 0, 1}, GpsTooBigFinding, 0, 0,
         StdiAlways},
        {"hour mismatch", {1, 32, 0, 1}, false, 10, StdiAlways, {1, 30, 0, 1}, GpsHourMismatchFinding, 0, 0,
         StdiAlways},
        {"no GPS with Always", {0, 10, 0, 1}, false, 0, StdiAlways, {0, 4, 0, 1}, GpsSiNeverFinding, 0, 0, StdiNever},
        {"GPS primary with seconds", {0, 0, 30, 2}, true, 0, StdiNever, {0, 4, 0, 1}, GpsPrimaryFinding, 0, 0,
         StdiNever},
        {"GPS secondary with seconds", {0, 0, 30, 2}, false, 10, StdiNever, {0, 4, 0, 1}, GpsSecondaryFinding, 0, 0,
         StdiNever},
        {"H > 0 and M = 1", {2, 1, 0, 1}, false, 10, StdiNever, {0, 4, 0, 1}, GpsHourFinding, 0, 0, StdiNever},
    };
    // With no finding, a 4-minute STDI gives a correction of 0 h 4 min for a 10-minute interval,
    // and a 1:30 STDI gives 1 h 0 min for a 2-hour one. Every refused case leaves 0 h 0 min.
    for (const auto &c : cases) {
        TGpsRow row{c.Interval, c.Counter, c.Primary, c.Stdi};
        TGpsCorrection correction;
        EXPECT_EQ(CheckGpsRow(row, c.StdiTime, false, correction), c.Findings) << c.Name;
        EXPECT_EQ(correction.Hours, c.CorrectionHours) << c.Name;
        EXPECT_EQ(correction.Minutes, c.CorrectionMinutes) << c.Name;
        // A row without GPS loses Always: its Stdi becomes StdiNever, along with
        // GpsSiNeverFinding.
        EXPECT_EQ(row.Stdi, c.StdiAfter) << c.Name;
    }
    // 30 s x 3 = 90 s is not a whole number of minutes, so the count is raised to 4, giving 120 s.
    TRowTime stdi{0, 0, 30, 3};
    EXPECT_EQ(CheckStdi(stdi, false), GpsStdiFinding);
    EXPECT_EQ(stdi.Count, 4);
    TRowTime zero{0, 0, 0, 7};
    // With the second argument true a zero STDI becomes 10 s, and the count 7 drops to 6 so that
    // 10 x 6 = 60 s.
    EXPECT_EQ(CheckStdi(zero, true), GpsStdiFinding);
    EXPECT_EQ(zero, (TRowTime{0, 0, 10, 6}));
}

TEST(GpsRules, SequenceEntries)
{
    // gps is the row before the checked one; its Counter of 10 marks it as a GPS row.
    const TGpsRow gps{{0, 10, 0, 6}, 10, false, StdiAlways};
    const TRowTime stdi{0, 4, 0, 1};
    const struct {
        const char *Name;
        TGpsRow Current;
        QString Line1;
        QString Line2;
        std::array<std::uint16_t, 4> Correction;
    } cases[] = {
        {"minutes only", {{0, 10, 0, 6}, 0, false, StdiNever}, "", "", {0, 4, 0, 0}},
        {"H > 0 and M = 1 after GPS", {{2, 1, 0, 6}, 0, false, StdiNever},
         "Not allowed to have GPS meas. in sequence.nr/interval.nr: 14/1",
         "and followed by (H > 0) and (M = 1) in sequence.nr/interval.nr: 1/2", {}},
        {"once after always", {{0, 10, 0, 6}, 0, false, StdiAlways}, "", "", {0, 4, 0, 0}},
        {"too short", {{0, 5, 0, 1}, 0, false, StdiNever},
         "SI interval is too big to be corrected in sequence.nr/interval.nr: 1/2", "", {}},
        {"seconds", {{0, 0, 30, 20}, 0, false, StdiNever}, "", "", {0, 0, 8, 0}},
        {"minutes and count", {{0, 3, 0, 5}, 0, false, StdiNever}, "", "", {0, 1, 1, 0}},
    };
    for (const auto &c : cases) {
        // The arguments 1, 14, 2, 1 put the checked row at sequence/interval 1/2 and the GPS row
        // at 14/1. Line1 names the GPS row and Line2 the checked one.
        const TSequenceCheck check = CheckGpsSequenceEntry(1, 14, 2, 1, c.Current, gps, stdi);
        EXPECT_EQ(check.Line1, c.Line1) << c.Name;
        EXPECT_EQ(check.Line2, c.Line2) << c.Name;
        // The correction is compared only when the entry has no finding.
        if (!check.Found()) {
            EXPECT_EQ(check.Correction.Bytes(), c.Correction) << c.Name;
        }
    }
    // An Only Once row followed by an Always row is refused; here the two rows sit at 2/5 and 3/4.
    TGpsRow once = gps;
    once.Stdi = StdiOnce;
    const TSequenceCheck onceThenAlways =
        CheckGpsSequenceEntry(3, 2, 4, 5, TGpsRow{{0, 10, 0, 6}, 0, false, StdiAlways}, once, stdi);
    EXPECT_EQ(onceThenAlways.Line1, "Not allowed to have \"SI=Only Once\" in sequence.nr/interval.nr: 2/5");
    EXPECT_EQ(onceThenAlways.Line2, "and followed by \"SI=Always\" in sequence.nr/interval.nr: 3/4");
}

// The fixture sets up a TesselGPSNr recorder at firmware 10 with default GPS multi-interval
// settings, and NMS output goes to a temporary directory.
class GpsForms : public SequencesTest {
protected:
    void SetUp() override
    {
        SequencesTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        Sequences().NmsDirectory = dir_.path();
        UseRecorder(TesselGPSNr, 10);
        SetDefaultGpsMultiIntervals();
    }
    QTemporaryDir dir_;
};

TEST_F(GpsForms, TheSingleDialogStoresItsCorrection)
{
    class Form : public TDefGPSForm {
    public:
        int Presses = 0;

    protected:
        // The first OK is refused because STDI 30 s x 3 is corrected to a count of 4, and the
        // second press accepts. Stopping at 5 presses ends a dialog that never accepts.
        bool ShowModal() override
        {
            Interval.Time = {0, 10, 0, SingleIntervalCount};
            Interval.Counter = 10;
            Interval.GpsPrimary = false;
            Interval.Stdi = StdiAlways;
            Options.Stdi = {0, 0, 30, 3};
            do
                ++Presses;
            while (!OKBtnClick() && Presses < 5);
            return true;
        }
    } form;
    BoxRecorder boxes;
    ASSERT_TRUE(form.Execute(false, Now()));
    EXPECT_EQ(form.Presses, 2);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].Caption, "Interval correction");
    const TSequenceSettings &s = SequenceSettings();
    // The corrected count 4 lands in GpsSpecialInterval[3], and CDSet gets 4 x 30 s = 120 s.
    EXPECT_EQ(s.GpsSpecialInterval[3], 4);
    EXPECT_EQ(s.GpsCorrection, (std::array<std::uint16_t, 4>{0, 2, 0, 0}));
    EXPECT_EQ(s.GpsDoSpecial, StdiAlways);
    // The NMS file record carries the same correction as the settings.
    EXPECT_EQ(Sequences().Nms.File.NmsFileGps.Correction, s.GpsCorrection);
    EXPECT_EQ(Core().CDSet.SiCount, 4);
    EXPECT_EQ(Core().CDSet.SiSeconds, 120);
}

TEST_F(GpsForms, CancelAfterAFindingRestoresTheRows)
{
    const TIntervalRows before = SequenceSettings().IntervalRows;
    class Form : public TDefMGPSForm {
    protected:
        bool ShowModal() override
        {
            // Row 2 has 30 s x 2 and a GPS counter, which raises the secondary finding.
            // OKBtn2Click refuses, and ShowModal returns that false as Cancel.
            Rows[0].Row.Time = {0, 10, 0, 6};
            Rows[1].Row = {{0, 0, 30, 2}, 10, false, StdiNever};
            return OKBtn2Click();
        }
    } form;
    BoxRecorder boxes;
    EXPECT_FALSE(form.Execute(false, Now()));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].Caption, "GPS secondary correction");
    // The rows edited in the dialog are dropped, and the settings equal the copy taken before
    // Execute.
    EXPECT_EQ(SequenceSettings().IntervalRows, before);
}

TEST_F(GpsForms, TheSevenIntervalDialogStoresTheCorrectionsOfTheSequence)
{
    class Form : public TDefMGPSForm {
    protected:
        bool ShowModal() override
        {
            // Every row is valid with a 4-minute STDI, so no box is shown and OK accepts at once.
            for (auto &row : Rows)
                row.Row = {{0, 10, 0, 6}, 10, false, StdiAlways};
            Options.Stdi = {0, 4, 0, 1};
            Sequence.fill(1);
            return OKBtn2Click();
        }
    } form;
    BoxRecorder boxes;
    ASSERT_TRUE(form.Execute(false, Now()));
    EXPECT_TRUE(boxes.Boxes().empty());
    const TSequenceSettings &s = SequenceSettings();
    EXPECT_EQ(s.MgpsCorrection[0], (std::array<std::uint16_t, 4>{0, 4, 0, 0}));
    EXPECT_EQ(s.MgpsSpecial[3], StdiAlways);
    // A row's counter of 10 is stored in the NMS file row as Dg.
    EXPECT_EQ(Sequences().Nms.File.NmsFileRows[2].Dg, 10);
    EXPECT_EQ(Core().CDSet.SiCount, 1);
}

TEST_F(GpsForms, ReceiveCodeFormatsGoIntoTheConversionsBlock)
{
    Core().GpsReceiveFormatBlock = {1, 0, 60, 20, 0};
    EXPECT_FALSE(SequenceServices().EditGpsReceiveCodeFormats());
    // The view receives the current block, whose BK is the 60 set above. It edits the values in
    // place and returns true to accept them.
    SetGpsReceiveFormatView([](TGpsPositionEdit &values) {
        EXPECT_EQ(values.BK, 60);
        values = {0, 1, 45, 170, 3};
        return true;
    });
    EXPECT_TRUE(SequenceServices().EditGpsReceiveCodeFormats());
    // The view is cleared so later code starts without it.
    SetGpsReceiveFormatView({});
    EXPECT_EQ(Core().GpsReceiveFormatBlock, (TGpsOptionBlock{0, 1, 45, 170, 3}));
}

} // namespace
} // namespace pelagon
