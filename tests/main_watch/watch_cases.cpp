// The cases check_watch.cmake runs one at a time, each in a process of its
// own under the suites' main (support/test_main.cpp): each ends its process
// as a hang or a fault ends a suite's. Never run whole: the first hangs.
// A case the watch should end at a limit the check gives ends itself, and
// passes, past the most the check allows: the spinning ones by the
// processor time they took, which a busy machine does not stretch.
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

#include <fcntl.h>
#include <poll.h>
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

// How long the calling thread has run and waited for a processor, as the
// watch reads it (its schedstat); nothing where it cannot be read.
std::int64_t RanOrWaitedMs()
{
    std::FILE *file = std::fopen("/proc/thread-self/schedstat", "r");
    if (!file)
        return 0;
    unsigned long long ran = 0;
    unsigned long long waited = 0;
    const int read = std::fscanf(file, "%llu %llu", &ran, &waited);
    std::fclose(file);
    return read == 2 ? static_cast<std::int64_t>((ran + waited) / 1000000) : 0;
}

constexpr const char *EventLoopWaitedLine =
    "The event loop's thread has run or waited for a processor for 125 ms or more.";

// Starts this program running Watch.Spins alone, through a shell that
// leaves at once, so that the program's parent has ended. It holds
// holdOpen, where given, till it ends.
void StartOrphanThatSpins(int holdOpen)
{
    const std::string program = ThisProgram();
    const char *shell = "/bin/sh";
    char *const arguments[] = {const_cast<char *>("sh"), const_cast<char *>("-c"),
                               const_cast<char *>("\"$0\" --gtest_filter=Watch.Spins &"),
                               const_cast<char *>(program.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    if (holdOpen >= 0)
        ::posix_spawn_file_actions_adddup2(&actions, holdOpen, 3);
    pid_t child = 0;
    const int started = ::posix_spawn(&child, shell, &actions, nullptr, arguments, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(started, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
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
    const std::int64_t before = RanOrWaitedMs();
    bool told = false;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // The watch takes a thread that ran or waited for a processor for
        // half of one of its looks for one that works: on a busy machine
        // each wake of the timer waits so. Told once that may be, so that
        // the check holds the end only where it may not.
        if (!told && RanOrWaitedMs() - before >= 125) {
            told = true;
            std::printf("%s\n", EventLoopWaitedLine);
            std::fflush(stdout);
        }
        if (++ticks == 50)
            application.quit();
    });
    timer.start(100);
    application.exec();
}

// Also the work of the programs the cases below start.
TEST(Watch, Spins)
{
    const std::int64_t until = CpuMs(CLOCK_PROCESS_CPUTIME_ID) + SpinForMs;
    while (CpuMs(CLOCK_PROCESS_CPUTIME_ID) < until) {
    }
}

// Goes on longer than the idle limit it is run with, in short bursts of its
// own work, a sixth of the time where it has a processor: they end no test.
TEST(Watch, KeepsGoing)
{
    for (int burst = 0; burst < 15; ++burst) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const std::int64_t until = CpuMs(CLOCK_THREAD_CPUTIME_ID) + 20;
        while (CpuMs(CLOCK_THREAD_CPUTIME_ID) < until) {
        }
    }
}

// Waits on a program it started (this one, spinning), till it ends.
TEST(Watch, WaitsOnChild)
{
    const std::string program = ThisProgram();
    char *const arguments[] = {const_cast<char *>(program.c_str()), const_cast<char *>("--gtest_filter=Watch.Spins"),
                               nullptr};
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments, environ), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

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
