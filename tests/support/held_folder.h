#pragma once

#include "platform/folder_lock.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace pelagon::test {

// Another copy of the program at work in a folder: a child process holds the
// folder (as a commit or an update's apply that is going on does) until this
// object goes. Held() says whether the child took it.
class THeldFolder {
public:
    explicit THeldFolder(const QString &folder)
    {
        int ready[2];
        int release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return;
        child_ = ::fork();
        if (child_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            // Ends on its own should the test never release it.
            ::alarm(120);
            TFolderLocks locks;
            QString reason;
            const char held = locks.Hold({folder}, &reason) ? 1 : 0;
            if (::write(ready[1], &held, 1) != 1)
                ::_exit(2);
            char done = 0;
            const ssize_t got = ::read(release[0], &done, 1);
            ::_exit(got >= 0 ? 0 : 3);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        char held = 0;
        held_ = child_ > 0 && ::read(ready[0], &held, 1) == 1 && held == 1;
        ::close(ready[0]);
    }
    ~THeldFolder()
    {
        if (release_ >= 0)
            ::close(release_);
        if (child_ > 0) {
            int status = 0;
            ::waitpid(child_, &status, 0);
        }
    }
    THeldFolder(const THeldFolder &) = delete;
    THeldFolder &operator=(const THeldFolder &) = delete;

    bool Held() const { return held_; }

private:
    pid_t child_ = -1;
    int release_ = -1;
    bool held_ = false;
};

// A deadline for the waits of one test.
class TFolderWaitDeadline {
public:
    explicit TFolderWaitDeadline(std::chrono::milliseconds deadline) : previous_(SetFolderWaitDeadline(deadline)) {}
    ~TFolderWaitDeadline() { SetFolderWaitDeadline(previous_); }
    TFolderWaitDeadline(const TFolderWaitDeadline &) = delete;
    TFolderWaitDeadline &operator=(const TFolderWaitDeadline &) = delete;

private:
    std::chrono::milliseconds previous_;
};

// What a thread's waits for held folders told, as lines: "begin <folder>"
// ("begin program <folder>" for the program's own replacement), "end" (held
// now) or "end: <refusal>"; with the pauses counted. onPause, where given,
// answers whether to go on (with the pause's number, from 1).
class TRecordingFolderWaiter final : public IFolderWaiter {
public:
    void Begin(const TFolderWait &wait) override
    {
        Add((wait.ThisProgram ? QStringLiteral("begin program ") : QStringLiteral("begin ")) + wait.Folder);
        deadline_ = wait.Deadline;
    }
    bool Pause(std::chrono::milliseconds interval, TFolderWake &wake) override
    {
        const int pause = ++pauses_;
        if (onPause && !onPause(pause))
            return false;
        wake.Sleep(interval);
        return true;
    }
    void End(const TFolderWait &, const QString &refusal) override
    {
        Add(refusal.isEmpty() ? QStringLiteral("end") : QStringLiteral("end: ") + refusal);
    }

    QStringList Told() const
    {
        const std::lock_guard guard(lock_);
        return told_;
    }
    int Pauses() const { return pauses_.load(); }
    std::chrono::milliseconds Deadline() const { return deadline_; }

    std::function<bool(int pause)> onPause;

private:
    void Add(const QString &line)
    {
        const std::lock_guard guard(lock_);
        told_.append(line);
    }

    mutable std::mutex lock_;
    QStringList told_;
    std::atomic<int> pauses_{0};
    std::chrono::milliseconds deadline_{};
};

// A test in which this thread never waits for a folder: a wait fails it at
// once, naming the folder, and is cancelled, so the test ends in moments
// instead of at the deadline.
class TNoFolderWait final : public IFolderWaiter {
public:
    TNoFolderWait() : scope_(*this) {}

    void Begin(const TFolderWait &wait) override
    {
        ADD_FAILURE() << "waited for the folder " << wait.Folder.toStdString()
                      << (wait.ThisProgram ? " (another replacement in this program)" : " (another process holds it)");
    }
    bool Pause(std::chrono::milliseconds, TFolderWake &) override { return false; }
    void End(const TFolderWait &, const QString &) override {}

private:
    TThreadFolderWaiter scope_;
};

} // namespace pelagon::test
