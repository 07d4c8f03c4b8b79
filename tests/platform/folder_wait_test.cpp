// A replacement of files that finds a folder held by another holder waits
// for it with a word, a deadline and a Cancel, and then replaces nothing.
#include "platform/file_writer.h"
#include "platform/folder_lock.h"
#include "platform/set_commit.h"
#include "platform/step_record.h"
#include "platform/write_fault.h"
#include "support/folder_locks_seen.h"
#include "support/held_folder.h"
#include "support/named_folder_waits.h"
#include "support/run_until.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace pelagon {
namespace {

using namespace std::chrono_literals;

using test::HeldFolderHolder;
using test::RunWaitWithin;
using test::TFolderWaitDeadline;
using test::THeldFolder;
using test::TRecordingFolderWaiter;
using test::WaitGrace;

QByteArray FolderWaitContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void FolderWaitPut(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Commits the set of the new R.DAT and R.DAB under these names.
TSetCommit FolderWaitCommit(const QString &dat, const QString &dab)
{
    FileWriter datWriter, dabWriter;
    datWriter.open(dat);
    dabWriter.open(dab);
    datWriter.append("new R.DAT");
    dabWriter.append("new R.DAB");
    const std::vector<FileWriter *> set{&datWriter, &dabWriter};
    return CommitAllOrNone(set);
}

// What a waiter was told, one line after another.
std::string FolderWaitLines(const QStringList &lines)
{
    return lines.join(" | ").toStdString();
}

class FolderWaitTest : public ::testing::Test {
protected:
    FolderWaitTest() : scope_(waiter) {}

    QString Folder(const QString &name) const
    {
        const QString path = root.filePath(name);
        QDir().mkpath(path);
        return path;
    }

    QTemporaryDir root;
    TRecordingFolderWaiter waiter;
    TFolderWaitDeadline deadline{1s};

private:
    TThreadFolderWaiter scope_;
};

TEST_F(FolderWaitTest, AFolderAnotherCopyNeverLetsGoIsRefusedAtTheDeadlineWithTheFolderNamed)
{
    const QString folder = Folder("held");
    const QString free = Folder("free");
    THeldFolder other(folder);
    ASSERT_TRUE(other.Held());
    bool held = true;
    bool freeHeld = true;
    QString reason, failed;
    std::optional<TFolderLocks::TTry> tried;
    RunWaitWithin(
        1s + WaitGrace, waiter,
        [&] {
            TFolderLocks locks;
            held = locks.Hold({free, folder}, &reason, &failed);
            // Nothing is held after it: neither the free folder nor the
            // program's one replacement.
            freeHeld = locks.Holds(free);
            std::thread([&] {
                TFolderLocks another;
                QString why;
                tried = another.TryHold(free, &why);
            }).join();
        },
        [&] { other.End(); });
    EXPECT_FALSE(held);
    const QString refusal = FolderWaitDeadlineText({folder, false, 1000ms, HeldFolderHolder});
    EXPECT_EQ(reason.toStdString(), refusal.toStdString());
    EXPECT_EQ(failed, folder);
    EXPECT_EQ(FolderWaitLines(waiter.Told()), FolderWaitLines({"begin " + folder, "end: " + refusal}));
    EXPECT_EQ(waiter.Deadline(), 1000ms);
    EXPECT_GE(waiter.Pauses(), 1);
    EXPECT_FALSE(freeHeld);
    EXPECT_EQ(tried, TFolderLocks::TTry::Held);
}

TEST_F(FolderWaitTest, ACancelledWaitIsRefusedWithTheFolderNamed)
{
    const QString folder = Folder("held");
    THeldFolder other(folder);
    ASSERT_TRUE(other.Held());
    const TFolderWaitDeadline patient(60s);
    waiter.onPause = [](int pause) { return pause < 3; };
    bool held = true;
    QString reason;
    RunWaitWithin(
        WaitGrace, waiter,
        [&] {
            TFolderLocks locks;
            held = locks.Hold({folder}, &reason);
        },
        [&] { other.End(); });
    EXPECT_FALSE(held);
    const QString refusal =
        "the wait for the folder \"" + folder + "\" was cancelled; another copy of the program holds it";
    EXPECT_EQ(reason.toStdString(), refusal.toStdString());
    EXPECT_EQ(FolderWaitLines(waiter.Told()), FolderWaitLines({"begin " + folder, "end: " + refusal}));
    EXPECT_EQ(waiter.Pauses(), 3);
}

TEST_F(FolderWaitTest, AFolderLetGoDuringTheWaitIsHeldAndTheWaitEnds)
{
    const QString folder = Folder("held");
    THeldFolder other(folder);
    ASSERT_TRUE(other.Held());
    const TFolderWaitDeadline patient(60s);
    // The other copy ends its commit at the second try after the word.
    waiter.onPause = [&](int pause) {
        if (pause == 2)
            other.End();
        return true;
    };
    bool held = false;
    bool holds = false;
    QString reason;
    RunWaitWithin(
        WaitGrace, waiter,
        [&] {
            TFolderLocks locks;
            held = locks.Hold({folder}, &reason);
            holds = locks.Holds(folder);
        },
        [&] { other.End(); });
    EXPECT_TRUE(held) << reason.toStdString();
    EXPECT_TRUE(holds);
    EXPECT_EQ(FolderWaitLines(waiter.Told()), FolderWaitLines({"begin " + folder, "end"}));
}

// The program as a user starts it (no test's deadline) waits the 30 s the
// README gives, and says so only once the folder has been held for a
// quarter of a second; the wait goes on well past a wrong unit's 30 ms
// until the user cancels it.
TEST_F(FolderWaitTest, TheProgramAsStartedWaitsThirtySecondsAndTellsOnlyAfterAQuarterSecond)
{
    const QString folder = Folder("held");
    THeldFolder other(folder);
    ASSERT_TRUE(other.Held());
    const TFolderWaitDeadline asStarted(test::ProgramFolderWaitDeadline());
    const auto start = std::chrono::steady_clock::now();
    const auto since = [&start] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    };
    std::optional<std::chrono::milliseconds> toldAt;
    std::optional<TFolderWait> told;
    waiter.onBegin = [&](const TFolderWait &wait) {
        toldAt = since();
        told = wait;
    };
    // Cancelled once a second has passed.
    waiter.onPause = [&](int) { return since() < 1s; };
    bool held = true;
    QString reason;
    RunWaitWithin(
        1s + WaitGrace, waiter,
        [&] {
            TFolderLocks locks;
            held = locks.Hold({folder}, &reason);
        },
        [&] { other.End(); });
    EXPECT_FALSE(held);
    ASSERT_TRUE(told.has_value()) << "no word of the wait; it ended: " << reason.toStdString();
    EXPECT_EQ(told->Deadline, 30000ms);
    EXPECT_EQ(told->Folder, folder);
    EXPECT_FALSE(told->ThisProgram);
    EXPECT_GE(*toldAt, 250ms) << "told before the folder was held a quarter of a second";
    const QString refusal = FolderWaitCancelledText({folder, false, 30s, HeldFolderHolder});
    EXPECT_EQ(reason.toStdString(), refusal.toStdString());
    EXPECT_EQ(FolderWaitLines(waiter.Told()), FolderWaitLines({"begin " + folder, "end: " + refusal}));
}

// Another copy's commit of a few moments is not told: a set whose folder is
// let go within the quiet period (made long here, so that the let-go surely
// comes within it) is committed with no word.
TEST_F(FolderWaitTest, AFolderHeldForLessThanTheQuietPeriodIsCommittedWithNothingTold)
{
    const QString folder = Folder("results");
    FolderWaitPut(folder + "/R.DAT", "older R.DAT");
    FolderWaitPut(folder + "/R.DAB", "older R.DAB");
    THeldFolder other(folder);
    ASSERT_TRUE(other.Held());
    const TFolderWaitDeadline patient(60s);
    const test::TFolderWaitQuiet quiet(60s);
    std::optional<TSetCommit> commit;
    std::thread letGo([&] {
        // Once the commit waits for the folder's lock.
        EXPECT_TRUE(testing::WaitUntil([&] { return test::WaitsForFolderLock(folder); },
                                       "the commit's wait for the folder's lock"));
        other.End();
    });
    RunWaitWithin(
        WaitGrace, waiter,
        [&] { commit = FolderWaitCommit(folder + "/R.DAT", folder + "/R.DAB"); },
        [&] { other.End(); });
    letGo.join();
    ASSERT_TRUE(commit.has_value());
    EXPECT_TRUE(commit->Ok) << commit->ErrorText.toStdString();
    EXPECT_EQ(FolderWaitContents(folder + "/R.DAT"), "new R.DAT");
    EXPECT_EQ(FolderWaitContents(folder + "/R.DAB"), "new R.DAB");
    EXPECT_EQ(FolderWaitLines(waiter.Told()), "");
    EXPECT_EQ(waiter.Pauses(), 0);
}

// One Hold that finds one holder after another names each as it waits for
// it, in its word and in its refusal: two folders of two other copies (the
// first is let go as soon as its wait is told), and the program's own
// replacement on another thread and then a folder another copy holds. The
// wait for the last is cancelled.
TEST_F(FolderWaitTest, AWaitThatMovesOnToAnotherHolderNamesEachAsItWaitsForIt)
{
    const TFolderWaitDeadline deadline(4s);
    struct TCase {
        const char *Name;
        bool ProgramFirst; // else a folder another copy holds
    };
    for (const TCase &c : {TCase{"two folders", false}, TCase{"the program's replacement, then a folder", true}}) {
        SCOPED_TRACE(c.Name);
        QDir(root.path()).removeRecursively();
        TRecordingFolderWaiter told;
        QString first = Folder("one");
        QString second = Folder("two");
        // Folders are taken in the order of their inodes.
        if (!c.ProgramFirst && InodeOf(first) > InodeOf(second))
            std::swap(first, second);
        const QStringList folders = c.ProgramFirst ? QStringList{second} : QStringList{first, second};
        std::optional<THeldFolder> firstHolder;
        if (!c.ProgramFirst) {
            firstHolder.emplace(first);
            ASSERT_TRUE(firstHolder->Held());
        }
        THeldFolder secondHolder(second);
        ASSERT_TRUE(secondHolder.Held());
        // The program's own replacement, on another thread.
        std::atomic<int> program{0};
        std::atomic<bool> release{false};
        std::thread other([&] {
            if (!c.ProgramFirst)
                return;
            TFolderLocks locks;
            QString why;
            program = locks.Hold({Folder("busy")}, &why) ? 1 : 2;
            while (!release)
                std::this_thread::sleep_for(1ms);
        });
        const auto joined = qScopeGuard([&] {
            release = true;
            other.join();
        });
        if (c.ProgramFirst) {
            ASSERT_TRUE(testing::WaitUntil([&] { return program.load() != 0; }, "the other thread's hold"));
            ASSERT_EQ(program.load(), 1);
        }
        const QString firstWord = c.ProgramFirst ? "begin program " + second : "begin " + first;
        const auto letFirstGo = [&] {
            if (firstHolder)
                firstHolder->End();
            release = true;
        };
        // The first holder lets go while its wait is told; the wait for
        // the second is cancelled.
        told.onPause = [&](int) {
            if (told.Told().last() == firstWord) {
                letFirstGo();
                return true;
            }
            return false;
        };
        bool held = true;
        QString reason, failed;
        if (!RunWaitWithin(
                4s + WaitGrace, told,
                [&] {
                    TFolderLocks locks;
                    held = locks.Hold(folders, &reason, &failed);
                },
                [&] {
                    letFirstGo();
                    secondHolder.End();
                }))
            return;
        EXPECT_FALSE(held);
        const QString refusal = FolderWaitCancelledText({second, false, 4s, HeldFolderHolder});
        EXPECT_EQ(reason.toStdString(), refusal.toStdString());
        EXPECT_EQ(failed, second);
        EXPECT_EQ(FolderWaitLines(told.Told()),
                  FolderWaitLines({firstWord, "end", "begin " + second, "end: " + refusal}));
    }
}

// The word of a folder met later in one wait gives what is left of the
// whole wait, not the whole deadline again: a set's first folder is held
// for a while, and its second, held from the start, is met only once the
// first is let go. The program's own measure of how far into the wait it
// met the second lies between what the test saw on either side of the two
// meetings, and the word gives its seconds left, rounded up.
TEST_F(FolderWaitTest, ASecondFolderOfASetMetLaterInTheWaitIsToldTheTimeLeftOfTheWholeWait)
{
    using Clock = std::chrono::steady_clock;
    constexpr std::chrono::milliseconds Whole = 30s;
    const TFolderWaitDeadline patient(Whole);
    // Long enough that the second folder is met with less than the whole
    // deadline's seconds left, however the first second is rounded.
    constexpr std::chrono::milliseconds FirstHeld = 2s;
    QString first = Folder("one");
    QString second = Folder("two");
    // Folders are taken in the order of their inodes.
    if (InodeOf(first) > InodeOf(second))
        std::swap(first, second);
    THeldFolder firstHolder(first);
    ASSERT_TRUE(firstHolder.Held());
    THeldFolder secondHolder(second);
    ASSERT_TRUE(secondHolder.Held());
    // Written on the waiting thread, read once it has returned.
    std::vector<TFolderWait> waits;
    std::vector<Clock::time_point> begun;
    std::optional<Clock::time_point> letGo;
    TRecordingFolderWaiter told;
    told.onBegin = [&](const TFolderWait &wait) {
        begun.push_back(Clock::now());
        waits.push_back(wait);
    };
    // The first holder lets go once its word has been told for FirstHeld;
    // the wait for the second is cancelled once its word is told.
    told.onPause = [&](int) {
        if (waits.size() != 1)
            return false;
        if (!letGo && Clock::now() - begun[0] >= FirstHeld) {
            letGo = Clock::now();
            firstHolder.End();
        }
        return true;
    };
    const Clock::time_point tried = Clock::now();
    TSetCommit commit;
    if (!RunWaitWithin(
            Whole + WaitGrace, told, [&] { commit = FolderWaitCommit(first + "/R.DAT", second + "/R.DAB"); },
            [&] {
                firstHolder.End();
                secondHolder.End();
            }))
        return;
    EXPECT_FALSE(commit.Ok);
    const QString refusal = FolderWaitCancelledText({second, false, Whole, HeldFolderHolder});
    EXPECT_EQ(FolderWaitLines(told.Told()),
              FolderWaitLines({"begin " + first, "end", "begin " + second, "end: " + refusal}));
    ASSERT_EQ(waits.size(), 2U);
    ASSERT_TRUE(letGo.has_value());
    EXPECT_EQ(waits[0].Waited, 0ms);
    // The wait began before its first word and after the commit was tried;
    // the second folder was met after the first was let go and before its
    // word.
    const auto earliest = std::chrono::duration_cast<std::chrono::milliseconds>(*letGo - begun[0]);
    const auto latest = std::chrono::duration_cast<std::chrono::milliseconds>(begun[1] - tried);
    EXPECT_GE(waits[1].Waited, earliest);
    EXPECT_LE(waits[1].Waited, latest);
    const auto seconds = [](std::chrono::milliseconds left) {
        return QString::number(std::chrono::ceil<std::chrono::seconds>(left).count());
    };
    const QString left = seconds(Whole - std::clamp(waits[1].Waited, earliest, latest));
    const auto word = [](const QString &folder, const QString &secondsLeft) {
        return "Another copy of the program holds the folder \"" + folder +
               "\". The program waits for it to let the folder go, for " + secondsLeft +
               " s at most; Cancel stops waiting and replaces nothing.";
    };
    EXPECT_EQ(FolderWaitText(waits[0]).toStdString(), word(first, "30").toStdString());
    EXPECT_EQ(FolderWaitText(waits[1]).toStdString(), word(second, left).toStdString());
    EXPECT_LE(left.toInt(), 28);
}

// The program's one replacement at a time is waited for in the same way:
// another thread's, with the word and the deadline; this thread's own (an
// event its wait let through) is refused at once, as it would wait for
// itself.
TEST_F(FolderWaitTest, TheProgramsOwnReplacementOnAnotherThreadIsWaitedForWithADeadline)
{
    const QString busy = Folder("busy");
    const QString wanted = Folder("wanted");
    // 1: the other thread holds its folder, 2: it could not.
    std::atomic<int> tried{0};
    std::atomic<bool> release{false};
    std::thread other([&] {
        TFolderLocks locks;
        QString why;
        tried = locks.Hold({busy}, &why) ? 1 : 2;
        while (!release)
            std::this_thread::sleep_for(1ms);
    });
    const auto joined = qScopeGuard([&] {
        release = true;
        other.join();
    });
    // Its own wait, should it find the program's replacement taken, ends
    // at the deadline of 1 s.
    ASSERT_TRUE(testing::WaitUntil([&] { return tried.load() != 0; }, "the end of the other thread's Hold"));
    ASSERT_EQ(tried.load(), 1) << "the other thread could not take its folder";
    bool held = true;
    QString reason;
    std::optional<TFolderLocks::TTry> then;
    RunWaitWithin(
        1s + WaitGrace, waiter,
        [&] {
            TFolderLocks locks;
            held = locks.Hold({wanted}, &reason);
            QString why;
            then = locks.TryHold(wanted, &why);
        },
        [&] { release = true; });
    EXPECT_FALSE(held);
    const QString refusal = FolderWaitDeadlineText({wanted, true, 1000ms, {}});
    EXPECT_EQ(reason.toStdString(), refusal.toStdString());
    EXPECT_EQ(FolderWaitLines(waiter.Told()), FolderWaitLines({"begin program " + wanted, "end: " + refusal}));
    EXPECT_EQ(then, TFolderLocks::TTry::Busy);
}

TEST_F(FolderWaitTest, ASecondReplacementOnTheThreadOfTheFirstIsRefusedAtOnce)
{
    const QString first = Folder("first");
    const QString second = Folder("second");
    TFolderLocks outer;
    QString reason;
    ASSERT_TRUE(outer.Hold({first}, &reason)) << reason.toStdString();
    TFolderLocks inner;
    EXPECT_FALSE(inner.Hold({second}, &reason));
    EXPECT_EQ(reason.toStdString(), ("the folder \"" + second +
                                     "\" was not taken: this program was already replacing files when this "
                                     "replacement began")
                                        .toStdString());
    EXPECT_EQ(inner.TryHold(second, &reason), TFolderLocks::TTry::Busy);
    EXPECT_EQ(FolderWaitLines(waiter.Told()), "");
}

// A set whose folder another process holds, reached by the set's own names
// or through a user's link to a file there: refused at the deadline, naming
// the file and the folder, and every file as it was.
TEST_F(FolderWaitTest, ASetCommitIntoAHeldFolderIsRefusedAndReplacesNothing)
{
    struct TCase {
        const char *Name;
        bool ThroughLink; // R.DAT is a user's link to a file in the held folder
    };
    for (const TCase &c : {TCase{"the set's folder", false}, TCase{"a linked file's folder", true}}) {
        SCOPED_TRACE(c.Name);
        QDir(root.path()).removeRecursively();
        const QString results = Folder("results");
        const QString linked = Folder("linked");
        const QString held = c.ThroughLink ? linked : results;
        if (c.ThroughLink) {
            FolderWaitPut(linked + "/R.DAT", "older R.DAT");
            ASSERT_TRUE(QFile::link(linked + "/R.DAT", results + "/R.DAT"));
        } else {
            FolderWaitPut(results + "/R.DAT", "older R.DAT");
        }
        FolderWaitPut(results + "/R.DAB", "older R.DAB");
        const QStringList before = QDir(results).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        THeldFolder other(held);
        ASSERT_TRUE(other.Held());
        TRecordingFolderWaiter told;
        TSetCommit commit;
        if (!RunWaitWithin(
                1s + WaitGrace, told, [&] { commit = FolderWaitCommit(results + "/R.DAT", results + "/R.DAB"); },
                [&] { other.End(); }))
            return;
        EXPECT_FALSE(commit.Ok);
        const QString refusal = FolderWaitDeadlineText({held, false, 1000ms, HeldFolderHolder});
        EXPECT_EQ(commit.ErrorText.toStdString(), ("Cannot save file \"" + results + "/R.DAT\": " + refusal + '.').toStdString());
        EXPECT_EQ(FolderWaitContents(results + "/R.DAT"), "older R.DAT");
        EXPECT_EQ(FolderWaitContents(results + "/R.DAB"), "older R.DAB");
        EXPECT_EQ(QDir(results).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        EXPECT_EQ(QDir(linked).entryList(QDir::Files | QDir::Hidden), c.ThroughLink ? QStringList{"R.DAT"} : QStringList{});
        EXPECT_EQ(FolderWaitLines(told.Told()), FolderWaitLines({"begin " + held, "end: " + refusal}));
    }
}

// A set commit that waited for its folder tells its waiter which files it
// waits to place and, once it has ended, whether they are placed; a commit
// that never waited tells nothing, and a refused wait's end says it all.
TEST_F(FolderWaitTest, ASetCommitThatWaitedTellsItsWaiterItsFilesAndWhetherTheyArePlaced)
{
    struct TCase {
        const char *Name;
        bool Held;
        // A full disk refuses R.DAB once the folder is held.
        bool Full;
        bool Ok;
        std::vector<std::string> Told;
        QByteArray Dat;
    };
    const std::vector<TCase> cases{
        {"let go, then placed", true, false, true, {"begin @", "end", "placed"}, "new R.DAT"},
        {"let go, then refused by the disk", true, true, false, {"begin @", "end", "not placed"}, "older R.DAT"},
        {"never held", false, false, true, {}, "new R.DAT"},
    };
    const TFolderWaitDeadline patient(60s);
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        QDir(root.path()).removeRecursively();
        const QString folder = Folder("results");
        FolderWaitPut(folder + "/R.DAT", "older R.DAT");
        std::optional<THeldFolder> other;
        if (c.Held) {
            other.emplace(folder);
            ASSERT_TRUE(other->Held());
        }
        TRecordingFolderWaiter told;
        QStringList files;
        told.onBegin = [&files](const TFolderWait &wait) { files = wait.Files; };
        told.onPause = [&other](int pause) {
            if (pause == 2)
                other->End();
            return true;
        };
        std::optional<ScopedWriteFault> full;
        if (c.Full)
            full.emplace(TWriteFault{QStringLiteral("/R.DAB"), 1, 0, ENOSPC});
        TSetCommit commit;
        if (!RunWaitWithin(
                WaitGrace, told, [&] { commit = FolderWaitCommit(folder + "/R.DAT", folder + "/R.DAB"); },
                [&] {
                    if (other)
                        other->End();
                }))
            return;
        EXPECT_EQ(commit.Ok, c.Ok) << commit.ErrorText.toStdString();
        std::vector<std::string> expected;
        for (const std::string &line : c.Told)
            expected.push_back(QString::fromStdString(line).replace(u'@', folder).toStdString());
        std::vector<std::string> lines;
        for (const QString &line : told.Told())
            lines.push_back(line.toStdString());
        EXPECT_EQ(lines, expected);
        EXPECT_EQ(files, (c.Held ? QStringList{folder + "/R.DAT", folder + "/R.DAB"} : QStringList{}));
        EXPECT_EQ(FolderWaitContents(folder + "/R.DAT"), c.Dat);
    }
}

// One folder under two names in one set (a link into itself) is one folder
// to hold: the commit never waits for itself.
TEST_F(FolderWaitTest, OneFolderReachedUnderTwoNamesInOneSetIsCommittedWithoutAWait)
{
    const QString folder = Folder("results");
    ASSERT_TRUE(QFile::link(folder, folder + "/again"));
    FolderWaitPut(folder + "/R.DAT", "older R.DAT");
    FolderWaitPut(folder + "/R.DAB", "older R.DAB");
    const test::TNoFolderWait noWait;
    const TSetCommit commit = FolderWaitCommit(folder + "/R.DAT", folder + "/again/R.DAB");
    EXPECT_TRUE(commit.Ok) << commit.ErrorText.toStdString();
    EXPECT_EQ(FolderWaitContents(folder + "/R.DAT"), "new R.DAT");
    EXPECT_EQ(FolderWaitContents(folder + "/R.DAB"), "new R.DAB");
}

} // namespace
} // namespace pelagon
