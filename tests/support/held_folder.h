#pragma once

#include "platform/folder_lock.h"
#include "support/child_role.h"
#include "support/folder_locks_seen.h"
#include "support/hang_deadline.h"
#include "support/hang_watch.h"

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
#include <memory>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pelagon::test {

// Who a THeldFolder's child is to the wait's words: it runs the test's own
// executable, so another copy of the program.
inline const TFolderHolder HeldFolderHolder{TFolderHolder::TKind::AnotherCopy, 0, {}};

// The child of a THeldFolder: it holds the folder (args: the folder), says
// whether it does (a byte, 1 or 0), and lets it go when its input ends.
inline int HoldFolderRole(const QStringList &args)
{
    // A folder something else holds (a lock thread of the test that has
    // just taken it and lets it go at once) is waited for only until a hang
    // would end it.
    SetFolderWaitDeadline(HangDeadline);
    TFolderLocks locks;
    QString reason;
    const char held = args.size() == 1 && locks.Hold(args, &reason) ? 1 : 0;
    if (!held)
        std::fprintf(stderr, "the holding copy could not hold %s: %s\n",
                     qPrintable(args.value(0)), qPrintable(reason));
    if (!WriteAll(ChildOutput, &held, 1))
        return 2;
    char done = 0;
    while (::read(ChildInput, &done, 1) > 0) {
    }
    return held ? 0 : 1;
}
inline const TChildRole HoldFolderChild{"hold-folder", HoldFolderRole};

// How long a holding copy may take to start and say whether it holds: the
// start of a sanitizer build on a loaded machine (about a second beside one
// other job, ten times that on a busy one), not what a test measures; only
// a hang reaches it.
inline constexpr std::chrono::seconds HolderStartBound = HangDeadline;
// How long a holder lives at most should nothing end it: as long as ctest
// lets a test program run, as a test may hold a folder for all it does.
inline constexpr std::chrono::seconds HolderLife{600};

// Another copy of the program at work in a folder: the test program,
// started again in a role of its own, holds the folder (as a commit or an
// update's apply that is going on does) until this object goes, or End().
// Held() says whether it took it. The child lives no longer than its test:
// a guard that finds a call blocked on the folder ends it (EndHolderOf), it
// dies with the thread that made it, and its own life (HolderLife) is the
// last resort.
class THeldFolder {
public:
    explicit THeldFolder(const QString &folder) : folder_(folder)
    {
        struct stat info {};
        if (::stat(QFile::encodeName(folder).constData(), &info) != 0) {
            ADD_FAILURE() << "no folder to hold: " << folder.toStdString();
            return;
        }
        identity_ = info;
        child_ = std::make_unique<TChildProcess>("hold-folder", QStringList{folder}, HolderLife);
        char held = 0;
        const bool said = child_->Started() && child_->Read(&held, 1, HolderStartBound);
        held_ = said && held == 1;
        if (!held_)
            ADD_FAILURE() << "the copy that was to hold " << folder.toStdString()
                          << (!child_->Started() ? " did not start"
                              : !said ? " did not say within " + std::to_string(HolderStartBound.count()) +
                                            " s whether it held it"
                                      : " could not hold it");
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
        if (child_)
            child_->End();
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
    std::unique_ptr<TChildProcess> child_;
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
// now) or "end: <refusal>", and once a set commit that waited has ended,
// "placed" or "not placed"; with the pauses counted. onPause, where given,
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
    void Replaced(bool placed) override { Add(placed ? QStringLiteral("placed") : QStringLiteral("not placed")); }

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
    TNoFolderWait() : scope_(*this), earlier_(WaitedHere()), watch_([this] { Watch(); }) {}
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
    using TLockFile = std::tuple<quint64, quint64, quint64>;

    // The folder locks this process waits for now. Those waited for as the
    // test begins are an earlier test's (a lock thread it left, which ends
    // as its holder goes), not this one's.
    static std::set<TLockFile> WaitedHere()
    {
        std::set<TLockFile> waited;
        for (const TListedFlock &lock : SeenFolderLocks())
            if (lock.Waiting && lock.Process == ::getpid())
                waited.insert({lock.Major, lock.Minor, lock.Inode});
        return waited;
    }

    // The system lists a blocked lock call as long as it blocks.
    void Watch()
    {
        std::set<TLockFile> told = earlier_;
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
    const std::set<TLockFile> earlier_;
    std::mutex lock_;
    std::condition_variable stopped_;
    bool stop_ = false;
    std::thread watch_;
};

// How long past its own end (its deadline, the Cancel, the let-go) a wait
// under test may take to return before the test fails: only a hang takes
// that long. Whether it ended by its deadline, the Cancel or the holder's
// let-go is seen in what it told, never in how long it took. Under the load
// HangDeadline names, a wait returned at most 0.12 s past its own end.
inline constexpr std::chrono::seconds WaitGrace = HangDeadline;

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
        ADD_FAILURE() << "the wait did not return within " << bound.count() << " ms: it hangs; the folder was let go";
        letGo();
        if (ended.wait_for(WaitGrace) != std::future_status::ready) {
            EndHungTest("the wait did not return even once the folder was let go");
        }
    }
    worker.join();
    return inTime;
}

} // namespace pelagon::test
