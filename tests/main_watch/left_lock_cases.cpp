// The cases check_left_lock.cmake runs one at a time under the suites' main
// and home (support/test_main.cpp, support/process_home.cpp): one leaves a
// folder's lock held past its end, which ends the process naming it; one
// lets it go a moment after its end, which must pass.
#include "platform/folder_lock.h"

#include <QDir>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace {

// A folder below the process's home, which the check names.
QString KeptFolder(const char *name)
{
    const QString folder = QDir(qEnvironmentVariable("PELAGON_HOME")).filePath(QString::fromLatin1(name));
    QDir().mkpath(folder);
    return folder;
}

TEST(LeftLock, HoldsAFolderPastItsEnd)
{
    // Never let go: a replacement of files that lost its holder.
    auto *locks = new pelagon::TFolderLocks;
    QString reason;
    ASSERT_TRUE(locks->Hold({KeptFolder("kept")}, &reason)) << reason.toStdString();
}

TEST(LeftLock, LetsGoAMomentAfterItsEnd)
{
    // A worker of the test ending its replacement as the test ends: it
    // holds the folder on its own thread, as a replacement does, and lets
    // go there a moment after the test's end.
    std::promise<QString> held;
    std::future<QString> told = held.get_future();
    const QString folder = KeptFolder("let go");
    std::thread([folder, held = std::move(held)]() mutable {
        pelagon::TFolderLocks locks;
        QString reason;
        held.set_value(locks.Hold({folder}, &reason) ? QString() : reason);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }).detach();
    const QString reason = told.get();
    ASSERT_TRUE(reason.isEmpty()) << reason.toStdString();
}

} // namespace
