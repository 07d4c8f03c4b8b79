// Every test process writes below a folder of its own. The suites run as
// several processes side by side, and with the one default folder they
// shared an event log: a test that reads the lines written meanwhile read
// another process's too. A test that needs a home of its own still sets it.
#include "platform/app_paths.h"
#include "platform/folder_lock.h"
#include "support/folder_locks_seen.h"
#include "support/hang_deadline.h"
#include "support/hang_watch.h"
#include "support/named_folder_waits.h"
#include "support/test_end.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

class ProcessHomeEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        folder_ = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(folder_->isValid());
        qputenv(pelagon::HomeVariable, folder_->path().toLocal8Bit());
        pelagon::test::NameFolderWaits();
    }
    void TearDown() override
    {
        qunsetenv(pelagon::HomeVariable);
        folder_.reset();
    }

    static QString Folder() { return folder_ ? folder_->path() : QString(); }

private:
    static inline std::unique_ptr<QTemporaryDir> folder_;
};

[[maybe_unused]] ::testing::Environment *const ProcessHome =
    ::testing::AddGlobalTestEnvironment(new ProcessHomeEnvironment);

// What this process still holds once a test has ended: a folder lock, or
// the program's one replacement, that a replacement of files never let go.
// Empty when nothing is.
QString LeftHeld()
{
    for (const pelagon::TListedFlock &lock : pelagon::test::SeenFolderLocks())
        if (!lock.Waiting && lock.Process == ::getpid())
            if (const QString folder = pelagon::test::OpenFolderOf(lock); !folder.isEmpty())
                return QStringLiteral("the folder %1 is still locked by this process").arg(folder);
    const QString home = ProcessHomeEnvironment::Folder();
    if (home.isEmpty())
        return QString();
    // A folder that is not there: the try takes the program's replacement
    // and no lock of its own that could be left held.
    pelagon::TFolderLocks locks;
    QString reason;
    if (locks.TryHold(home + QStringLiteral("/no folder"), &reason) == pelagon::TFolderLocks::TTry::Busy)
        return QStringLiteral("the program's one replacement of files is still taken");
    return QString();
}

// The check of this watch (tests/main_watch) gives a wait of its own for
// what its case leaves, so as not to wait the hang deadline for it.
int LeftLockWaitMs()
{
    const char *given = std::getenv("PELAGON_LEFT_LOCK_WAIT_MS");
    const int ms = given ? std::atoi(given) : 0;
    return ms > 0 ? ms : pelagon::test::HangDeadlineMs;
}

// The folder a lock thread of this process is blocked on, as the system
// lists its wait; "a folder" where none is listed.
QString FolderWaitedFor()
{
    for (const pelagon::TListedFlock &lock : pelagon::test::SeenFolderLocks())
        if (lock.Waiting && lock.Process == ::getpid())
            if (const QString folder = pelagon::test::OpenFolderOf(lock); !folder.isEmpty())
                return QStringLiteral("the folder %1").arg(folder);
    return QStringLiteral("a folder");
}

// Waits, up to the check's wait, until what is still taken is let go:
// what it still is then, empty when nothing.
QString StillTakenAfterWait(const std::function<QString()> &taken)
{
    QElapsedTimer moment;
    moment.start();
    const int waitMs = LeftLockWaitMs();
    QString left = taken();
    while (!left.isEmpty() && moment.elapsed() < waitMs) {
        QThread::msleep(10);
        left = taken();
    }
    return left;
}

// Every later replacement in this process would wait for such a lock until
// its deadline, one after another: the process ends instead, naming the
// test and what it left held. A replacement a worker of the test is just
// ending lets go however busy the machine is, so what is still held is
// waited for until only a hang would hold it: the hang deadline. Under the
// load it names, the last such lock went 1.3 s after its test's end, where
// a moment of 2 s was once allowed. The same for a lock thread the test
// left waiting on a folder another process holds.
class LeftLocksListener final : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo &test) override
    {
        using pelagon::test::HangDeadline;
        // A lock thread that never lets the program's registry of them go
        // would keep the check's try for ever: past the two waits below,
        // the process ends naming that.
        const pelagon::test::THangWatch watch(3 * HangDeadline,
                                              "after the test, the check for a lock left held did not return");
        QString left = StillTakenAfterWait(LeftHeld);
        QString consequence = QStringLiteral("a replacement of files never let it go. The tests after it here would "
                                             "each wait for it and are not run");
        if (left.isEmpty()) {
            // A lock thread the test left ends as its holder goes: the next
            // test starts without it, as a handle it closes meanwhile would
            // change what a test of the handles left free counts.
            left = StillTakenAfterWait([] {
                return pelagon::FolderLockThreads() > 0
                           ? QStringLiteral("a lock thread of this process still waits for %1").arg(FolderWaitedFor())
                           : QString();
            });
            consequence = QStringLiteral("a wait for it gave up and its holder never let it go. The tests after it "
                                         "here would each wait for the thread and are not run");
        }
        if (left.isEmpty())
            return;
        std::fflush(stdout);
        const QByteArray line = QStringLiteral("[  FAILED  ] %1.%2: after the test, %3: %4.\n")
                                    .arg(QString::fromUtf8(test.test_suite_name()), QString::fromUtf8(test.name()),
                                         left, consequence)
                                    .toLocal8Bit();
        pelagon::test::EndTestProgram(line.constData());
    }
};

[[maybe_unused]] const bool LeftLocksWatched = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new LeftLocksListener);
    return true;
}();

} // namespace
