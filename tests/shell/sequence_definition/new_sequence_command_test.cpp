#include "core/state/core_state.h"
#include "sequences/sequence_state.h"
#include "shell/sequence_definition/new_sequence_command.h"
#include "support/box_recorder.h"
#include "support/recorder_setup.h"
#include "support/recording_services.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelagon {
namespace {

using test::BoxRecorder;
using test::UseRecorder;

class NewSequenceCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetCoreState();
        ResetSequenceState();
        InstallRecordingMainWindow();
        ASSERT_TRUE(dir_.isValid());
        // QTemporaryDir deletes the folder when the fixture is destroyed, so each test starts with
        // an empty NMS directory.
        Sequences().NmsDirectory = dir_.path();
    }
    void TearDown() override
    {
        // Clears every form class a test here may register, because the runners capture stack
        // variables such as the modes vector.
        for (const TNmsFormClass c : {TNmsFormClass::DefNMS, TNmsFormClass::DefDMN, TNmsFormClass::DefNMSTDPS})
            SetNmsDialogRunner(c, {});
        ResetSequenceState();
        ResetCoreState();
    }
    QTemporaryDir dir_;
};

// The menu's answers reach the dialog as single (1 - 1) and multiple (2 - 1).
TEST_F(NewSequenceCommand, TheAnswerMinusOneChoosesTheMode)
{
    UseRecorder(static_cast<TLoggerType>(4), 17);
    std::vector<bool> modes;
    // The runner records MultiIntervalMode at the moment the dialog would open, so the vector
    // shows what each menu answer set.
    const TNmsDialogRunner runner = [&](bool, TDateTime) {
        modes.push_back(Sequences().Nms.Settings.MultiIntervalMode);
        return true;
    };
    SetNmsDialogRunner(TNmsFormClass::DefNMS, runner);
    SetNmsDialogRunner(TNmsFormClass::DefDMN, runner);
    BoxRecorder boxes;
    EXPECT_TRUE(NewMeasurementSequenceDefinition([] { return 1; }));
    EXPECT_TRUE(NewMeasurementSequenceDefinition([] { return 2; }));
    // Answer 0 gives false and never reaches a runner, which is why modes ends with only two
    // entries.
    EXPECT_FALSE(NewMeasurementSequenceDefinition([] { return 0; }));
    EXPECT_EQ(modes, (std::vector<bool>{false, true}));
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(NewSequenceCommand, AnOnLineRecorderIsRemindedHowToStart)
{
    UseRecorder(static_cast<TLoggerType>(24), 1);
    Core().RecorderOnLine = true;
    SetNmsDialogRunner(TNmsFormClass::DefNMSTDPS, [](bool, TDateTime) { return true; });
    BoxRecorder boxes;
    bool asked = false;
    // With the recorder on line the menu callback is never consulted, yet the call still succeeds
    // in single-interval mode and shows one reminder box.
    EXPECT_TRUE(NewMeasurementSequenceDefinition([&] { asked = true; return 2; }));
    EXPECT_FALSE(asked);
    EXPECT_FALSE(Sequences().Nms.Settings.MultiIntervalMode);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].Text, "To start the recorder choose: <Recorder\\Start New Measurement Sequence>");
    EXPECT_EQ(boxes.Boxes()[0].Caption, "Remember!");
}

} // namespace
} // namespace pelagon
