// Each read and write of a serial line is told with the thread that makes
// it, and the tests' watch of the GUI thread fails a test by that thread
// alone, with an application and without: a seeded read on the GUI thread
// is caught and named.
#include "platform/line_use.h"
#include "platform/serial_port.h"
#include "support/gui_thread_line_watch.h"
#include "support/pty_pair.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <memory>
#include <ostream>
#include <mutex>
#include <string>
#include <vector>

using pelagon::SerialPort;
using pelagon::SetLineWatcher;
using pelagon::TLineAccess;
using pelagon::TLineUse;
using pelagon::TLineWatcher;
using pelagon::test::TGuiThreadLineWatch;
using pelagon::testing::PtyPair;

namespace {

// Only a hang keeps a worker of these tests longer: each read or write
// ends within its own timeout of two seconds.
constexpr int WorkerHangMs = 60000;

class LineUseTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(port.Open(pty.SlavePath(), 9600)) << port.ErrorText().toStdString(); }

    // One byte out and one byte in, as the link's exchange does.
    void WriteAndRead()
    {
        const std::uint8_t command = 0x06;
        EXPECT_EQ(port.Write(&command, 1, 2000).Count, 1u);
        pty.Send("U");
        std::uint8_t answer = 0;
        EXPECT_EQ(port.Read(&answer, 1, 2000, 2000).Count, 1u);
        EXPECT_EQ(pty.Receive(1), std::string("\x06"));
    }

    // WriteAndRead on a thread of its own, named name.
    void WriteAndReadOnWorker(const QString &name)
    {
        std::unique_ptr<QThread> worker(QThread::create([this] { WriteAndRead(); }));
        worker->setObjectName(name);
        worker->start();
        ASSERT_TRUE(worker->wait(QDeadlineTimer(WorkerHangMs))) << "the worker's read and write did not return";
    }

    PtyPair pty;
    SerialPort port;
};

struct TToldUse {
    TLineAccess Access;
    QString Device;
    QThread *Thread;
};

// Every use told while it lives.
class TToldUses {
public:
    TToldUses()
    {
        previous_ = SetLineWatcher([this](const TLineUse &use) {
            const std::lock_guard guard(lock_);
            told_.push_back({use.Access, use.Device, use.Thread});
        });
    }
    ~TToldUses() { SetLineWatcher(std::move(previous_)); }
    std::vector<TToldUse> Told()
    {
        const std::lock_guard guard(lock_);
        return told_;
    }

private:
    std::mutex lock_;
    std::vector<TToldUse> told_;
    TLineWatcher previous_;
};

} // namespace

TEST_F(LineUseTest, EachReadAndWriteIsToldWithTheThreadThatMadeIt)
{
    TToldUses uses;
    QThread *worker = nullptr;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        worker = QThread::currentThread();
        WriteAndRead();
    }));
    thread->start();
    ASSERT_TRUE(thread->wait(QDeadlineTimer(WorkerHangMs))) << "the worker's read and write did not return";

    const std::vector<TToldUse> told = uses.Told();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].Access, TLineAccess::Write);
    EXPECT_EQ(told[0].Device, pty.SlavePath());
    EXPECT_EQ(told[0].Thread, worker);
    EXPECT_EQ(told[1].Access, TLineAccess::Read);
    EXPECT_EQ(told[1].Device, pty.SlavePath());
    EXPECT_EQ(told[1].Thread, worker);
    EXPECT_NE(worker, QThread::currentThread());
}

TEST_F(LineUseTest, NothingIsToldOfAnEmptyCallOrAClosedPortNorOnceTheWatcherIsGone)
{
    {
        TToldUses uses;
        std::uint8_t byte = 0;
        EXPECT_EQ(port.Read(&byte, 0, 100, 100).Count, 0u);
        EXPECT_EQ(port.Write(&byte, 0, 100).Count, 0u);
        port.Close();
        EXPECT_EQ(port.Read(&byte, 1, 100, 100).Status, pelagon::SerialResult::Error);
        EXPECT_EQ(port.Write(&byte, 1, 100).Status, pelagon::SerialResult::Error);
        EXPECT_TRUE(uses.Told().empty());
        ASSERT_TRUE(port.Open(pty.SlavePath(), 9600));
    }
    // Gone: the watcher in force before it is back (none).
    const TLineWatcher none = SetLineWatcher({});
    EXPECT_FALSE(none);
}

TEST_F(LineUseTest, AWatcherInstalledIsReturnedWhenReplaced)
{
    int first = 0;
    TLineWatcher previous = SetLineWatcher([&first](const TLineUse &) { ++first; });
    TLineWatcher replaced = SetLineWatcher(std::move(previous));
    ASSERT_TRUE(replaced);
    replaced(TLineUse{});
    EXPECT_EQ(first, 1);
    EXPECT_FALSE(SetLineWatcher({}));
}

// Where the watch finds the GUI thread: with an application, the
// application's thread (the program's case and the acceptance roads'), else
// the process's first thread. Each is its own road through the watch.
namespace {

struct TApplicationCase {
    const char *Name;
    bool WithApplication;
};

void PrintTo(const TApplicationCase &c, std::ostream *out)
{
    *out << c.Name;
}

class GuiThreadWatchTest : public LineUseTest, public ::testing::WithParamInterface<TApplicationCase> {
protected:
    // The application is this test's own, ended with it, so that the cases
    // after it meet none; one an earlier case of the process left serves
    // alike, as it lives on this thread too.
    void SetUp() override
    {
        LineUseTest::SetUp();
        if (HasFatalFailure())
            return;
        if (!GetParam().WithApplication) {
            ASSERT_EQ(QCoreApplication::instance(), nullptr) << "an earlier case of this process left an application";
            return;
        }
        if (!QCoreApplication::instance())
            app_ = std::make_unique<QCoreApplication>(argc_, argv_);
        ASSERT_EQ(QCoreApplication::instance()->thread(), QThread::currentThread())
            << "the application lives on another thread than the test's";
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[15] = "platform_tests";
    char *argv_[2] = {name_, nullptr};
    std::unique_ptr<QCoreApplication> app_;
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Application, GuiThreadWatchTest,
                         ::testing::Values(TApplicationCase{"WithoutAnApplication", false},
                                           TApplicationCase{"WithAnApplication", true}),
                         [](const ::testing::TestParamInfo<TApplicationCase> &info) { return info.param.Name; });

// The seeded fault: the port read and written on the GUI thread fails the
// test once for each, naming the thread, the line and which it was.
TEST_P(GuiThreadWatchTest, AReadOrWriteOnTheGuiThreadFailsTheTestNamingTheThread)
{
    QThread *gui = QThread::currentThread();
    const QString before = gui->objectName();
    gui->setObjectName(QStringLiteral("seeded gui"));
    ::testing::TestPartResultArray failures;
    int onGui = 0;
    int elsewhere = 0;
    {
        const ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        TGuiThreadLineWatch watch;
        WriteAndRead();
        onGui = watch.OnGuiThread();
        elsewhere = watch.Elsewhere();
    }
    gui->setObjectName(before);

    EXPECT_EQ(onGui, 2);
    EXPECT_EQ(elsewhere, 0);
    ASSERT_EQ(failures.size(), 2);
    const std::string path = pty.SlavePath().toStdString();
    const std::string thread = " on the GUI thread \"seeded gui\" (" + std::to_string(::gettid()) + ")";
    const std::string why = ": the GUI thread waits on no line, a worker reads and writes it";
    EXPECT_TRUE(failures.GetTestPartResult(0).nonfatally_failed());
    EXPECT_EQ(std::string(failures.GetTestPartResult(0).message()),
              "Failed\nthe line " + path + " was written" + thread + why);
    EXPECT_EQ(std::string(failures.GetTestPartResult(1).message()), "Failed\nthe line " + path + " was read" + thread + why);
}

TEST_P(GuiThreadWatchTest, AReadOrWriteOnAWorkerPassesTheGuiThreadWatch)
{
    TGuiThreadLineWatch watch;
    WriteAndReadOnWorker(QStringLiteral("line worker"));
    EXPECT_EQ(watch.OnGuiThread(), 0);
    EXPECT_EQ(watch.Elsewhere(), 2);
}
