// The cases check_watch.cmake runs one at a time, each in a process of its
// own under the suites' main (support/test_main.cpp): each ends its process
// as a hang or a fault ends a suite's. Never run whole: the first hangs.
// A case the watch should end at a limit the check gives ends itself, and
// passes, past the most the check allows: the spinning ones by the
// processor time they took, which a busy machine does not stretch.
#include "support/hang_watch.h"
#include "support/run_until.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

namespace {

// Each fatal case runs this long first, so that the time its line tells is
// seen to be the test's own.
constexpr std::chrono::milliseconds RunFirst{300};

// Twice the spin limit the check gives.
constexpr std::int64_t SpinForMs = 2000;

std::int64_t CpuMs(clockid_t clock)
{
    timespec used{};
    ::clock_gettime(clock, &used);
    return static_cast<std::int64_t>(used.tv_sec) * 1000 + used.tv_nsec / 1000000;
}

std::string ThisProgram()
{
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return std::string(path, length > 0 ? static_cast<std::size_t>(length) : 0);
}

std::int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// When, and how long the calling thread had run, and run or waited for a
// processor, as the watch reads it (its schedstat); no times where it
// cannot be read.
struct TUsed {
    std::int64_t AtMs = 0;
    std::int64_t RanMs = 0;
    std::int64_t RanOrWaitedMs = 0;
};

TUsed UsedNow()
{
    TUsed used;
    used.AtMs = NowMs();
    std::FILE *file = std::fopen("/proc/thread-self/schedstat", "r");
    if (!file)
        return used;
    unsigned long long ran = 0;
    unsigned long long waited = 0;
    if (std::fscanf(file, "%llu %llu", &ran, &waited) == 2) {
        used.RanMs = static_cast<std::int64_t>(ran / 1000000);
        used.RanOrWaitedMs = static_cast<std::int64_t>((ran + waited) / 1000000);
    }
    std::fclose(file);
    return used;
}

// Tells once, where the check reads it, that the calling thread did what
// the watch may rightly take for work at the 2 s idle limit the check
// gives: ran for 100 ms within 2.5 s (a twentieth of the limit), or ran or
// waited for a processor for half of a span of 250 ms or more (a look of
// the watch; on a busy machine each wake waits so). The check then holds
// the end of its case no more.
class TWorkTeller {
public:
    // Cheap but every 50 ms, as a poll calls it each time.
    void Look()
    {
        if (told_ || (!samples_.empty() && NowMs() - samples_.back().AtMs < 50))
            return;
        const TUsed now = UsedNow();
        samples_.push_back(now);
        std::erase_if(samples_, [&now](const TUsed &then) { return now.AtMs - then.AtMs > 2500; });
        for (const TUsed &then : samples_) {
            const std::int64_t span = now.AtMs - then.AtMs;
            const bool waited = span >= 250 && (now.RanOrWaitedMs - then.RanOrWaitedMs) * 2 >= span;
            if (now.RanMs - then.RanMs >= 100 || waited) {
                told_ = true;
                std::printf("The waiting thread has worked, or waited for a processor, as the watch takes for work.\n");
                std::fflush(stdout);
                return;
            }
        }
    }

private:
    std::vector<TUsed> samples_;
    bool told_ = false;
};

// Starts program with arguments, its standard output and errors to output
// where given (else this process's) and, where given, holdOpen as its
// handle 3; in a session of its own where asked.
pid_t Start(const std::vector<std::string> &arguments, int holdOpen = -1, int output = -1, bool ownSession = false)
{
    std::vector<char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    if (holdOpen >= 0)
        ::posix_spawn_file_actions_adddup2(&actions, holdOpen, 3);
    if (output >= 0) {
        ::posix_spawn_file_actions_adddup2(&actions, output, 1);
        ::posix_spawn_file_actions_adddup2(&actions, output, 2);
    }
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    if (ownSession)
        ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t child = 0;
    const int started = ::posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    return started == 0 ? child : -1;
}

// Starts this program running Watch.Lingers under a shell that waits for it,
// so that it runs at depth 2, and returns once it runs: the shell's number.
pid_t StartLingering()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return -1;
    const pid_t shell =
        Start({"/bin/sh", "-c", "\"$0\" --gtest_filter=Watch.Lingers; :", ThisProgram()}, ends[1]);
    ::close(ends[1]);
    pollfd started{ends[0], POLLIN, 0};
    char byte = 0;
    const bool runs = shell > 0 && ::poll(&started, 1, 60 * 1000) == 1 && ::read(ends[0], &byte, 1) == 1;
    ::close(ends[0]);
    return runs ? shell : -1;
}

// Starts arguments and waits till it ends, as it must, passing.
void RunToItsEnd(const std::vector<std::string> &arguments, int holdOpen = -1)
{
    const pid_t child = Start(arguments, holdOpen);
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Starts this program running Watch.Spins alone, through a shell that
// leaves at once, so that the program's parent has ended. It holds
// holdOpen, where given, till it ends.
void StartOrphanThatSpins(int holdOpen)
{
    RunToItsEnd({"/bin/sh", "-c", "\"$0\" --gtest_filter=Watch.Spins &", ThisProgram()}, holdOpen);
}

TEST(Watch, Hangs)
{
    for (;;)
        ::pause();
}

// Nothing runs for longer than the idle limit the check gives and the time
// it allows past it.
TEST(Watch, Sleeps)
{
    std::this_thread::sleep_for(std::chrono::seconds(5));
}

// Waits in an event loop whose timer's ticks are no work, till its fiftieth.
TEST(Watch, HangsInEventLoop)
{
    int argc = 1;
    char name[] = "watch_cases";
    char *argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    QTimer timer;
    int ticks = 0;
    TWorkTeller teller;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        teller.Look();
        if (++ticks == 50)
            application.quit();
    });
    timer.start(100);
    application.exec();
}

// Waits, as the tests' waits poll (WaitUntil every millisecond, RunUntil
// every two with an event loop), for what never comes, till their deadline
// of 5 s; each poll's look works until the thread has run for a fiftieth of
// the time: no work, but more than a hundredth of it. A thread that cannot
// get a fiftieth of a processor waits for one the while, which the teller
// tells, and works no longer than the deadline, so the case still ends.
class Polling : public ::testing::TestWithParam<int> {};

TEST_P(Polling, Hangs)
{
    int argc = 1;
    char name[] = "watch_cases";
    char *argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    const std::int64_t started = NowMs();
    const std::int64_t ranBefore = CpuMs(CLOCK_THREAD_CPUTIME_ID);
    TWorkTeller teller;
    const auto never = [&] {
        teller.Look();
        for (std::int64_t now = NowMs(); (CpuMs(CLOCK_THREAD_CPUTIME_ID) - ranBefore) * 50 < now - started &&
                                         now - started < 5000;
             now = NowMs())
            teller.Look();
        return false;
    };
    if (GetParam() == 1)
        EXPECT_TRUE(pelagon::testing::WaitUntil(never, "what never comes", 5000));
    else
        EXPECT_TRUE(pelagon::testing::RunUntil(never, "what never comes", 5000));
}

INSTANTIATE_TEST_SUITE_P(Poll, Polling, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int> &every) { return std::to_string(every.param); });

// Also the work of the programs the cases below start.
TEST(Watch, Spins)
{
    const std::int64_t until = CpuMs(CLOCK_PROCESS_CPUTIME_ID) + SpinForMs;
    while (CpuMs(CLOCK_PROCESS_CPUTIME_ID) < until) {
    }
}

// Goes on longer than the idle limit the check gives, in short bursts of
// its own work, a sixth of the time where it has a processor.
void WorkInBursts()
{
    for (int burst = 0; burst < 15; ++burst) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const std::int64_t until = CpuMs(CLOCK_THREAD_CPUTIME_ID) + 20;
        while (CpuMs(CLOCK_THREAD_CPUTIME_ID) < until) {
        }
    }
}

// Such bursts end no test.
TEST(Watch, KeepsGoing)
{
    WorkInBursts();
}

// The same, with the test's thread alone at the idle priority, so that on a
// busy processor it runs for a moment every few seconds while the watch's
// thread looks as often as ever.
TEST(Watch, KeepsGoingAtIdlePriority)
{
    const sched_param none{};
    ASSERT_EQ(::sched_setscheduler(0, SCHED_IDLE, &none), 0);
    WorkInBursts();
}

// Wakes every 10 ms for a millisecond of work, a hundred times: work, where
// it has a processor; starved, each wake waits for it longer than it runs.
TEST(Watch, WakesOften)
{
    for (int wake = 0; wake < 100; ++wake) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const std::int64_t until = CpuMs(CLOCK_THREAD_CPUTIME_ID) + 1;
        while (CpuMs(CLOCK_THREAD_CPUTIME_ID) < until) {
        }
    }
}

// Waits on a program it started (this one, spinning), till it ends.
TEST(Watch, WaitsOnChild)
{
    RunToItsEnd({ThisProgram(), "--gtest_filter=Watch.Spins"});
}

// Waits on a shell it started that waits on this program spinning, till
// it ends: a program at depth 2 whose parent still runs.
TEST(Watch, WaitsOnGrandchild)
{
    RunToItsEnd({"/bin/sh", "-c", "\"$0\" --gtest_filter=Watch.Spins; :", ThisProgram()});
}

// Tells the program that started it that it runs (its handle 3), then runs
// on for 3 s: its end told means that it ran on after the main ended the
// test that started it.
TEST(Watch, Lingers)
{
    if (::write(3, "+", 1) == 1)
        ::close(3);
    std::this_thread::sleep_for(std::chrono::seconds(3));
}

// Passes, leaving a program it started running (at depth 2).
TEST(Watch, LeavesAProgram)
{
    ASSERT_GT(StartLingering(), 0);
}

// Passes, leaving a thread that starts its child again each time it ends.
TEST(Watch, RestartsItsChild)
{
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    const int told = ends[1];
    std::thread([told] {
        for (;;) {
            const pid_t child = Start({ThisProgram(), "--gtest_filter=Watch.Lingers"}, told);
            int status = 0;
            if (child > 0)
                ::waitpid(child, &status, 0);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }).detach();
    pollfd started{ends[0], POLLIN, 0};
    char byte = 0;
    ASSERT_EQ(::poll(&started, 1, 60 * 1000), 1) << "The child had not started after 60 s.";
    ASSERT_EQ(::read(ends[0], &byte, 1), 1);
}

// A call the harness watches does not return (support/hang_watch.h).
TEST(Watch, EndsHung)
{
    ASSERT_GT(StartLingering(), 0);
    const pelagon::test::THangWatch watch(std::chrono::milliseconds(300), "the case's call did not return");
    std::this_thread::sleep_for(std::chrono::seconds(5));
}

// The sanitizer ends the process itself, with no signal.
TEST(Watch, UsesFreedMemory)
{
    ASSERT_GT(StartLingering(), 0);
    std::this_thread::sleep_for(RunFirst);
    auto *block = new int[4];
    delete[] block;
    volatile int *freed = block;
    std::printf("Read %d\n", freed[1]);
}

// Keeps the processor it runs on busy for 8 s.
TEST(Watch, Busy)
{
    const std::int64_t until = NowMs() + 8000;
    while (NowMs() < until) {
    }
}

// A case that only waits for a processor, at a 1 s idle limit, beside busy
// loops on its processor for 8 s (Watch.Busy), as the case sets it up: it
// must pass. "Group": Watch.KeepsGoing in a session of its own whose group
// has nice 19, four loops each in a session of their own, about 0.4 % of
// the processor for the whole program; "Wakes" the same for
// Watch.WakesOften, which the watch mostly sees asleep between its waits.
// "Thread": the loops in the program's session and only the test's thread
// at the idle priority (Watch.KeepsGoingAtIdlePriority), so that the
// watch's thread looks as often as ever while the test's thread waits
// seconds for each moment.
struct TStarving {
    const char *Name;
    const char *Case;
    bool LoopsInSession;
};

class Starved : public ::testing::TestWithParam<TStarving> {};

TEST_P(Starved, KeepsGoing)
{
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(::sched_getcpu(), &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    const TStarving &starving = GetParam();
    // A loop started in a subshell that ends at once is this process's
    // child (its subreaper), never the watched program's.
    const char *script =
        starving.LoopsInSession
            ? "for loop in 1 2 3 4; do (\"$0\" --gtest_filter=Watch.Busy >/dev/null 2>&1 &); done; exec \"$0\" \"$@\""
            : "echo 19 >/proc/self/autogroup 2>/dev/null; exec nice -n 19 \"$0\" \"$@\"";
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    const pid_t starved = Start({"/bin/sh", "-c", script, ThisProgram(), std::string("--gtest_filter=") + starving.Case,
                                 "--pelagon-idle-limit=1", "--pelagon-spin-limit=100"},
                                -1, ends[1], true);
    ::close(ends[1]);
    ASSERT_GT(starved, 0);
    std::string output;
    bool loopsStarted = starving.LoopsInSession;
    const std::int64_t deadline = NowMs() + 180 * 1000;
    for (;;) {
        pollfd more{ends[0], POLLIN, 0};
        const std::int64_t left = deadline - NowMs();
        ASSERT_GT(left, 0) << "The starved case had not ended after 180 s, having written:\n" << output;
        if (::poll(&more, 1, static_cast<int>(left)) != 1)
            continue;
        char block[4096];
        const ssize_t got = ::read(ends[0], block, sizeof block);
        if (got <= 0)
            break;
        output.append(block, static_cast<std::size_t>(got));
        if (!loopsStarted && output.find("[ RUN      ]") != std::string::npos) {
            loopsStarted = true;
            for (int loop = 0; loop < 4; ++loop)
                ASSERT_GT(Start({ThisProgram(), "--gtest_filter=Watch.Busy"}, -1, -1, true), 0);
        }
    }
    ::close(ends[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(starved, &status, 0), starved);
    // The loops, which end by themselves.
    while (::waitpid(-1, nullptr, 0) > 0) {
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0 && output.find("[  FAILED  ]") == std::string::npos)
        << "The case, only starved, ended with status " << status << ", having written:\n"
        << output;
}

INSTANTIATE_TEST_SUITE_P(Processor, Starved,
                         ::testing::Values(TStarving{"Group", "Watch.KeepsGoing", false},
                                           TStarving{"Thread", "Watch.KeepsGoingAtIdlePriority", true},
                                           TStarving{"Wakes", "Watch.WakesOften", false}),
                         [](const ::testing::TestParamInfo<TStarving> &setting) { return setting.param.Name; });

// Waits on a program it started whose parent has ended, till it ends and
// so closes the pipe it holds.
TEST(Watch, WaitsOnOrphan)
{
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    StartOrphanThatSpins(ends[1]);
    ::close(ends[1]);
    pollfd end{ends[0], POLLIN, 0};
    // The watch ends the test well before this.
    ASSERT_EQ(::poll(&end, 1, 600 * 1000), 1) << "The orphan had not ended after 600 s.";
    char byte = 0;
    EXPECT_EQ(::read(ends[0], &byte, 1), 0);
    ::close(ends[0]);
}

// Aborts while a program it started whose parent has ended runs.
TEST(Watch, Aborts)
{
    StartOrphanThatSpins(-1);
    std::this_thread::sleep_for(RunFirst);
    std::abort();
}

TEST(Watch, Faults)
{
    std::this_thread::sleep_for(RunFirst);
    // A page nothing may touch: the sanitizers let a write through to it,
    // where they would stop one through a null pointer themselves.
    void *page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(page, MAP_FAILED);
    // As the sanitizer names an address, for the check that its report is
    // of this write.
    std::fprintf(stderr, "Writing to 0x%012zx\n", reinterpret_cast<std::uintptr_t>(page));
    *static_cast<volatile int *>(page) = 1;
}

// The other fatal signals, sent as the program sends itself an abort; each
// case is named by its signal's number.
class Raised : public ::testing::TestWithParam<int> {};

TEST_P(Raised, Ends)
{
    ::raise(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Signal, Raised, ::testing::Values(SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS),
                         [](const ::testing::TestParamInfo<int> &signal) { return std::to_string(signal.param); });

} // namespace
