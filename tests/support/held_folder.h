#pragma once

#include "platform/folder_lock.h"
#include "support/folder_locks_seen.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pelagon::test {

// Who a THeldFolder's child is to the wait's words: it runs the test's own
// executable, so another copy of the program.
inline const TFolderHolder HeldFolderHolder{TFolderHolder::TKind::AnotherCopy, 0, {}};

// Another copy of the program at work in a folder: a child process holds the
// folder (as a commit or an update's apply that is going on does) until this
// object goes, or End(). Held() says whether the child took it. The child
// lives no longer than its test: a guard that finds a call blocked on the
// folder ends it (EndHolderOf), it dies with the test process, and its alarm
// is the last resort.
class THeldFolder {
public:
    explicit THeldFolder(const QString &folder) : folder_(folder)
    {
        struct stat info {};
        if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
            return;
        identity_ = info;
        int ready[2];
        int release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return;
        const pid_t parent = ::getpid();
        child_ = ::fork();
        if (child_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit(4);
            ::alarm(60);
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
        const std::lock_guard guard(Registry().Lock);
        Registry().Held.push_back(this);
    }
    ~THeldFolder()
    {
        {
            const std::lock_guard guard(Registry().Lock);
            std::erase(Registry().Held, this);
        }
        End();
    }
    THeldFolder(const THeldFolder &) = delete;
    THeldFolder &operator=(const THeldFolder &) = delete;

    bool Held() const { return held_; }

    // The other copy lets the folder go (ends); once gone, it is gone.
    void End()
    {
        const std::lock_guard guard(lock_);
        if (release_ >= 0)
            ::close(release_);
        release_ = -1;
        if (child_ > 0) {
            // Gone whatever it does now.
            ::kill(child_, SIGKILL);
            int status = 0;
            ::waitpid(child_, &status, 0);
        }
        child_ = -1;
    }

    // Ends the holder of the folder with the lock's identity, should one
    // live; its folder's name, else empty.
    static QString EndHolderOf(const TListedFlock &lock)
    {
        const std::lock_guard guard(Registry().Lock);
        for (THeldFolder *held : Registry().Held)
            if (IsFileOf(lock, held->identity_)) {
                held->End();
                return held->folder_;
            }
        return QString();
    }

private:
    struct TRegistry {
        std::mutex Lock;
        std::vector<THeldFolder *> Held;
    };
    static TRegistry &Registry()
    {
        static TRegistry registry;
        return registry;
    }

    const QString folder_;
    struct stat identity_ {};
    std::mutex lock_;
    pid_t child_ = -1;
    int release_ = -1;
    bool held_ = false;
};

// A setting of the folder waits for one test (its deadline, its quiet
// period), put back after it.
template <std::chrono::milliseconds (*Set)(std::chrono::milliseconds)>
class TFolderWaitSetting {
public:
    explicit TFolderWaitSetting(std::chrono::milliseconds value) : previous_(Set(value)) {}
    ~TFolderWaitSetting() { Set(previous_); }
    TFolderWaitSetting(const TFolderWaitSetting &) = delete;
    TFolderWaitSetting &operator=(const TFolderWaitSetting &) = delete;

private:
    std::chrono::milliseconds previous_;
};

using TFolderWaitDeadline = TFolderWaitSetting<SetFolderWaitDeadline>;
using TFolderWaitQuiet = TFolderWaitSetting<SetFolderWaitQuiet>;

// What a thread's waits for held folders told, as lines: "begin <folder>"
// ("begin program <folder>" for the program's own replacement), "end" (held
// now) or "end: <refusal>"; with the pauses counted. onPause, where given,
// answers whether to go on (with the pause's number, from 1); onBegin, where
// given, is called with each wait as it begins.
class TRecordingFolderWaiter final : public IFolderWaiter {
public:
    void Begin(const TFolderWait &wait) override
    {
        Add((wait.ThisProgram ? QStringLiteral("begin program ") : QStringLiteral("begin ")) + wait.Folder);
        deadline_ = wait.Deadline;
        if (onBegin)
            onBegin(wait);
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
    std::function<void(const TFolderWait &wait)> onBegin;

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
// once, naming the folder, and is cancelled; a call that blocks on a held
// folder's lock (where it was to be only tried) fails it too, and the
// folder's holder (THeldFolder) is ended so that the call returns. The test
// ends in moments instead of at a deadline.
class TNoFolderWait final : public IFolderWaiter {
public:
    TNoFolderWait() : scope_(*this), watch_([this] { Watch(); }) {}
    ~TNoFolderWait()
    {
        {
            const std::lock_guard guard(lock_);
            stop_ = true;
        }
        stopped_.notify_all();
        watch_.join();
    }
    TNoFolderWait(const TNoFolderWait &) = delete;
    TNoFolderWait &operator=(const TNoFolderWait &) = delete;

    void Begin(const TFolderWait &wait) override
    {
        ADD_FAILURE() << "waited for the folder " << wait.Folder.toStdString()
                      << (wait.ThisProgram ? " (another replacement in this program)" : " (another process holds it)");
    }
    bool Pause(std::chrono::milliseconds, TFolderWake &) override { return false; }
    void End(const TFolderWait &, const QString &) override {}

private:
    // The system lists a blocked lock call as long as it blocks.
    void Watch()
    {
        std::set<std::tuple<quint64, quint64, quint64>> told;
        std::unique_lock guard(lock_);
        while (!stop_) {
            for (const TListedFlock &lock : SeenFolderLocks()) {
                if (!lock.Waiting || lock.Process != ::getpid() || !told.insert({lock.Major, lock.Minor, lock.Inode}).second)
                    continue;
                const QString folder = THeldFolder::EndHolderOf(lock);
                ADD_FAILURE() << "blocked on the lock of the folder "
                              << (folder.isEmpty() ? QStringLiteral("%1:%2 inode %3")
                                                         .arg(lock.Major, 0, 16)
                                                         .arg(lock.Minor, 0, 16)
                                                         .arg(lock.Inode)
                                                         .toStdString()
                                                   : folder.toStdString())
                              << ", which another process holds, where it was to be only tried"
                              << (folder.isEmpty() ? "" : "; its holder was ended");
            }
            stopped_.wait_for(guard, std::chrono::milliseconds(5));
        }
    }

    TThreadFolderWaiter scope_;
    std::mutex lock_;
    std::condition_variable stopped_;
    bool stop_ = false;
    std::thread watch_;
};

// How long past its own end a wait under test may take to return before
// the test fails: it never hangs.
inline constexpr std::chrono::seconds WaitGrace{8};

// Runs work (a replacement of files that may wait for a held folder) on a
// thread of its own, whose waits go to waiter, and waits for it up to bound.
// One that has not returned by then fails the test, and letGo (the holder
// lets its folder go) lets it return; one that does not even then ends the
// test process, naming it. False when it did not return in time (a table
// of cases stops there: the rest would wait as long).
inline bool RunWaitWithin(std::chrono::milliseconds bound, IFolderWaiter &waiter, const std::function<void()> &work,
                          const std::function<void()> &letGo)
{
    std::promise<void> done;
    std::future<void> ended = done.get_future();
    std::thread worker([&] {
        {
            const TThreadFolderWaiter scope(waiter);
            work();
        }
        done.set_value();
    });
    const bool inTime = ended.wait_for(bound) == std::future_status::ready;
    if (!inTime) {
        ADD_FAILURE() << "the wait did not return within " << bound.count() << " ms; the folder was let go";
        letGo();
        if (ended.wait_for(std::chrono::duration_cast<std::chrono::milliseconds>(WaitGrace)) !=
            std::future_status::ready) {
            std::fprintf(stderr, "the wait did not return even once the folder was let go\n");
            std::_Exit(1);
        }
    }
    worker.join();
    return inTime;
}

} // namespace pelagon::test
