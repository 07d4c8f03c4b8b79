// The main of every test suite: it runs the suite's tests, or, started with
// ChildRoleFlag by a test (support/child_role.h), one role of a second
// process instead. Started by ctest with TimeOutFlag, the process ends
// itself just before ctest's time-out would, naming the test that runs then
// and how long that test has run, so that a hang is named and not only
// killed; a test's own length is never a failure. One that aborts is named
// too.
#include "support/child_role.h"
#include "support/shard_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// ctest's time-out of this process in seconds (tests/CMakeLists.txt gives
// both). A bound on each test instead failed tests that were only slow: on
// a busy machine a test took ten times its usual length, and no bound below
// ctest's own can tell that from a hang. The process ends itself this much
// earlier, as ctest's clock starts before this main does (the start of a
// sanitizer build on a loaded machine).
constexpr const char *TimeOutFlag = "--pelagon-ctest-timeout=";
constexpr std::chrono::seconds TimeOutMargin{30};

// The test that runs, for the watch of the process's bound: never
// destroyed, as the watch's thread may look at it while the program ends.
struct TRunningTest {
    std::mutex Lock;
    std::string Name;
    std::chrono::steady_clock::time_point Started;
};

TRunningTest &RunningTest()
{
    static auto *running = new TRunningTest;
    return *running;
}

// Ends the process at bound from now, naming the test that runs then.
void WatchProcessBound(std::chrono::seconds timeOut, std::chrono::seconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    std::thread([timeOut, bound, deadline] {
        std::this_thread::sleep_until(deadline);
        TRunningTest &running = RunningTest();
        const std::lock_guard guard(running.Lock);
        std::fflush(stdout);
        if (running.Name.empty())
            std::fprintf(stderr,
                         "[  FAILED  ] The test program ran for %lld s, near ctest's time-out of %lld s, with no test "
                         "running: it hangs before or after its tests.\n",
                         static_cast<long long>(bound.count()), static_cast<long long>(timeOut.count()));
        else
            std::fprintf(stderr,
                         "[  FAILED  ] %s had run for %lld s when the test program had run for %lld s, near ctest's "
                         "time-out of %lld s: it hangs, or this program's tests together are too long for this "
                         "machine. The tests after it here are not run.\n",
                         running.Name.c_str(),
                         static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(
                                                    std::chrono::steady_clock::now() - running.Started)
                                                    .count()),
                         static_cast<long long>(bound.count()), static_cast<long long>(timeOut.count()));
        std::fflush(stderr);
        std::_Exit(1);
    }).detach();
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

class RunningTestNamer final : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo &test) override
    {
        TRunningTest &running = RunningTest();
        const std::lock_guard guard(running.Lock);
        running.Name = std::string(test.test_suite_name()) + "." + test.name();
        running.Started = std::chrono::steady_clock::now();
        const int length = std::snprintf(AbortLine, sizeof AbortLine, "[  FAILED  ] %s: the process aborted in it.\n",
                                         running.Name.c_str());
        AbortLineLength = length > 0 ? std::min(static_cast<std::size_t>(length), sizeof AbortLine - 1) : 0;
    }
    // Named until the next test starts: the listeners of a test's end (the
    // check for a lock left held) are its time too.
    void OnTestProgramEnd(const ::testing::UnitTest &) override
    {
        TRunningTest &running = RunningTest();
        const std::lock_guard guard(running.Lock);
        running.Name.clear();
    }
};

// ctest's time-out given with TimeOutFlag, taken out of the arguments;
// zero without it (a program run by hand, or whole with --gtest_repeat,
// runs as long as it takes).
std::chrono::seconds TakeTimeOut(int &argc, char **argv)
{
    std::chrono::seconds timeOut{0};
    const std::size_t length = std::strlen(TimeOutFlag);
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], TimeOutFlag, length) == 0)
            timeOut = std::chrono::seconds(std::atoll(argv[i] + length));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return timeOut;
}

// Started as one of a suite's shards (tests/CMakeLists.txt:
// PELAGON_SHARD_INDEX of PELAGON_SHARDS, by the times in
// PELAGON_SHARD_TIMES), runs only the tests planned for it. False, told,
// where the plan cannot be made.
bool RunOnlyThisShard()
{
    const char *index = std::getenv("PELAGON_SHARD_INDEX");
    const char *count = std::getenv("PELAGON_SHARDS");
    const char *timesFile = std::getenv("PELAGON_SHARD_TIMES");
    if (!index || !count)
        return true;
    if (GTEST_FLAG_GET(filter) != "*") {
        std::fprintf(stderr, "A shard runs the tests planned for it; run a test by its --gtest_filter without "
                             "PELAGON_SHARD_INDEX and PELAGON_SHARDS.\n");
        return false;
    }
    pelagon::test::TTestTimes times;
    if (timesFile && *timesFile) {
        std::ifstream in(timesFile);
        if (!in) {
            std::fprintf(stderr, "Cannot read the tests' times \"%s\".\n", timesFile);
            return false;
        }
        times = pelagon::test::ReadTestTimes(in);
        if (!times.Error.empty()) {
            std::fprintf(stderr, "The tests' times \"%s\": %s\n", timesFile, times.Error.c_str());
            return false;
        }
    }
    std::vector<std::string> names;
    const ::testing::UnitTest &tests = *::testing::UnitTest::GetInstance();
    for (int s = 0; s < tests.total_test_suite_count(); ++s) {
        const ::testing::TestSuite &suite = *tests.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t)
            names.push_back(std::string(suite.name()) + "." + suite.GetTestInfo(t)->name());
    }
    const int shards = std::atoi(count);
    const int shard = std::atoi(index);
    if (shards < 1 || shard < 0 || shard >= shards) {
        std::fprintf(stderr, "PELAGON_SHARD_INDEX=%s of PELAGON_SHARDS=%s names no shard.\n", index, count);
        return false;
    }
    GTEST_FLAG_SET(filter, pelagon::test::ShardFilter(names, pelagon::test::PlanShards(names, times.Seconds, shards),
                                                      shard));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (pelagon::test::StartedInChildRole(argc, argv))
        pelagon::test::RunChildRole(argc, argv);
    const std::chrono::seconds timeOut = TakeTimeOut(argc, argv);
    if (timeOut > 2 * TimeOutMargin)
        WatchProcessBound(timeOut, timeOut - TimeOutMargin);
    ::testing::InitGoogleTest(&argc, argv);
    if (!RunOnlyThisShard())
        return 1;
    ::testing::UnitTest::GetInstance()->listeners().Append(new RunningTestNamer);
    ::signal(SIGABRT, TellAbortedTest);
    return RUN_ALL_TESTS();
}
