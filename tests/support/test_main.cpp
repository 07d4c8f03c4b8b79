// The main of every test suite: it runs the suite's tests, or, started with
// ChildRoleFlag by a test (support/child_role.h), one role of a second
// process instead. Started by ctest with TimeOutFlag, the process ends
// itself just before ctest's time-out would, naming the test that runs then
// and how long that test has run, so that a hang is named and not only
// killed; a test's own length is never a failure. One that a fatal signal
// ends (an abort, a segmentation fault) is named too. tests/main_watch
// checks both.
#include "support/child_role.h"
#include "support/shard_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <time.h>
#include <unistd.h>

namespace {

// ctest's time-out of this process in seconds (tests/CMakeLists.txt gives
// both). A bound on each test instead failed tests that were only slow: on
// a busy machine a test took ten times its usual length, and no bound below
// ctest's own can tell that from a hang. The process ends itself a margin
// earlier, as ctest's clock starts before this main does (the start of a
// sanitizer build on a loaded machine): this part of the time-out, 30 s of
// the suites' 600 s, so that the check of the watch runs it in seconds.
constexpr const char *TimeOutFlag = "--pelagon-ctest-timeout=";
constexpr std::int64_t TimeOutPerMargin = 20;

// Milliseconds on the monotonic clock; a signal handler reads it too.
std::int64_t NowMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

static_assert(std::atomic<std::int64_t>::is_always_lock_free && std::atomic<std::size_t>::is_always_lock_free
                  && std::atomic<char>::is_always_lock_free,
              "a signal handler reads the running test");

std::atomic<std::int64_t> ProgramStartedMs{0};

// The test that runs, read by the watch's thread and by a fatal signal's
// handler, which may take no lock: written as a test starts, with no name
// meanwhile, and cleared as the tests end. A thread of the last test that
// faults just as the next starts may see part of its name. Atomics alone,
// which nothing ends: the watch's thread may read them while the program
// ends.
struct TRunningTest {
    std::atomic<std::size_t> NameLength{0};
    std::array<std::atomic<char>, 400> Name{};
    std::atomic<std::int64_t> StartedMs{0};
};
TRunningTest RunningTest;

// A line built with nothing a signal handler may not call, written at once.
class TLine {
public:
    TLine &Add(const char *text)
    {
        while (*text != 0)
            Put(*text++);
        return *this;
    }
    TLine &Number(std::int64_t number)
    {
        char digits[24];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + number % 10);
            number /= 10;
        } while (number > 0);
        while (count > 0)
            Put(digits[--count]);
        return *this;
    }
    // In seconds and tenths, "570.0".
    TLine &Seconds(std::int64_t ms)
    {
        const std::int64_t tenths = ms > 0 ? ms / 100 : 0;
        Number(tenths / 10);
        Put('.');
        return Number(tenths % 10);
    }
    // "<test> had run for 1.2 s when the test program had run for 3.4 s",
    // or, with no test running, "The test program had run for 3.4 s" and
    // false.
    bool AddWhatRan(std::int64_t now)
    {
        const std::size_t nameLength = RunningTest.NameLength.load(std::memory_order_acquire);
        if (nameLength == 0) {
            Add("The test program had run for ").Seconds(now - ProgramStartedMs.load()).Add(" s");
            return false;
        }
        for (std::size_t i = 0; i < nameLength; ++i)
            Put(RunningTest.Name[i].load(std::memory_order_relaxed));
        Add(" had run for ").Seconds(now - RunningTest.StartedMs.load(std::memory_order_relaxed));
        Add(" s when the test program had run for ").Seconds(now - ProgramStartedMs.load()).Add(" s");
        return true;
    }
    void Write() const
    {
        std::size_t written = 0;
        while (written < length_) {
            const ssize_t put = ::write(STDERR_FILENO, text_ + written, length_ - written);
            if (put > 0)
                written += static_cast<std::size_t>(put);
            else if (put == 0 || errno != EINTR)
                return;
        }
    }

private:
    void Put(char c)
    {
        if (length_ < sizeof text_)
            text_[length_++] = c;
    }

    char text_[1024];
    std::size_t length_ = 0;
};

// Ends the process at its share of timeOutMs after it started, naming the
// test that runs then.
void WatchProcessBound(std::int64_t timeOutMs)
{
    const std::int64_t marginMs = timeOutMs / TimeOutPerMargin;
    const std::int64_t deadline = ProgramStartedMs.load() + timeOutMs - marginMs;
    std::thread([timeOutMs, marginMs, deadline] {
        std::int64_t now = NowMs();
        for (; now < deadline; now = NowMs())
            std::this_thread::sleep_for(std::chrono::milliseconds(deadline - now));
        std::fflush(stdout);
        TLine line;
        line.Add("[  FAILED  ] ");
        const bool inTest = line.AddWhatRan(now);
        line.Add(", ").Seconds(marginMs).Add(" s before ctest's time-out of ").Number(timeOutMs / 1000).Add(" s");
        if (inTest)
            line.Add(": it hangs, or this program's tests together are too long for this machine. The tests after it "
                     "here are not run.\n");
        else
            line.Add(", with no test running: it hangs before or after its tests.\n");
        line.Write();
        std::_Exit(1);
    }).detach();
}

// The signals a program's own fault ends it on (a lock thread that meets
// memory a fault freed aborts). Refaults: the processor raises it again
// when its instruction runs again.
struct TFatalSignal {
    int Number;
    const char *Name;
    bool Refaults;
};
constexpr TFatalSignal FatalSignals[] = {
    {SIGABRT, "SIGABRT", false}, {SIGSEGV, "SIGSEGV", true},  {SIGBUS, "SIGBUS", true}, {SIGFPE, "SIGFPE", true},
    {SIGILL, "SIGILL", true},    {SIGTRAP, "SIGTRAP", false}, {SIGSYS, "SIGSYS", false},
};
struct sigaction ActionsBefore[std::size(FatalSignals)];

// Names the test a fatal signal ends, then lets the handler there was
// before take the signal: the sanitizer's report of a fault, which ends the
// process with its own status, or the end the signal's default is, whose
// status is the signal's.
void TellFatalSignal(int number, siginfo_t *info, void *)
{
    const int interruptedErrno = errno;
    std::size_t index = 0;
    while (FatalSignals[index].Number != number)
        ++index;
    TLine line;
    line.Add("[  FAILED  ] ");
    if (line.AddWhatRan(NowMs()))
        line.Add(" and ended on ").Add(FatalSignals[index].Name).Add(".\n");
    else
        line.Add(" when it ended on ").Add(FatalSignals[index].Name).Add(", with no test running.\n");
    line.Write();
    ::sigaction(number, &ActionsBefore[index], nullptr);
    // A fault the processor raised comes again as this returns, so the
    // sanitizer reports it where and as it happened; one sent is sent again.
    if (!FatalSignals[index].Refaults || info->si_code <= 0)
        ::raise(number);
    errno = interruptedErrno;
}

void NameFatalSignals()
{
    for (std::size_t i = 0; i < std::size(FatalSignals); ++i) {
        struct sigaction action {};
        action.sa_sigaction = TellFatalSignal;
        // On the sanitizer's own stack for signals where there is one, so
        // that a stack overflow is named too.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(FatalSignals[i].Number, &action, &ActionsBefore[i]);
    }
}

class RunningTestNamer final : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo &test) override
    {
        RunningTest.NameLength.store(0, std::memory_order_release);
        const std::string name = std::string(test.test_suite_name()) + "." + test.name();
        const std::size_t length = std::min(name.size(), RunningTest.Name.size());
        for (std::size_t i = 0; i < length; ++i)
            RunningTest.Name[i].store(name[i], std::memory_order_relaxed);
        RunningTest.StartedMs.store(NowMs(), std::memory_order_relaxed);
        RunningTest.NameLength.store(length, std::memory_order_release);
    }
    // Named until the next test starts: the listeners of a test's end (the
    // check for a lock left held) are its time too.
    void OnTestProgramEnd(const ::testing::UnitTest &) override
    {
        RunningTest.NameLength.store(0, std::memory_order_release);
    }
};

// ctest's time-out given with TimeOutFlag in milliseconds, taken out of the
// arguments; zero without it (a program run by hand, or whole with
// --gtest_repeat, runs as long as it takes).
std::int64_t TakeTimeOutMs(int &argc, char **argv)
{
    std::int64_t timeOutMs = 0;
    const std::size_t length = std::strlen(TimeOutFlag);
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], TimeOutFlag, length) == 0)
            timeOutMs = std::atoll(argv[i] + length) * 1000;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return timeOutMs;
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
    ProgramStartedMs.store(NowMs());
    NameFatalSignals();
    const std::int64_t timeOutMs = TakeTimeOutMs(argc, argv);
    if (timeOutMs > 0)
        WatchProcessBound(timeOutMs);
    ::testing::InitGoogleTest(&argc, argv);
    if (!RunOnlyThisShard())
        return 1;
    ::testing::UnitTest::GetInstance()->listeners().Append(new RunningTestNamer);
    return RUN_ALL_TESTS();
}
