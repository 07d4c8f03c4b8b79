/*
 * Tests the memory-calculation settings dialog and its helpers. DefCalcMode picks a dialog mode
 * from a recorder type and two flags. ApplyMemoryChoice writes a memory size and firmware version
 * into the core state. TDefCalcState.Load turns a remembered list index into a selection.
 * ExecuteDefCalcForm runs the modal form. Each dialog test queues its answer with AnswerNextDialog
 * before executing the form, because the answer is a zero-delay timer that only fires inside the
 * dialog's own event loop.
 */
#include "shell/settings_dialogs/def_calc_dialog.h"
#include "shell/settings_dialogs/def_calc_form.h"
#include "core/widgets/radio_group.h"

#include "core/model/model_table.h"
#include "core/model/type_tables.h"
#include "core/state/core_state.h"
#include "dialog_answer.h"
#include "sequences/sequence_state.h"
#include "support/logger_type_number.h"

#include <QCheckBox>
#include <QSpinBox>

using namespace pelagon;
using namespace pelagon::test;

namespace {

using test::Type;

TEST(DefCalcMode, ByLinkAndHowTheTypeWasChosen)
{
    // Rows as the code expects them: with the first flag set, type 7 gives the parameter mode and
    // type 5 gives -1, no mode at all. With the second flag set, types 5 and 10 both give the full
    // mode. With neither flag, type 14 gives the parameter mode and type 5 again gives -1.
    EXPECT_EQ(DefCalcMode(Type(7), true, false), DefCalcParameterMode);
    EXPECT_EQ(DefCalcMode(Type(5), true, false), -1);
    EXPECT_EQ(DefCalcMode(Type(5), false, true), DefCalcFullMode);
    EXPECT_EQ(DefCalcMode(Type(10), false, true), DefCalcFullMode);
    EXPECT_EQ(DefCalcMode(Type(14), false, false), DefCalcParameterMode);
    EXPECT_EQ(DefCalcMode(Type(5), false, false), -1);
}

class DefCalcTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // Set after the base SetUp, because that resets the core state and would clear the flag.
        // ResetDefCalcCT runs in both SetUp and TearDown, so its state never carries over from one
        // test into another.
        Core().CurrentLogger.NotConnected = true;
        ResetDefCalcCT();
    }
    void TearDown() override
    {
        ResetDefCalcCT();
        DialogTest::TearDown();
    }
};

// One table row: the recorder type, the index chosen in the size list, the burst flag, and the
// expected byte count and firmware version.
struct SizeCase {
    int Type;
    int Index;
    bool Burst;
    std::int32_t Bytes;
    std::uint8_t Firmware;
};

TEST_F(DefCalcTest, MemorySizeAndFirmwarePerTypeAndIndex)
{
    // Type 5 at index 2 appears twice: the burst flag leaves the size at 392874 and only moves the
    // firmware from 12 to 14.
    const SizeCase cases[]{
        {5, 2, false, 392874, 12},   {5, 2, true, 392874, 14},    {0, 4, true, 1048351, 22},
        {0, 0, false, 130859, 17},   {15, 1, false, 2096640, 14}, {16, 1, false, 16064, 8},
        {16, 2, false, 65216, 9},    {17, 0, true, 261575, 5},    {17, 1, false, 392379, 4},
        {19, 0, false, 261575, 4},   {25, 1, false, 67108864, 1}, {23, 1, false, 131070, 1},
    };
    for (const SizeCase &c : cases) {
        // Each row starts from a fresh state, so a firmware version written by the previous row
        // cannot satisfy this row's check.
        Reset();
        UseType(Type(c.Type));
        ASSERT_TRUE(ApplyMemoryChoice(Type(c.Type), c.Index, c.Burst, false)) << c.Type;
        EXPECT_EQ(Core().CalcMemorySize, c.Bytes) << c.Type << "/" << c.Index;
        EXPECT_EQ(Core().CurrentLogger.FirmwareVersion, c.Firmware) << c.Type << "/" << c.Index;
    }
}

TEST_F(DefCalcTest, IndexOutsideTheListLeavesTheSizeAlone)
{
    Core().CalcMemorySize = 123;
    // Type 7's list has two items (see the next test), so index 5 is rejected with false and the
    // stored 123 stays as it was.
    EXPECT_FALSE(ApplyMemoryChoice(Type(7), 5, false, false));
    EXPECT_EQ(Core().CalcMemorySize, 123);
}

TEST_F(DefCalcTest, RememberedIndexPastTheListSelectsTheLastItem)
{
    UseType(Type(7));
    // Remembered index 4 against type 7's two-item list is clamped to 1, the last item.
    Core().CalcMemorySizeIndex = 4;
    TDefCalcState state;
    state.Load(DefCalcFullMode);
    EXPECT_EQ(state.Selected, 1);
    EXPECT_EQ(state.Items(), (QStringList{"130 kb / 30 kmeas", "260 kb / 54 kmeas"}));
    // A negative remembered index for type 5 also loads as item 1.
    Core().CalcMemorySizeIndex = -1;
    UseType(Type(5));
    state.Load(DefCalcFullMode);
    EXPECT_EQ(state.Selected, 1);
    Core().CalcMemorySizeIndex = 0;
    // For type 16 even the in-range remembered index 0 is not used, and item 2 is selected.
    UseType(Type(16));
    state.Load(DefCalcFullMode);
    EXPECT_EQ(state.Selected, 2); // always the default
}

TEST_F(DefCalcTest, TypeWithoutTableTakesItsOwnMemory)
{
    UseType(Type(13));
    // Type 13 has no size list, so the radio group is empty. The stored size then comes straight
    // from the type table, and the index becomes 0.
    AnswerNextDialog<TDefCalcForm>([](TDefCalcForm &form) { EXPECT_EQ(form.RG->Count(), 0); });
    ASSERT_TRUE(ExecuteDefCalcForm(DefCalcFullMode));
    EXPECT_EQ(Core().CalcMemorySize, std::int32_t(RecorderTypes[Type(13)].MemorySize));
    EXPECT_EQ(Core().CalcMemorySizeIndex, 0);
}

TEST_F(DefCalcTest, Type17FirmwareFollowsTheBurstBox)
{
    UseType(Type(17));
    Core().CurrentLogger.FirmwareVersion = 5;
    // With the burst box checked and index 0, type 17 keeps firmware 5, the same as the table row
    // {17, 0, true, 261575, 5}.
    AnswerNextDialog<TDefCalcForm>([](TDefCalcForm &form) {
        EXPECT_TRUE(form.BurstChk->isChecked());
        form.RG->SetItemIndex(0);
    });
    ASSERT_TRUE(ExecuteDefCalcForm(DefCalcFullMode));
    EXPECT_EQ(Core().CalcMemorySize, 261575);
    EXPECT_EQ(Core().CurrentLogger.FirmwareVersion, 5);
}

TEST_F(DefCalcTest, CtBoxKeepsItsStateAlsoWhereHidden)
{
    UseType(Type(6));
    AnswerNextDialog<TDefCalcForm>([](TDefCalcForm &form) {
        // On type 6 the CT box is visible, and checking it sets the variant flag and suffix index
        // 3.
        EXPECT_TRUE(form.CT->isVisibleTo(&form));
        form.CT->setChecked(true);
    });
    ASSERT_TRUE(ExecuteDefCalcForm(DefCalcFullMode));
    EXPECT_TRUE(Core().CurrentLogger.VariantFlag);
    EXPECT_EQ(Core().ModelNameSuffixIndex, 3);

    UseType(Type(10));
    AnswerNextDialog<TDefCalcForm>([](TDefCalcForm &form) {
        // On type 10 the box is hidden but still shows the checked state from the first run. OK
        // keeps suffix 3 and stores only the NLogic value as TimeOnDeckPercent.
        EXPECT_FALSE(form.CT->isVisibleTo(&form));
        EXPECT_TRUE(form.CT->isChecked());
        EXPECT_TRUE(form.NLogic->isVisibleTo(&form));
        form.NLogic->setValue(25);
    });
    ASSERT_TRUE(ExecuteDefCalcForm(DefCalcFullMode));
    EXPECT_EQ(Core().CDSet.TimeOnDeckPercent, 25);
    EXPECT_EQ(Core().ModelNameSuffixIndex, 3);
}

TEST_F(DefCalcTest, ParameterModeStoresOnlyTheParameter)
{
    UseType(Type(7));
    Core().CalcMemorySize = 99;
    Core().CDSet.GpsScheduled = 300;
    AnswerNextDialog<TDefCalcForm>([](TDefCalcForm &form) {
        // Parameter mode hides the top panel and opens NGPS with the stored 300. OK writes only
        // GpsScheduled, so the size 99 and the reset index -1 stay.
        EXPECT_FALSE(form.TopPanel->isVisibleTo(&form));
        EXPECT_EQ(form.NGPS->value(), 300);
        form.NGPS->setValue(40);
    });
    ASSERT_TRUE(ExecuteDefCalcForm(DefCalcParameterMode));
    EXPECT_EQ(Core().CDSet.GpsScheduled, 40);
    EXPECT_EQ(Core().CalcMemorySize, 99);
    EXPECT_EQ(Core().CalcMemorySizeIndex, -1);
}

TEST_F(DefCalcTest, CancelChangesNothing)
{
    UseType(Type(5));
    // Cancelled after choosing item 3: the size keeps its fresh-start 0 and the index keeps -1.
    AnswerNextDialog<TDefCalcForm>([](TDefCalcForm &form) { form.RG->SetItemIndex(3); }, false);
    EXPECT_FALSE(ExecuteDefCalcForm(DefCalcFullMode));
    EXPECT_EQ(Core().CalcMemorySize, 0);
    EXPECT_EQ(Core().CalcMemorySizeIndex, -1);
}

} // namespace
