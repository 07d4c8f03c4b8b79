/*
 * Drives the two-sensor single-interval dialog through subclasses whose ShowModal records what the
 * dialog showed, types the values and presses OK. Each test then checks the sequence settings, the
 * NMS file words and rows, the radio and heart options, and any message boxes. BoxRecorder keeps
 * the boxes shown while it lives, so each case creates one before Execute. The last test opens the
 * dialog for every type, firmware and production setting and compares the whole listing with a
 * stored text file.
 */
#include "sequences/dialogs/single_two_sensor_form.h"
#include "sequences/sequence_definition.h"
#include "sequences_fixture.h"
#include "support/box_recorder.h"
#include "support/fixture_listing.h"
#include "support/recorder_setup.h"

#include <QTemporaryDir>

namespace pelagon {
namespace {

using test::BoxRecorder;
using test::UseRecorder;

// The dialog as a user answers it: the values typed, then OK pressed until
// the dialog accepts.
class TypedTwoSensorForm : public TDefNMSTDPSForm {
public:
    // Ten minutes by default, which every case not setting Typed uses.
    THms Typed{0, 10, 0};
    int TypedPsdef = 0;
    int TypedCounter = 0;
    // Counts calls to OKBtnClick, including refused ones.
    int OkPresses = 0;
    // What the dialog showed when it opened.
    bool ShownSeconds = true;
    QStringList ShownItems;

protected:
    bool ShowModal() override
    {
        ShownSeconds = SecondsShown;
        ShownItems = ChoiceItems;
        Interval = Typed;
        Psdef = TypedPsdef;
        Counter = TypedCounter;
        // A refused press may have corrected the counter, so OK is pressed again. The cap of 5
        // ends the loop when every press is refused.
        do
            ++OkPresses;
        while (!OKBtnClick() && OkPresses < 5);
        // This returns true even when no press was accepted, so Execute's result does not show a
        // refusal; OkPresses does.
        return true;
    }
};

class SingleTwoSensorForm : public SequencesTest {
protected:
    void SetUp() override
    {
        SequencesTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        Sequences().NmsDirectory = dir_.path();
    }
    QTemporaryDir dir_;
};

TEST_F(SingleTwoSensorForm, TheCounterIsCorrectedAndTheCountFollowsIt)
{
    // Count is checked in SingleCount and in NmsFileInterval1[3], and StoredCounter in
    // NmsFileRows[6].Dg. For example, type 4 with psdef 1 and counter 4 stores 5 and a count of
    // 65535, after one box and two presses.
    const struct {
        int Type;
        std::uint8_t Firmware;
        int Psdef;
        int Counter;
        int StoredPrimary;
        int StoredCounter;
        std::uint16_t Count;
        const char *Box; // first line of the correction, or none
    } cases[] = {
        {4, 17, 1, 4, 1, 5, 65535, "Only values 0,3,5,7,9 -> 255 are allowed "},
        {4, 17, 1, 1, 1, 3, 65535, "Only values 0,3,5,7,9 -> 255 are allowed "},
        {4, 17, 1, 7, 1, 7, 65534, nullptr},
        {4, 17, 1, 0, 1, 0, 65534, nullptr},
        {4, 17, 0, 9, 0, 0, 65535, nullptr}, // "TD normal": silently 0
        {22, 10, 2, 5, 2, 7, 65534, "Only values 0,3,7,11 -> 255 are allowed "},
        {22, 10, 1, 0, 1, 0, 65532, nullptr},
        {11, 10, 1, 1, 1, 2, 65534, "1 is not allowed "},
        {23, 11, 0, 0, 1, 1, 65535, nullptr}, // below firmware 12 no "normal" mode
        {23, 12, 0, 0, 0, 0, 65535, nullptr},
        {24, 10, 0, 0, 0, 1, 65535, nullptr},
        {24, 10, 1, 1, 1, 1, 65535, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.Type << " psdef " << c.Psdef << " counter " << c.Counter);
        // Selects each row's type and firmware before a new form opens on it.
        UseRecorder(static_cast<TLoggerType>(c.Type), c.Firmware);
        TypedTwoSensorForm form;
        form.TypedPsdef = c.Psdef;
        form.TypedCounter = c.Counter;
        BoxRecorder boxes;
        ASSERT_TRUE(form.Execute(false, Now()));
        const TSequenceSettings &s = SequenceSettings();
        EXPECT_EQ(s.SinglePrimary, c.StoredPrimary);
        EXPECT_EQ(s.SingleSecondaryCount, c.StoredCounter);
        EXPECT_EQ(s.SingleCount, c.Count);
        EXPECT_EQ(Sequences().Nms.File.NmsFileInterval1[3], c.Count);
        EXPECT_EQ(Sequences().Nms.File.NmsFileRows[6].Dg, c.StoredCounter);
        // Two presses when the first was refused with a correction box, one when the values were
        // accepted at once.
        EXPECT_EQ(form.OkPresses, c.Box ? 2 : 1);
        if (c.Box) {
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_EQ(boxes.Boxes()[0].Caption, "Secondary counter error");
            EXPECT_TRUE(boxes.Boxes()[0].Text.startsWith(QString::fromLatin1(c.Box)));
        } else {
            EXPECT_TRUE(boxes.Boxes().empty());
        }
    }
}

TEST_F(SingleTwoSensorForm, HeartAndRfTypesTakeWholeMinutes)
{
    // These types open with seconds hidden and two choice items, so {0,5,0} is typed as whole
    // minutes.
    for (int type : {23, 24, 26, 27, 29}) {
        SCOPED_TRACE(type);
        UseRecorder(static_cast<TLoggerType>(type), 12);
        TypedTwoSensorForm form;
        form.Typed = {0, 5, 0};
        ASSERT_TRUE(form.Execute(false, Now()));
        EXPECT_FALSE(form.ShownSeconds);
        EXPECT_EQ(form.ShownItems.size(), 2);
    }
    // Production mode is switched on only after the loop, and it brings the seconds field back for
    // type 24.
    Core().ProductionMode = true;
    UseRecorder(static_cast<TLoggerType>(24), 12);
    TypedTwoSensorForm production;
    ASSERT_TRUE(production.Execute(false, Now()));
    EXPECT_TRUE(production.ShownSeconds);
}

TEST_F(SingleTwoSensorForm, AnRfIntervalBeyondSixteenBitsIsRefused)
{
    UseRecorder(static_cast<TLoggerType>(24), 10);
    TypedTwoSensorForm form;
    // 99 hours is 5940 minutes. Times 12 that exceeds 65535, so every press is refused until the
    // cap of 5.
    form.Typed = {99, 0, 0};
    form.TypedPsdef = 1;
    form.TypedCounter = 12; // 5940 minutes x 12 = 71280
    BoxRecorder boxes;
    // The result is not checked, since ShowModal returns true even when every press was refused.
    form.Execute(false, Now());
    EXPECT_EQ(form.OkPresses, 5);
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_EQ(boxes.Boxes()[0].Caption, "Secondary counter error");

    TypedTwoSensorForm fits;
    fits.Typed = {99, 0, 0};
    fits.TypedPsdef = 1;
    // 5940 times 11 fits 16 bits, so the first press is accepted and the product is stored.
    fits.TypedCounter = 11; // 65340
    ASSERT_TRUE(fits.Execute(false, Now()));
    EXPECT_EQ(fits.OkPresses, 1);
    EXPECT_EQ(Sequences().Nms.Options.RfIntervalMinutes, 65340);
}

TEST_F(SingleTwoSensorForm, ExtraHeartMeasurementsNeedTheHigherSampling)
{
    UseRecorder(static_cast<TLoggerType>(23), 12);
    // The stored filter is the item plus one. Item 4 gives 5, where extra measurements are
    // refused, and item 5 gives 6, where they are kept.
    for (const auto &[item, stored] : {std::pair{4, false}, std::pair{5, true}}) {
        class Extra : public TDefNMSTDPSForm {
        public:
            int Item = 0;

        protected:
            bool ShowModal() override
            {
                Interval = {0, 10, 0};
                // Nothing else is typed, so the filter item and the ticked box are the only inputs
                // that vary.
                HeartFilterItem = Item;
                ExtraMeas.Checked = true;
                return OKBtnClick();
            }
        } form;
        form.Item = item;
        ASSERT_TRUE(form.Execute(false, Now()));
        EXPECT_EQ(Sequences().Nms.Options.HeartFilter, item + 1);
        EXPECT_EQ(Sequences().Nms.Options.HeartExtraMeasurements, stored);
    }
}

} // namespace
} // namespace pelagon

namespace pelagon {
namespace {

// Writes the name, the three flags run together with no separator, then the caption, on one line.
QString OptionText(const char *name, const TDefNMSTDPSForm::TOption &o)
{
    return QStringLiteral("%1 %2%3%4 %5").arg(QLatin1String(name)).arg(o.Shown).arg(o.Enabled).arg(o.Checked)
        .arg(o.Caption);
}

// The dialog opened and answered with every box ticked and the normal
// choice: what it showed, then what it stored.
class ListedTwoSensorForm : public TDefNMSTDPSForm {
public:
    QStringList Shown;

protected:
    bool ShowModal() override
    {
        // The first line holds the panels' visibility, the second the choice items joined by '|'
        // plus the counter hint, and then one line per option.
        Shown << QStringLiteral("seconds %1 period %2 heart %3 rf %4 levref %5 counter %6")
                     .arg(SecondsShown).arg(PeriodShown).arg(HeartShown).arg(RfOptionsShown).arg(LevRefShown)
                     .arg(CounterEnabled)
              << ChoiceItems.join(u'|') + u' ' + CounterHint
              << OptionText("savebuffer", SaveBuffer) << OptionText("heartblink", HeartBlink)
              << OptionText("blink", Blink) << OptionText("mincross", MinCross) << OptionText("heartrf", HeartRf)
              << OptionText("extra", ExtraMeas);
        // The normal choice with counter 0 and reference 7, and every option box ticked, so the
        // listing shows which ticks each type keeps.
        Interval = {0, 10, 0};
        Psdef = 0;
        Counter = 0;
        LevRef = 7;
        for (TOption *o : {&SaveBuffer, &HeartBlink, &Blink, &MinCross, &HeartRf, &ExtraMeas})
            o->Checked = true;
        return OKBtnClick();
    }
};

TEST_F(SingleTwoSensorForm, EveryTypeShowsAndStoresItsOwnOptions)
{
    QStringList listing;
    // Each type is tried at firmware 1, 5 and 14, with production mode off and on.
    for (int t = 0; t < int(LoggerTypeCount); ++t) {
        // The placeholder row has no images to open a dialog on.
        if (static_cast<TLoggerType>(t) == ltHalvane)
            continue;
        for (const int firmware : {1, 5, 14}) {
            for (const bool production : {false, true}) {
                UseRecorder(static_cast<TLoggerType>(t), static_cast<std::uint8_t>(firmware));
                Core().ProductionMode = production;
                // Cleared before each run, so the stored values come from this run alone.
                Sequences().Nms.Options = {};
                ListedTwoSensorForm form;
                // The result goes into the listing rather than an assertion, so the stored file
                // fixes it for each combination.
                const bool stored = form.Execute(false, Now());
                const TSingleIntervalOptions &o = Sequences().Nms.Options;
                // Row 0 of the NMS file carries the per-row bits printed after the options.
                const TIntervalRow &row = Sequences().Nms.File.NmsFileRows[0];
                listing << QStringLiteral("type %1 firmware %2 production %3").arg(t).arg(firmware).arg(production)
                        << form.Shown
                        << QStringLiteral("stored %1 rfblink %2 shift %3 hrbuffer %4 hrrf %5 blink %6 filter %7 "
                                          "extra %8 acc %9")
                               .arg(stored).arg(o.RfBlink).arg(o.RfMinuteShift).arg(o.HeartSaveBuffer)
                               .arg(o.HeartRfOn).arg(o.MeasurementBlink).arg(o.HeartFilter)
                               .arg(o.HeartExtraMeasurements).arg(o.UnfilteredAcc)
                        << QStringLiteral("burst %1 levref %2 row %3%4%5%6%7%8")
                               .arg(o.BurstOn).arg(o.LevelReference).arg(row.Dsb).arg(row.Drf).arg(row.Dbl)
                               .arg(row.Dacc).arg(row.DB10).arg(row.DB5);
            }
        }
    }
    // The joined listing must match the stored file exactly, trailing newline included.
    test::ExpectListing(QStringLiteral("sequences/single_two_sensor_per_type.txt"), listing.join(u'\n') + u'\n');
}

} // namespace
} // namespace pelagon
