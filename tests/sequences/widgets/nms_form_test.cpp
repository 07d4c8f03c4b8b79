// The start window over what the start's worker sends, and a start run from
// it against a recorder that does not answer.
#include "sequences/widgets/nms_form.h"

#include "core/services/gui_posting.h"
#include "core/services/message_box.h"
#include "core/state/core_state.h"
#include "core/state/link_state.h"
#include "core/test_application.h"
#include "link/device/link_object.h"
#include "sequences/sequence_services.h"
#include "sequences/sequence_state.h"
#include "support/fake_link.h"
#include "support/recorder_setup.h"
#include "support/recording_services.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace pelagon {
namespace {

class NmsFormTest : public ::testing::Test, protected testing::FakeLink {
protected:
    void SetUp() override
    {
        // Each case starts from reset core, link and sequence state, with recording services and
        // the fake link installed.
        ResetCoreState();
        ResetLinkState();
        ResetSequenceState();
        InstallRecordingMainWindow();
        InstallRecordingSequenceServices();
        InstallFakeLink();
        // Every message box is answered with OK and never shown.
        previousSink_ = SetMessageSink([](const QString &, const QString &, int) { return IDOK; });
    }
    void TearDown() override
    {
        // Teardown undoes SetUp in reverse order: the fake link goes first, then the previous sink
        // is restored, then the state is reset.
        RemoveFakeLink();
        SetMessageSink(previousSink_);
        ResetCoreState();
        ResetLinkState();
        ResetSequenceState();
    }

    // The start window is a widget, so each case needs its own QApplication.
    test::ScopedApplication<QApplication> app;

private:
    TMessageSink previousSink_;
};

TEST_F(NmsFormTest, CloseOnlyAfterAFailureAndOkClosesByItself)
{
    TNMSForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Start New Measurement Sequence"));
    EXPECT_EQ(form.StopButton()->text(), QStringLiteral("Close"));
    EXPECT_FALSE(form.StopButton()->isEnabled());
    // The two replacements leave a single line, and the add puts a second line after it; the log
    // is read after processEvents.
    TNMS_GuiUpdate::ReplaceLastLine(QStringLiteral("Retrieving recorder ID"));
    TNMS_GuiUpdate::ReplaceLastLine(QStringLiteral("Retrieving recorder ID..\tOK"));
    TNMS_GuiUpdate::AddLine(QStringLiteral("Testing recorder ID"));
    QCoreApplication::processEvents();
    EXPECT_EQ(form.LogText(), QStringLiteral("Retrieving recorder ID..\tOK\nTesting recorder ID"));

    form.show();
    // Reject is ignored while Close is disabled.
    form.reject();
    EXPECT_TRUE(form.isVisible()) << "nothing closes it while the start runs";
    TNMS_GuiUpdate::EnableClose(true);
    QCoreApplication::processEvents();
    form.StopButton()->click();
    EXPECT_FALSE(form.isVisible());
    // Clicking Close also sets the stop flag on the link's delay. It is cleared here so that later
    // cases do not begin already stopped.
    EXPECT_TRUE(ComForm().Delay().Stopped()) << "Close stops whatever exchange still runs";
    ComForm().Delay().ClearStopped();

    TNMSForm second;
    second.show();
    // CloseWithOk accepts the shown form without any click.
    TNMS_GuiUpdate::CloseWithOk();
    QCoreApplication::processEvents();
    EXPECT_FALSE(second.isVisible());
    EXPECT_EQ(second.result(), QDialog::Accepted);
}

TEST_F(NmsFormTest, AStartThatFailsLeavesTheLogOpenUntilClose)
{
    test::UseRecorder(TesselHulmaNr, 12);
    ASSERT_TRUE(port->Open(QString::fromLatin1(testing::FakePortPath), 9600));
    // A short command timeout is passed to the link, so the unanswered ID request fails quickly.
    Link().CommandTout = 50;
    ComForm().ApplyCommandTimeout();
    QString log;
    QTimer closer;
    // StartNewMeasurementSequence runs its form modally. This timer polls every 10 ms, and once
    // Close becomes enabled after the failure, it saves the log and clicks Close.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *form = qobject_cast<TNMSForm *>(widget); form && form->StopButton()->isEnabled()) {
                log = form->LogText();
                form->StopButton()->click();
            }
    });
    closer.start(10);
    // The recorder never answers, so the start returns 0, and the log holds only the failed ID
    // step.
    EXPECT_EQ(StartNewMeasurementSequence(), 0);
    EXPECT_EQ(log, QStringLiteral("Retrieving recorder ID..\tFault"));
}

} // namespace
} // namespace pelagon
