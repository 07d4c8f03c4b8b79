// The main of every test suite: it runs the suite's tests, or, started with
// ChildRoleFlag by a test (support/child_role.h), one role of a second
// process instead. Started by ctest, it watches for a hang and ends the
// process naming the test that runs then and how long it has run: a test
// after which nothing of the process, nor of a program it started, ran or
// waited for a processor for IdleFlag's seconds (it waits for what never
// comes); one that took SpinFlag's seconds of processor time (it spins);
// and, last, whatever runs just before ctest's time-out would end the
// process unnamed. A process that is only slow, because the machine is busy,
// keeps waiting for a processor and is never ended by the first two. One
// that a fatal signal ends (an abort, a segmentation fault) is named too.
// tests/main_watch checks each.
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
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

namespace {

// ctest's time-out of this process in seconds (tests/CMakeLists.txt gives
// both, and how far it stands above what a process took on the busiest
// machine measured): a length is no sign of a hang. The process ends itself
// a margin earlier, as ctest's clock starts before this main does (the start
// of a sanitizer build on a loaded machine): this part of the time-out, so
// that the check of the watch runs it in seconds.
constexpr const char *TimeOutFlag = "--pelagon-ctest-timeout=";
constexpr std::int64_t TimeOutPerMargin = 20;
// The seconds a test may leave the process and its children with nothing
// to run, and the seconds of processor time a test may take.
constexpr const char *IdleFlag = "--pelagon-idle-limit=";
constexpr const char *SpinFlag = "--pelagon-spin-limit=";

struct TWatchLimits {
    std::int64_t TimeOutMs = 0;
    std::int64_t IdleMs = 0;
    std::int64_t SpinMs = 0;
    bool Any() const { return TimeOutMs > 0 || IdleMs > 0 || SpinMs > 0; }
};

// Milliseconds on the monotonic clock; a signal handler reads it too.
std::int64_t NowMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Processor time of this process's threads, ended or not, and of the
// children it has waited for, in milliseconds.
std::int64_t CpuMs()
{
    timespec own{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &own);
    rusage children{};
    ::getrusage(RUSAGE_CHILDREN, &children);
    const auto ms = [](const timeval &t) { return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_usec / 1000; };
    return static_cast<std::int64_t>(own.tv_sec) * 1000 + own.tv_nsec / 1000000 + ms(children.ru_utime)
           + ms(children.ru_stime);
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
    // The processor time of the process and its ended children then.
    std::atomic<std::int64_t> StartedCpuMs{0};
    // Counts the tests started, so that the watch sees a new one.
    std::atomic<std::uint64_t> Started{0};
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
    // Written out, for another line to take.
    const char *Text()
    {
        text_[std::min(length_, sizeof text_ - 1)] = 0;
        return text_;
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

// What the threads of this process (but the watch's own) and of the
// programs it started, theirs too, have done so far: the nanoseconds they
// ran and waited for a processor, whether one of them runs or waits to run
// now, and which threads there are. A thread that only waits for the
// machine adds to the first as fast as one that runs.
struct TTreeActivity {
    std::uint64_t RanOrWaitedNs = 0;
    bool Runnable = false;
    std::uint64_t Threads = 0;
    std::uint64_t ThreadIds = 0;
};

void ForEachNumberedEntry(const std::string &folder, const std::function<void(const std::string &)> &each)
{
    DIR *entries = ::opendir(folder.c_str());
    if (!entries)
        return;
    while (const dirent *entry = ::readdir(entries)) {
        if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9')
            each(entry->d_name);
    }
    ::closedir(entries);
}

// A small file of /proc, empty where it cannot be read: its thread or
// process has ended. (A stream's buffer throws on the read's error there.)
std::string ReadProcFile(const std::string &path)
{
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return {};
    std::string text;
    char block[512];
    for (;;) {
        const ssize_t got = ::read(file, block, sizeof block);
        if (got > 0)
            text.append(block, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    ::close(file);
    return text;
}

// A process's threads, and through the children each thread started, theirs.
// A thread or process that ends while it is read is only left out.
void AddProcessActivity(const std::string &pid, const std::string &skipTid, int depth, TTreeActivity &activity)
{
    const std::string tasks = "/proc/" + pid + "/task/";
    ForEachNumberedEntry(tasks, [&](const std::string &tid) {
        if (tid == skipTid)
            return;
        const std::string task = tasks + tid + "/";
        std::istringstream schedstat(ReadProcFile(task + "schedstat"));
        std::uint64_t ranNs = 0, waitedNs = 0;
        if (schedstat >> ranNs >> waitedNs)
            activity.RanOrWaitedNs += ranNs + waitedNs;
        // The state follows the last ')' of the name: R runs or waits to.
        const std::string stat = ReadProcFile(task + "stat");
        const std::size_t nameEnd = stat.rfind(')');
        if (nameEnd != std::string::npos && nameEnd + 2 < stat.size() && stat[nameEnd + 2] == 'R')
            activity.Runnable = true;
        ++activity.Threads;
        activity.ThreadIds += std::strtoull(tid.c_str(), nullptr, 10);
        if (depth < 8) {
            std::istringstream children(ReadProcFile(task + "children"));
            std::string child;
            while (children >> child)
                AddProcessActivity(child, {}, depth + 1, activity);
        }
    });
}

// Nothing where the reading failed (memory ran out): no exception leaves
// the watch's thread, and a look that failed counts as work seen.
std::optional<TTreeActivity> ReadTreeActivity(const std::string &watchTid) noexcept
{
    try {
        TTreeActivity activity;
        AddProcessActivity(std::to_string(::getpid()), watchTid, 0, activity);
        return activity;
    } catch (...) {
        return std::nullopt;
    }
}

// Below this much running or waiting to run in a look (a hundredth of it),
// the process counts as doing nothing: an idle event loop's timers wake it
// now and then.
constexpr std::int64_t LookMs = 250;
constexpr std::uint64_t IdleNsPerLook = LookMs * 1000000 / 100;

[[noreturn]] void EndNaming(std::int64_t now, const char *withTest, const char *withoutTest)
{
    std::fflush(stdout);
    TLine line;
    line.Add("[  FAILED  ] ");
    line.Add(line.AddWhatRan(now) ? withTest : withoutTest);
    line.Write();
    std::_Exit(1);
}

[[noreturn]] void EndAtTimeOut(std::int64_t now, std::int64_t timeOutMs)
{
    const std::int64_t marginMs = timeOutMs / TimeOutPerMargin;
    TLine when;
    when.Add(", ").Seconds(marginMs).Add(" s before ctest's time-out of ").Number(timeOutMs / 1000).Add(" s");
    TLine what = when;
    what.Add(": it hangs, or this program's tests together are too long for this machine. The tests after it here "
             "are not run.\n");
    TLine without = when;
    without.Add(", with no test running: it hangs before or after its tests.\n");
    EndNaming(now, what.Text(), without.Text());
}

// Watches the process from a thread of its own, as the main's comment says.
void WatchForHang(TWatchLimits limits)
{
    std::thread([limits] {
        const std::string ownTid = std::to_string(::gettid());
        const std::int64_t deadline = limits.TimeOutMs > 0
                                          ? ProgramStartedMs.load() + limits.TimeOutMs
                                                - limits.TimeOutMs / TimeOutPerMargin
                                          : 0;
        TTreeActivity last = ReadTreeActivity(ownTid).value_or(TTreeActivity{});
        std::uint64_t lastStarted = RunningTest.Started.load();
        std::int64_t lastDoneMs = NowMs();
        for (;;) {
            std::int64_t now = NowMs();
            std::int64_t pause = LookMs;
            if (deadline > 0)
                pause = std::min(pause, deadline - now);
            if (pause > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(pause));
            now = NowMs();
            if (deadline > 0 && now >= deadline)
                EndAtTimeOut(now, limits.TimeOutMs);
            const bool inTest = RunningTest.NameLength.load(std::memory_order_acquire) > 0;
            if (limits.SpinMs > 0 && inTest
                && CpuMs() - RunningTest.StartedCpuMs.load(std::memory_order_relaxed) > limits.SpinMs) {
                TLine what;
                what.Add(": it has taken more than ").Number(limits.SpinMs / 1000);
                what.Add(" s of processor time, more than any test here takes; it spins. The tests after it here "
                         "are not run.\n");
                EndNaming(now, what.Text(), ", with no test running.\n");
            }
            if (limits.IdleMs <= 0)
                continue;
            const std::optional<TTreeActivity> read = ReadTreeActivity(ownTid);
            const TTreeActivity activity = read.value_or(last);
            const std::uint64_t started = RunningTest.Started.load();
            if (!read || activity.Runnable || activity.Threads != last.Threads || activity.ThreadIds != last.ThreadIds
                || activity.RanOrWaitedNs - last.RanOrWaitedNs >= IdleNsPerLook || started != lastStarted)
                lastDoneMs = now;
            last = activity;
            lastStarted = started;
            if (now - lastDoneMs >= limits.IdleMs) {
                TLine what;
                what.Add(": for ").Number(limits.IdleMs / 1000);
                what.Add(" s nothing of this program, nor of a program it started, has run or waited for a "
                         "processor; it hangs. The tests after it here are not run.\n");
                TLine without;
                without.Add(": for ").Number(limits.IdleMs / 1000);
                without.Add(" s nothing of it, nor of a program it started, has run or waited for a processor, "
                            "with no test running: it hangs before or after its tests.\n");
                EndNaming(now, what.Text(), without.Text());
            }
        }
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

// Names the running test for the watch and a fatal signal's handler. With
// a file to write to (scripts/measure_test_times.sh), also writes there the
// processor and real time each test took: "<processor s> <real s> <name>".
class RunningTestNamer final : public ::testing::EmptyTestEventListener {
public:
    explicit RunningTestNamer(const char *timesFile)
    {
        if (timesFile && *timesFile)
            times_.open(timesFile, std::ios::app);
    }

    void OnTestStart(const ::testing::TestInfo &test) override
    {
        RunningTest.NameLength.store(0, std::memory_order_release);
        const std::string name = std::string(test.test_suite_name()) + "." + test.name();
        const std::size_t length = std::min(name.size(), RunningTest.Name.size());
        for (std::size_t i = 0; i < length; ++i)
            RunningTest.Name[i].store(name[i], std::memory_order_relaxed);
        RunningTest.StartedMs.store(NowMs(), std::memory_order_relaxed);
        RunningTest.StartedCpuMs.store(CpuMs(), std::memory_order_relaxed);
        RunningTest.Started.fetch_add(1);
        RunningTest.NameLength.store(length, std::memory_order_release);
    }
    void OnTestEnd(const ::testing::TestInfo &test) override
    {
        if (!times_.is_open())
            return;
        const double cpu = static_cast<double>(CpuMs() - RunningTest.StartedCpuMs.load()) / 1000;
        const double real = static_cast<double>(NowMs() - RunningTest.StartedMs.load()) / 1000;
        times_ << cpu << ' ' << real << ' ' << test.test_suite_name() << '.' << test.name() << std::endl;
    }
    // Named until the next test starts: the listeners of a test's end (the
    // check for a lock left held) are its time too.
    void OnTestProgramEnd(const ::testing::UnitTest &) override
    {
        RunningTest.NameLength.store(0, std::memory_order_release);
    }

private:
    std::ofstream times_;
};

// The watch's limits given with TimeOutFlag, IdleFlag and SpinFlag, taken
// out of the arguments; none without them (a program run by hand, or whole
// with --gtest_repeat, runs as long as it takes).
TWatchLimits TakeWatchLimits(int &argc, char **argv)
{
    TWatchLimits limits;
    const std::pair<const char *, std::int64_t *> flags[] = {
        {TimeOutFlag, &limits.TimeOutMs}, {IdleFlag, &limits.IdleMs}, {SpinFlag, &limits.SpinMs}};
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        bool taken = false;
        for (const auto &[flag, ms] : flags) {
            const std::size_t length = std::strlen(flag);
            if (std::strncmp(argv[i], flag, length) == 0) {
                *ms = std::atoll(argv[i] + length) * 1000;
                taken = true;
            }
        }
        if (!taken)
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return limits;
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
    const TWatchLimits limits = TakeWatchLimits(argc, argv);
    if (limits.Any())
        WatchForHang(limits);
    ::testing::InitGoogleTest(&argc, argv);
    if (!RunOnlyThisShard())
        return 1;
    ::testing::UnitTest::GetInstance()->listeners().Append(new RunningTestNamer(std::getenv("PELAGON_TEST_CPU_TIMES")));
    return RUN_ALL_TESTS();
}
