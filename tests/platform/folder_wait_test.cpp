// A replacement of files that finds a folder held by another holder waits
// for it with a word, a deadline and a Cancel, and then replaces nothing.
#include "platform/file_writer.h"
#include "platform/folder_lock.h"
#include "platform/set_commit.h"
#include "support/held_folder.h"
#include "support/run_until.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace pelagon {
namespace {

using namespace std::chrono_literals;

using test::TFolderWaitDeadline;
using test::THeldFolder;
using test::TRecordingFolderWaiter;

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
    const THeldFolder other(folder);
    ASSERT_TRUE(other.Held());
    TFolderLocks locks;
    QString reason, failed;
    EXPECT_FALSE(locks.Hold({Folder("free"), folder}, &reason, &failed));
    const QString refusal =
        "another copy of the program held the folder \"" + folder + "\" for 1 s and did not let it go";
    EXPECT_EQ(reason.toStdString(), refusal.toStdString());
    EXPECT_EQ(failed, folder);
    EXPECT_EQ(FolderWaitLines(waiter.Told()), FolderWaitLines({"begin " + folder, "end: " + refusal}));
    EXPECT_EQ(waiter.Deadline(), 1000ms);
    EXPECT_GE(waiter.Pauses(), 1);
    // Nothing is held after it: neither the free folder nor the program's
    // one replacement.
    EXPECT_FALSE(locks.Holds(Folder("free")));
    std::optional<TFolderLocks::TTry> tried;
    std::thread([&] {
        TFolderLocks other;
        QString why;
        tried = other.TryHold(Folder("free"), &why);
    }).join();
    EXPECT_EQ(tried, TFolderLocks::TTry::Held);
}

TEST_F(FolderWaitTest, ACancelledWaitIsRefusedWithTheFolderNamed)
{
    const QString folder = Folder("held");
    const THeldFolder other(folder);
    ASSERT_TRUE(other.Held());
    const TFolderWaitDeadline patient(60s);
    waiter.onPause = [](int pause) { return pause < 3; };
    TFolderLocks locks;
    QString reason;
    EXPECT_FALSE(locks.Hold({folder}, &reason));
    const QString refusal =
        "the wait for the folder \"" + folder + "\" was cancelled; another copy of the program holds it";
    EXPECT_EQ(reason.toStdString(), refusal.toStdString());
    EXPECT_EQ(FolderWaitLines(waiter.Told()), FolderWaitLines({"begin " + folder, "end: " + refusal}));
    EXPECT_EQ(waiter.Pauses(), 3);
}

TEST_F(FolderWaitTest, AFolderLetGoDuringTheWaitIsHeldAndTheWaitEnds)
{
    const QString folder = Folder("held");
    auto other = std::make_unique<THeldFolder>(folder);
    ASSERT_TRUE(other->Held());
    const TFolderWaitDeadline patient(60s);
    // The other copy ends its commit at the second try after the word.
    waiter.onPause = [&](int pause) {
        if (pause == 2)
            other.reset();
        return true;
    };
    TFolderLocks locks;
    QString reason;
    EXPECT_TRUE(locks.Hold({folder}, &reason)) << reason.toStdString();
    EXPECT_TRUE(locks.Holds(folder));
    EXPECT_EQ(FolderWaitLines(waiter.Told()), FolderWaitLines({"begin " + folder, "end"}));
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
    ASSERT_TRUE(testing::WaitUntil([&] { return tried.load() != 0; }, 10000)) << "the other thread's Hold never ended";
    ASSERT_EQ(tried.load(), 1) << "the other thread could not take its folder";
    TFolderLocks locks;
    QString reason;
    EXPECT_FALSE(locks.Hold({wanted}, &reason));
    const QString refusal = "the folder \"" + wanted +
                            "\" was not taken: another replacement of files in this program did not end within 1 s";
    EXPECT_EQ(reason.toStdString(), refusal.toStdString());
    EXPECT_EQ(FolderWaitLines(waiter.Told()), FolderWaitLines({"begin program " + wanted, "end: " + refusal}));
    QString why;
    EXPECT_EQ(locks.TryHold(wanted, &why), TFolderLocks::TTry::Busy);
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
        const THeldFolder other(held);
        ASSERT_TRUE(other.Held());
        TRecordingFolderWaiter told;
        const TThreadFolderWaiter scope(told);
        FileWriter dat, dab;
        dat.open(results + "/R.DAT");
        dab.open(results + "/R.DAB");
        dat.append("new R.DAT");
        dab.append("new R.DAB");
        const std::vector<FileWriter *> set{&dat, &dab};
        const TSetCommit commit = CommitAllOrNone(set);
        EXPECT_FALSE(commit.Ok);
        const QString refusal = "another copy of the program held the folder \"" + held +
                                "\" for 1 s and did not let it go";
        EXPECT_EQ(commit.ErrorText.toStdString(), ("Cannot save file \"" + results + "/R.DAT\": " + refusal).toStdString());
        EXPECT_EQ(FolderWaitContents(results + "/R.DAT"), "older R.DAT");
        EXPECT_EQ(FolderWaitContents(results + "/R.DAB"), "older R.DAB");
        EXPECT_EQ(QDir(results).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        EXPECT_EQ(QDir(linked).entryList(QDir::Files | QDir::Hidden), c.ThroughLink ? QStringList{"R.DAT"} : QStringList{});
        EXPECT_EQ(FolderWaitLines(told.Told()), FolderWaitLines({"begin " + held, "end: " + refusal}));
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
    FileWriter dat, dab;
    dat.open(folder + "/R.DAT");
    dab.open(folder + "/again/R.DAB");
    dat.append("new R.DAT");
    dab.append("new R.DAB");
    const std::vector<FileWriter *> set{&dat, &dab};
    const TSetCommit commit = CommitAllOrNone(set);
    EXPECT_TRUE(commit.Ok) << commit.ErrorText.toStdString();
    EXPECT_EQ(FolderWaitContents(folder + "/R.DAT"), "new R.DAT");
    EXPECT_EQ(FolderWaitContents(folder + "/R.DAB"), "new R.DAB");
}

} // namespace
} // namespace pelagon
