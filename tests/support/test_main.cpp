// The main of every test suite: it runs the suite's tests, or, started with
// ChildRoleFlag by a test (support/child_role.h), one role of a second
// process instead. A test that hangs ends its process, named, after
// TestHangBound, so that a shard never waits for ctest's time-out; one that
// aborts is named too.
#include "support/child_role.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <signal.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Longer than any test takes on a loaded machine under the sanitizers;
// only a hang reaches it.
constexpr std::chrono::seconds TestHangBound{180};

// The watch of the test that runs: never destroyed, as its thread waits on
// it while the program ends.
struct TTestHangWatch {
    std::mutex Lock;
    std::condition_variable Changed;
    std::string Name;
    std::chrono::steady_clock::time_point Deadline;
    bool Running = false;
};

void WatchTests(TTestHangWatch &watch)
{
    std::unique_lock guard(watch.Lock);
    for (;;) {
        if (!watch.Running) {
            watch.Changed.wait(guard);
            continue;
        }
        if (watch.Changed.wait_until(guard, watch.Deadline) == std::cv_status::timeout && watch.Running &&
            std::chrono::steady_clock::now() >= watch.Deadline) {
            std::fflush(stdout);
            std::fprintf(stderr,
                         "[  FAILED  ] %s did not end within %lld s: it hangs. The tests after it here are not "
                         "run.\n",
                         watch.Name.c_str(), static_cast<long long>(TestHangBound.count()));
            std::fflush(stderr);
            std::_Exit(1);
        }
    }
}

// The test that runs, for a process that aborts in it (a lock thread that
// meets memory a fault freed): its line names the test, as a hang's does.
// Written from the signal handler, with nothing but write.
char AbortLine[512];
std::size_t AbortLineLength = 0;

void TellAbortedTest(int signal)
{
    if (AbortLineLength > 0)
        (void)!::write(STDERR_FILENO, AbortLine, AbortLineLength);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

class TestHangGuard final : public ::testing::EmptyTestEventListener {
public:
    TestHangGuard() { std::thread(WatchTests, std::ref(watch_)).detach(); }

    void OnTestStart(const ::testing::TestInfo &test) override
    {
        const std::lock_guard guard(watch_.Lock);
        watch_.Name = std::string(test.test_suite_name()) + "." + test.name();
        watch_.Deadline = std::chrono::steady_clock::now() + TestHangBound;
        watch_.Running = true;
        watch_.Changed.notify_all();
        const int length = std::snprintf(AbortLine, sizeof AbortLine, "[  FAILED  ] %s: the process aborted in it.\n",
                                         watch_.Name.c_str());
        AbortLineLength = length > 0 ? std::min(static_cast<std::size_t>(length), sizeof AbortLine - 1) : 0;
    }
    // Armed until the next test starts: the listeners of a test's end (the
    // check for a lock left held) are its time too.
    void OnTestProgramEnd(const ::testing::UnitTest &) override
    {
        const std::lock_guard guard(watch_.Lock);
        watch_.Running = false;
        watch_.Changed.notify_all();
    }

private:
    static TTestHangWatch &Watch()
    {
        static auto *watch = new TTestHangWatch;
        return *watch;
    }
    TTestHangWatch &watch_ = Watch();
};

} // namespace

int main(int argc, char **argv)
{
    if (pelagon::test::StartedInChildRole(argc, argv))
        pelagon::test::RunChildRole(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new TestHangGuard);
    ::signal(SIGABRT, TellAbortedTest);
    return RUN_ALL_TESTS();
}
