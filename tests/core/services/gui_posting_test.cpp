/*
 * Tests posting from worker threads to GUI receivers. Static calls on TF10GuiUpdate,
 * TNMS_GuiUpdate and TData2PC_GuiUpdate queue records. TGuiReceivers::Attach ties each receiver to
 * the QObject window that owns it. Records are delivered only when the GUI thread processes
 * events, in the order they were posted. The fake receivers note each call as text and check they
 * are called on the application's thread. The tests cover ordering, logging of sequence lines,
 * dropped posts after a window closes or a receiver is detached, and posts left queued when the
 * application ends or when there is no application.
 */
#include "core/services/gui_posting.h"

#include "core/services/event_log.h"
#include "log_test_home.h"
#include "test_application.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QObject>
#include <QThread>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace pelagon;

namespace {

// Receivers that note each call as text; every call must come on the GUI thread.
class Recorder {
public:
    void Note(const QString &call)
    {
        // Fails the test if a call is delivered on any thread other than the one that owns the
        // application.
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        calls.append(call);
    }
    QStringList calls;
};

class FakeStatusBar : public IMainFormStatusReceiver, public Recorder {
public:
    // The record arrives as a unique_ptr, so the receiver takes ownership of it.
    void SetStatusText(std::unique_ptr<RMainForm_StatusBar> record) override
    {
        Note(QStringLiteral("Status %1 %2").arg(record->Panel).arg(record->Text));
    }
};

class FakeConnectWindow : public IF10FormReceiver, public Recorder {
public:
    void AddLine(std::unique_ptr<F10Form_Text> record) override { Note("AddLine " + record->Text); }
    void EnableCancel(bool flag) override { Note(flag ? "EnableCancel on" : "EnableCancel off"); }
    void ReplaceLastLine(std::unique_ptr<F10Form_Text> record) override { Note("ReplaceLastLine " + record->Text); }
    void SetModalResult(int result) override { Note(QStringLiteral("SetModalResult %1").arg(result)); }
};

class FakeSequenceWindow : public INMSFormReceiver, public Recorder {
public:
    void AddLine(std::unique_ptr<RNMSForm_Text> record) override { Note("AddLine " + record->Text); }
    void ReplaceLastLine(std::unique_ptr<RNMSForm_Text> record) override { Note("ReplaceLastLine " + record->Text); }
    void EnableClose(bool flag) override { Note(flag ? "EnableClose on" : "EnableClose off"); }
    void CloseWithOk() override { Note("CloseWithOk"); }
};

// Joining before any events are processed means every post is queued first. Delivery then happens
// on the test's thread.
void RunJoinedWorker(const std::function<void()> &body)
{
    std::thread worker(body);
    worker.join();
}

class GuiPostingTest : public ::testing::Test {
protected:
    test::TemporaryHome home;
    // Declared before the windows and the fakes, so the application outlives them. Its reset in
    // one test ends it early.
    test::ScopedCoreApplication app;
    // The windows: owners of the receivers.
    std::unique_ptr<QObject> mainWindow = std::make_unique<QObject>();
    std::unique_ptr<QObject> connectWindow = std::make_unique<QObject>();
    std::unique_ptr<QObject> sequenceWindow = std::make_unique<QObject>();
    FakeStatusBar statusBar;
    FakeConnectWindow connect;
    FakeSequenceWindow sequence;

    GuiPostingTest()
    {
        // Each window is the owner whose destruction stops delivery to its receiver, as the
        // closed-window test shows.
        TGuiReceivers::Attach(mainWindow.get(), &statusBar);
        TGuiReceivers::Attach(connectWindow.get(), &connect);
        TGuiReceivers::Attach(sequenceWindow.get(), &sequence);
    }

    ~GuiPostingTest() override
    {
        // The detach calls in the destructor body run before any member is destroyed, so no fake
        // is still attached once it is gone.
        TGuiReceivers::Detach(&statusBar);
        TGuiReceivers::Detach(&connect);
        TGuiReceivers::Detach(&sequence);
    }
};

TEST_F(GuiPostingTest, ConnectWorkerPostsArriveInOrderOnTheGuiThread)
{
    RunJoinedWorker([] {
        TF10GuiUpdate::AddLine("Connecting to recorder");
        TF10GuiUpdate::ReplaceLastLine("Connecting to recorder..\tOK");
        TF10GuiUpdate::EnableCancel(false);
        // A status text posted by the connect worker goes to the main window's status bar, not to
        // the connect window.
        TF10GuiUpdate::SetStatusText("On-line", 2);
        TF10GuiUpdate::SetModalResult(ModalResultOk);
    });
    // Nothing has arrived yet even after the join, because delivery waits for the event loop.
    EXPECT_TRUE(connect.calls.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(connect.calls, QStringList({"AddLine Connecting to recorder", "ReplaceLastLine Connecting to recorder..\tOK",
                                          "EnableCancel off", "SetModalResult 1"}));
    EXPECT_EQ(statusBar.calls, QStringList({"Status 2 On-line"}));
}

TEST_F(GuiPostingTest, SequenceWorkerPostsAndLogsItsLines)
{
    RunJoinedWorker([] {
        TNMS_GuiUpdate::AddLine("Writing settings");
        TNMS_GuiUpdate::ReplaceLastLine("Writing settings..\tFault");
        TNMS_GuiUpdate::EnableClose(true);
        // Empty status text is still delivered, and is noted as "Status 2 ".
        TNMS_GuiUpdate::SetStatusText("", 2);
    });
    QCoreApplication::processEvents();
    EXPECT_EQ(sequence.calls, QStringList({"AddLine Writing settings", "ReplaceLastLine Writing settings..\tFault",
                                           "EnableClose on"}));
    EXPECT_EQ(statusBar.calls, QStringList({"Status 2 "}));

    QFile log(EventLog::LogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    // Two lines plus the empty tail after the final LF. Only AddLine and ReplaceLastLine are
    // logged (the latter as "LastLine"), not EnableClose or the status text.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith("]NMS AddLine\tWriting settings\r"));
    EXPECT_TRUE(lines[1].endsWith("]NMS LastLine\tWriting settings..\tFault\r"));
}

TEST_F(GuiPostingTest, RetrievalWorkerSetsTheStatusBar)
{
    RunJoinedWorker([] { TData2PC_GuiUpdate::SetStatusText("Retrieving", 1); });
    QCoreApplication::processEvents();
    EXPECT_EQ(statusBar.calls, QStringList({"Status 1 Retrieving"}));
}

TEST_F(GuiPostingTest, PostsToAWindowClosedBeforeDeliveryAreDropped)
{
    RunJoinedWorker([] {
        for (int i = 0; i < 100; ++i)
            TF10GuiUpdate::AddLine(QStringLiteral("line %1").arg(i));
        TF10GuiUpdate::SetModalResult(ModalResultFault);
    });
    // Destroying the window before events are processed drops all 101 queued posts for it.
    connectWindow.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(connect.calls.isEmpty());

    // A worker still running after its window closed posts into nothing.
    RunJoinedWorker([] { TF10GuiUpdate::AddLine("late line"); });
    QCoreApplication::processEvents();
    EXPECT_TRUE(connect.calls.isEmpty());

    // The next window gets only what is posted to it.
    QObject nextWindow;
    FakeConnectWindow next;
    // A receiver attached later gets neither the dropped posts nor the late line, only what is
    // posted after it is attached.
    TGuiReceivers::Attach(&nextWindow, &next);
    RunJoinedWorker([] { TF10GuiUpdate::AddLine("next line"); });
    QCoreApplication::processEvents();
    EXPECT_EQ(next.calls, QStringList({"AddLine next line"}));
    TGuiReceivers::Detach(&next);
}

TEST_F(GuiPostingTest, ADetachedReceiverGetsNothingMore)
{
    // Posted from the GUI thread itself, but still queued, so detaching before events are
    // processed stops it.
    TF10GuiUpdate::AddLine("before");
    TGuiReceivers::Detach(&connect);
    QCoreApplication::processEvents();
    EXPECT_TRUE(connect.calls.isEmpty());

    // Detaching another receiver leaves the attached one alone.
    FakeSequenceWindow other;
    // Detaching a receiver that was never attached leaves the attached sequence receiver working.
    TGuiReceivers::Detach(&other);
    TNMS_GuiUpdate::EnableClose(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(sequence.calls, QStringList({"EnableClose off"}));
}

TEST_F(GuiPostingTest, PostsStillQueuedWhenTheApplicationEndsAreFreed)
{
    RunJoinedWorker([] {
        TF10GuiUpdate::AddLine("never shown");
        TNMS_GuiUpdate::AddLine("never shown");
        TData2PC_GuiUpdate::SetStatusText("never shown", 0);
    });
    // Ends the application while three posts are still queued. None of them reaches a fake.
    app.reset();
    EXPECT_TRUE(connect.calls.isEmpty());
    EXPECT_TRUE(sequence.calls.isEmpty());
    EXPECT_TRUE(statusBar.calls.isEmpty());
}

TEST(GuiPosting, WithoutApplicationPostsAreDropped)
{
    // A plain TEST, outside the fixture, so no application exists. Each post must return without
    // effect.
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    TF10GuiUpdate::AddLine("nowhere");
    TF10GuiUpdate::SetStatusText("nowhere", 2);
    TData2PC_GuiUpdate::SetStatusText("nowhere", 2);
    TNMS_GuiUpdate::EnableClose(true);
}

} // namespace
