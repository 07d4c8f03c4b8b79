#include "platform/folder_lock.h"

#include "platform/file_writer.h"
#include "platform/open_file_limit.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>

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
std::atomic<long long> QuietMs{FolderWaitQuiet.count()};
std::atomic<IFolderWaiter *> ProgramWaiter{nullptr};
thread_local IFolderWaiter *ThreadWaiter = nullptr;

// No one to tell: the wait only pauses.
class TSilentWaiter final : public IFolderWaiter {
public:
    void Begin(const TFolderWait &) override {}
    bool Pause(std::chrono::milliseconds interval, TFolderWake &wake) override
    {
        wake.Sleep(interval);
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

// What is left of a wait when its holder was met, in whole seconds rounded
// up: the word says "at most", and the wait never outlasts it.
QString SecondsLeftText(const TFolderWait &wait)
{
    return SecondsText(std::chrono::ceil<std::chrono::seconds>(wait.Deadline - wait.Waited));
}

QString Named(const QString &folder)
{
    return u'"' + QDir::toNativeSeparators(folder) + u'"';
}

struct TIdentity {
    quint64 Device = 0;
    quint64 Inode = 0;
    int Handle = -1;
};

// One wait of a Hold, over every folder it finds held: the deadline runs
// from the first try that found one held.
class TWait {
public:
    explicit TWait(const QStringList &files)
        : waiter_(CurrentWaiter()), deadline_(CurrentFolderWaitDeadline()),
          quietSpan_(std::chrono::milliseconds(QuietMs.load())), files_(files)
    {
    }
    ~TWait()
    {
        if (begun_)
            waiter_.End(wait_, QString());
    }
    TWait(const TWait &) = delete;
    TWait &operator=(const TWait &) = delete;

    // A try found folder held (by the file identity, or by the program's
    // own replacement when it is null); false with *refusal when the wait
    // is over. A pause ends early when wake is raised.
    bool GoOn(const QString &folder, const TIdentity *identity, TFolderWake &wake, QString *refusal)
    {
        const auto now = std::chrono::steady_clock::now();
        if (!started_) {
            started_ = true;
            start_ = now;
        }
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - start_);
        // A folder the last try did not find held is met now.
        if (!met_ || metFolder_ != folder || metProgram_ != (identity == nullptr)) {
            met_ = true;
            metFolder_ = folder;
            metProgram_ = identity == nullptr;
            metAt_ = waited;
        }
        TFolderWait wait{folder, identity == nullptr, deadline_, {}, metAt_, files_};
        // The wait already told goes on: its holder stands until another is
        // named.
        const bool told = begun_ && wait_.Folder == folder && wait_.ThisProgram == wait.ThisProgram;
        if (told) {
            wait.Holder = wait_.Holder;
            wait.Waited = wait_.Waited;
        }
        if (waited >= deadline_)
            return Refuse(FolderWaitDeadlineText(wait), refusal);
        // Another working copy's commit takes moments: tried again soon, and
        // only a longer wait is told.
        if (!begun_ && waited < quietSpan_) {
            if (identity) {
                wake.Sleep(quietSpan_ - waited);
            } else {
                std::this_thread::sleep_for(quietPause_);
                quietPause_ = std::min(quietPause_ * 2, std::chrono::milliseconds(FolderWaitQuiet) / 4);
            }
            return true;
        }
        if (identity) {
            // Looked up when the wait is told and at each try after it: the
            // word changes only when another holder is named. None named
            // later is the holder letting go; this process named later is
            // its own waiting thread taking the lock.
            const TFolderHolder holder = FolderHolder(identity->Device, identity->Inode);
            if (!told ||
                (holder.Kind != TFolderHolder::TKind::Unknown && holder.Kind != TFolderHolder::TKind::ThisProcess))
                wait.Holder = holder;
            if (!told && holder.Kind == TFolderHolder::TKind::ThisProcess) {
                wait.ThisProgram = true;
                wait.Holder = {};
            }
        }
        if (!begun_ || wait_.Folder != folder || wait_.ThisProgram != wait.ThisProgram) {
            if (begun_)
                waiter_.End(wait_, QString());
            wait_ = wait;
            begun_ = true;
            told_ = true;
            waiter_.Begin(wait_);
        } else if (wait_.Holder != wait.Holder) {
            // Another took the folder when its holder let go: met now, with
            // what is left of the wait.
            wait.Waited = waited;
            wait_ = wait;
            waiter_.Begin(wait_);
        }
        if (!waiter_.Pause(std::min(deadline_ - waited, std::chrono::milliseconds(FolderWaitPoll)), wake)) {
            cancelled_ = true;
            return Refuse(FolderWaitCancelledText(wait_), refusal);
        }
        return true;
    }
    bool Cancelled() const { return cancelled_; }
    // A wait was told, and not refused: the waiter awaits the
    // replacement's end.
    bool Told() const { return told_; }

private:
    bool Refuse(const QString &text, QString *refusal)
    {
        if (begun_)
            waiter_.End(wait_, text);
        begun_ = false;
        told_ = false;
        *refusal = text;
        return false;
    }

    IFolderWaiter &waiter_;
    const std::chrono::milliseconds deadline_;
    const std::chrono::milliseconds quietSpan_;
    TFolderWait wait_;
    bool begun_ = false;
    bool started_ = false;
    // The folder the last try found held, and how far into the wait it was
    // first found so.
    bool met_ = false;
    QString metFolder_;
    bool metProgram_ = false;
    std::chrono::milliseconds metAt_{};
    bool cancelled_ = false;
    bool told_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::milliseconds quietPause_{1};
    const QStringList files_;
};

// The folder opened for its lock, and what it is: false with errno. The
// handle is never one of those kept free for a box: a lock's handles stay
// for the whole wait (one of them beyond it), and a box that cannot open
// its window freezes the program, so such an open is refused as one past
// the limit is.
bool OpenFolder(const QString &folder, TIdentity *identity)
{
    const int handle = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        return false;
    if (IsKeptFreeHandle(handle)) {
        ::close(handle);
        errno = EMFILE;
        return false;
    }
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

int TryLock(int handle)
{
    int result = 0;
    do
        result = ::flock(handle, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

std::mutex &GiveUpSeamLock()
{
    static std::mutex lock;
    return lock;
}

TFolderGiveUpSeam &GiveUpSeamSet()
{
    static TFolderGiveUpSeam seam;
    return seam;
}

TFolderGiveUpSeam GiveUpSeam()
{
    const std::lock_guard guard(GiveUpSeamLock());
    return GiveUpSeamSet();
}

// A folder's lock waited for on a thread of its own, blocked in flock on
// its own handle: the system hands a folder's lock to its waiters in turn,
// where tries at intervals could miss every moment another copy's commits
// leave it free. It outlives a wait that gives up (a thread blocked in the
// system cannot be called back), so there is at most one a folder,
// process-wide: a later wait for the folder takes it over.
struct TLockThread {
    enum class TState { Waiting, Taken, Failed };
    quint64 Device = 0;
    quint64 Inode = 0;
    int Handle = -1;
    // The Hold waiting for it now, or none; under LockThreadsLock.
    TFolderWake *Wake = nullptr;
    TState State = TState::Waiting;
    int Error = 0;
};

// Never destroyed: a waiting thread may take its folder while the program
// ends.
std::mutex &LockThreadsLock()
{
    static auto *lock = new std::mutex;
    return *lock;
}

// The threads still waiting, one a folder.
std::vector<std::shared_ptr<TLockThread>> &LockThreads()
{
    static auto *threads = new std::vector<std::shared_ptr<TLockThread>>;
    return *threads;
}

// Every lock thread from its start to its end, by its folder's identity,
// waiting or not: what FolderLockThreads counts.
std::vector<std::pair<quint64, quint64>> &RunningLockThreads()
{
    static auto *threads = new std::vector<std::pair<quint64, quint64>>;
    return *threads;
}

void LockThreadBody(const std::shared_ptr<TLockThread> &state)
{
    int result = 0;
    do
        result = ::flock(state->Handle, LOCK_EX);
    while (result != 0 && errno == EINTR);
    const int error = result == 0 ? 0 : errno;
    const std::lock_guard guard(LockThreadsLock());
    std::erase(LockThreads(), state);
    if (state->Wake && error == 0) {
        // The Hold waiting takes the handle, and the lock with it.
        state->State = TLockThread::TState::Taken;
    } else {
        // Given up: the lock goes at once. Closed under the lock, so that a
        // Hold coming next finds either this thread or the folder free.
        ::close(state->Handle);
        state->Handle = -1;
        state->State = TLockThread::TState::Failed;
        state->Error = error;
    }
    if (state->Wake)
        state->Wake->Raise();
    auto &running = RunningLockThreads();
    running.erase(std::find(running.begin(), running.end(), std::pair{state->Device, state->Inode}));
}

// The lock thread waiting for the folder identity is, or null; under
// LockThreadsLock.
std::shared_ptr<TLockThread> LockThreadFor(const TIdentity &identity)
{
    for (const std::shared_ptr<TLockThread> &thread : LockThreads())
        if (thread->Device == identity.Device && thread->Inode == identity.Inode)
            return thread;
    return nullptr;
}

// Takes the lock of the folder opened as identity (its handle this call's
// to keep or close), waiting for it as wait says. 0 with *handle holding
// it; a reason of the system's that it keeps no locks there with *handle
// still open; else the failure, or *refusal, with nothing open.
int WaitForLock(const TIdentity &identity, const QString &folder, TWait &wait, int *handle, QString *refusal)
{
    *handle = -1;
    TFolderWake wake;
    std::shared_ptr<TLockThread> thread;
    {
        const std::lock_guard guard(LockThreadsLock());
        thread = LockThreadFor(identity);
        if (thread) {
            // A wait given up left it waiting: this one takes it over.
            ::close(identity.Handle);
        } else {
            const int error = TryLock(identity.Handle);
            if (error != EWOULDBLOCK) {
                if (error == 0 || LocksUnsupported(error))
                    *handle = identity.Handle;
                else
                    ::close(identity.Handle);
                return error;
            }
            thread = std::make_shared<TLockThread>();
            thread->Device = identity.Device;
            thread->Inode = identity.Inode;
            thread->Handle = identity.Handle;
            try {
                std::thread(LockThreadBody, thread).detach();
            } catch (const std::system_error &error) {
                ::close(identity.Handle);
                return error.code().value();
            }
            LockThreads().push_back(thread);
            RunningLockThreads().emplace_back(identity.Device, identity.Inode);
        }
        thread->Wake = &wake;
    }
    const auto waiting = [&] {
        const std::lock_guard guard(LockThreadsLock());
        return thread->State == TLockThread::TState::Waiting;
    };
    while (waiting() && wait.GoOn(folder, &identity, wake, refusal)) {
    }
    if (!refusal->isEmpty())
        if (const TFolderGiveUpSeam seam = GiveUpSeam(); seam)
            seam(wake);
    const std::lock_guard guard(LockThreadsLock());
    thread->Wake = nullptr;
    switch (thread->State) {
    case TLockThread::TState::Taken:
        // Given up the moment the lock came: nothing is held after a
        // refusal.
        if (!refusal->isEmpty())
            ::close(thread->Handle);
        else
            *handle = thread->Handle;
        return 0;
    case TLockThread::TState::Failed:
        return thread->Error;
    case TLockThread::TState::Waiting:
        // Given up: it waits on alone, for the next wait to take over.
        break;
    }
    return 0;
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

std::chrono::milliseconds SetFolderWaitQuiet(std::chrono::milliseconds quiet)
{
    return std::chrono::milliseconds(QuietMs.exchange(quiet.count()));
}

TFolderGiveUpSeam SetFolderGiveUpSeam(TFolderGiveUpSeam seam)
{
    const std::lock_guard guard(GiveUpSeamLock());
    std::swap(GiveUpSeamSet(), seam);
    return seam;
}

namespace {

// A whole field of digits in base (10 or 16) that fits in 64 bits.
bool ReadNumber(QByteArrayView field, int base, quint64 *number)
{
    if (field.isEmpty())
        return false;
    quint64 value = 0;
    for (const char c : field) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0 || value > (std::numeric_limits<quint64>::max() - static_cast<quint64>(digit)) / base)
            return false;
        value = value * base + static_cast<quint64>(digit);
    }
    *number = value;
    return true;
}

// The executable a /proc/PID/exe link names; an executable replaced since
// the process started (an update) is named with " (deleted)" after it.
QByteArray ExecutableOf(const QByteArray &link)
{
    char path[4096];
    const ssize_t length = ::readlink(link.constData(), path, sizeof path);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path)
        return {};
    QByteArray executable(path, length);
    if (executable.endsWith(" (deleted)"))
        executable.chop(10);
    return executable;
}

QByteArray FirstLineOf(const QByteArray &path)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray line = file.readLine(256);
    while (line.endsWith('\n'))
        line.chop(1);
    return line;
}

// The file name of an executable's path.
QByteArrayView BaseName(const QByteArray &path)
{
    return QByteArrayView(path).sliced(path.lastIndexOf('/') + 1);
}

// Whether two open files hold the same bytes (both read from the start).
bool SameBytes(int one, int other)
{
    constexpr std::size_t Block = 64 * 1024;
    const auto a = std::make_unique<char[]>(Block);
    const auto b = std::make_unique<char[]>(Block);
    for (;;) {
        const ssize_t got = ::read(one, a.get(), Block);
        if (got < 0)
            return false;
        // Read as much from the other: a short read of it is read on.
        ssize_t also = 0;
        while (also < got) {
            const ssize_t more = ::read(other, b.get() + also, static_cast<std::size_t>(got - also));
            if (more <= 0)
                return false;
            also += more;
        }
        if (got == 0) {
            char extra = 0;
            return ::read(other, &extra, 1) == 0;
        }
        if (std::memcmp(a.get(), b.get(), static_cast<std::size_t>(got)) != 0)
            return false;
    }
}

// Whether the executable at exe (a /proc/PID/exe link) is this program's
// own file or holds its very bytes (a second installation). The sizes tell
// most apart; the bytes are read once an executable (by its device, inode,
// size and time of change), as a told wait asks at each try.
bool SameExecutableAsOwn(const QByteArray &exe)
{
    struct stat theirs {};
    struct stat own {};
    if (::stat(exe.constData(), &theirs) != 0 || ::stat("/proc/self/exe", &own) != 0)
        return false;
    if (theirs.st_dev == own.st_dev && theirs.st_ino == own.st_ino)
        return true;
    if (theirs.st_size != own.st_size)
        return false;
    using TKey = std::tuple<dev_t, ino_t, off_t, time_t, long>;
    const TKey key{theirs.st_dev, theirs.st_ino, theirs.st_size, theirs.st_ctim.tv_sec, theirs.st_ctim.tv_nsec};
    static std::mutex lock;
    static std::map<TKey, bool> known;
    {
        const std::lock_guard guard(lock);
        if (const auto found = known.find(key); found != known.end())
            return found->second;
    }
    const int one = ::open(exe.constData(), O_RDONLY | O_CLOEXEC);
    if (one < 0)
        return false;
    const int other = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (other < 0) {
        ::close(one);
        return false;
    }
    const bool same = SameBytes(one, other);
    ::close(one);
    ::close(other);
    const std::lock_guard guard(lock);
    // A few executables ever hold a folder; a long-lived program forgets.
    if (known.size() >= 64)
        known.clear();
    known[key] = same;
    return same;
}

QString HolderPhrase(const TFolderHolder &holder)
{
    switch (holder.Kind) {
    case TFolderHolder::TKind::AnotherCopy:
        return QStringLiteral("another copy of the program");
    case TFolderHolder::TKind::AnotherProgram:
        if (holder.Name.isEmpty())
            return QStringLiteral("another program (process %1)").arg(holder.Process);
        return QStringLiteral("another program (process %1, %2)").arg(holder.Process).arg(holder.Name);
    case TFolderHolder::TKind::ThisProcess:
        return QStringLiteral("another replacement of files in this program");
    case TFolderHolder::TKind::Unknown:
        break;
    }
    return QStringLiteral("another program, perhaps another copy of this one,");
}

QString Capitalised(const QString &text)
{
    return text.left(1).toUpper() + text.mid(1);
}

} // namespace

std::vector<QByteArrayView> ProcLocksFields(QByteArrayView line)
{
    std::vector<QByteArrayView> fields;
    qsizetype at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        const qsizetype begin = at;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t')
            ++at;
        if (at > begin)
            fields.push_back(line.sliced(begin, at - begin));
    }
    return fields;
}

std::vector<TListedFlock> ListedFlocksIn(const QByteArray &procLocks)
{
    std::vector<TListedFlock> listed;
    const QByteArrayView text(procLocks);
    for (qsizetype at = 0; at < text.size();) {
        qsizetype end = text.indexOf('\n', at);
        if (end < 0)
            end = text.size();
        const QByteArrayView line = text.sliced(at, end - at);
        at = end + 1;
        // "1: FLOCK  ADVISORY  WRITE 1234 fd:01:5678 0 EOF"; a waiter blocked
        // on it follows as "1: -> FLOCK ...".
        const std::vector<QByteArrayView> fields = ProcLocksFields(line);
        if (fields.size() < 2 || !fields[0].endsWith(':'))
            continue;
        TListedFlock lock;
        lock.Waiting = fields[1] == "->";
        const std::size_t kind = lock.Waiting ? 2 : 1;
        if (fields.size() < kind + 5 || fields[kind] != "FLOCK")
            continue;
        // A process number as the system writes it: no 0, no leading 0s.
        const QByteArrayView process = fields[kind + 3];
        quint64 number = 0;
        if (process.startsWith('0') || !ReadNumber(process, 10, &number) ||
            number > std::numeric_limits<qint32>::max())
            continue;
        lock.Process = static_cast<qint64>(number);
        const QByteArrayView file = fields[kind + 4];
        const qsizetype first = file.indexOf(':');
        const qsizetype second = first < 0 ? -1 : file.indexOf(':', first + 1);
        if (second < 0 || !ReadNumber(file.first(first), 16, &lock.Major) ||
            !ReadNumber(file.sliced(first + 1, second - first - 1), 16, &lock.Minor) ||
            !ReadNumber(file.sliced(second + 1), 10, &lock.Inode))
            continue;
        listed.push_back(lock);
    }
    return listed;
}

qint64 FlockHolderIn(const QByteArray &procLocks, quint64 device, quint64 inode)
{
    for (const TListedFlock &lock : ListedFlocksIn(procLocks))
        if (!lock.Waiting && lock.Major == major(device) && lock.Minor == minor(device) && lock.Inode == inode)
            return lock.Process;
    return 0;
}

TFolderHolder DescribeProcess(qint64 process)
{
    if (process <= 0)
        return {};
    if (process == static_cast<qint64>(::getpid()))
        return {TFolderHolder::TKind::ThisProcess, process, {}};
    const QByteArray folder = "/proc/" + QByteArray::number(process);
    const QByteArray name = FirstLineOf(folder + "/comm");
    if (name.isEmpty())
        return {}; // ended, or hidden from this user
    const QByteArray executable = ExecutableOf(folder + "/exe");
    const QByteArray own = ExecutableOf("/proc/self/exe");
    // Another user's process hides its executable: the name tells then.
    // Else the cheapest look first: the same path, the program's own name
    // (another version kept beside it), the same file or the same bytes.
    const bool copy = executable.isEmpty() ? name == FirstLineOf("/proc/self/comm")
                                           : executable == own || BaseName(executable) == BaseName(own) ||
                                                 SameExecutableAsOwn(folder + "/exe");
    if (copy)
        return {TFolderHolder::TKind::AnotherCopy, process, QString::fromLocal8Bit(name)};
    return {TFolderHolder::TKind::AnotherProgram, process, QString::fromLocal8Bit(name)};
}

TFolderHolder FolderHolder(quint64 device, quint64 inode)
{
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return {};
    return DescribeProcess(FlockHolderIn(locks.readAll(), device, inode));
}

TFolderHolder FolderHolderAt(const QString &folder)
{
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return {};
    return FolderHolder(static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino));
}

QString FolderWaitText(const TFolderWait &wait, const QString &cancelButton)
{
    if (wait.ThisProgram)
        return QStringLiteral("The program is still replacing other files; it waits for that to end before it "
                              "replaces files in %1, for %2 at most.")
            .arg(Named(wait.Folder), SecondsLeftText(wait));
    return QStringLiteral("%1 holds the folder %2. The program waits for it to let the folder go, for %3 at most; "
                          "%4 stops waiting and replaces nothing.")
        .arg(Capitalised(HolderPhrase(wait.Holder)), Named(wait.Folder), SecondsLeftText(wait), cancelButton);
}

QString FolderWaitEndedText(const TFolderWait &wait)
{
    if (wait.ThisProgram)
        return QStringLiteral("The program's other replacement of files ended; it replaces files in %1 now.")
            .arg(Named(wait.Folder));
    return QStringLiteral("%1 let the folder %2 go; the program replaces files there now.")
        .arg(Capitalised(HolderPhrase(wait.Holder)), Named(wait.Folder));
}

QString FolderWaitDeadlineText(const TFolderWait &wait)
{
    // Met during the wait, the last holder held the folder for part of it.
    if (wait.Waited > std::chrono::milliseconds::zero()) {
        const TFolderHolder last =
            wait.ThisProgram ? TFolderHolder{TFolderHolder::TKind::ThisProcess, 0, {}} : wait.Holder;
        return QStringLiteral("the folder %1 was not taken within the wait of %2; %3 held it last and did not let "
                              "it go")
            .arg(Named(wait.Folder), SecondsText(wait.Deadline), HolderPhrase(last));
    }
    if (wait.ThisProgram)
        return QStringLiteral("the folder %1 was not taken: another replacement of files in this program did not "
                              "end within %2")
            .arg(Named(wait.Folder), SecondsText(wait.Deadline));
    return QStringLiteral("%1 held the folder %2 for %3 and did not let it go")
        .arg(HolderPhrase(wait.Holder), Named(wait.Folder), SecondsText(wait.Deadline));
}

QString FolderWaitCancelledText(const TFolderWait &wait)
{
    if (wait.ThisProgram)
        return QStringLiteral("the folder %1 was not taken: the wait for another replacement of files in this "
                              "program was cancelled")
            .arg(Named(wait.Folder));
    return QStringLiteral("the wait for the folder %1 was cancelled; %2 holds it")
        .arg(Named(wait.Folder), HolderPhrase(wait.Holder));
}

QString FolderBusyText(const QString &folder, const TFolderHolder &holder)
{
    return QStringLiteral("%1 holds the folder %2 now").arg(Capitalised(HolderPhrase(holder)), Named(folder));
}

void TFolderWake::Raise()
{
    const std::lock_guard guard(lock_);
    up_ = true;
    raised_.notify_all();
    if (call_)
        call_();
}

bool TFolderWake::Raised() const
{
    const std::lock_guard guard(lock_);
    return up_;
}

bool TFolderWake::Sleep(std::chrono::milliseconds span)
{
    std::unique_lock guard(lock_);
    return raised_.wait_for(guard, span, [this] { return up_; });
}

TFolderWake::TCall::TCall(TFolderWake &wake, std::function<void()> call) : wake_(wake)
{
    const std::lock_guard guard(wake_.lock_);
    if (wake_.up_)
        call();
    else
        wake_.call_ = std::move(call);
}

TFolderWake::TCall::~TCall()
{
    const std::lock_guard guard(wake_.lock_);
    wake_.call_ = nullptr;
}

IFolderWaiter *SetFolderWaiter(IFolderWaiter *waiter)
{
    return ProgramWaiter.exchange(waiter);
}

void FolderRefusalTold()
{
    CurrentWaiter().RefusalTold();
}

void FolderReplacementEnded(bool placed)
{
    CurrentWaiter().Replaced(placed);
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

bool TFolderLocks::Hold(const QStringList &folders, QString *reason, QString *failed, const QStringList &files)
{
    TWait wait(files);
    cancelled_ = false;
    waited_ = false;
    const auto fail = [&](const QString &folder, const QString &text) {
        *reason = text;
        cancelled_ = wait.Cancelled();
        waited_ = wait.Told();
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
        TFolderWake never;
        while (!ProgramLock().try_lock())
            if (!wait.GoOn(folders.first(), nullptr, never, &refusal))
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
        // Tried first; waited for with a deadline, a word and a Cancel.
        QString refusal;
        int handle = -1;
        const int error = WaitForLock(identity, folder, wait, &handle, &refusal);
        if (!refusal.isEmpty() || handle < 0) {
            for (std::size_t j = i + 1; j < wanted.size(); ++j)
                ::close(wanted[j].first.Handle);
            return fail(folder, refusal.isEmpty() ? SystemErrorText(error) : refusal);
        }
        held_.push_back({identity.Device, identity.Inode, handle});
    }
    waited_ = wait.Told();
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
    const std::lock_guard guard(LockThreadsLock());
    // A thread still waiting for it: its holder has not let go.
    const int error = LockThreadFor(identity) ? EWOULDBLOCK : TryLock(identity.Handle);
    if (error != 0 && !LocksUnsupported(error)) {
        ::close(identity.Handle);
        if (error == EWOULDBLOCK)
            return TTry::Busy;
        *reason = SystemErrorText(error);
        return TTry::Failed;
    }
    held_.push_back({identity.Device, identity.Inode, identity.Handle});
    return TTry::Held;
}

int FolderLockThreads(const QString &folder)
{
    if (folder.isEmpty()) {
        const std::lock_guard guard(LockThreadsLock());
        return static_cast<int>(RunningLockThreads().size());
    }
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return 0;
    const std::lock_guard guard(LockThreadsLock());
    return static_cast<int>(std::count(RunningLockThreads().begin(), RunningLockThreads().end(),
                                       std::pair{static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino)}));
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
