/*
 * Opens the logic-level single-interval dialog through a subclass whose ShowModal plays the user,
 * then checks what reaches the sequence settings. The fixture points NmsDirectory at a fresh
 * temporary directory, so files written during the run land there. It also selects recorder type 9
 * at firmware 10.
 */
#include "sequences/dialogs/single_logic_form.h"
#include "sequences/sequence_definition.h"
#include "sequences_fixture.h"
#include "support/recorder_setup.h"

#include <QTemporaryDir>

namespace pelagon {
namespace {

class SingleLogicForm : public SequencesTest {
protected:
    void SetUp() override
    {
        SequencesTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        Sequences().NmsDirectory = dir_.path();
        test::UseRecorder(static_cast<TLoggerType>(9), 10);
    }
    QTemporaryDir dir_;
};

// The level is stored only while "Change logic level" is checked.
TEST_F(SingleLogicForm, TheLevelIsKeptOnlyWhenChanged)
{
    // The stored flag starts opposite to the user's choice, so each pass must flip it. The stored
    // level 5 shows whether the typed 42 replaced it.
    for (const bool change : {false, true}) {
        SCOPED_TRACE(change);
        Sequences().LogicLevel.Value = 5;
        Sequences().LogicLevel.Change = !change;
        class Typed : public TDefNMSLForm {
        public:
            bool Change = false;
            bool BoxShownAtOpen = false;

        protected:
            bool ShowModal() override
            {
                // Recorded before any typing, this shows that the box follows the Change flag
                // stored at open.
                BoxShownAtOpen = LevelBoxShown;
                Interval = {0, 1, 0};
                ChangeLevel = Change;
                // The click handler runs after the box is set, the order in which a real click
                // would arrive.
                ChangeLevelClick();
                // 42 is typed on both passes. It may reach the settings only when the box is
                // ticked.
                LevelSpin = 42;
                return OKBtnClick();
            }
        } form;
        form.Change = change;
        ASSERT_TRUE(form.Execute(false, Now()));
        EXPECT_EQ(form.BoxShownAtOpen, !change);
        EXPECT_EQ(Sequences().LogicLevel.Change, change);
        EXPECT_EQ(Sequences().LogicLevel.Value, change ? 42 : 5);
        // The typed one-minute interval reaches SingleInterval[1] whatever the level choice.
        EXPECT_EQ(SequenceSettings().SingleInterval[1], 1);
    }
}

} // namespace
} // namespace pelagon
