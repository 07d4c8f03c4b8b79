// The waiting window's pause, which turns the event loop on the GUI thread,
// ends when the lock's thread raises the wake from its own thread, not at
// the end of its interval: the replacement goes on the moment it has the
// folder. A wake raised before the pause turns its loop (the lock's thread
// took the folder between the wait's last look and its pause) is kept too.
#include "shell/folder_wait_window.h"

#include "core/test_application.h"
#include "platform/folder_lock.h"
#include "support/hang_deadline.h"
#include "support/hang_watch.h"
#include "support/held_folder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <thread>

namespace pelagon {
namespace {

using namespace std::chrono_literals;

// A pause's interval no test outlives.
constexpr std::chrono::milliseconds OutOfReach = 24h;

// The waiting window's waiter, told of a wait.
class FolderWaitWakeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallFolderWaitWindow();
        waiter = SetFolderWaiter(nullptr);
        SetFolderWaiter(waiter);
        ASSERT_NE(waiter, nullptr);
        waiter->Begin(wait);
    }
    void TearDown() override { SetFolderWaiter(nullptr); }

    test::ScopedApplication<QApplication> app;
    IFolderWaiter *waiter = nullptr;
    const TFolderWait wait{QStringLiteral("/d/out"), false, 60s, {TFolderHolder::TKind::AnotherCopy, 1, {}}};
};

TEST_F(FolderWaitWakeTest, TheWaitingWindowsPauseEndsWhenTheLockIsTakenOnAnotherThread)
{
    TFolderWake wake;
    std::thread lockThread;
    // Raised from another thread once the pause turns the event loop.
    QTimer::singleShot(0, [&] { lockThread = std::thread([&] { wake.Raise(); }); });
    // An interval no test outlives: whatever ends the pause is the wake.
    // A pause the wake does not end hangs, and the watch ends the test
    // naming that.
    bool goOn = false;
    {
        const test::THangWatch watch(test::HangDeadline, "the waiting window's pause did not end on the wake");
        goOn = waiter->Pause(OutOfReach, wake);
    }
    if (lockThread.joinable())
        lockThread.join();
    waiter->End(wait, QString());
    EXPECT_TRUE(goOn);
    EXPECT_TRUE(wake.Raised());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the waiting window stayed up";
}

TEST_F(FolderWaitWakeTest, AWakeRaisedBeforeTheWindowsPauseEndsItAtOnce)
{
    TFolderWake wake;
    wake.Raise();
    // A lost wake would let the pause run its whole interval, which no test
    // outlives: at the hang deadline the wake is raised again, which ends a
    // pause still listening for it, and the test fails naming it.
    bool lost = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&] {
        lost = true;
        wake.Raise();
    });
    deadline.start(test::HangDeadline);
    const bool goOn = waiter->Pause(OutOfReach, wake);
    deadline.stop();
    waiter->End(wait, QString());
    EXPECT_TRUE(goOn);
    EXPECT_FALSE(lost) << "the wake raised before the pause was lost: the pause went on until the hang deadline";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the waiting window stayed up";
}

} // namespace
} // namespace pelagon
