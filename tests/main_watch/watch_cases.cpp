// The cases check_watch.cmake runs one at a time, each in a process of its
// own under the suites' main (support/test_main.cpp): each ends its process
// as a hang or a fault ends a suite's. Never run whole: the first hangs.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// Each fatal case runs this long first, so that the time its line tells is
// seen to be the test's own.
constexpr std::chrono::milliseconds RunFirst{300};

TEST(Watch, Hangs)
{
    for (;;)
        ::pause();
}

TEST(Watch, Spins)
{
    for (volatile std::uint64_t turns = 0;; turns = turns + 1) {
    }
}

// Goes on longer than the idle limit it is run with, first in short bursts of
// its own work, then waiting while a program it started works: neither ends
// it.
TEST(Watch, KeepsGoing)
{
    using Clock = std::chrono::steady_clock;
    for (int burst = 0; burst < 15; ++burst) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto until = Clock::now() + std::chrono::milliseconds(10);
        while (Clock::now() < until) {
        }
    }
    // A shell that keeps itself and the date programs it starts busy for
    // three seconds by the clock.
    const char *shell = "/bin/sh";
    char *const arguments[] = {const_cast<char *>("sh"), const_cast<char *>("-c"),
                               const_cast<char *>("end=$(($(date +%s) + 3)); "
                                                  "while [ \"$(date +%s)\" -lt \"$end\" ]; do :; done"),
                               nullptr};
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, shell, nullptr, nullptr, arguments, environ), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(Watch, Aborts)
{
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
