// The main of every test suite: it runs the suite's tests, or, started with
// ChildRoleFlag by a test (support/child_role.h), one role of a second
// process instead. Started by ctest, it watches for a hang and ends the
// process naming the test that runs then and how long it has run: a test
// after which, for IdleFlag's seconds, nothing of the process nor of a
// program it started (at any depth, also one whose parent has ended) waited
// for the machine and together they ran for less than a twentieth of that
// time (it waits for what never comes); one that took, with the programs
// it started, SpinFlag's seconds of processor time (it spins); and, last,
// whatever runs just before ctest's time-out would end the process
// unnamed. A process that is only slow, because the machine is busy, keeps
// waiting for a processor and is never ended by the first two. One that a
// fatal signal ends (an abort, a segmentation fault), or the sanitizer's
// report ends, is named too. Whichever way the main or the harness ends the
// process (those, support/test_end.h, or the end of its tests), it first
// ends every program the process started, so that none holds ctest's output
// open past the line; one still running at the end of the tests was left
// behind by the suite, is named, and fails the run. tests/main_watch checks
// each.
#include "support/child_role.h"
#include "support/shard_plan.h"
#include "support/test_end.h"

#include <gtest/gtest.h>

#if __has_include(<sanitizer/common_interface_defs.h>)
#include <sanitizer/common_interface_defs.h>
#endif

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
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <signal.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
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

static_assert(std::atomic<std::int64_t>::is_always_lock_free && std::atomic<std::size_t>::is_always_lock_free
                  && std::atomic<char>::is_always_lock_free,
              "a signal handler reads the running test");

std::atomic<std::int64_t> ProgramStartedMs{0};

// The thread that ends the process, once one does: the end of the programs
// it started may let the test go on, and then neither it nor the program
// may end first with a status of its own.
std::atomic<pid_t> EndingThread{0};

// Waits for the end another thread makes, if one does.
void WaitForTheEnd()
{
    const pid_t self = static_cast<pid_t>(::gettid());
    for (pid_t ending; (ending = EndingThread.load()) != 0 && ending != self;)
        ::pause();
}

// Makes this thread the one that ends the process: false where it already
// is (the sanitizer's report of a fault whose signal the main named), and
// where another is, waits for that end instead.
bool TakeTheEnd()
{
    pid_t ending = 0;
    if (EndingThread.compare_exchange_strong(ending, static_cast<pid_t>(::gettid())))
        return true;
    WaitForTheEnd();
    return false;
}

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
    // The processor time of the process and of the programs it started
    // then (CpuMs).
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

// For the watch's own check (tests/main_watch): the files of /proc it reads
// as a kernel that lacks them, named in PELAGON_WATCH_UNREADABLE
// ("schedstat children"), or "proc" for the whole of /proc. Read once at
// the start, as a signal handler asks it too.
char UnreadableNames[256];

void TakeUnreadableNames()
{
    const char *names = std::getenv("PELAGON_WATCH_UNREADABLE");
    std::snprintf(UnreadableNames, sizeof UnreadableNames, " %s ", names ? names : "");
    for (char &c : UnreadableNames) {
        if (c == ',')
            c = ' ';
    }
}

// Whether a path of /proc reads as missing; errno is ENOENT then.
bool Unreadable(const char *path)
{
    bool missing = std::strstr(UnreadableNames, " proc ") != nullptr;
    const char *slash = std::strrchr(path, '/');
    const char *name = slash ? slash + 1 : path;
    const std::size_t length = std::strlen(name);
    // Each name stands between spaces there.
    for (const char *at = UnreadableNames; length > 0 && !missing && (at = std::strstr(at + 1, name));)
        missing = at[-1] == ' ' && at[length] == ' ';
    if (missing)
        errno = ENOENT;
    return missing;
}

// Whether a file of /proc failed as its thread or process ended.
bool Ended(int error)
{
    return error == ENOENT || error == ESRCH;
}

// The numbered entries of a folder of /proc; false, with errno, where it
// cannot be read.
bool ForEachNumberedEntry(const std::string &folder, const std::function<void(const std::string &)> &each)
{
    if (Unreadable(folder.c_str()))
        return false;
    DIR *entries = ::opendir(folder.c_str());
    if (!entries)
        return false;
    while (const dirent *entry = ::readdir(entries)) {
        if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9')
            each(entry->d_name);
    }
    ::closedir(entries);
    return true;
}

// A small file of /proc; nothing, with errno, where it cannot be read. (A
// stream's buffer throws on the read's error there.)
std::optional<std::string> ReadProcFile(const std::string &path)
{
    if (Unreadable(path.c_str()))
        return std::nullopt;
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return std::nullopt;
    std::string text;
    char block[512];
    for (;;) {
        const ssize_t got = ::read(file, block, sizeof block);
        if (got > 0) {
            text.append(block, static_cast<std::size_t>(got));
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            const int error = errno;
            ::close(file);
            errno = error;
            return std::nullopt;
        }
    }
    ::close(file);
    return text;
}

// The fields of a process's stat file of /proc after its name, which may
// hold anything: the state first.
std::vector<std::string> StatFields(const std::string &stat)
{
    std::vector<std::string> fields;
    const std::size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos)
        return fields;
    std::istringstream rest(stat.substr(nameEnd + 1));
    std::string field;
    while (rest >> field)
        fields.push_back(field);
    return fields;
}

// What the watch can read on this system, found as it starts: each thread's
// state and the nanoseconds it ran and waited for a processor (stat,
// schedstat), which the idle limit judges, and the programs a thread started
// (children, which needs a kernel option), which both limits count.
struct TProcAccess {
    bool Threads = false;
    bool StartedPrograms = false;
};
TProcAccess ProcAccess;

// One thread of the process or of a program it started, as a look saw it.
struct TThreadSeen {
    std::uint64_t Tid = 0;
    std::uint64_t RanNs = 0;
    std::uint64_t WaitedNs = 0;
    char State = 0;
};

// What a look saw of this process and of the programs it started, at any
// depth: each thread but the watch's own, by id, and the processor time of
// those programs (with the programs they waited for; those this process
// waited for count as its own).
struct TTreeSeen {
    std::vector<TThreadSeen> Threads;
    std::int64_t StartedProgramsCpuMs = 0;
    // A file of a thread or program that had not ended could not be read:
    // nothing is judged idle on that look.
    bool Unread = false;
};

// Reads the tree: each thread's state and times where threads is set, and
// each program started, through the children of each thread (a program
// whose parent ended is this process's own child, as main makes it their
// subreaper). A thread or program that ends while it is read is only left
// out.
TTreeSeen ReadTree(const std::string &skipTid, bool threads)
{
    TTreeSeen seen;
    const auto unread = [&seen] {
        if (!Ended(errno))
            seen.Unread = true;
    };
    const std::string self = std::to_string(::getpid());
    std::vector<std::string> pending{self};
    std::vector<std::string> visited;
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    while (!pending.empty()) {
        const std::string pid = std::move(pending.back());
        pending.pop_back();
        // A number taken again by a new program while the tree is read.
        if (std::find(visited.begin(), visited.end(), pid) != visited.end())
            continue;
        visited.push_back(pid);
        const std::string process = "/proc/" + pid + "/";
        if (pid != self) {
            const std::optional<std::string> stat = ReadProcFile(process + "stat");
            if (!stat) {
                unread();
                continue;
            }
            // utime, stime, cutime and cstime, in clock ticks.
            const std::vector<std::string> fields = StatFields(*stat);
            std::int64_t ticks = 0;
            for (std::size_t field = 11; field <= 14 && field < fields.size(); ++field)
                ticks += std::strtoll(fields[field].c_str(), nullptr, 10);
            if (ticksPerSecond > 0)
                seen.StartedProgramsCpuMs += ticks * 1000 / ticksPerSecond;
        }
        const bool listed = ForEachNumberedEntry(process + "task/", [&](const std::string &tid) {
            if (tid == skipTid)
                return;
            const std::string task = process + "task/" + tid + "/";
            if (threads) {
                const std::optional<std::string> schedstat = ReadProcFile(task + "schedstat");
                const std::optional<std::string> stat = ReadProcFile(task + "stat");
                if (!schedstat || !stat) {
                    unread();
                    return;
                }
                TThreadSeen thread;
                thread.Tid = std::strtoull(tid.c_str(), nullptr, 10);
                char *rest = nullptr;
                thread.RanNs = std::strtoull(schedstat->c_str(), &rest, 10);
                thread.WaitedNs = std::strtoull(rest, nullptr, 10);
                const std::vector<std::string> fields = StatFields(*stat);
                thread.State = fields.empty() ? '?' : fields.front().front();
                seen.Threads.push_back(thread);
            }
            const std::optional<std::string> children = ReadProcFile(task + "children");
            if (!children) {
                unread();
                return;
            }
            std::istringstream listed(*children);
            std::string child;
            while (listed >> child)
                pending.push_back(child);
        });
        if (!listed)
            unread();
    }
    std::sort(seen.Threads.begin(), seen.Threads.end(),
              [](const TThreadSeen &a, const TThreadSeen &b) { return a.Tid < b.Tid; });
    return seen;
}

// Nothing where the reading failed (memory ran out): no exception leaves
// the watch's thread, and a look that failed counts as work seen.
std::optional<TTreeSeen> LookAtTree(const std::string &skipTid, bool threads) noexcept
{
    try {
        return ReadTree(skipTid, threads);
    } catch (...) {
        return std::nullopt;
    }
}

// Processor time of this process's threads, ended or not, and of the
// programs it waited for, in milliseconds.
std::int64_t OwnCpuMs()
{
    timespec own{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &own);
    rusage children{};
    ::getrusage(RUSAGE_CHILDREN, &children);
    const auto ms = [](const timeval &t) { return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_usec / 1000; };
    return static_cast<std::int64_t>(own.tv_sec) * 1000 + own.tv_nsec / 1000000 + ms(children.ru_utime)
           + ms(children.ru_stime);
}

// With the programs it started that still run, where the system lists them.
// Its own time is read first: a program waited for meanwhile is left out
// of this count rather than counted twice.
std::int64_t CpuMs()
{
    const std::int64_t own = OwnCpuMs();
    if (!ProcAccess.StartedPrograms)
        return own;
    const std::optional<TTreeSeen> seen = LookAtTree({}, false);
    return own + (seen ? seen->StartedProgramsCpuMs : 0);
}

// Finds what the watch can read (ProcAccess) and, where a limit given
// needs what it cannot, says so in one line: it never ends a test for a
// file it could not read.
void FindProcAccess(const TWatchLimits &limits)
{
    const std::string task = "/proc/" + std::to_string(::getpid()) + "/task/" + std::to_string(::gettid()) + "/";
    std::string missing;
    const auto readable = [&](const char *name) {
        const std::string path = task + name;
        if (ReadProcFile(path))
            return true;
        missing += (missing.empty() ? "" : ", ") + path + " (" + std::strerror(errno) + ")";
        return false;
    };
    const bool stat = readable("stat");
    const bool schedstat = readable("schedstat");
    const bool children = readable("children");
    ProcAccess.Threads = stat && schedstat && children;
    ProcAccess.StartedPrograms = stat && children;
    std::vector<std::string> lost;
    if (limits.IdleMs > 0 && !ProcAccess.Threads)
        lost.push_back("it ends no test for having nothing run for " + std::to_string(limits.IdleMs / 1000) + " s");
    if (limits.SpinMs > 0 && !ProcAccess.StartedPrograms)
        lost.push_back("it counts a program a test started towards its processor time only once it has ended");
    if (lost.empty())
        return;
    std::string line = "The hang watch cannot read " + missing + ": " + lost.front();
    if (lost.size() > 1)
        line += ", and " + lost.back().substr(3);
    std::fprintf(stderr, "%s.\n", line.c_str());
}

// From here on no test's thread starts another program: one that starts
// its child again as the end kills it would outrun the end. A filter of the
// system calls on every thread refuses vfork and a clone of a new process
// unless it makes a thread or shares the memory without waiting for it (the
// sanitizer's leak check at the end clones so); clone3, whose flags it
// cannot read, is refused as missing, and the C library then makes its
// threads through clone. The plain fork call stays: the C library forks
// through clone, the sanitizer through it, to start its symbolizer for the
// report of the fault that ends the process. Nothing where the system has
// no such filter or on another architecture: the rounds of the end then
// only go on while they find programs.
void StopStartingPrograms()
{
#if defined(__x86_64__)
    constexpr std::uint32_t refuse = SECCOMP_RET_ERRNO | EAGAIN;
    constexpr std::uint32_t allow = SECCOMP_RET_ALLOW;
    // Each jump's two offsets count the rules it skips.
    sock_filter rules[] = {
        /* 0 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        /* 1 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        /* 2 */ BPF_STMT(BPF_RET | BPF_K, allow),
        /* 3 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        /* 4 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone3, 0, 1),
        /* 5 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        /* 6 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_vfork, 6, 0),
        /* 7 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 0, 4),
        // The low half of clone's flags.
        /* 8 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args)),
        /* 9 */ BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD, 2, 0),
        /* 10 */ BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_VFORK, 2, 0),
        /* 11 */ BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_VM, 0, 1),
        /* 12 */ BPF_STMT(BPF_RET | BPF_K, allow),
        /* 13 */ BPF_STMT(BPF_RET | BPF_K, refuse),
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(rules)), rules};
    ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &program);
#endif
}

// Reads the start of a small file below folder into text, ended by a 0:
// its length, or -1. Only calls a signal handler may make.
ssize_t ReadSmallFile(int folder, const char *path, char *text, std::size_t size)
{
    const int file = ::openat(folder, path, O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return -1;
    const ssize_t bytes = ::read(file, text, size - 1);
    ::close(file);
    text[bytes > 0 ? bytes : 0] = 0;
    return bytes;
}

// Names a program the suite left running at the end of its tests, by its
// number and command line.
void NameLeftProgram(int proc, pid_t pid, char *path, std::size_t numberLength)
{
    std::memcpy(path + numberLength, "/cmdline", sizeof "/cmdline");
    char command[512];
    const ssize_t bytes = ReadSmallFile(proc, path, command, sizeof command);
    for (ssize_t i = 0; i + 1 < bytes; ++i) {
        if (command[i] == 0)
            command[i] = ' ';
    }
    TLine line;
    line.Add("[  FAILED  ] The suite left a program it started running: ").Number(pid).Add(" ");
    line.Add(bytes > 0 ? command : "(ended meanwhile)").Add("; it is ended.\n").Write();
}

// Ends every program this process started that still runs, at any depth,
// so that none holds ctest's output open once the process has ended. As
// their subreaper (main), the process is the parent of each whose own
// parent ended: each round kills its children, whose children it then
// gets, until only ended ones are left. Read from /proc's list of all
// programs, which a kernel without the children files has too. Where
// naming, each the first round finds running is named as left behind by
// the suite. Returns how many that round found. Only calls a signal
// handler may make.
int EndStartedPrograms(bool naming)
{
    if (Unreadable("/proc"))
        return 0;
    StopStartingPrograms();
    const pid_t self = ::getpid();
    int found = 0;
    for (int round = 0; round < 300; ++round) {
        const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (proc < 0)
            return found;
        bool running = false;
        alignas(dirent64) char entries[4096];
        for (;;) {
            const ssize_t got = ::getdents64(proc, entries, sizeof entries);
            if (got <= 0)
                break;
            for (ssize_t at = 0; at < got;) {
                const auto *entry = reinterpret_cast<const dirent64 *>(entries + at);
                at += entry->d_reclen;
                pid_t pid = 0;
                const char *digit = entry->d_name;
                while (*digit >= '0' && *digit <= '9')
                    pid = pid * 10 + (*digit++ - '0');
                if (pid <= 0 || *digit != 0)
                    continue;
                // "<pid> (<name>) <state> <parent> ...": the name, at most
                // 16 bytes, ends before the last ')' of the first bytes.
                char path[sizeof entry->d_name + 16];
                const std::size_t length = std::strlen(entry->d_name);
                std::memcpy(path, entry->d_name, length);
                std::memcpy(path + length, "/stat", sizeof "/stat");
                char stat[128];
                const ssize_t bytes = ReadSmallFile(proc, path, stat, sizeof stat);
                if (bytes <= 0)
                    continue;
                const char *nameEnd = std::strrchr(stat, ')');
                if (!nameEnd || nameEnd[1] != ' ' || nameEnd[2] == 0)
                    continue;
                const char state = nameEnd[2];
                if (std::strtol(nameEnd + 3, nullptr, 10) != self)
                    continue;
                if (state == 'Z' || state == 'X')
                    continue;
                if (round == 0) {
                    ++found;
                    if (naming)
                        NameLeftProgram(proc, pid, path, length);
                }
                ::kill(pid, SIGKILL);
                running = true;
            }
        }
        ::close(proc);
        if (!running)
            return found;
        const timespec pause{0, 10 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
    return found;
}

// The one end of the process, whatever ends it: writes line, which says
// why, and ends every program the process started. False where this thread
// already did (a fault's signal, then the sanitizer's report of it); where
// another thread ends the process, waits for that end.
bool EndWith(const char *line)
{
    if (!TakeTheEnd())
        return false;
    TLine told;
    told.Add(line).Write();
    EndStartedPrograms(false);
    return true;
}

} // namespace

void pelagon::test::EndTestProgram(const char *line)
{
    EndWith(line);
    std::_Exit(1);
}

namespace {

// Whether between two looks lookMs apart a thread of the tree waited for
// the machine: one ran or waited for a processor for half of that time, or
// one waits to run now and has not run since the first look (a wait is
// counted only once the thread runs), or one waited on the disk at both. A
// process that is only slow, because the machine is busy, waits so; an
// idle event loop's timer wakes it for less, however long each wake waits.
// Or a thread started or ended. Adds to ranNs how long the threads ran;
// sets runnable where a thread runs or waits to run now: its wait so far is
// counted at the next look.
bool WaitedOrChanged(const TTreeSeen &before, const TTreeSeen &now, std::int64_t lookMs, std::uint64_t &ranNs,
                     bool &runnable)
{
    const std::uint64_t lookNs = static_cast<std::uint64_t>(std::max<std::int64_t>(lookMs, 1)) * 1000000;
    if (now.Unread || before.Threads.size() != now.Threads.size())
        return true;
    for (std::size_t i = 0; i < now.Threads.size(); ++i) {
        const TThreadSeen &was = before.Threads[i];
        const TThreadSeen &is = now.Threads[i];
        // Another thread, or one that took an ended one's number.
        if (was.Tid != is.Tid || is.RanNs < was.RanNs || is.WaitedNs < was.WaitedNs)
            return true;
        const std::uint64_t ran = is.RanNs - was.RanNs;
        ranNs += ran;
        runnable = runnable || is.State == 'R';
        if ((ran + is.WaitedNs - was.WaitedNs) * 2 >= lookNs || (is.State == 'R' && ran == 0)
            || (was.State == 'D' && is.State == 'D'))
            return true;
    }
    return false;
}

constexpr std::int64_t LookMs = 250;
// A tree that runs for less than this part of the idle limit does no work:
// each wake of an idle event loop's timer costs a quarter of a millisecond
// of processor time on a virtual machine, now and then a few, so that one
// of 100 ms takes up to a hundredth.
constexpr std::uint64_t IdlePerWork = 20;

[[noreturn]] void EndNaming(std::int64_t now, const char *withTest, const char *withoutTest)
{
    std::fflush(stdout);
    TLine line;
    line.Add("[  FAILED  ] ");
    line.Add(line.AddWhatRan(now) ? withTest : withoutTest);
    pelagon::test::EndTestProgram(line.Text());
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
        const bool idle = limits.IdleMs > 0 && ProcAccess.Threads;
        const bool tree = idle || (limits.SpinMs > 0 && ProcAccess.StartedPrograms);
        std::optional<TTreeSeen> last;
        std::uint64_t lastStarted = RunningTest.Started.load();
        std::int64_t lastLookedMs = NowMs();
        // Since when the tree has not waited for the machine nor run for
        // IdlePerWork of the idle limit.
        std::int64_t lastDoneMs = lastLookedMs;
        std::uint64_t ranSinceNs = 0;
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
            const std::int64_t ownCpuMs = OwnCpuMs();
            const std::optional<TTreeSeen> seen = tree ? LookAtTree(ownTid, idle) : std::nullopt;
            // A starved watch may wait for a processor in the middle of a
            // look: each thread was read between now and this, and the
            // times between two looks are taken from the later start to the
            // earlier end, the least that lay between two reads of a thread.
            const std::int64_t lookedMs = NowMs();
            const bool inTest = RunningTest.NameLength.load(std::memory_order_acquire) > 0;
            if (limits.SpinMs > 0 && inTest
                && ownCpuMs + (seen ? seen->StartedProgramsCpuMs : 0)
                           - RunningTest.StartedCpuMs.load(std::memory_order_relaxed)
                       > limits.SpinMs) {
                TLine what;
                what.Add(": it has taken more than ").Number(limits.SpinMs / 1000);
                what.Add(" s of processor time, more than any test here takes; it spins. The tests after it here "
                         "are not run.\n");
                EndNaming(now, what.Text(), ", with no test running.\n");
            }
            if (!idle)
                continue;
            const std::uint64_t started = RunningTest.Started.load();
            bool runnable = false;
            if (!seen || !last || started != lastStarted
                || WaitedOrChanged(*last, *seen, now - lastLookedMs, ranSinceNs, runnable)
                || ranSinceNs * IdlePerWork >= static_cast<std::uint64_t>(limits.IdleMs) * 1000000) {
                lastDoneMs = lookedMs;
                ranSinceNs = 0;
            }
            last = seen;
            lastLookedMs = lookedMs;
            lastStarted = started;
            // A thread that waits to run now may have waited since the look
            // before: the next look tells.
            if (now - lastDoneMs >= limits.IdleMs && !runnable) {
                TLine what;
                what.Add(": for ").Number(limits.IdleMs / 1000);
                what.Add(" s nothing of this program, nor of a program it started, has worked or waited for a "
                         "processor; it hangs. The tests after it here are not run.\n");
                TLine without;
                without.Add(": for ").Number(limits.IdleMs / 1000);
                without.Add(" s nothing of it, nor of a program it started, has worked or waited for a processor, "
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

// Names the test a fatal signal ends and ends the programs the process
// started, then lets the handler there was before take the signal: the
// sanitizer's report of a fault, which ends the process with its own
// status, or the end the signal's default is, whose status is the signal's.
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
    EndWith(line.Text());
    ::sigaction(number, &ActionsBefore[index], nullptr);
    // A fault the processor raised comes again as this returns, so the
    // sanitizer reports it where and as it happened; one sent is sent again.
    if (!FatalSignals[index].Refaults || info->si_code <= 0)
        ::raise(number);
    errno = interruptedErrno;
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PELAGON_SANITIZED 1
#endif
#endif

#ifdef PELAGON_SANITIZED
// The sanitizer ends the process itself once it has reported a fault (a use
// of freed memory: no signal), or leaks at the end.
void TellSanitizerEnd()
{
    TLine line;
    line.Add("[  FAILED  ] ");
    if (line.AddWhatRan(NowMs()))
        line.Add(" and the sanitizer ended it on what it reports above.\n");
    else
        line.Add(" when the sanitizer ended it on what it reports above, with no test running.\n");
    EndWith(line.Text());
}
#endif

void NameFatalSignals()
{
#ifdef PELAGON_SANITIZED
    __sanitizer_set_death_callback(TellSanitizerEnd);
#endif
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
    // Called before the printer's: a test that went on as the watch ended
    // the process is not told as passed.
    void OnTestEnd(const ::testing::TestInfo &test) override
    {
        WaitForTheEnd();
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
    // Each program a test started whose parent ends becomes this process's
    // child, so that the watch sees it and the end of the process ends it.
    // One that ends stays a zombie till then: nothing waits for it.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    TakeUnreadableNames();
    NameFatalSignals();
    const TWatchLimits limits = TakeWatchLimits(argc, argv);
    FindProcAccess(limits);
    if (limits.Any())
        WatchForHang(limits);
    ::testing::InitGoogleTest(&argc, argv);
    if (!RunOnlyThisShard())
        return 1;
    ::testing::UnitTest::GetInstance()->listeners().Append(new RunningTestNamer(std::getenv("PELAGON_TEST_CPU_TIMES")));
    const int status = RUN_ALL_TESTS();
    TakeTheEnd();
    return EndStartedPrograms(true) > 0 ? 1 : status;
}
