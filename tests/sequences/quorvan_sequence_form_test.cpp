/*
 * Drives the Quorvan sequence dialog without showing it: Typed fills the dialog's fields inside
 * ShowModal and presses OK, and each test then reads what Execute stored in
 * Sequences().QuorvanSettings. The fixture points NmsDirectory at a temporary folder and selects a
 * recorder before each test.
 */
#include "sequences/dialogs/quorvan_sequence_form.h"
#include "sequences/sequence_definition.h"
#include "sequences_fixture.h"
#include "support/recorder_setup.h"

#include <QTemporaryDir>

namespace pelagon {
namespace {

class QuorvanSequenceForm : public SequencesTest {
protected:
    void SetUp() override
    {
        SequencesTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        // Anything the dialog stores goes into the temporary folder, which is removed with the
        // fixture.
        Sequences().NmsDirectory = dir_.path();
        test::UseRecorder(static_cast<TLoggerType>(32), 10);
    }
    QTemporaryDir dir_;
};

// The dialog with the given run mode, slot and bulk minutes, OK pressed.
class Typed : public TDefNMSQuorvanForm {
public:
    int Mode = 0;
    int Slot = 0;
    int Bulk = 2;
    THms Shown{};

protected:
    bool ShowModal() override
    {
        // Taken before any field is typed, so it holds the interval Execute set up before the
        // dialog was shown.
        Shown = Interval;
        RunMode = Mode;
        TimeSlot = Slot;
        BulkMinutes = Bulk;
        Location.Latitude = {60, 30, 0};
        Location.Longitude = {24, 0, 36};
        Blink = true;
        return OKBtnClick();
    }
};

TEST_F(QuorvanSequenceForm, SlotsBulkAndLocationAreStored)
{
    const struct {
        int Slot;
        int Bulk;
        std::uint8_t Code;
        std::uint16_t Count;
    } cases[] = {{0, 2, 1, 6}, {1, 0, 2, 1}, {2, 59, 4, 177}, {3, 1, 8, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Slot);
        Typed form;
        form.Slot = c.Slot;
        form.Bulk = c.Bulk;
        ASSERT_TRUE(form.Execute(false, Now()));
        // Outside production the interval is fixed at 20 seconds.
        EXPECT_EQ(form.Shown, (THms{0, 0, 20}));
        const TQuorvanSettings &q = Sequences().QuorvanSettings;
        EXPECT_EQ(q.TimeSlot, c.Code);
        EXPECT_EQ(q.BulkStorageCount, c.Count);
        // 60 degrees 30 minutes is 60 + 30/60 = 60.5; 24 degrees 0 minutes 36 seconds is 24 +
        // 36/3600 = 24.01.
        EXPECT_FLOAT_EQ(q.ReleaseLatitude, 60.5f);
        EXPECT_FLOAT_EQ(q.ReleaseLongitude, 24.01f);
        EXPECT_TRUE(q.Blink);
    }
}

TEST_F(QuorvanSequenceForm, SimulationKeepsTheReleaseSettings)
{
    const TQuorvanSettings before = Sequences().QuorvanSettings;
    Typed form;
    form.Mode = 2;
    form.Slot = 3;
    ASSERT_TRUE(form.Execute(false, Now()));
    // Run mode 2 changes only RunMode: the slot, bulk minutes, location and blink that Typed
    // enters are not stored.
    TQuorvanSettings expected = before;
    expected.RunMode = 2;
    EXPECT_EQ(Sequences().QuorvanSettings, expected);
}

} // namespace
} // namespace pelagon
