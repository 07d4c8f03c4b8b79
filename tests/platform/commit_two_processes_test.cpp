#include "platform/file_writer.h"
#include "platform/folder_lock.h"
#include "platform/set_commit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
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

// A child process: body fills what it saw, which comes back through a pipe.
// A child that hangs is ended by its alarm, and its figures then lack.
pid_t StartCopy(const std::function<void(TSeen &)> &body, int *pipeEnd)
{
    int ends[2];
    if (::pipe(ends) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        // The deadline of the whole run: a copy that waits for ever fails it.
        ::alarm(240);
        TSeen seen;
        SetCommitRecoveryListener([&seen](const TRecoveredSet &) { ++seen.Told; });
        body(seen);
        const ssize_t written = ::write(ends[1], &seen, sizeof seen);
        ::_exit(written == sizeof seen ? 0 : 2);
    }
    ::close(ends[1]);
    *pipeEnd = ends[0];
    return child;
}

std::optional<TSeen> Finish(pid_t child, int pipeEnd)
{
    TSeen seen;
    const ssize_t got = ::read(pipeEnd, &seen, sizeof seen);
    ::close(pipeEnd);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (got != sizeof seen || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return seen;
}

QByteArray Contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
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
    const QStringList names{"R.DAT", "R.DAB", "R.CIT"};
    for (const QString &name : names) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("0:0");
    }
    constexpr int Rounds = 250;
    const auto committer = [&](char copy) {
        return [&, copy](TSeen &seen) {
            for (int round = 1; round <= Rounds; ++round) {
                const QByteArray tag = QByteArray(1, copy) + ':' + QByteArray::number(round);
                std::vector<std::unique_ptr<FileWriter>> writers;
                std::vector<FileWriter *> set;
                for (const QString &name : names) {
                    writers.push_back(std::make_unique<FileWriter>());
                    writers.back()->open(folder.filePath(name));
                    writers.back()->append(tag);
                    set.push_back(writers.back().get());
                }
                ++seen.Commits;
                // The first round that fails ends the copy: the rest would
                // each wait for the same fault.
                const TSetCommit commit = CommitAllOrNone(set);
                if (!commit.Ok) {
                    ++seen.Failures;
                    std::fprintf(stderr, "copy %c round %d: %s\n", copy, round, qPrintable(commit.ErrorText));
                    return;
                }
                // Read while no copy commits: what stands is one set.
                TFolderLocks locks;
                QString reason;
                if (!locks.Hold({path}, &reason)) {
                    ++seen.Failures;
                    std::fprintf(stderr, "copy %c round %d, reading: %s\n", copy, round, qPrintable(reason));
                    return;
                }
                const QByteArray first = Contents(folder.filePath(names[0]));
                for (const QString &name : names)
                    if (Contents(folder.filePath(name)) != first) {
                        ++seen.Mixed;
                        break;
                    }
            }
        };
    };
    const auto starter = [&](TSeen &seen) {
        const QString stop = path + "/stop";
        while (!QFileInfo::exists(stop)) {
            RecoverInterruptedCommits({path}, 0);
            ++seen.Commits;
        }
    };

    int pipeA = -1, pipeB = -1, pipeStart = -1;
    const pid_t start = StartCopy(starter, &pipeStart);
    const pid_t a = StartCopy(committer('A'), &pipeA);
    const pid_t b = StartCopy(committer('B'), &pipeB);
    ASSERT_GT(start, 0);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    const std::optional<TSeen> seenA = Finish(a, pipeA);
    const std::optional<TSeen> seenB = Finish(b, pipeB);
    QFile stop(path + "/stop");
    ASSERT_TRUE(stop.open(QIODevice::WriteOnly));
    stop.close();
    const std::optional<TSeen> seenStart = Finish(start, pipeStart);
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
