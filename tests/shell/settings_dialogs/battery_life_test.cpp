/*
 * Tests the battery-life code in layers. It checks the pure conversions (percent to a 16-bit
 * fraction, the recorder date from a register image, and the fraction written into an image). It
 * then checks TBatteryLifeCalc's sleep and measuring estimate, and the six-step wizard built from
 * injectable actions. Finally it drives TBatteryLifeForm through AnswerNextDialog. The dialog
 * fixture clears BatteryLifeState and the NMS definer around each test, so a form kept from one
 * test never shows in the next.
 */
#include "shell/settings_dialogs/battery_life_dialog.h"
#include "shell/settings_dialogs/battery_life_form.h"
#include "shell/settings_dialogs/battery_life_wizard.h"

#include "core/model/model_table.h"
#include "core/model/type_tables.h"
#include "core/state/core_state.h"
#include "dialog_answer.h"
#include "sequences/sequence_state.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

using namespace pelagon;
using namespace pelagon::test;

namespace {

TEST(BatteryLife, PercentGivesTheFractionRoundedHalfToEven)
{
    EXPECT_EQ(FractionFromPercent(100), 65535);
    EXPECT_EQ(FractionFromPercent(50), 32768); // 32767.5
    EXPECT_EQ(FractionFromPercent(0), 0);
    // 1 % of 65535 is 655.35, which rounds to 655; 100 % gives the full 65535.
    EXPECT_EQ(FractionFromPercent(1), 655);
}

TEST(BatteryLife, RecorderDateOutOfRangeCountsAsTheFirstOf2000)
{
    RegisterImage rid(60);
    // Bytes 12, 13 and 14 are read as day, month and year after 2000, as the 2024-06-15 case
    // shows. Day 40 with month 0 cannot be a date, so the whole date becomes 2000-01-01.
    rid[12] = 40;
    rid[13] = 0;
    rid[14] = 120;
    EXPECT_EQ(RecorderBatteryDate(rid), EncodeDate(2000, 1, 1));
    rid[12] = 15;
    rid[13] = 6;
    rid[14] = 24;
    EXPECT_EQ(RecorderBatteryDate(rid), EncodeDate(2024, 6, 15));
    // April has no 31st. Here only the day falls back to 1, while the year and month are kept.
    rid[12] = 31;
    rid[13] = 4;
    EXPECT_EQ(RecorderBatteryDate(rid), EncodeDate(2024, 4, 1));
}

TEST(BatteryLife, RecorderDateInTheFutureMeansNoSleep)
{
    TBatteryLifeCalc calc;
    // The recorder date comes after the second date, so the span is negative and counts as no
    // sleep at all.
    calc.Sleep(TesselZervaNr, EncodeDate(2030, 1, 1), EncodeDate(2025, 1, 1));
    EXPECT_EQ(calc.SleepWeeks, 0);
    EXPECT_EQ(calc.SleepUsedPercent, 0);
}

TEST(BatteryLife, MeasuringWeeksReplaceSleepingWeeks)
{
    const TLoggerType type = TesselZervaNr;
    const double capacity = RecorderTypes[type].BatteryCapacity;
    ASSERT_GT(capacity, 0);
    TBatteryLifeCalc calc;
    // 70 days after the recorder date is exactly ten weeks.
    calc.Sleep(type, EncodeDate(2020, 1, 1), TDateTime(EncodeDate(2020, 1, 1).value + 70)); // ten weeks
    EXPECT_DOUBLE_EQ(calc.SleepWeeks, 10);

    // More measuring than sleeping weeks: only the measuring counts.
    calc.Recalculate(type, 20, 0.01L * capacity);
    // 20 weeks at 1 % of capacity per week is 20 % used, which exceeds the ten sleeping weeks. 80
    // % left gives 65535 × 0.8 = 52428.
    EXPECT_EQ(calc.UsedPercent, 20);
    EXPECT_EQ(calc.LeftPercent, 80);
    EXPECT_EQ(calc.NewFraction, 52428);

    // Above 100 % shows 100 and leaves 0.
    calc.Recalculate(type, 5, 0.5L * capacity);
    // 5 weeks at 50 % is 250 %, which is clamped to 100 % used, 0 left and a fraction of 0.
    EXPECT_EQ(calc.UsedPercent, 100);
    EXPECT_EQ(calc.LeftPercent, 0);
    EXPECT_EQ(calc.NewFraction, 0);
}

TEST(BatteryLife, StepFiveWritesTheFractionUnsigned)
{
    RegisterImage image(60);
    // The fraction is stored low byte first: 0x34 at 16 and 0x12 at 17. Byte 45 is set to 1 as
    // well.
    PutBatteryFraction(image, 0x1234);
    EXPECT_EQ(image[17], 0x12);
    EXPECT_EQ(image[16], 0x34);
    EXPECT_EQ(image[45], 1);
    PutBatteryFraction(image, 65535);
    // 65535 writes 0xFF twice, with no sign handling in the way.
    EXPECT_EQ(image[17], 0xFF);
    EXPECT_EQ(image[16], 0xFF);
}

TEST(BatteryLifeWizard, SixStepsInOrderPassingTheChosenFraction)
{
    std::vector<std::uint16_t> written;
    bool restarted = false;
    TBatteryWizardActions actions;
    actions.SelectRecorderType = [] { return 1; };
    actions.InsertRecorder = [] { return 1; };
    actions.ConnectRecorder = [] { return 1; };
    actions.AskBatteryLife = [](std::uint16_t &fraction) {
        fraction = 32768;
        return true;
    };
    actions.WriteBatteryLife = [&written](std::uint16_t fraction) {
        written.push_back(fraction);
        return true;
    };
    actions.AskRepeat = [] { return true; };
    actions.PostRestart = [&restarted] { restarted = true; };
    const std::vector<TBatteryWizardStep> steps = BatteryLifeWizardSteps(actions);
    QStringList captions;
    for (const TBatteryWizardStep &step : steps) {
        captions.append(step.Caption);
        // Each step returns 1 when its action succeeds. The fraction chosen in the ask step
        // reaches the write step, and answering yes to repeat calls PostRestart.
        EXPECT_EQ(step.Run(), 1) << step.Caption.toStdString();
    }
    EXPECT_EQ(captions, (QStringList{"Recorder Type", "Insert Recorder", "Connection", "Set New Battery Life",
                                     "Write Battery Life To Recorder", "Repeat Wizard"}));
    EXPECT_EQ(written, std::vector<std::uint16_t>{32768});
    EXPECT_TRUE(restarted);
}

TEST(BatteryLifeWizard, CancelOrAFailedWriteEndsTheWizard)
{
    TBatteryWizardActions actions;
    actions.AskBatteryLife = [](std::uint16_t &) { return false; };
    actions.WriteBatteryLife = [](std::uint16_t) { return false; };
    std::uint16_t fraction = 7;
    // A cancelled ask returns 0 and leaves the caller's fraction untouched at 7.
    EXPECT_EQ(BatteryWizardSetBatteryLife(actions, fraction), 0);
    EXPECT_EQ(fraction, 7);
    EXPECT_EQ(BatteryWizardWriteBatteryLife(actions, fraction), 0);
    actions.AskRepeat = [] { return false; };
    // Declining to repeat still returns 1, unlike a cancel or a failed write.
    EXPECT_EQ(BatteryWizardRepeat(actions), 1);
}

class BatteryLifeDialogTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // BatteryLifeState keeps the form between calls, so it is reset here and again in
        // TearDown.
        BatteryLifeState() = {};
        UseType(TesselZervaNr);
    }
    void TearDown() override
    {
        BatteryLifeState() = {};
        SetBatteryNmsDefiner({});
        DialogTest::TearDown();
    }
};

TEST_F(BatteryLifeDialogTest, OpensWithTheLastEstimateAndOkGivesTheFraction)
{
    Core().BatteryCalcResult.BatteryNowPercent = 50;
    std::uint16_t fraction = 0;
    AnswerNextDialog<TBatteryLifeForm>([](TBatteryLifeForm &form) {
        // FullBatterySwitch is set only while the form is open and cleared after it closes. The
        // spin box starts from the last estimate, 50 %, which gives the fraction 32768.
        EXPECT_TRUE(Core().FullBatterySwitch);
        EXPECT_EQ(form.UserTotBattLeft->value(), 50);
        EXPECT_EQ(form.RecorderDefBattLeftlb->text(), "50");
        // "xxx" stands in the calculated label until a calculation runs.
        EXPECT_EQ(form.CalcbattleftLb->text(), "xxx");
        EXPECT_FALSE(form.Weeks->isEnabled());
    });
    ASSERT_TRUE(ExecuteBatteryLifeForm(fraction));
    EXPECT_EQ(fraction, 32768);
    EXPECT_FALSE(Core().FullBatterySwitch);

    // The form is kept: the percentage typed last time shows again.
    Core().BatteryCalcResult.BatteryNowPercent = 10;
    AnswerNextDialog<TBatteryLifeForm>([](TBatteryLifeForm &form) {
        // The kept form still shows 50, not the new estimate of 10.
        EXPECT_EQ(form.UserTotBattLeft->value(), 50);
        form.UserTotBattLeft->setValue(100);
    });
    ASSERT_TRUE(ExecuteBatteryLifeForm(fraction));
    EXPECT_EQ(fraction, 65535);
}

TEST_F(BatteryLifeDialogTest, OkBeforeCalculateNmsStaysOpen)
{
    int defined = 0;
    SetBatteryNmsDefiner([&defined] {
        ++defined;
        // Each definer call sets the weekly usage to 10 % of capacity.
        Sequences().WeeklyBatteryUsage = 0.1L * RecorderTypes[TesselZervaNr].BatteryCapacity;
        return true;
    });
    // A recorder date in the future: no sleeping weeks.
    Core().RidImage = RegisterImage(60);
    // Day 1, month 1, year 99 is 2099, later than today, so the sleep usage shows 0.
    Core().RidImage[12] = 1;
    Core().RidImage[13] = 1;
    Core().RidImage[14] = 99;
    std::uint16_t fraction = 0;
    AnswerNextDialog<TBatteryLifeForm>([](TBatteryLifeForm &form) {
        EXPECT_EQ(form.CalcSleepUsedLb->text(), "0");
        form.CalcFromNMSRb->setChecked(true);
        form.Weeks->setValue(3);
        // Choosing to calculate from NMS means OK does nothing until the NMS button has produced a
        // result.
        form.accept();
        EXPECT_TRUE(form.isVisible()); // nothing calculated yet
        form.UseNmsBtn->click();
        EXPECT_EQ(form.NmsPerWeekLb->text(), "10.00");
        // 3 weeks at 10 % is 30 % used, leaving 70.
        EXPECT_EQ(form.CalcbattleftLb->text(), "70");
    });
    ASSERT_TRUE(ExecuteBatteryLifeForm(fraction));
    EXPECT_EQ(defined, 1);
    EXPECT_EQ(fraction, FractionFromPercent(70));
}

TEST_F(BatteryLifeDialogTest, CancelGivesNothing)
{
    std::uint16_t fraction = 11;
    // The false argument cancels the dialog, so the value typed is discarded, the fraction stays
    // 11 and the switch is cleared.
    AnswerNextDialog<TBatteryLifeForm>([](TBatteryLifeForm &form) { form.UserTotBattLeft->setValue(3); }, false);
    EXPECT_FALSE(ExecuteBatteryLifeForm(fraction));
    EXPECT_EQ(fraction, 11);
    EXPECT_FALSE(Core().FullBatterySwitch);
}

} // namespace
