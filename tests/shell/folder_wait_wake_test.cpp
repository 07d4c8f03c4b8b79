// The waiting window's pause, which turns the event loop on the GUI thread,
// ends when the lock's thread raises the wake from its own thread, not at
// the end of its interval: the replacement goes on the moment it has the
// folder.
#include "shell/folder_wait_window.h"

#include "core/test_application.h"
#include "platform/folder_lock.h"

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
    const bool goOn = waiter->Pause(60s, wake);
    const qint64 paused = clock.elapsed();
    if (lockThread.joinable())
        lockThread.join();
    waiter->End(wait, QString());
    EXPECT_TRUE(goOn);
    EXPECT_TRUE(wake.Raised());
    // Its interval was a minute: ending before half of it is the wake's doing.
    EXPECT_LT(paused, 30000) << "the pause ran out its interval";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the waiting window stayed up";
    SetFolderWaiter(nullptr);
}

} // namespace
} // namespace pelagon
