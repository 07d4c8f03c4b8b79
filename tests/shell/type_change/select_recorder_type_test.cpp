/*
 * Tests SelectNewRecorderType with stub pick and change callbacks. It also tests how
 * ResetAfterTypeChange resets core, conversion, shell, sequence and RID-decoding options, and
 * which type TNewRecState preselects. TearDown resets the conversion, sequence and RID-decoding
 * state that these tests change.
 */
#include "shell/type_change/select_recorder_type.h"

#include "conversion/state/conversion_state.h"
#include "core/images/rid_ranges.h"
#include "sequences/sequence_state.h"
#include "shell/main_frame_state.h"
#include "shell_fixture.h"

namespace pelagon::test {
namespace {

class SelectRecorderTypeTest : public ShellFixture {
protected:
    void TearDown() override
    {
        ResetConversionState();
        ResetSequenceState();
        ResetRidDecoding();
        ShellFixture::TearDown();
    }
};

TEST_F(SelectRecorderTypeTest, WizardStepPassesWhileOnLineAndKeepsTheCurrentType)
{
    int changes = 0;
    int dialogs = 0;
    // pick counts the dialogs it stands for and answers OK without changing the chosen type.
    const auto pick = [&](const std::vector<TLoggerType> &, TLoggerType &) { return ++dialogs, true; };
    const auto change = [&](TLoggerType) { ++changes; };
    Core().RecorderOnLine = true;
    // In the wizard step, with the recorder on line, the step passes with 1 and no dialog is
    // shown.
    EXPECT_EQ(SelectNewRecorderType(WizardStepMode, pick, change), 1);
    EXPECT_EQ(dialogs, 0);
    Core().RecorderOnLine = false;
    EXPECT_EQ(SelectNewRecorderType(WizardStepMode, pick, change), 1);
    // Off line, the wizard step still gives 1 and changes nothing.
    EXPECT_EQ(changes, 0);
    // From the File menu, an OK from the picker calls change once.
    EXPECT_EQ(SelectNewRecorderType(FileMenuMode, pick, change), 1);
    EXPECT_EQ(changes, 1);
    // A picker that returns false gives 0.
    EXPECT_EQ(SelectNewRecorderType(FileMenuMode, [](auto &, auto &) { return false; }, change), 0);
}

TEST_F(SelectRecorderTypeTest, TypeChangeLeavesTheOptionsOfANewRecorder)
{
    Core().OldImageCTD = true;
    Conversion().OutOfRange.DvOorMethod = 2;
    Conversion().Formulas.FreezeDef.UseFreeze = true;
    Shell().SeqReconNr = 4;
    Sequences().Nms.Options.HeartExtraMeasurements = true;
    RidDecoding().BackupImageLoaded = true;
    ResetAfterTypeChange(TesselSarvoNr);
    EXPECT_FALSE(Core().OldImageCTD);
    EXPECT_EQ(Conversion().OutOfRange.DvOorMethod, 0);
    // The freeze definition goes back to false, 1, 100, 19.49.
    EXPECT_EQ(Conversion().Formulas.FreezeDef, (TFreezeDef{false, 1, 100, 19.49L}));
    EXPECT_EQ(Shell().SeqReconNr, 0);
    EXPECT_TRUE(Core().CurrentLogger.NotConnected);
    EXPECT_TRUE(Core().RemoveFutureTimestamps);
    EXPECT_FALSE(Sequences().Nms.Options.HeartExtraMeasurements);
    EXPECT_FALSE(RidDecoding().BackupImageLoaded);
}

TEST(NewRecState, CurrentTypePreselectedElseTheFirst)
{
    TNewRecState state;
    state.Load({TesselSarvoNr, TesselCTDNr}, TesselCTDNr);
    // The current type, CTD, is preselected at its place, index 1.
    EXPECT_EQ(state.Selected, 1);
    EXPECT_TRUE(state.Names.at(1).endsWith(QStringLiteral(" & Tessel CT")));
    state.Load({TesselSarvoNr, TesselCTDNr}, TesselGPSNr);
    // A current type that is not in the list falls back to the first entry.
    EXPECT_EQ(state.Selected, 0);
}

} // namespace
} // namespace pelagon::test
