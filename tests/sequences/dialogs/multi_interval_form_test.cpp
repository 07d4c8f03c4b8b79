/*
 * Tests the multi-interval, two-interval, two-sensor and logic-level dialogs by driving each one
 * through Typed, which edits the loaded state and presses OK as a user would. An accepted dialog
 * writes SequenceSettings and the NMS file record under Sequences().Nms. A refused press shows a
 * correction box, and Cancel restores the settings as they were before Execute. Layout and mode
 * helpers are checked on their own.
 */
#include "sequences/dialogs/multi_interval_form.h"
#include "sequences/dialogs/two_sensor_forms.h"
#include "sequences_fixture.h"
#include "support/box_recorder.h"
#include "support/recorder_setup.h"

#include <QTemporaryDir>

#include <functional>

namespace pelagon {
namespace {

using test::BoxRecorder;
using test::UseRecorder;

// A dialog as a user answers it: edit runs on the loaded state, then OK is
// pressed until the dialog accepts, or Cancel after the first refusal.
template <class Form>
class Typed : public Form {
public:
    // Edit runs once before the first OK press. OkPresses counts presses, so 2 means one refusal
    // followed by acceptance.
    std::function<void(Form &)> Edit;
    bool CancelAfterRefusal = false;
    int OkPresses = 0;

    using Form::Rows;

protected:
    bool ShowModal() override
    {
        if (Edit)
            Edit(*this);
        for (;;) {
            ++OkPresses;
            // After a refusal the corrected values stay in the form, so the next press sees them.
            if (this->OKBtn2Click())
                return true;
            // A form that never takes OK fails the count, not the run.
            if (CancelAfterRefusal || OkPresses >= 5)
                return false;
        }
    }
};

// The fixture sets up a TesselHulmaNr recorder at firmware 17 with default multi-interval
// settings, and NMS output goes to a temporary directory.
class MultiIntervalForms : public SequencesTest {
protected:
    void SetUp() override
    {
        SequencesTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        Sequences().NmsDirectory = dir_.path();
        UseRecorder(TesselHulmaNr, 17);
        SetDefaultMultiIntervals();
    }
    QTemporaryDir dir_;
};

TEST_F(MultiIntervalForms, DefaultsRunRowsOneToSixTwiceThenSevenTwice)
{
    // Sequence entries name rows 1 to 7, and Dn is a row's count, 3600 for row 6.
    EXPECT_EQ(SequenceSettings().IntervalSequence, (TIntervalSequence{1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6, 7, 7}));
    EXPECT_EQ(SequenceSettings().IntervalRows[5].Dn, 3600);
}

TEST_F(MultiIntervalForms, ACorrectedRowKeepsTheDialogOpenAndIsStored)
{
    Typed<TDefDMNForm> form;
    form.Edit = [](TDefDMNForm &f) {
        f.Rows[0].Time = {0, 0, 7, 100};
        f.Rows[1].Time = {0, 5, 30, 10};
        f.Rows[4].Time = {0, 0, 0, 5}; // row 5 is not in the sequence
        f.Sequence = {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 7, 7};
    };
    BoxRecorder boxes;
    // The first OK corrects rows 1 and 2 and is refused; the second accepts.
    ASSERT_TRUE(form.Execute(false, Now()));
    EXPECT_EQ(form.OkPresses, 2);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].Caption, "Interval correction");
    EXPECT_TRUE(boxes.Boxes()[0].Text.startsWith("Only the combinations hour, min, sec or hour-min is allowed\r"
                                                 "Sec times number must be multiples of 60\r"));
    const TIntervalRows &rows = SequenceSettings().IntervalRows;
    // 7 s x 100 is stored as 7 s x 120, and 5 min 30 s loses its seconds.
    EXPECT_EQ(rows[0], (TIntervalRow{.Ds = 7, .Dn = 120}));
    EXPECT_EQ(rows[1], (TIntervalRow{.Dm = 5, .Dn = 10}));
    // Row 5 is in no step of the new sequence, and it is stored as 1 s x 3000 rather than as the
    // typed zero interval.
    EXPECT_EQ(rows[4], (TIntervalRow{.Ds = 1, .Dn = 3000}));
    const TNmsFileRecord &file = Sequences().Nms.File;
    EXPECT_EQ(file.NmsFileRows[0].Dn, 120);
    EXPECT_EQ(file.NmsFileSequence, (TIntervalSequence{1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 7, 7}));
    // NmsFileInterval1 and NmsFileInterval2 hold rows 1 and 2 as hours, minutes, seconds and
    // count.
    EXPECT_EQ(file.NmsFileInterval1, (std::array<std::uint16_t, 4>{0, 0, 7, 120}));
    EXPECT_EQ(file.NmsFileInterval2, (std::array<std::uint16_t, 4>{0, 5, 0, 10}));
    // The report row keeps the interval length in seconds.
    EXPECT_EQ(Sequences().Nms.NmsReportRows[0].IntervalSeconds, 7u);
}

TEST_F(MultiIntervalForms, CancelAfterACorrectionRestoresTheTable)
{
    const TIntervalRows before = SequenceSettings().IntervalRows;
    const TIntervalSequence sequenceBefore = SequenceSettings().IntervalSequence;
    Typed<TDefDMNForm> form;
    form.CancelAfterRefusal = true;
    form.Edit = [](TDefDMNForm &f) {
        f.Rows[0].Time = {0, 0, 7, 100};
        // On Cancel the sequence edit is dropped along with the rows.
        f.Sequence[0] = 7;
    };
    BoxRecorder boxes;
    EXPECT_FALSE(form.Execute(false, Now()));
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(SequenceSettings().IntervalRows, before);
    EXPECT_EQ(SequenceSettings().IntervalSequence, sequenceBefore);
}

TEST_F(MultiIntervalForms, VostrelTdBurstItemsMapToTheRowFlags)
{
    UseRecorder(VostrelTDNr, 3);
    SequenceSettings().IntervalRows[1].DB10 = true;
    Typed<TDefDMNForm> form;
    form.Edit = [](TDefDMNForm &f) {
        // The TD type shows the burst list, and a stored DB10 loads as item 2.
        EXPECT_TRUE(f.BurstShown);
        EXPECT_EQ(f.Rows[1].Burst, 2);
        f.Rows[0].Burst = 1;
        f.Rows[2].Burst = 3;
        f.Rows[2].Blink = true;
        // Burst items 1 to 3 set DB5, DB10 and DB15, and Blink sets Dbl; item 0 leaves row 2
        // without DB10.
        f.Rows[1].Burst = 0;
    };
    ASSERT_TRUE(form.Execute(false, Now()));
    const TIntervalRows &rows = Sequences().Nms.File.NmsFileRows;
    EXPECT_TRUE(rows[0].DB5);
    EXPECT_FALSE(rows[1].DB10);
    EXPECT_TRUE(rows[2].DB15);
    EXPECT_TRUE(rows[2].Dbl);
    EXPECT_EQ(form.BurstItems, (QStringList{"No", "5x", "10x", "15x"}));
}

TEST_F(MultiIntervalForms, TwoIntervalsAreCorrectedAndAlternate)
{
    UseRecorder(VostrelQVnr, 2);
    class Form : public TDefNMS2Form {
    protected:
        bool ShowModal() override
        {
            // 30 s x 61 is corrected to 62 and 1 h 5 s x 4 loses its seconds, so OK is refused
            // once.
            Intervals = {TRowTime{0, 0, 30, 61}, TRowTime{1, 0, 5, 4}};
            while (!OKBtnClick() && refusals < 5)
                ++refusals;
            return true;
        }

    public:
        int refusals = 0;
    } form;
    BoxRecorder boxes;
    ASSERT_TRUE(form.Execute(false, Now()));
    EXPECT_EQ(form.refusals, 1);
    EXPECT_EQ(SequenceSettings().TwoIntervals, (std::array<std::uint16_t, 8>{0, 0, 30, 62, 1, 0, 0, 4}));
    const TNmsFileRecord &file = Sequences().Nms.File;
    // The two intervals alternate through all 14 steps, and the rows follow the same pattern:
    // index 6 holds interval 1 and index 1 holds interval 2.
    EXPECT_EQ(file.NmsFileSequence, (TIntervalSequence{1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2}));
    EXPECT_EQ(file.NmsFileRows[6].Dn, 62);
    EXPECT_EQ(file.NmsFileRows[1].Dh, 1);
}

TEST_F(MultiIntervalForms, MeasurementIntervalModeOnlyOkAccepts)
{
    // The callback edits the mode, and its return value tells OK from Cancel.
    SequenceSettings().MultiIntervalMode = false;
    // Enter presses the default button, Cancel.
    EXPECT_FALSE(EditMeasIntervalMode([](bool &multiple) {
        multiple = true;
        return false;
    }));
    EXPECT_FALSE(SequenceSettings().MultiIntervalMode);

    // With NmsMultiMode on, switching shows a warning box before the mode is stored.
    SequenceSettings().NmsMultiMode = true;
    BoxRecorder boxes;
    EXPECT_TRUE(MeasurementIntervalCommand([](bool &multiple) {
        multiple = true;
        return true;
    }));
    EXPECT_TRUE(SequenceSettings().MultiIntervalMode);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].Caption, "Multimode is ON");
    EXPECT_EQ(boxes.Boxes()[0].Text, "Changing to a Single Interval may alter your Measurement Sequence Settings");
}

// ---- the two-sensor dialog ----

TEST_F(MultiIntervalForms, DepthRecorderCountersAreCorrected)
{
    UseRecorder(TesselZervaNr, 13);
    Typed<TDefDNMSTdPsForm> form;
    form.Edit = [](TDefDNMSTdPsForm &f) {
        // TdPs entries are {choice, counter}. The counters 4 and 6 break the Odd rule and become 5
        // and 7.
        f.Sequence = {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2};
        f.Rows[0].Time = {0, 1, 0, 100};
        f.TdPs[0] = {1, 4};
        f.Rows[1].Time = {0, 1, 0, 100};
        f.TdPs[1] = {1, 6};
        f.Rows[2].Time = {0, 1, 0, 100};
        f.TdPs[2] = {0, 0};
    };
    BoxRecorder boxes;
    ASSERT_TRUE(form.Execute(false, Now()));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(boxes.Texts()[0].startsWith("Only the 0,3,5,7,9..255 secondary counter values are allowed\r"
                                            "Secondary counter was corrected\r"));
    const TSequenceSettings &s = SequenceSettings();
    EXPECT_EQ(s.IntervalRows[0].Dg, 5);
    EXPECT_EQ(s.IntervalRows[0].Dn, 100);
    EXPECT_EQ(s.IntervalRows[1].Dg, 7);
    // Counter 7 also pulls the count from 100 to 98, a multiple of 7.
    EXPECT_EQ(s.IntervalRows[1].Dn, 98);
    // The choice 1 is kept as the primary value in both the settings and the NMS file.
    EXPECT_EQ(s.IntervalPrimary[0], 1);
    EXPECT_EQ(Sequences().Nms.File.NmsFilePrimary[1], 1);
    EXPECT_EQ(Sequences().Nms.File.NmsFileRows[1].Dg, 7);
    EXPECT_EQ(Sequences().Nms.File.NmsFileInterval[4], 5);
}

TEST_F(MultiIntervalForms, ANormalRowLosesItsCounter)
{
    UseRecorder(TesselZervaNr, 13);
    Typed<TDefDNMSTdPsForm> form;
    form.Edit = [](TDefDNMSTdPsForm &f) {
        f.Sequence.fill(1);
        f.Rows[0].Time = {0, 1, 0, 100};
        // A normal row, choice 0, with counter 9 is corrected to counter 0.
        f.TdPs[0] = {0, 9};
    };
    BoxRecorder boxes;
    ASSERT_TRUE(form.Execute(false, Now()));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(boxes.Texts()[0].startsWith("If Normal then secondary counter should be 0\r"));
    EXPECT_EQ(SequenceSettings().IntervalRows[0].Dg, 0);
}

TEST_F(MultiIntervalForms, LayoutPerFamily)
{
    const struct {
        TLoggerType Type;
        std::uint8_t Firmware;
        QString FirstItem;
        int Items;
        bool Seconds;
        int Width;
        QString Hint;
    } cases[] = {
        {TesselPRNr, 4, "TD-PR normal", 3, true, 617, ""},
        {TesselMagneticNr, 5, "TD-CompTilt normal", 3, true, 617, ""},
        {TesselTiltNr, 5, "TD-Tilt normal", 3, true, 710, ""},
        {TesselBirdNr, 7, "TL normal", 3, true, 617, "Secondary Counter values allowed are 0,3,7,11,15..255"},
        {TesselHeartRFnr, 7, "Normal Meas.(T + HR)", 2, false, 705, "Secondary Counter values allowed are 0,3,5..255"},
        {TesselHulmaRFNr, 7, "TD normal", 3, false, 617, "Secondary Counter values allowed are 0,3,5,7,9,11,13 ..255"},
        {TesselZervaNr, 14, "TD normal", 3, true, 650, "Secondary Counter values allowed are 0,3,5,7,9,11,13 ..255"},
    };
    for (const auto &c : cases) {
        // The layout depends on type and firmware; with the third argument true, TesselHeartRFnr
        // shows the seconds column too.
        const TTdPsLayout layout = TdPsLayoutFor(c.Type, c.Firmware, false);
        EXPECT_EQ(layout.ChoiceItems.value(0), c.FirstItem) << TypeNumber(c.Type);
        EXPECT_EQ(layout.ChoiceItems.size(), c.Items) << TypeNumber(c.Type);
        EXPECT_EQ(layout.SecondsShown, c.Seconds) << TypeNumber(c.Type);
        EXPECT_EQ(layout.IBoxWidth, c.Width) << TypeNumber(c.Type);
        EXPECT_EQ(layout.CounterHint, c.Hint) << TypeNumber(c.Type);
    }
    EXPECT_TRUE(TdPsLayoutFor(TesselHeartRFnr, 7, true).SecondsShown);
}

TEST_F(MultiIntervalForms, RadioRecordersTakeWholeMinutes)
{
    UseRecorder(TesselHulmaRFNr, 7);
    SequenceSettings().IntervalRows[0] = TIntervalRow{.Dm = 2, .Ds = 30, .Dn = 10};
    Typed<TDefDNMSTdPsForm> form;
    form.Edit = [](TDefDNMSTdPsForm &f) {
        // Seconds are hidden here and the stored 30 s is dropped on load, so the first OK already
        // accepts.
        EXPECT_FALSE(f.Layout.SecondsShown);
        EXPECT_EQ(f.Rows[0].Time.Seconds, 0);
        f.Sequence.fill(1);
    };
    ASSERT_TRUE(form.Execute(false, Now()));
    EXPECT_EQ(form.OkPresses, 1);
}

TEST_F(MultiIntervalForms, TiltOptionsFollowEachOther)
{
    UseRecorder(TesselTiltNr, 5);
    Typed<TDefDNMSTdPsForm> form;
    form.Edit = [](TDefDNMSTdPsForm &f) {
        // BClick with Option2 set turns Option1 on, and SbClick with Option1 off turns Option2
        // off, so the two options move together.
        f.TdPs[0].Option2 = true;
        f.BClick(0);
        EXPECT_TRUE(f.TdPs[0].Option1);
        f.TdPs[0].Option1 = false;
        f.SbClick(0);
        EXPECT_FALSE(f.TdPs[0].Option2);
        f.TdPs[1].Option2 = true;
        f.BClick(1);
    };
    ASSERT_TRUE(form.Execute(false, Now()));
    // Row 2's two options come out as Dacc and DB5 in the NMS file.
    EXPECT_TRUE(Sequences().Nms.File.NmsFileRows[1].Dacc);
    EXPECT_TRUE(Sequences().Nms.File.NmsFileRows[1].DB5);
}

TEST_F(MultiIntervalForms, LogicLevelChangeSwapsTheLabels)
{
    UseRecorder(TesselLogicNr, 2);
    TLogicLevelSetting &level = Sequences().LogicLevel;
    level.Change = false;
    level.Value = 25;
    level.FirstCalPoint = 1.26f;
    level.Reference = 1000;
    level.Factor = 33;
    // Registers 324 and 325 hold 900, high byte first.
    Core().RidImage[324] = 0x03;
    Core().RidImage[325] = 0x84; // 900
    Typed<TDefDNMSLForm> form;
    form.Edit = [](TDefDNMSLForm &f) {
        // With Change off the level box is hidden and the factory label shown; FirstPointDm is 13
        // with the calibration point set above.
        EXPECT_FALSE(f.LevelBoxShown);
        EXPECT_TRUE(f.FactoryLabelShown);
        EXPECT_EQ(f.FirstPointDm, 13);
        EXPECT_EQ(f.FactoryLabel, "Logic Level Factory Settings (dm): 46"); // 13 + 100 x 33 div 100
        EXPECT_EQ(f.LevelSpin, 25);
        f.ChangeLevel = true;
        // ChangeLevelClick swaps which of the two is shown, and the typed 40 is stored together
        // with Change.
        f.ChangeLevelClick();
        EXPECT_TRUE(f.LevelBoxShown);
        EXPECT_FALSE(f.FactoryLabelShown);
        f.LevelSpin = 40;
    };
    ASSERT_TRUE(form.Execute(false, Now()));
    EXPECT_TRUE(level.Change);
    EXPECT_EQ(level.Value, 40);
}

} // namespace
} // namespace pelagon
