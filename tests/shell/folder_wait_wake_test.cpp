// The waiting window's pause, which turns the event loop on the GUI thread,
// ends when the lock's thread raises the wake from its own thread, not at
// the end of its interval: the replacement goes on the moment it has the
// folder.
#include "shell/folder_wait_window.h"

#include "core/test_application.h"
#include "platform/folder_lock.h"
#include "support/hang_watch.h"
#include "support/held_folder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <thread>

namespace pelagon {
namespace {

using namespace std::chrono_literals;

TEST(FolderWaitWakeTest, TheWaitingWindowsPauseEndsWhenTheLockIsTakenOnAnotherThread)
{
    test::ScopedApplication<QApplication> app;
    InstallFolderWaitWindow();
    IFolderWaiter *const waiter = SetFolderWaiter(nullptr);
    SetFolderWaiter(waiter);
    ASSERT_NE(waiter, nullptr);
    const TFolderWait wait{QStringLiteral("/d/out"), false, 60s, {TFolderHolder::TKind::AnotherCopy, 1, {}}};
    waiter->Begin(wait);
    TFolderWake wake;
    std::thread lockThread;
    // Raised from another thread once the pause turns the event loop.
    QTimer::singleShot(0, [&] { lockThread = std::thread([&] { wake.Raise(); }); });
    QElapsedTimer clock;
    clock.start();
    // The interval is the grace of a wait: a pause that does not even end
    // then hangs, and ends the test.
    const auto interval = std::chrono::duration_cast<std::chrono::milliseconds>(test::WaitGrace);
    bool goOn = false;
    {
        const test::THangWatch watch(interval + interval / 2, "the waiting window's pause did not end");
        goOn = waiter->Pause(interval, wake);
    }
    const qint64 paused = clock.elapsed();
    if (lockThread.joinable())
        lockThread.join();
    waiter->End(wait, QString());
    EXPECT_TRUE(goOn);
    EXPECT_TRUE(wake.Raised());
    // Ending before half of its interval is the wake's doing.
    EXPECT_LT(paused, interval.count() / 2) << "the pause ran out its interval";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the waiting window stayed up";
    SetFolderWaiter(nullptr);
}

} // namespace
} // namespace pelagon
