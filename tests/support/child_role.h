#pragma once

// A second process of a test is the test program itself, started again
// through exec in a role of its own (another copy of the program to the
// words of a wait: /proc/PID/exe is the same file). A fork of the test
// process that ran the program's code would start with whatever lock
// another thread held at the fork (the lock threads' registry, malloc's)
// and could stop there for ever; an exec'd copy inherits nothing of it.
//
// A role is registered by name (TChildRole, at namespace scope in the file
// or header that starts it) and run by the suite's main (test_main.cpp)
// when the program is started with ChildRoleFlag. It reads what the test
// sends on ChildInput and writes to the test on ChildOutput; it dies with
// the test (the thread that started it) and after its own life at most.
// A role that needs nothing of a test program (the crash stand-ins) runs in
// a small program of its own instead (ChildRoleMain): starting the whole
// sanitizer test program cost a fraction of a second each time.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace pelagon::test {

inline constexpr const char *ChildRoleFlag = "--pelagon-child-role";
inline constexpr int ChildInput = 3;
inline constexpr int ChildOutput = 4;

using TChildRoleBody = int (*)(const QStringList &args);

inline std::map<std::string, TChildRoleBody> &ChildRoles()
{
    static std::map<std::string, TChildRoleBody> roles;
    return roles;
}

struct TChildRole {
    TChildRole(const char *name, TChildRoleBody body) { ChildRoles()[name] = body; }
};

// argv: the program, the flag, the role, the test's process, the child's
// life in seconds, the role's own arguments.
inline bool StartedInChildRole(int argc, char **argv)
{
    return argc >= 5 && std::strcmp(argv[1], ChildRoleFlag) == 0;
}

// Runs the role the program was started in (StartedInChildRole) and ends
// the process with its exit status.
[[noreturn]] inline void RunChildRole(int argc, char **argv)
{
    // Dies with the test; a test that ended before this line is seen here.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != static_cast<pid_t>(std::atoll(argv[3])))
        std::_Exit(125);
    ::alarm(static_cast<unsigned>(std::atoi(argv[4])));
    const auto role = ChildRoles().find(argv[2]);
    if (role == ChildRoles().end()) {
        std::fprintf(stderr, "no role %s in this program\n", argv[2]);
        std::_Exit(126);
    }
    QStringList args;
    for (int i = 5; i < argc; ++i)
        args.append(QFile::decodeName(argv[i]));
    const int code = role->second(args);
    std::fflush(stdout);
    std::fflush(stderr);
    // No leak check of what a role left: its exit status is its answer.
    std::_Exit(code);
}

// A small program that runs roles, beside this test program (the test
// programs and those are built in one folder).
inline QString ProgramBesideThis(const char *name)
{
    char executable[4096];
    const ssize_t length = ::readlink("/proc/self/exe", executable, sizeof executable - 1);
    if (length <= 0)
        return QString();
    executable[length] = 0;
    const QString self = QFile::decodeName(executable);
    return self.left(self.lastIndexOf(u'/') + 1) + QLatin1String(name);
}

// The main of a small program that only runs roles.
inline int ChildRoleMain(int argc, char **argv)
{
    if (StartedInChildRole(argc, argv))
        RunChildRole(argc, argv);
    std::fprintf(stderr, "%s runs only as a test's second process, started in a role\n", argv[0]);
    return 2;
}

// All of size bytes from the handle, each read waiting up to within; false
// at its end, at an error or at the deadline.
inline bool ReadWithin(int handle, void *data, std::size_t size, std::chrono::milliseconds within)
{
    const auto deadline = std::chrono::steady_clock::now() + within;
    auto *at = static_cast<char *>(data);
    while (size > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{handle, POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            return false;
        const ssize_t got = ::read(handle, at, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        at += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

inline bool WriteAll(int handle, const void *data, std::size_t size)
{
    const auto *at = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t put = ::write(handle, at, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        at += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

// One child in a role. Ended (killed, and its status taken) when it goes.
// The thread that makes it must outlive it: the child dies with that
// thread.
class TChildProcess {
public:
    // program: another file of this test program (a copy of it, a link to
    // it) to start instead of this one's own.
    TChildProcess(const char *role, const QStringList &args, std::chrono::seconds life,
                  const QString &program = QString())
    {
        char executable[4096];
        if (program.isEmpty()) {
            const ssize_t length = ::readlink("/proc/self/exe", executable, sizeof executable - 1);
            if (length <= 0)
                return;
            executable[length] = 0;
        } else {
            const QByteArray path = QFile::encodeName(program);
            if (path.size() >= static_cast<qsizetype>(sizeof executable))
                return;
            std::memcpy(executable, path.constData(), static_cast<std::size_t>(path.size()) + 1);
        }
        int toChild[2];
        int fromChild[2];
        if (::pipe2(toChild, O_CLOEXEC) != 0)
            return;
        if (::pipe2(fromChild, O_CLOEXEC) != 0) {
            ::close(toChild[0]);
            ::close(toChild[1]);
            return;
        }
        // Above the agreed numbers, so that placing one end cannot close
        // the other.
        for (int *end : {&toChild[0], &fromChild[1]})
            if (*end <= ChildOutput) {
                const int moved = ::fcntl(*end, F_DUPFD_CLOEXEC, ChildOutput + 1);
                ::close(*end);
                *end = moved;
            }
        std::vector<QByteArray> words{executable, ChildRoleFlag, role, QByteArray::number(::getpid()),
                                      QByteArray::number(static_cast<qint64>(life.count()))};
        for (const QString &arg : args)
            words.push_back(QFile::encodeName(arg));
        std::vector<char *> argv;
        for (QByteArray &word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        // Only the two ends pass, at their agreed numbers: every other
        // handle of the test (a waiting lock thread's among them) closes,
        // or a copy of it would keep that thread's lock.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], ChildInput);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], ChildOutput);
        posix_spawn_file_actions_addclosefrom_np(&actions, ChildOutput + 1);
        pid_t child = -1;
        const int spawned = ::posix_spawn(&child, executable, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(toChild[0]);
        ::close(fromChild[1]);
        if (spawned != 0) {
            ::close(toChild[1]);
            ::close(fromChild[0]);
            return;
        }
        child_ = child;
        input_ = toChild[1];
        output_ = fromChild[0];
    }
    ~TChildProcess()
    {
        End();
        CloseInput();
        if (output_ >= 0)
            ::close(output_);
    }
    TChildProcess(const TChildProcess &) = delete;
    TChildProcess &operator=(const TChildProcess &) = delete;

    bool Started() const { return child_ > 0; }
    pid_t Process() const { return child_; }

    // What the child writes: all of size bytes within the time, else false.
    bool Read(void *data, std::size_t size, std::chrono::milliseconds within)
    {
        return output_ >= 0 && ReadWithin(output_, data, size, within);
    }
    // Whether the child's side closes (it ends, or execs) within the time
    // having written nothing more; *written is what it wrote instead.
    bool ReadsEnd(std::chrono::milliseconds within, char *written)
    {
        *written = 0;
        if (output_ < 0)
            return false;
        pollfd ready{output_, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(within.count())) != 1)
            return false;
        return ::read(output_, written, 1) == 0;
    }
    bool Write(const void *data, std::size_t size) { return input_ >= 0 && WriteAll(input_, data, size); }
    // The child reads its input's end.
    void CloseInput()
    {
        if (input_ >= 0)
            ::close(input_);
        input_ = -1;
    }

    // Its exit status once it ends within the time (a signal that ended it:
    // 128 + the signal); nullopt when it has not, and it is ended then.
    std::optional<int> Wait(std::chrono::milliseconds within)
    {
        if (child_ <= 0)
            return status_;
        const auto deadline = std::chrono::steady_clock::now() + within;
        for (;;) {
            int status = 0;
            const pid_t ended = ::waitpid(child_, &status, WNOHANG);
            if (ended == child_) {
                child_ = -1;
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return status_;
            }
            if (ended < 0 || std::chrono::steady_clock::now() >= deadline)
                break;
            ::usleep(2000);
        }
        End();
        return std::nullopt;
    }

    // Ends it at once (a kill), the lock it holds going with it.
    void End()
    {
        if (child_ <= 0)
            return;
        ::kill(child_, SIGKILL);
        int status = 0;
        ::waitpid(child_, &status, 0);
        child_ = -1;
    }

private:
    pid_t child_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::optional<int> status_;
};

} // namespace pelagon::test
