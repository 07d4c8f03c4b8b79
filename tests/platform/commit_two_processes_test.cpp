#include "platform/file_writer.h"
#include "platform/folder_lock.h"
#include "platform/set_commit.h"
#include "support/child_role.h"
#include "support/hang_deadline.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>
#include <memory>
#include <vector>

namespace pelagon {
namespace {

// The commits sync every file: on the memory file system where there is one.
QString MemoryFolder()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    return (shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath()) + QStringLiteral("/two-copies-XXXXXX");
}

// What one copy of the program saw.
struct TSeen {
    int Commits = 0;
    int Failures = 0;
    // A set found mixed (files of two commits) right after a commit went
    // through.
    int Mixed = 0;
    // Restores told although no copy of the program ended.
    int Told = 0;
};

QByteArray Contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

const QStringList TwoCopiesNames{"R.DAT", "R.DAB", "R.CIT"};
constexpr int TwoCopiesRounds = 250;

// Each copy is the test program started again: a commit's fork would carry
// the test's locks into the copy. Its rounds took 44 s beside a loaded
// machine's other work; only a hang reaches this life, just below ctest's
// time-out of the test program.
constexpr std::chrono::seconds TwoCopiesLife{540};

// What a copy saw goes to the test at its end.
int SayWhatWasSeen(const TSeen &seen)
{
    return test::WriteAll(test::ChildOutput, &seen, sizeof seen) ? 0 : 2;
}

// A copy that commits the set round after round (args: the folder, its
// letter); it stops at its first failure.
int TwoCopiesCommitRole(const QStringList &args)
{
    if (args.size() != 2)
        return 3;
    const QString path = args[0];
    const char copy = args[1].at(0).toLatin1();
    TSeen seen;
    SetCommitRecoveryListener([&seen](const TRecoveredSet &) { ++seen.Told; });
    for (int round = 1; round <= TwoCopiesRounds; ++round) {
        const QByteArray tag = QByteArray(1, copy) + ':' + QByteArray::number(round);
        std::vector<std::unique_ptr<FileWriter>> writers;
        std::vector<FileWriter *> set;
        for (const QString &name : TwoCopiesNames) {
            writers.push_back(std::make_unique<FileWriter>());
            writers.back()->open(path + '/' + name);
            writers.back()->append(tag);
            set.push_back(writers.back().get());
        }
        ++seen.Commits;
        // The first round that fails ends the copy: the rest would each
        // wait for the same fault.
        const TSetCommit commit = CommitAllOrNone(set);
        if (!commit.Ok) {
            ++seen.Failures;
            std::fprintf(stderr, "copy %c round %d: %s\n", copy, round, qPrintable(commit.ErrorText));
            break;
        }
        // Read while no copy commits: what stands is one set.
        TFolderLocks locks;
        QString reason;
        if (!locks.Hold({path}, &reason)) {
            ++seen.Failures;
            std::fprintf(stderr, "copy %c round %d, reading: %s\n", copy, round, qPrintable(reason));
            break;
        }
        const QByteArray first = Contents(path + '/' + TwoCopiesNames[0]);
        for (const QString &name : TwoCopiesNames)
            if (Contents(path + '/' + name) != first) {
                ++seen.Mixed;
                break;
            }
    }
    return SayWhatWasSeen(seen);
}
const test::TChildRole TwoCopiesCommit{"two-copies-commit", TwoCopiesCommitRole};

// A copy that starts again and again (args: the folder) until a file named
// stop is there; each start restores what it takes for interrupted
// commits. Its starts are counted as its commits.
int TwoCopiesStartRole(const QStringList &args)
{
    if (args.size() != 1)
        return 3;
    TSeen seen;
    SetCommitRecoveryListener([&seen](const TRecoveredSet &) { ++seen.Told; });
    while (!QFileInfo::exists(args[0] + "/stop")) {
        RecoverInterruptedCommits({args[0]}, 0);
        ++seen.Commits;
    }
    return SayWhatWasSeen(seen);
}
const test::TChildRole TwoCopiesStart{"two-copies-start", TwoCopiesStartRole};

// What a copy saw, once it ended within its life and said it.
std::optional<TSeen> Finish(test::TChildProcess &copy)
{
    TSeen seen;
    const bool said = copy.Read(&seen, sizeof seen, TwoCopiesLife);
    const std::optional<int> status = copy.Wait(test::HangDeadline);
    if (!said || status != 0)
        return std::nullopt;
    return seen;
}

// Two copies of the program commit sets of three files into one folder,
// round after round, while a third starts again and again (each start
// restores what it takes for interrupted commits there). Every commit goes
// through; right after each, the folder holds one whole set; no start tells
// of a restore, since no copy ended. A copy stops at its first failure.
TEST(CommitTwoProcessesTest, TwoCopiesCommittingIntoOneFolderBothSucceedEachSetWhole)
{
    QTemporaryDir folder(MemoryFolder());
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.path();
    for (const QString &name : TwoCopiesNames) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("0:0");
    }
    constexpr int Rounds = TwoCopiesRounds;
    test::TChildProcess start("two-copies-start", {path}, TwoCopiesLife);
    test::TChildProcess a("two-copies-commit", {path, "A"}, TwoCopiesLife);
    test::TChildProcess b("two-copies-commit", {path, "B"}, TwoCopiesLife);
    ASSERT_TRUE(start.Started());
    ASSERT_TRUE(a.Started());
    ASSERT_TRUE(b.Started());
    const std::optional<TSeen> seenA = Finish(a);
    const std::optional<TSeen> seenB = Finish(b);
    QFile stop(path + "/stop");
    ASSERT_TRUE(stop.open(QIODevice::WriteOnly));
    stop.close();
    const std::optional<TSeen> seenStart = Finish(start);
    ASSERT_TRUE(seenA && seenB && seenStart) << "every copy ran to its end";

    std::printf("two copies, %d rounds each: %d and %d commits, %d failures, %d mixed moments; %d starts told %d "
                "restores, the copies' commits %d\n",
                Rounds, seenA->Commits, seenB->Commits, seenA->Failures + seenB->Failures,
                seenA->Mixed + seenB->Mixed, seenStart->Commits, seenStart->Told, seenA->Told + seenB->Told);
    EXPECT_EQ(seenA->Commits, Rounds);
    EXPECT_EQ(seenB->Commits, Rounds);
    EXPECT_EQ(seenA->Failures + seenB->Failures, 0);
    EXPECT_EQ(seenA->Mixed + seenB->Mixed, 0);
    EXPECT_EQ(seenStart->Told + seenA->Told + seenB->Told, 0) << "no false \"program ended\" box";
    EXPECT_GT(seenStart->Commits, 0);
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QString::fromLatin1(CommitRecordName))));
}

} // namespace
} // namespace pelagon
