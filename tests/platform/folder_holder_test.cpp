// The words of a wait for a held folder name its holder as the system names
// it: another copy of the program, another program with its process number
// and name, this program's other replacement, or, where the system names
// none, another program that may be another copy of this one.
#include "platform/folder_lock.h"
#include "support/child_role.h"
#include "support/held_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace pelagon {
namespace {

using namespace std::chrono_literals;
using TKind = TFolderHolder::TKind;

TEST(FolderHolderTest, TheHolderOfAFilesFlockIsReadFromTheSystemsListOfLocks)
{
    const quint64 fd01 = makedev(0xfd, 0x01);
    const QByteArray self = QByteArray::number(::getpid());
    struct TCase {
        const char *Name;
        QByteArray Locks;
        quint64 Device;
        quint64 Inode;
        qint64 Holder;
    };
    const TCase cases[] = {
        {"the holder", "1: FLOCK  ADVISORY  WRITE 12345 fd:01:1234567 0 EOF\n", fd01, 1234567, 12345},
        {"the holder among other locks, followed by this program's own waiter",
         "1: POSIX  ADVISORY  WRITE 99 fd:01:1234567 0 EOF\n"
         "2: FLOCK  ADVISORY  WRITE 501 fd:01:7654321 0 EOF\n"
         "3: FLOCK  ADVISORY  WRITE 12345 fd:01:1234567 0 EOF\n"
         "3: -> FLOCK  ADVISORY  WRITE " + self + " fd:01:1234567 0 EOF\n",
         fd01, 1234567, 12345},
        {"a waiter alone is no holder", "3: -> FLOCK  ADVISORY  WRITE 777 fd:01:1234567 0 EOF\n", fd01, 1234567, 0},
        {"a waiter nested deeper is no holder", "3:  -> FLOCK  ADVISORY  WRITE 777 fd:01:1234567 0 EOF\n", fd01,
         1234567, 0},
        {"a shared lock's holder", "1: FLOCK  ADVISORY  READ  321 fd:01:1234567 0 EOF", fd01, 1234567, 321},
        {"a byte-range lock is no flock", "1: POSIX  ADVISORY  WRITE 99 fd:01:1234567 0 EOF\n", fd01, 1234567, 0},
        {"another file's holder", "1: FLOCK  ADVISORY  WRITE 12345 fd:01:1234568 0 EOF\n", fd01, 1234567, 0},
        {"another device's holder", "1: FLOCK  ADVISORY  WRITE 12345 fd:02:1234567 0 EOF\n", fd01, 1234567, 0},
        {"a device numbered past two hex digits", "1: FLOCK  ADVISORY  WRITE 6 103:2a:88 0 EOF\n",
         makedev(0x103, 0x2a), 88, 6},
        {"a holder in another process space, shown as 0", "1: FLOCK  ADVISORY  WRITE 0 fd:01:1234567 0 EOF\n", fd01,
         1234567, 0},
        {"a process number with a leading 0", "1: FLOCK  ADVISORY  WRITE 012345 fd:01:1234567 0 EOF\n", fd01,
         1234567, 0},
        {"a process number that is none", "1: FLOCK  ADVISORY  WRITE 12a45 fd:01:1234567 0 EOF\n", fd01, 1234567, 0},
        {"a process number past any", "1: FLOCK  ADVISORY  WRITE 99999999999 fd:01:1234567 0 EOF\n", fd01,
         1234567, 0},
        {"an inode number past 64 bits", "1: FLOCK  ADVISORY  WRITE 5 fd:01:18446744073709551616 0 EOF\n", fd01, 0,
         0},
        {"a line cut short", "1: FLOCK  ADVISORY  WRITE 12345", fd01, 1234567, 0},
        {"a file with no device", "1: FLOCK  ADVISORY  WRITE 12345 1234567 0 EOF\n", fd01, 1234567, 0},
        {"nothing", "", fd01, 1234567, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(FlockHolderIn(c.Locks, c.Device, c.Inode), c.Holder);
    }
}

// The list the tests' guards read too: holders and waiters both, each with
// its file; lines that are no flock, or not whole, are left out.
TEST(FolderHolderTest, EveryFlockTheSystemListsIsReadWithWhetherItWaits)
{
    const std::vector<TListedFlock> listed = ListedFlocksIn("1: POSIX  ADVISORY  WRITE 99 fd:01:1234567 0 EOF\n"
                                                            "2: FLOCK  ADVISORY  WRITE 12345 fd:01:1234567 0 EOF\n"
                                                            "2: -> FLOCK  ADVISORY  WRITE 777 103:2a:88 0 EOF\n"
                                                            "3: -> FLOCK  ADVISORY  WRITE 778");
    ASSERT_EQ(listed.size(), 2u);
    const auto shown = [](const TListedFlock &lock) {
        return std::to_string(lock.Process) + (lock.Waiting ? " waits " : " holds ") + std::to_string(lock.Major) +
               ':' + std::to_string(lock.Minor) + ':' + std::to_string(lock.Inode);
    };
    EXPECT_EQ(shown(listed[0]), "12345 holds 253:1:1234567");
    EXPECT_EQ(shown(listed[1]), "777 waits 259:42:88");
}

// Every word of a wait, for each holder there can be.
TEST(FolderHolderTest, EveryWordOfAWaitNamesTheHolderTruly)
{
    const QString folder = QStringLiteral("/d/out");
    struct TCase {
        const char *Name;
        bool ThisProgram;
        TFolderHolder Holder;
        const char *Wait;
        const char *Ended;
        const char *Deadline;
        const char *Cancelled;
    };
    const TCase cases[] = {
        {"another copy", false, {TKind::AnotherCopy, 4242, "pelagon"},
         "Another copy of the program holds the folder \"/d/out\". The program waits for it to let the folder go, "
         "for 30 s at most; Cancel stops waiting and replaces nothing.",
         "Another copy of the program let the folder \"/d/out\" go; the program replaces files there now.",
         "another copy of the program held the folder \"/d/out\" for 30 s and did not let it go",
         "the wait for the folder \"/d/out\" was cancelled; another copy of the program holds it"},
        {"another program", false, {TKind::AnotherProgram, 4242, "flock"},
         "Another program (process 4242, flock) holds the folder \"/d/out\". The program waits for it to let the "
         "folder go, for 30 s at most; Cancel stops waiting and replaces nothing.",
         "Another program (process 4242, flock) let the folder \"/d/out\" go; the program replaces files there now.",
         "another program (process 4242, flock) held the folder \"/d/out\" for 30 s and did not let it go",
         "the wait for the folder \"/d/out\" was cancelled; another program (process 4242, flock) holds it"},
        {"another program whose name cannot be read", false, {TKind::AnotherProgram, 4242, ""},
         "Another program (process 4242) holds the folder \"/d/out\". The program waits for it to let the folder go, "
         "for 30 s at most; Cancel stops waiting and replaces nothing.",
         "Another program (process 4242) let the folder \"/d/out\" go; the program replaces files there now.",
         "another program (process 4242) held the folder \"/d/out\" for 30 s and did not let it go",
         "the wait for the folder \"/d/out\" was cancelled; another program (process 4242) holds it"},
        {"a holder the system does not name", false, {},
         "Another program, perhaps another copy of this one, holds the folder \"/d/out\". The program waits for it "
         "to let the folder go, for 30 s at most; Cancel stops waiting and replaces nothing.",
         "Another program, perhaps another copy of this one, let the folder \"/d/out\" go; the program replaces "
         "files there now.",
         "another program, perhaps another copy of this one, held the folder \"/d/out\" for 30 s and did not let it "
         "go",
         "the wait for the folder \"/d/out\" was cancelled; another program, perhaps another copy of this one, holds "
         "it"},
        {"this program's other replacement", true, {},
         "The program is still replacing other files; it waits for that to end before it replaces files in "
         "\"/d/out\", for 30 s at most.",
         "The program's other replacement of files ended; it replaces files in \"/d/out\" now.",
         "the folder \"/d/out\" was not taken: another replacement of files in this program did not end within 30 s",
         "the folder \"/d/out\" was not taken: the wait for another replacement of files in this program was "
         "cancelled"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TFolderWait wait{folder, c.ThisProgram, 30s, c.Holder};
        EXPECT_EQ(FolderWaitText(wait).toStdString(), c.Wait);
        EXPECT_EQ(FolderWaitEndedText(wait).toStdString(), c.Ended);
        EXPECT_EQ(FolderWaitDeadlineText(wait).toStdString(), c.Deadline);
        EXPECT_EQ(FolderWaitCancelledText(wait).toStdString(), c.Cancelled);
    }
    // The button that ends the wait as the waiting window names it.
    EXPECT_EQ(FolderWaitText({folder, false, 30s, {TKind::AnotherCopy, 1, {}}}, QStringLiteral("Stop")).toStdString(),
              "Another copy of the program holds the folder \"/d/out\". The program waits for it to let the folder "
              "go, for 30 s at most; Stop stops waiting and replaces nothing.");
    // A folder only tried (the restore of a set over several folders).
    EXPECT_EQ(FolderBusyText(folder, {TKind::AnotherProgram, 7, "rsync"}).toStdString(),
              "Another program (process 7, rsync) holds the folder \"/d/out\" now");
    EXPECT_EQ(FolderBusyText(folder, {}).toStdString(),
              "Another program, perhaps another copy of this one, holds the folder \"/d/out\" now");
}

// The child of a TOtherProgramHolds (args: the folder, then the program to
// run and its arguments): it takes the folder's flock, waiting for as long
// as its life lets it, and runs the program in its place, which keeps the
// lock. Its pipes close with that exec; a letter on the way says what
// failed.
int FlockThenRunRole(const QStringList &args)
{
    if (args.size() < 2)
        return 2;
    const int handle = ::open(QFile::encodeName(args[0]).constData(), O_RDONLY | O_DIRECTORY);
    if (handle < 0 || ::flock(handle, LOCK_EX) != 0) {
        (void)!::write(test::ChildOutput, "L", 1);
        return 3;
    }
    // The program's own life is its arguments' (and the test's): none of
    // this wait's is left to it.
    ::alarm(0);
    ::fcntl(test::ChildInput, F_SETFD, FD_CLOEXEC);
    ::fcntl(test::ChildOutput, F_SETFD, FD_CLOEXEC);
    std::vector<QByteArray> words;
    for (const QString &arg : args.mid(1))
        words.push_back(QFile::encodeName(arg));
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    (void)!::write(test::ChildOutput, "E", 1);
    return 4;
}
const test::TChildRole FlockThenRun{"flock-then-run", FlockThenRunRole};

// Another program holds a folder: a child takes the folder's flock and then
// runs sleep, which keeps it (the process, its number and the lock stay;
// its executable and name become sleep's).
class TOtherProgramHolds {
public:
    explicit TOtherProgramHolds(const QString &folder)
    {
        const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
        if (sleep.isEmpty()) {
            ADD_FAILURE() << "no sleep program to hold the folder";
            return;
        }
        // Waits for a lock thread of an earlier wait to let go; ends on its
        // own should anything else hold the folder.
        child_ = std::make_unique<test::TChildProcess>(
            "flock-then-run", QStringList{folder, sleep, QString::number(test::HolderLife.count())},
            test::HolderStartBound);
        // Its pipes close with the exec: nothing read is sleep holding the
        // lock, unless the child ended (its life ran out) instead.
        char failed = 0;
        process_ = child_->Process();
        held_ = child_->Started() && child_->ReadsEnd(test::HolderStartBound, &failed) &&
                DescribeProcess(process_).Name == QStringLiteral("sleep");
        if (!held_)
            ADD_FAILURE() << "the other program did not hold " << folder.toStdString() << " within "
                          << test::HolderStartBound.count() << " s"
                          << (failed == 'L' ? ": its flock failed" : failed == 'E' ? ": sleep did not run" : "");
    }
    ~TOtherProgramHolds() { Release(); }
    TOtherProgramHolds(const TOtherProgramHolds &) = delete;
    TOtherProgramHolds &operator=(const TOtherProgramHolds &) = delete;

    bool Held() const { return held_; }
    pid_t Process() const { return process_; }
    // It ends, and the lock goes with it.
    void Release()
    {
        if (child_)
            child_->End();
    }

private:
    std::unique_ptr<test::TChildProcess> child_;
    pid_t process_ = -1;
    bool held_ = false;
};

// Tells what it was told, word for word; onPause answers each pause.
class TWordsWaiter final : public IFolderWaiter {
public:
    void Begin(const TFolderWait &wait) override { told.append(FolderWaitText(wait)); }
    bool Pause(std::chrono::milliseconds, TFolderWake &wake) override { return onPause(++pauses, wake); }
    void End(const TFolderWait &wait, const QString &refusal) override
    {
        told.append(refusal.isEmpty() ? FolderWaitEndedText(wait) : QStringLiteral("refused: ") + refusal);
    }

    std::function<bool(int pause, TFolderWake &wake)> onPause;
    QStringList told;
    int pauses = 0;
};

TEST(FolderHolderTest, AProcessIsThisOneAnotherCopyAnotherProgramOrUnknown)
{
    EXPECT_EQ(DescribeProcess(::getpid()), (TFolderHolder{TKind::ThisProcess, ::getpid(), {}}));
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("held"));
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        TOtherProgramHolds other(folder);
        ASSERT_TRUE(other.Held());
        EXPECT_EQ(DescribeProcess(other.Process()), (TFolderHolder{TKind::AnotherProgram, other.Process(), "sleep"}));
        const pid_t ended = other.Process();
        other.Release();
        EXPECT_EQ(DescribeProcess(ended), TFolderHolder{});
    }
    const test::THeldFolder copy(folder);
    ASSERT_TRUE(copy.Held());
    const TFolderHolder holder = FolderHolderAt(folder);
    EXPECT_EQ(holder.Kind, TKind::AnotherCopy);
    EXPECT_GT(holder.Process, 0);
    EXPECT_NE(holder.Process, ::getpid());
    EXPECT_EQ(DescribeProcess(0), TFolderHolder{});
}

// The whole road with a real holder: the word while it waits, the refusal
// at Cancel, the word when it lets go (and the wait goes on at once then:
// its pause is woken, not run out), and the word of a restore that only
// tries the folder. Each wait is cancelled or let go at its first pause, so
// it returns within the grace whatever its deadline; a wake that does not
// come within half of it ends the wait there.
TEST(FolderHolderTest, AWaitForAFolderAnotherProgramHoldsNamesItsProcessAndName)
{
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("held"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const test::TFolderWaitDeadline deadline(60s);
    const QString named = '"' + folder + '"';
    {
        TOtherProgramHolds other(folder);
        ASSERT_TRUE(other.Held());
        const QString holder = QStringLiteral("another program (process %1, sleep)").arg(other.Process());
        TWordsWaiter waiter;
        waiter.onPause = [](int, TFolderWake &) { return false; };
        bool held = true;
        QString reason;
        if (!test::RunWaitWithin(
                test::WaitGrace, waiter,
                [&] {
                    TFolderLocks locks;
                    held = locks.Hold({folder}, &reason);
                },
                [&] { other.Release(); }))
            return;
        EXPECT_FALSE(held);
        const QString refusal = "the wait for the folder " + named + " was cancelled; " + holder + " holds it";
        EXPECT_EQ(reason.toStdString(), refusal.toStdString());
        EXPECT_EQ(waiter.told.join(" | ").toStdString(),
                  ("A" + holder.mid(1) + " holds the folder " + named +
                   ". The program waits for it to let the folder go, for 60 s at most; Cancel stops waiting and "
                   "replaces nothing. | refused: " + refusal)
                      .toStdString());
        EXPECT_EQ(FolderBusyText(folder, FolderHolderAt(folder)).toStdString(),
                  ("A" + holder.mid(1) + " holds the folder " + named + " now").toStdString());
    }
    TOtherProgramHolds other(folder);
    ASSERT_TRUE(other.Held());
    const QString holder = QStringLiteral("Another program (process %1, sleep)").arg(other.Process());
    TWordsWaiter waiter;
    bool woken = false;
    waiter.onPause = [&](int, TFolderWake &wake) {
        other.Release();
        woken = wake.Sleep(std::chrono::duration_cast<std::chrono::milliseconds>(test::WaitGrace) / 2);
        return woken;
    };
    bool held = false;
    QString reason;
    if (!test::RunWaitWithin(
            test::WaitGrace, waiter,
            [&] {
                TFolderLocks locks;
                held = locks.Hold({folder}, &reason);
            },
            [&] { other.Release(); }))
        return;
    EXPECT_TRUE(held) << reason.toStdString();
    EXPECT_TRUE(woken) << "the pause was not woken although the holder had let go";
    EXPECT_EQ(waiter.pauses, 1);
    EXPECT_EQ(waiter.told.join(" | ").toStdString(),
              (holder + " holds the folder " + named +
               ". The program waits for it to let the folder go, for 60 s at most; Cancel stops waiting and replaces "
               "nothing. | " + holder + " let the folder " + named + " go; the program replaces files there now.")
                  .toStdString());
}

} // namespace
} // namespace pelagon
