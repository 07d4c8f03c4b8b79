// A wake raised before the waiting window's pause turns its event loop (the
// lock's thread took the folder between the wait's last look and its
// pause) is kept: the pause ends at once, not at the end of its interval.
#include "shell/folder_wait_window.h"

#include "core/test_application.h"
#include "platform/folder_lock.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

namespace pelagon {
namespace {

using namespace std::chrono_literals;

TEST(FolderWaitEarlyWakeTest, AWakeRaisedBeforeTheWindowsPauseEndsItAtOnce)
{
    test::ScopedApplication<QApplication> app;
    InstallFolderWaitWindow();
    IFolderWaiter *const waiter = SetFolderWaiter(nullptr);
    SetFolderWaiter(waiter);
    ASSERT_NE(waiter, nullptr);
    const TFolderWait wait{QStringLiteral("/d/out"), false, 60s, {TFolderHolder::TKind::AnotherCopy, 1, {}}, 0ms};
    waiter->Begin(wait);
    TFolderWake wake;
    wake.Raise();
    // A lost wake would let the pause run its whole interval: at this
    // deadline, long before it, the wake is raised again, which ends a pause
    // still listening for it, and the test fails naming it.
    bool lost = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&] {
        lost = true;
        wake.Raise();
    });
    deadline.start(4s);
    const bool goOn = waiter->Pause(12s, wake);
    deadline.stop();
    waiter->End(wait, QString());
    EXPECT_TRUE(goOn);
    EXPECT_FALSE(lost) << "the wake raised before the pause was lost: the pause went on until the test's deadline "
                          "of 4 s";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the waiting window stayed up";
    SetFolderWaiter(nullptr);
}

} // namespace
} // namespace pelagon
