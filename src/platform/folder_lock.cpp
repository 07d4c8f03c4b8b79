#include "platform/folder_lock.h"

#include "platform/file_writer.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>

namespace pelagon {

namespace {

std::mutex &ProgramLock()
{
    static std::mutex lock;
    return lock;
}

// This thread has the program's replacement: a second one here (from an
// event its waiter let through) would wait for itself.
thread_local bool ProgramHeldHere = false;

std::atomic<long long> DeadlineMs{std::chrono::milliseconds(FolderWaitDeadline).count()};
std::atomic<IFolderWaiter *> ProgramWaiter{nullptr};
thread_local IFolderWaiter *ThreadWaiter = nullptr;

// No one to tell: the wait only pauses.
class TSilentWaiter final : public IFolderWaiter {
public:
    void Begin(const TFolderWait &) override {}
    bool Pause(std::chrono::milliseconds interval) override
    {
        std::this_thread::sleep_for(interval);
        return true;
    }
    void End(const TFolderWait &, const QString &) override {}
};

IFolderWaiter &CurrentWaiter()
{
    static TSilentWaiter silent;
    if (ThreadWaiter)
        return *ThreadWaiter;
    IFolderWaiter *waiter = ProgramWaiter.load();
    return waiter ? *waiter : silent;
}

QString SecondsText(std::chrono::milliseconds span)
{
    return QString::number(static_cast<double>(span.count()) / 1000.0) + QStringLiteral(" s");
}

QString Named(const QString &folder)
{
    return u'"' + QDir::toNativeSeparators(folder) + u'"';
}

// A lock waited for on a thread of its own: the system hands a folder's
// lock to its waiters in turn, where tries at intervals could miss every
// moment another copy's commits leave it free. The waiting thread can give
// up; the lock taken after that is let go at once.
class TBlockedLock {
public:
    // Locks the open folder handle's file (through a copy of the handle).
    static std::shared_ptr<TBlockedLock> Start(int handle)
    {
        auto state = std::make_shared<TBlockedLock>();
        const int copy = ::fcntl(handle, F_DUPFD_CLOEXEC, 0);
        if (copy < 0) {
            state->error_ = errno;
            state->finished_ = true;
            return state;
        }
        std::thread([state, copy] {
            int result = 0;
            do
                result = ::flock(copy, LOCK_EX);
            while (result != 0 && errno == EINTR);
            const int error = result == 0 ? 0 : errno;
            const std::lock_guard guard(state->lock_);
            // The copy goes; the original handle holds the lock from here.
            // Given up: the original is closed already and the lock goes
            // with the copy.
            ::close(copy);
            state->error_ = error;
            state->finished_ = true;
            state->done_.notify_all();
        }).detach();
        return state;
    }

    // Whether the wait ended, waiting for it up to span; *error: 0 when
    // the lock is held, else the system's reason.
    bool Finished(std::chrono::milliseconds span, int *error)
    {
        std::unique_lock guard(lock_);
        done_.wait_for(guard, span, [this] { return finished_; });
        *error = error_;
        return finished_;
    }

private:
    std::mutex lock_;
    std::condition_variable done_;
    bool finished_ = false;
    int error_ = 0;
};

// One wait of a Hold, over every folder it finds held: the deadline runs
// from the first try that found one held.
class TWait {
public:
    TWait() : waiter_(CurrentWaiter()), deadline_(CurrentFolderWaitDeadline()) {}
    ~TWait()
    {
        if (begun_)
            waiter_.End(wait_, QString());
    }
    TWait(const TWait &) = delete;
    TWait &operator=(const TWait &) = delete;

    // A try found folder held; false with *refusal when the wait is over.
    // Untold, the wait goes on in quiet(span), which may return early.
    bool GoOn(const QString &folder, bool thisProgram, QString *refusal,
              const std::function<void(std::chrono::milliseconds)> &quiet = {})
    {
        const auto now = std::chrono::steady_clock::now();
        if (!started_) {
            started_ = true;
            start_ = now;
        }
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - start_);
        const TFolderWait wait{folder, thisProgram, deadline_};
        if (waited >= deadline_)
            return Refuse(FolderWaitDeadlineText(wait), refusal);
        // Another working copy's commit takes moments: tried again soon, and
        // only a longer wait is told.
        if (!begun_ && waited < FolderWaitQuiet) {
            if (quiet) {
                quiet(FolderWaitQuiet - waited);
            } else {
                std::this_thread::sleep_for(quietPause_);
                quietPause_ = std::min(quietPause_ * 2, std::chrono::milliseconds(FolderWaitQuiet) / 4);
            }
            return true;
        }
        if (!begun_ || wait_.Folder != folder || wait_.ThisProgram != thisProgram) {
            if (begun_)
                waiter_.End(wait_, QString());
            wait_ = wait;
            begun_ = true;
            waiter_.Begin(wait_);
        }
        if (!waiter_.Pause(std::min(deadline_ - waited, std::chrono::milliseconds(FolderWaitPoll))))
            return Refuse(FolderWaitCancelledText(wait), refusal);
        return true;
    }

private:
    bool Refuse(const QString &text, QString *refusal)
    {
        if (begun_)
            waiter_.End(wait_, text);
        begun_ = false;
        *refusal = text;
        return false;
    }

    IFolderWaiter &waiter_;
    const std::chrono::milliseconds deadline_;
    TFolderWait wait_;
    bool begun_ = false;
    bool started_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::milliseconds quietPause_{1};
};

struct TIdentity {
    quint64 Device = 0;
    quint64 Inode = 0;
    int Handle = -1;
};

// The folder opened for its lock, and what it is: -1 with errno.
bool OpenFolder(const QString &folder, TIdentity *identity)
{
    const int handle = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        return false;
    struct stat info {};
    if (::fstat(handle, &info) != 0) {
        const int error = errno;
        ::close(handle);
        errno = error;
        return false;
    }
    *identity = {static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino), handle};
    return true;
}

// A file system that keeps no such locks (some network shares) answers so.
bool LocksUnsupported(int error)
{
    return error == EOPNOTSUPP || error == ENOLCK || error == EBADF || error == EINVAL || error == ENOSYS;
}

} // namespace

std::chrono::milliseconds SetFolderWaitDeadline(std::chrono::milliseconds deadline)
{
    return std::chrono::milliseconds(DeadlineMs.exchange(deadline.count()));
}

std::chrono::milliseconds CurrentFolderWaitDeadline()
{
    return std::chrono::milliseconds(DeadlineMs.load());
}

QString FolderWaitText(const TFolderWait &wait, const QString &cancelButton)
{
    if (wait.ThisProgram)
        return QStringLiteral("The program is still replacing other files; it waits for that to end before it "
                              "replaces files in %1, for %2 at most.")
            .arg(Named(wait.Folder), SecondsText(wait.Deadline));
    return QStringLiteral("Another copy of the program is replacing files in %1. The program waits for it to "
                          "finish, for %2 at most; %3 stops waiting and replaces nothing.")
        .arg(Named(wait.Folder), SecondsText(wait.Deadline), cancelButton);
}

QString FolderWaitEndedText(const TFolderWait &wait)
{
    if (wait.ThisProgram)
        return QStringLiteral("The program's other replacement of files ended; it replaces files in %1 now.")
            .arg(Named(wait.Folder));
    return QStringLiteral("The other copy of the program let the folder %1 go; the program replaces files there "
                          "now.")
        .arg(Named(wait.Folder));
}

QString FolderWaitDeadlineText(const TFolderWait &wait)
{
    if (wait.ThisProgram)
        return QStringLiteral("the folder %1 was not taken: another replacement of files in this program did not "
                              "end within %2")
            .arg(Named(wait.Folder), SecondsText(wait.Deadline));
    return QStringLiteral("another copy of the program held the folder %1 for %2 and did not let it go")
        .arg(Named(wait.Folder), SecondsText(wait.Deadline));
}

QString FolderWaitCancelledText(const TFolderWait &wait)
{
    if (wait.ThisProgram)
        return QStringLiteral("the folder %1 was not taken: the wait for another replacement of files in this "
                              "program was cancelled")
            .arg(Named(wait.Folder));
    return QStringLiteral("the wait for the folder %1, which another copy of the program holds, was cancelled")
        .arg(Named(wait.Folder));
}

IFolderWaiter *SetFolderWaiter(IFolderWaiter *waiter)
{
    return ProgramWaiter.exchange(waiter);
}

TThreadFolderWaiter::TThreadFolderWaiter(IFolderWaiter &waiter) : previous_(ThreadWaiter)
{
    ThreadWaiter = &waiter;
}

TThreadFolderWaiter::~TThreadFolderWaiter()
{
    ThreadWaiter = previous_;
}

TFolderLocks::TFolderLocks() = default;

TFolderLocks::~TFolderLocks()
{
    Release();
}

void TFolderLocks::Release()
{
    // Closing the handle drops its lock.
    for (const THeld &held : held_)
        ::close(held.Handle);
    held_.clear();
    if (program_) {
        program_ = false;
        ProgramHeldHere = false;
        ProgramLock().unlock();
    }
}

bool TFolderLocks::Hold(const QStringList &folders, QString *reason, QString *failed)
{
    TWait wait;
    const auto fail = [&](const QString &folder, const QString &text) {
        *reason = text;
        if (failed)
            *failed = folder;
        Release();
        return false;
    };
    if (!program_ && !folders.isEmpty()) {
        if (ProgramHeldHere)
            return fail(folders.first(),
                        QStringLiteral("the folder %1 was not taken: this program was already replacing files "
                                       "when this replacement began")
                            .arg(Named(folders.first())));
        QString refusal;
        while (!ProgramLock().try_lock())
            if (!wait.GoOn(folders.first(), true, &refusal))
                return fail(folders.first(), refusal);
        program_ = true;
        ProgramHeldHere = true;
    }
    std::vector<std::pair<TIdentity, QString>> wanted;
    for (const QString &folder : folders) {
        TIdentity identity;
        if (!OpenFolder(folder, &identity)) {
            const int error = errno;
            for (const auto &[opened, name] : wanted)
                ::close(opened.Handle);
            return fail(folder, SystemErrorText(error));
        }
        wanted.emplace_back(identity, folder);
    }
    std::sort(wanted.begin(), wanted.end(), [](const auto &a, const auto &b) {
        return std::tie(a.first.Device, a.first.Inode) < std::tie(b.first.Device, b.first.Inode);
    });
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        const TIdentity &identity = wanted[i].first;
        const QString &folder = wanted[i].second;
        // The same folder under two names is held once: a second lock of it
        // here would wait for the first.
        if (HoldsIdentity(identity.Device, identity.Inode)) {
            ::close(identity.Handle);
            continue;
        }
        // Tried, never blocked on: the wait has a deadline, a word and a
        // Cancel.
        int error = 0;
        QString refusal;
        int result = 0;
        do
            result = ::flock(identity.Handle, LOCK_EX | LOCK_NB);
        while (result != 0 && errno == EINTR);
        error = result == 0 ? 0 : errno;
        if (error == EWOULDBLOCK) {
            const std::shared_ptr<TBlockedLock> blocked = TBlockedLock::Start(identity.Handle);
            const auto quiet = [&](std::chrono::milliseconds span) { blocked->Finished(span, &error); };
            while (!blocked->Finished(std::chrono::milliseconds::zero(), &error))
                if (!wait.GoOn(folder, false, &refusal, quiet))
                    break;
        }
        if (!refusal.isEmpty() || (error != 0 && !LocksUnsupported(error))) {
            for (std::size_t j = i; j < wanted.size(); ++j)
                ::close(wanted[j].first.Handle);
            return fail(folder, refusal.isEmpty() ? SystemErrorText(error) : refusal);
        }
        held_.push_back({identity.Device, identity.Inode, identity.Handle});
    }
    return true;
}

TFolderLocks::TTry TFolderLocks::TryHold(const QString &folder, QString *reason)
{
    if (!program_) {
        if (ProgramHeldHere || !ProgramLock().try_lock())
            return TTry::Busy;
        program_ = true;
        ProgramHeldHere = true;
    }
    TIdentity identity;
    if (!OpenFolder(folder, &identity)) {
        *reason = SystemErrorText(errno);
        return TTry::Failed;
    }
    if (HoldsIdentity(identity.Device, identity.Inode)) {
        ::close(identity.Handle);
        return TTry::Held;
    }
    if (::flock(identity.Handle, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (!LocksUnsupported(error)) {
            ::close(identity.Handle);
            if (error == EWOULDBLOCK || error == EINTR)
                return TTry::Busy;
            *reason = SystemErrorText(error);
            return TTry::Failed;
        }
    }
    held_.push_back({identity.Device, identity.Inode, identity.Handle});
    return TTry::Held;
}

bool TFolderLocks::Holds(const QString &folder) const
{
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return false;
    return HoldsIdentity(static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino));
}

bool TFolderLocks::HoldsIdentity(quint64 device, quint64 inode) const
{
    return std::any_of(held_.begin(), held_.end(),
                       [&](const THeld &held) { return held.Device == device && held.Inode == inode; });
}

} // namespace pelagon
