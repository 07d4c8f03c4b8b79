// The words of a wait stay true beside the plain case: a second
// installation of the program is another copy of it, a holder that takes
// the folder during the wait is named when it is met and told the time
// really left, and a lock that comes the moment the wait gives up is let go.
#include "platform/folder_lock.h"
#include "support/folder_locks_seen.h"
#include "support/child_role.h"
#include "support/held_folder.h"
#include "support/run_until.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

extern char **environ;

namespace pelagon {
namespace {

using namespace std::chrono_literals;
using TKind = TFolderHolder::TKind;

// A copy of the test program that only lives, until its input ends.
int LiveUntilInputEndsRole(const QStringList &)
{
    char byte = 0;
    while (::read(test::ChildInput, &byte, 1) > 0) {
    }
    return 0;
}
const test::TChildRole LiveUntilInputEnds{"live-until-input-ends", LiveUntilInputEndsRole};

std::string WordsLines(const QStringList &lines)
{
    return lines.join(" | ").toStdString();
}

// Another program, started through exec (posix_spawn) in a process group
// of its own, its input a pipe this object holds, its output dropped. It
// and every process it started end with the object.
class TWordsProcess {
public:
    explicit TWordsProcess(const std::vector<QByteArray> &arguments)
    {
        int input[2];
        if (::pipe2(input, O_CLOEXEC) != 0)
            return;
        std::vector<char *> argv;
        for (const QByteArray &argument : arguments)
            argv.push_back(const_cast<char *>(argument.constData()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attributes;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        ::posix_spawnattr_init(&attributes);
        ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        ::posix_spawnattr_setpgroup(&attributes, 0);
        pid_t process = -1;
        if (::posix_spawn(&process, argv[0], &actions, &attributes, argv.data(), environ) == 0)
            process_ = process;
        ::posix_spawn_file_actions_destroy(&actions);
        ::posix_spawnattr_destroy(&attributes);
        ::close(input[0]);
        input_ = input[1];
    }
    ~TWordsProcess() { End(); }
    TWordsProcess(const TWordsProcess &) = delete;
    TWordsProcess &operator=(const TWordsProcess &) = delete;

    pid_t Process() const { return process_; }

    // It ends at once, with every process it started.
    void End()
    {
        if (input_ >= 0)
            ::close(input_);
        input_ = -1;
        if (process_ > 0) {
            int status = 0;
            ::kill(-process_, SIGKILL);
            ::waitpid(process_, &status, 0);
        }
        process_ = -1;
    }

private:
    pid_t process_ = -1;
    int input_ = -1;
};

QByteArray WordsFirstLineOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readLine(256).trimmed();
}

// Whether the system lists process as a holder of folder's lock.
bool WordsListedHolder(const QString &folder, qint64 process)
{
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return false;
    for (const TListedFlock &lock : test::SeenFolderLocks())
        if (!lock.Waiting && lock.Process == process && test::IsFileOf(lock, info))
            return true;
    return false;
}

// A holder as a failure shows it.
std::string WordsHolderShown(const TFolderHolder &holder)
{
    const char *const kinds[] = {"unknown", "another copy", "another program", "this process"};
    return std::string(kinds[static_cast<int>(holder.Kind)]) + ", process " + std::to_string(holder.Process) +
           ", named \"" + holder.Name.toStdString() + '"';
}

// A second installation of the program beside this one (a copy in another
// folder, a copy under another name, this very file linked under another
// name, another version of the program's name) is another copy of it to
// the words; any other program is another program.
TEST(FolderHolderWordsTest, ASecondInstallationOfTheProgramIsAnotherCopyAndAnyOtherProgramIsNot)
{
    const QString own = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    const QString ownName = QFileInfo(own).fileName();
    ASSERT_FALSE(own.isEmpty());
    // Beside the executable: a link of it must be on its file system.
    QTemporaryDir beside(QFileInfo(own).absolutePath() + QStringLiteral("/installs-XXXXXX"));
    ASSERT_TRUE(beside.isValid());
    ASSERT_TRUE(QDir().mkpath(beside.filePath(QStringLiteral("other"))));
    ASSERT_TRUE(QDir().mkpath(beside.filePath(QStringLiteral("version"))));
    const QString copied = beside.filePath(QStringLiteral("other/") + ownName);
    const QString renamed = beside.filePath(QStringLiteral("renamed_copy"));
    const QString linked = beside.filePath(QStringLiteral("linked_copy"));
    const QString version = beside.filePath(QStringLiteral("version/") + ownName);
    ASSERT_TRUE(QFile::copy(own, copied));
    ASSERT_TRUE(QFile::copy(own, renamed));
    ASSERT_EQ(::link(QFile::encodeName(own).constData(), QFile::encodeName(linked).constData()), 0)
        << std::strerror(errno);
    // Another version of the program: other bytes, the program's name.
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), version));
    for (const QString &file : {copied, renamed, version})
        ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    struct TCase {
        const char *Name;
        QString Executable;
        bool Copy; // else another program
    };
    const TCase cases[] = {
        {"a byte-identical copy in another folder", copied, true},
        {"a byte-identical copy under another name", renamed, true},
        {"this very file linked under another name", linked, true},
        {"another version under the program's name", version, true},
        {"another program", QStringLiteral("/bin/sleep"), false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const QByteArray path = QFile::encodeName(c.Executable);
        // A copy of the test program lives in a role of its own; the others
        // are sleep under their names.
        std::optional<test::TChildProcess> copy;
        std::optional<TWordsProcess> other;
        pid_t started = -1;
        if (c.Executable == version || !c.Copy) {
            other.emplace(std::vector<QByteArray>{path, "60"});
            started = other->Process();
        } else {
            copy.emplace("live-until-input-ends", QStringList(), 60s, c.Executable);
            started = copy->Started() ? copy->Process() : -1;
        }
        ASSERT_GT(started, 0) << "could not start " << path.toStdString();
        // The system names it after its executable as its exec ends.
        const QByteArray name = QFileInfo(c.Executable).fileName().toLocal8Bit().left(15);
        const QString comm = QStringLiteral("/proc/%1/comm").arg(started);
        ASSERT_TRUE(testing::WaitUntil([&] { return WordsFirstLineOf(comm) == name; },
                                       "the started process's name " + name.toStdString()))
            << "the process is named " << WordsFirstLineOf(comm).toStdString() << ", not " << name.toStdString();
        const TFolderHolder expected{c.Copy ? TKind::AnotherCopy : TKind::AnotherProgram, started,
                                     QString::fromLocal8Bit(name)};
        EXPECT_EQ(WordsHolderShown(DescribeProcess(started)), WordsHolderShown(expected));
        // Asked again at the next try of a wait: the same answer.
        EXPECT_EQ(WordsHolderShown(DescribeProcess(started)), WordsHolderShown(expected));
    }
}

// The words of a holder met during the wait: the time left in whole
// seconds, rounded up (the word says "at most"), and at the deadline the
// whole wait with the holder last met; the words of a holder met as the
// wait began are as they always were.
TEST(FolderHolderWordsTest, AHolderMetDuringTheWaitIsToldTheTimeLeftAndAtTheDeadlineTheWholeWait)
{
    const QString folder = QStringLiteral("/d/out");
    const TFolderHolder flock{TKind::AnotherProgram, 4242, "flock"};
    struct TCase {
        const char *Name;
        bool ThisProgram;
        std::chrono::milliseconds Waited;
        const char *Wait;
        const char *Deadline;
    };
    const TCase cases[] = {
        {"met as the wait began", false, 0ms,
         "Another program (process 4242, flock) holds the folder \"/d/out\". The program waits for it to let the "
         "folder go, for 30 s at most; Cancel stops waiting and replaces nothing.",
         "another program (process 4242, flock) held the folder \"/d/out\" for 30 s and did not let it go"},
        {"met 5 s into the wait", false, 5000ms,
         "Another program (process 4242, flock) holds the folder \"/d/out\". The program waits for it to let the "
         "folder go, for 25 s at most; Cancel stops waiting and replaces nothing.",
         "the folder \"/d/out\" was not taken within the wait of 30 s; another program (process 4242, flock) held it "
         "last and did not let it go"},
        {"met with a little less than 25 s left", false, 5001ms,
         "Another program (process 4242, flock) holds the folder \"/d/out\". The program waits for it to let the "
         "folder go, for 25 s at most; Cancel stops waiting and replaces nothing.",
         "the folder \"/d/out\" was not taken within the wait of 30 s; another program (process 4242, flock) held it "
         "last and did not let it go"},
        {"met with a little more than 25 s left", false, 4999ms,
         "Another program (process 4242, flock) holds the folder \"/d/out\". The program waits for it to let the "
         "folder go, for 26 s at most; Cancel stops waiting and replaces nothing.",
         "the folder \"/d/out\" was not taken within the wait of 30 s; another program (process 4242, flock) held it "
         "last and did not let it go"},
        {"met a moment before the deadline", false, 29999ms,
         "Another program (process 4242, flock) holds the folder \"/d/out\". The program waits for it to let the "
         "folder go, for 1 s at most; Cancel stops waiting and replaces nothing.",
         "the folder \"/d/out\" was not taken within the wait of 30 s; another program (process 4242, flock) held it "
         "last and did not let it go"},
        {"this program's other replacement, met later", true, 5000ms,
         "The program is still replacing other files; it waits for that to end before it replaces files in "
         "\"/d/out\", for 25 s at most.",
         "the folder \"/d/out\" was not taken within the wait of 30 s; another replacement of files in this program "
         "held it last and did not let it go"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TFolderWait wait{folder, c.ThisProgram, 30s, c.ThisProgram ? TFolderHolder{} : flock, c.Waited};
        EXPECT_EQ(FolderWaitText(wait).toStdString(), c.Wait);
        EXPECT_EQ(FolderWaitDeadlineText(wait).toStdString(), c.Deadline);
    }
    // Let go or cancelled, the words name the holder there is: true however
    // late it was met.
    const TFolderWait late{folder, false, 30s, flock, 5000ms};
    EXPECT_EQ(FolderWaitEndedText(late).toStdString(),
              "Another program (process 4242, flock) let the folder \"/d/out\" go; the program replaces files there "
              "now.");
    EXPECT_EQ(FolderWaitCancelledText(late).toStdString(),
              "the wait for the folder \"/d/out\" was cancelled; another program (process 4242, flock) holds it");
}

// Tells what it was told: each wait as it begins, and the end; onPause
// answers each pause (with its number, from 1).
class TChangingHolderWaiter final : public IFolderWaiter {
public:
    void Begin(const TFolderWait &wait) override
    {
        const std::lock_guard guard(lock_);
        waits_.push_back(wait);
        told_.append(FolderWaitText(wait));
    }
    bool Pause(std::chrono::milliseconds interval, TFolderWake &wake) override
    {
        if (!onPause(++pauses_))
            return false;
        wake.Sleep(interval);
        return true;
    }
    void End(const TFolderWait &wait, const QString &refusal) override
    {
        const std::lock_guard guard(lock_);
        told_.append(refusal.isEmpty() ? FolderWaitEndedText(wait) : QStringLiteral("refused: ") + refusal);
    }

    std::vector<TFolderWait> Waits() const
    {
        const std::lock_guard guard(lock_);
        return waits_;
    }
    QStringList Told() const
    {
        const std::lock_guard guard(lock_);
        return told_;
    }

    std::function<bool(int pause)> onPause;

private:
    mutable std::mutex lock_;
    std::vector<TFolderWait> waits_;
    QStringList told_;
    int pauses_ = 0;
};

// One folder whose holder changes during one wait: A holds it, the wait is
// told naming A; B takes it (a shared lock beside A's, as the program's
// waiting thread wants it whole) and A lets go, so that B has it before
// the program. B is named as it is met, with the time left; the refusal at
// Cancel or at the deadline names B, the deadline's with the whole wait.
TEST(FolderHolderWordsTest, AFolderTakenByAnotherHolderDuringTheWaitNamesItWhenItIsMet)
{
    struct TCase {
        const char *Name;
        bool Cancel; // else the deadline passes
        std::chrono::milliseconds Deadline;
    };
    for (const TCase &c :
         {TCase{"cancelled once B is named", true, 10s}, TCase{"B holds it at the deadline", false, 3s}}) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("held"));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString named = '"' + folder + '"';
        const test::TFolderWaitDeadline deadline(c.Deadline);
        const QByteArray held = QFile::encodeName(folder);
        const std::vector<QByteArray> shared{"/usr/bin/flock", "-s", held, "sleep", "60"};
        auto a = std::make_unique<TWordsProcess>(shared);
        ASSERT_GT(a->Process(), 0) << "could not start flock";
        const qint64 first = a->Process();
        ASSERT_TRUE(testing::WaitUntil([&] { return WordsListedHolder(folder, first); }, "flock's hold on the folder"));
        std::unique_ptr<TWordsProcess> b;
        qint64 second = 0;
        TChangingHolderWaiter waiter;
        waiter.onPause = [&](int pause) {
            if (pause == 1) {
                // B takes the folder beside A, and A lets go.
                b = std::make_unique<TWordsProcess>(shared);
                second = b->Process();
                EXPECT_TRUE(testing::WaitUntil([&] { return WordsListedHolder(folder, second); },
                                               "the second flock's hold on the folder"));
                a->End();
                EXPECT_TRUE(testing::WaitUntil([&] { return !WordsListedHolder(folder, first); },
                                               "the first flock to let the folder go"));
                return true;
            }
            // Cancelled once B is named.
            return !(c.Cancel && waiter.Waits().size() >= 2);
        };
        bool taken = true;
        QString reason;
        test::RunWaitWithin(
            c.Deadline + test::WaitGrace, waiter,
            [&] {
                TFolderLocks locks;
                taken = locks.Hold({folder}, &reason);
            },
            [&] {
                a->End();
                if (b)
                    b->End();
            });
        EXPECT_FALSE(taken);
        const std::vector<TFolderWait> waits = waiter.Waits();
        ASSERT_EQ(waits.size(), 2u) << WordsLines(waiter.Told());
        const TFolderHolder holderA{TKind::AnotherProgram, first, "flock"};
        const TFolderHolder holderB{TKind::AnotherProgram, second, "flock"};
        EXPECT_EQ(WordsHolderShown(waits[0].Holder), WordsHolderShown(holderA));
        EXPECT_EQ(waits[0].Waited, 0ms);
        EXPECT_EQ(WordsHolderShown(waits[1].Holder), WordsHolderShown(holderB));
        EXPECT_EQ(waits[1].Deadline, c.Deadline);
        EXPECT_GT(waits[1].Waited, 0ms) << "B was told the whole wait";
        EXPECT_LT(waits[1].Waited, c.Deadline);
        const QString nameA = QStringLiteral("another program (process %1, flock)").arg(first);
        const QString nameB = QStringLiteral("another program (process %1, flock)").arg(second);
        const auto left = std::chrono::ceil<std::chrono::seconds>(c.Deadline - waits[1].Waited).count();
        const QString refusal =
            c.Cancel ? "the wait for the folder " + named + " was cancelled; " + nameB + " holds it"
                     : QStringLiteral("the folder %1 was not taken within the wait of %2 s; %3 held it last and did "
                                      "not let it go")
                           .arg(named)
                           .arg(std::chrono::duration_cast<std::chrono::seconds>(c.Deadline).count())
                           .arg(nameB);
        EXPECT_EQ(reason.toStdString(), refusal.toStdString());
        EXPECT_EQ(WordsLines(waiter.Told()),
                  WordsLines({"A" + nameA.mid(1) + " holds the folder " + named +
                                  QStringLiteral(". The program waits for it to let the folder go, for %1 s at most; "
                                                 "Cancel stops waiting and replaces nothing.")
                                      .arg(std::chrono::duration_cast<std::chrono::seconds>(c.Deadline).count()),
                              "A" + nameB.mid(1) + " holds the folder " + named +
                                  QStringLiteral(". The program waits for it to let the folder go, for %1 s at most; "
                                                 "Cancel stops waiting and replaces nothing.")
                                      .arg(left),
                              "refused: " + refusal}));
    }
}

// While it lives, a wait that gives up calls seam first.
class TGiveUpSeam {
public:
    explicit TGiveUpSeam(TFolderGiveUpSeam seam) : previous_(SetFolderGiveUpSeam(std::move(seam))) {}
    ~TGiveUpSeam() { SetFolderGiveUpSeam(previous_); }
    TGiveUpSeam(const TGiveUpSeam &) = delete;
    TGiveUpSeam &operator=(const TGiveUpSeam &) = delete;

private:
    TFolderGiveUpSeam previous_;
};

// The holder lets go the instant the wait gives up (at Cancel, or at the
// deadline), so that the waiting thread takes the lock just then: the
// refusal stands, nothing stays held and no handle of the folder is left
// open.
TEST(FolderHolderWordsTest, ALockThatComesTheInstantTheWaitGivesUpIsLetGo)
{
    struct TCase {
        const char *Name;
        bool Cancel; // else the deadline passes
        std::chrono::milliseconds Deadline;
    };
    for (const TCase &c : {TCase{"Cancel", true, 60s}, TCase{"the deadline", false, 1s}}) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("held"));
        ASSERT_TRUE(QDir().mkpath(folder));
        const test::TFolderWaitDeadline deadline(c.Deadline);
        test::THeldFolder other(folder);
        ASSERT_TRUE(other.Held());
        bool came = false;
        const TGiveUpSeam seam([&](TFolderWake &wake) {
            other.End();
            came = wake.Sleep(test::HangDeadline);
        });
        test::TRecordingFolderWaiter waiter;
        waiter.onPause = [&](int) { return !c.Cancel; };
        bool taken = true;
        QString reason;
        int handles = -1;
        test::RunWaitWithin(
            std::min<std::chrono::milliseconds>(c.Deadline, 1s) + test::HangDeadline + test::WaitGrace, waiter,
            [&] {
                TFolderLocks locks;
                taken = locks.Hold({folder}, &reason);
                handles = test::HandlesOn(folder);
            },
            [&] { other.End(); });
        ASSERT_TRUE(came) << "the lock did not come as the wait gave up";
        EXPECT_FALSE(taken);
        const TFolderWait wait{folder, false, c.Deadline, test::HeldFolderHolder, 0ms};
        EXPECT_EQ(reason.toStdString(),
                  (c.Cancel ? FolderWaitCancelledText(wait) : FolderWaitDeadlineText(wait)).toStdString());
        EXPECT_EQ(handles, 0) << "a handle of the folder was left open";
        const TFolderHolder holder = FolderHolderAt(folder);
        EXPECT_EQ(WordsHolderShown(holder), WordsHolderShown({})) << "the folder is still held";
        TFolderLocks after;
        QString why;
        EXPECT_TRUE(after.TryHold(folder, &why) == TFolderLocks::TTry::Held)
            << "a later replacement could not take the folder " << why.toStdString();
    }
}

} // namespace
} // namespace pelagon
