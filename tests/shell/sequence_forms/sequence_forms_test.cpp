// The sequence programming's Qt forms: the interval-mode question and the
// sleep behind its log form, against the software recorder.
#include "sequences/widgets/maintenance_forms.h"
#include "sequences/widgets/multi_interval_dialogs.h"

#include "core/services/message_box.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/test_application.h"
#include "recorder-sim/recorder_sim.h"
#include "sequences/sequence_services.h"
#include "sequences/sequence_state.h"
#include "support/fake_link.h"
#include "support/recorder_setup.h"
#include "support/recording_services.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include <gtest/gtest.h>

namespace pelagon {
namespace {

// FakeLink supplies the port used in the sleep test. SetUp installs the sequence services, the
// fake link and a message sink, keeping the previous sink. TearDown undoes this in reverse order
// and then reinstalls the recording sequence services.
class SequenceFormsTest : public ::testing::Test, protected testing::FakeLink {
protected:
    void SetUp() override
    {
        ResetCoreState();
        ResetLinkState();
        ResetSequenceState();
        InstallRecordingMainWindow();
        InstallSequenceServices();
        InstallFakeLink();
        // Every message box is answered IDOK, so no form waits on a user.
        previousSink_ = SetMessageSink([](const QString &, const QString &, int) { return IDOK; });
    }
    void TearDown() override
    {
        RemoveFakeLink();
        SetMessageSink(previousSink_);
        InstallRecordingSequenceServices();
        ResetCoreState();
        ResetLinkState();
        ResetSequenceState();
    }

    // A real QApplication is needed because the forms run modal event loops.
    test::ScopedApplication<QApplication> app;

private:
    TMessageSink previousSink_;
};

TEST_F(SequenceFormsTest, EnterCancelsTheIntervalModeQuestion)
{
    // The modal form blocks inside RunMeasIntervalModeForm, so the key press is queued with a zero
    // timer that fires inside the dialog's own event loop.
    QTimer::singleShot(0, [] {
        QWidget *dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Measurement intervals ");
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // Return goes to the dialog's default button. The false result shows that this button
        // cancels.
        QApplication::sendEvent(dialog, &enter);
    });
    bool multiple = false;
    EXPECT_FALSE(RunMeasIntervalModeForm(nullptr, multiple));
}

TEST_F(SequenceFormsTest, TheSleepRunsBehindItsLogForm)
{
    TCurrentLogger &logger = test::UseRecorder(TesselIrvaNr, 10);
    sim::TRecorderSim recorder(TesselIrvaNr, 1234, 10);
    logger.SetSerial(1234);
    logger.UpdateRecorderID();
    Core().RidImage = recorder.Rid();
    Core().RecorderOnLine = true;
    ASSERT_TRUE(port->Open(QString::fromLatin1(testing::FakePortPath), 9600));
    // Each byte written to the fake port is fed to the simulated recorder, and the simulator's
    // reply bytes and delay are sent back.
    port->SetFarEnd([&recorder](std::uint8_t byte) {
        const sim::TSimOutput out = recorder.Receive(byte);
        return TFakeRecorderPort::TReply{out.Bytes, out.DelayMs};
    });
    EXPECT_TRUE(RunActivateSleepMode(nullptr, false, false, 2, 0xFFFF, false));
    // Byte 45 of the simulator's register image now holds the 2 passed to RunActivateSleepMode, so
    // the write reached the far end.
    EXPECT_EQ(recorder.Rid()[45], 2);
}

} // namespace
} // namespace pelagon
