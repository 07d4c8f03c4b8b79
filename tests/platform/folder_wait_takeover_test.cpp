// Waits for a held folder that are given up leave one waiting thread and one
// handle a folder, whatever their number, which the next wait for the folder
// takes over and which lets the folder go as soon as it has it; and no
// handle of a lock is ever one of those kept free for a box.
#include "platform/folder_lock.h"
#include "platform/open_file_limit.h"
#include "support/file_handles.h"
#include "support/folder_locks_seen.h"
#include "support/held_folder.h"
#include "support/run_until.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <thread>

namespace pelagon {
namespace {

using namespace std::chrono_literals;

// What the waits for the test's folder use: this process's handles open on
// it and its lock threads for it. Counts of the whole process would count
// the threads and handles of earlier tests too, which end meanwhile.
struct TUse {
    int Handles = 0;
    int Threads = 0;
    bool operator==(const TUse &) const = default;
};

TUse UseOf(const QString &folder)
{
    return {test::HandlesOn(folder), FolderLockThreads(folder)};
}

std::string Shown(const TUse &use)
{
    return std::to_string(use.Handles) + " handles, " + std::to_string(use.Threads) + " threads";
}

// Whether another thread (as a second replacement would) could take folder
// now.
TFolderLocks::TTry TriedElsewhere(const QString &folder)
{
    std::optional<TFolderLocks::TTry> tried;
    std::thread([&] {
        TFolderLocks locks;
        QString why;
        tried = locks.TryHold(folder, &why);
    }).join();
    return *tried;
}

class FolderWaitTakeoverTest : public ::testing::Test {
protected:
    FolderWaitTakeoverTest()
    {
        folder = root.filePath(QStringLiteral("held"));
        QDir().mkpath(folder);
    }

    // A Hold of the folder the user cancels at its first pause; it returns
    // (one that ignored the Cancel at its deadline, which its reason tells),
    // else the test fails there. False then.
    bool CancelledHold(test::THeldFolder &other)
    {
        waiter.onPause = [](int) { return false; };
        bool held = true;
        QString reason;
        if (!test::RunWaitWithin(
                Patience + test::WaitGrace, waiter,
                [&] {
                    TFolderLocks locks;
                    held = locks.Hold({folder}, &reason);
                },
                [&] { other.End(); }))
            return false;
        EXPECT_FALSE(held);
        EXPECT_TRUE(reason.contains(QStringLiteral(" was cancelled; "))) << reason.toStdString();
        return true;
    }

    QTemporaryDir root;
    QString folder;
    test::TRecordingFolderWaiter waiter;
    // Only the holder's let-go or the Cancel ends a wait here.
    static constexpr std::chrono::milliseconds Patience = 60s;
    test::TFolderWaitDeadline deadline{Patience};
};

TEST_F(FolderWaitTakeoverTest, GivenUpWaitsLeaveOneWaitingThreadAndHandleThatLetsGoOnceItHasTheFolder)
{
    const TUse before = UseOf(folder);
    EXPECT_EQ(Shown(before), Shown({0, 0})) << "before the waits";
    auto other = std::make_unique<test::THeldFolder>(folder);
    ASSERT_TRUE(other->Held());
    ASSERT_TRUE(CancelledHold(*other));
    const TUse first = UseOf(folder);
    EXPECT_EQ(Shown(first), Shown({1, 1})) << "after the first wait given up";
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(CancelledHold(*other));
    EXPECT_EQ(Shown(UseOf(folder)), Shown({1, 1})) << "after nine waits given up";
    EXPECT_EQ(TriedElsewhere(folder), TFolderLocks::TTry::Busy);
    // The holder lets go: the waiting thread takes the folder and lets it
    // go at once, with its handle, and ends.
    other.reset();
    EXPECT_TRUE(testing::WaitUntil([&] { return TriedElsewhere(folder) == TFolderLocks::TTry::Held; },
                                   "the waiting thread to let the folder go"));
    EXPECT_TRUE(testing::WaitUntil([&] { return UseOf(folder) == before; }, "the folder's use as before the waits"))
        << "left: " << Shown(UseOf(folder)) << " against " << Shown(before) << " before the waits";
}

TEST_F(FolderWaitTakeoverTest, ALaterWaitTakesOverTheWaitingThreadAndHoldsTheFolderWhenItIsLetGo)
{
    auto other = std::make_unique<test::THeldFolder>(folder);
    ASSERT_TRUE(other->Held());
    ASSERT_TRUE(CancelledHold(*other));
    // The given-up wait's thread and handle, which the later wait takes over.
    const TUse left = UseOf(folder);
    EXPECT_EQ(Shown(left), Shown({1, 1})) << "after the wait given up";
    TUse during;
    // The holder lets go at the first pause, and the wait goes on until the
    // lock comes: one that never comes is refused at the deadline, named.
    bool letGo = false;
    waiter.onPause = [&](int) {
        if (!letGo) {
            during = UseOf(folder);
            other->End();
            letGo = true;
        }
        return true;
    };
    bool held = false;
    QString reason;
    std::optional<TFolderHolder> holder;
    if (!test::RunWaitWithin(
            Patience + test::WaitGrace, waiter,
            [&] {
                TFolderLocks locks;
                held = locks.Hold({folder}, &reason);
                // The lock the thread took came with its handle: the system
                // names this process as the folder's holder.
                holder = FolderHolderAt(folder);
            },
            [&] { other->End(); }))
        return;
    EXPECT_TRUE(held) << reason.toStdString();
    EXPECT_EQ(Shown(during), Shown(left)) << "the later wait started a thread or kept a handle of its own";
    ASSERT_TRUE(holder.has_value());
    EXPECT_EQ(holder->Kind, TFolderHolder::TKind::ThisProcess) << "the folder's lock went with the thread";
    EXPECT_EQ(waiter.Told().mid(2).join(" | ").toStdString(), ("begin " + folder + " | end").toStdString());
}

// A lock's handle that would be one of the handles kept free is refused as
// one past the limit, naming the folder; the last handle below them serves.
TEST_F(FolderWaitTakeoverTest, ALocksHandleIsNeverOneOfTheHandlesKeptFree)
{
    const TThreadFolderWaiter scope(waiter);
    // Nothing holds these folders: the fixture's waiter, which opens no
    // handle of its own while handles are counted, must be told nothing.
    waiter.onPause = [](int) { return false; };
    const QString other = root.filePath(QStringLiteral("other"));
    QDir().mkpath(other);
    // The sanitizer opens a handle of its own the first time it checks a
    // type: the locks meet theirs while handles are free.
    {
        TFolderLocks locks;
        QString reason;
        ASSERT_TRUE(locks.Hold({folder}, &reason)) << reason.toStdString();
        ASSERT_EQ(locks.TryHold(other, &reason), TFolderLocks::TTry::Held) << reason.toStdString();
    }
    for (const int room : {KeptFreeHandles, KeptFreeHandles + 1}) {
        SCOPED_TRACE(room);
        const test::ScopedFreeHandleRun run(room + 1);
        test::ScopedOpenFileLimit limit(static_cast<rlim_t>(run.Start() + room));
        ASSERT_TRUE(limit.Set());
        const bool fits = room > KeptFreeHandles;
        TFolderLocks locks;
        QString reason, failed;
        EXPECT_EQ(locks.Hold({folder}, &reason, &failed), fits);
        EXPECT_EQ(reason.toStdString(), fits ? "" : "Too many open files");
        EXPECT_EQ(failed, fits ? QString() : folder);
        reason.clear();
        EXPECT_EQ(locks.TryHold(other, &reason), TFolderLocks::TTry::Failed);
        EXPECT_EQ(reason.toStdString(), "Too many open files");
        EXPECT_EQ(locks.Holds(folder), fits);
        EXPECT_EQ(test::FreeHandles(KeptFreeHandles + 1), KeptFreeHandles) << "handles left to tell of it";
    }
    EXPECT_TRUE(waiter.Told().isEmpty()) << waiter.Told().join(" | ").toStdString();
}

} // namespace
} // namespace pelagon
