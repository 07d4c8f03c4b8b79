// The cases check_left_lock.cmake runs one at a time under the suites' main
// and home (support/test_main.cpp, support/process_home.cpp): one leaves a
// folder's lock held past its end, and one a lock thread waiting on a folder
// another process holds, each of which ends the process naming it and what
// the test started; one lets its lock go a moment after its end, which must
// pass.
#include "platform/folder_lock.h"
#include "support/run_until.h"

#include <QDir>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include <spawn.h>

extern char **environ;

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

// Starts flock holding folder, running a shell that tells its end after
// 20 s: told, it ran on after the process ended.
void StartHolder(const QString &folder)
{
    const std::string path = folder.toStdString();
    char *const arguments[] = {const_cast<char *>("flock"), const_cast<char *>(path.c_str()),
                               const_cast<char *>("sh"), const_cast<char *>("-c"),
                               const_cast<char *>("sleep 20; echo the holder ran on"), nullptr};
    pid_t holder = 0;
    ASSERT_EQ(::posix_spawnp(&holder, "flock", nullptr, nullptr, arguments, environ), 0);
}

TEST(LeftLock, LeavesALockThread)
{
    const QString folder = KeptFolder("held elsewhere");
    StartHolder(folder);
    // Tried until the holder has it; then a wait that gives up leaves its
    // lock thread blocked on the folder.
    pelagon::SetFolderWaitDeadline(std::chrono::milliseconds(300));
    QString reason;
    ASSERT_TRUE(pelagon::testing::WaitUntil(
        [&] { return pelagon::TFolderLocks().TryHold(folder, &reason) == pelagon::TFolderLocks::TTry::Busy; },
        "flock to hold the folder"));
    pelagon::TFolderLocks locks;
    ASSERT_FALSE(locks.Hold({folder}, &reason));
    ASSERT_EQ(pelagon::FolderLockThreads(folder), 1);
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
