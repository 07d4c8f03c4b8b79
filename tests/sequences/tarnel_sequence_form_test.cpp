/*
 * Checks that the Tarnel transmitter form stores what the user sets. A subclass replaces the modal
 * step: it records the transmission time and blink state the form showed, types a pulse setting,
 * ticks TestTP and Blink, and then runs the form's own OK handler. The fixture points the sequence
 * folder at a temporary directory and selects a not-connected recorder before each case.
 */
#include "sequences/dialogs/tarnel_sequence_form.h"
#include "sequences/sequence_state.h"
#include "sequences_fixture.h"
#include "support/recorder_setup.h"

#include <QTemporaryDir>

namespace pelagon {
namespace {

using test::UseRecorder;

// The user sets the transmitter's controls and presses OK.
class TarnelForm : public TDefNMSTarnelForm {
public:
    TDateTime ShownTransmission;
    bool ShownBlink = false;
    TTarnelTxPulseSetting Typed{710, 1800, 0x2A};

protected:
    bool ShowModal() override
    {
        ShownTransmission = TransmissionTime;
        ShownBlink = BlinkShown;
        Pulse = Typed;
        TestTP = true;
        Blink = true;
        // The form's own OK handler decides the outcome, so Execute returns whatever that handler
        // returns.
        return OKBtnClick();
    }
};

class TarnelSequenceForm : public SequencesTest {
protected:
    void SetUp() override
    {
        SequencesTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        Sequences().NmsDirectory = dir_.path();
        UseRecorder(static_cast<TLoggerType>(33), 17).NotConnected = true;
    }
    QTemporaryDir dir_;
};

TEST_F(TarnelSequenceForm, StoresPulseTestTpBlinkAndTransmissionTime)
{
    TarnelForm form;
    ASSERT_TRUE(form.Execute(false, Now()));
    const TTarnelTxSequenceSettings &tarnel = Sequences().TarnelTx;
    EXPECT_EQ(tarnel.Pulse, (TTarnelTxPulseSetting{710, 1800, 0x2A}));
    EXPECT_TRUE(tarnel.TestTP);
    EXPECT_TRUE(tarnel.Blink);
    EXPECT_TRUE(form.ShownBlink);
    // A transmission time before the start is moved to the start.
    EXPECT_EQ(form.ShownTransmission, form.FrameStart);
    EXPECT_EQ(tarnel.TransmissionTime, form.FrameStart);
}

TEST_F(TarnelSequenceForm, ALaterTransmissionTimeIsKept)
{
    TarnelForm form;
    // TDateTime values count days, so this is thirty days after now, well past the frame start.
    form.TransmissionTime = TDateTime(Now().value + 30);
    const TDateTime later = form.TransmissionTime;
    ASSERT_TRUE(form.Execute(false, Now()));
    EXPECT_EQ(Sequences().TarnelTx.TransmissionTime, later);
}

} // namespace
} // namespace pelagon
