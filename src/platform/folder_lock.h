#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace pelagon {

// How long a replacement of files waits for a folder that another holder
// has (another copy of the program, another program, or another
// replacement in this one)
// before it gives up and replaces nothing. Long enough for any commit of a
// working copy to end; a holder that is stopped, sits under a debugger or
// hangs on a dead share never lets go, and the user is not kept waiting
// for it.
inline constexpr std::chrono::seconds FolderWaitDeadline{30};
// How often a wait that is told asks whether to go on (a Cancel ends it
// within this) and looks who holds the folder; the lock itself is waited
// for on a thread that goes on at once when it has it.
inline constexpr std::chrono::milliseconds FolderWaitPoll{100};
// A wait shorter than this (another working copy's commit) is not told.
inline constexpr std::chrono::milliseconds FolderWaitQuiet{250};

// The deadline in force (FolderWaitDeadline unless set); tests wait less.
// Returns the previous one.
std::chrono::milliseconds SetFolderWaitDeadline(std::chrono::milliseconds deadline);
std::chrono::milliseconds CurrentFolderWaitDeadline();
// The quiet period in force (FolderWaitQuiet unless set); a test makes it
// long, so that a brief hold surely ends within it. Returns the previous one.
std::chrono::milliseconds SetFolderWaitQuiet(std::chrono::milliseconds quiet);

// Who holds a folder's lock, as far as the system says (on Linux it lists
// every lock with its process and file in /proc/locks).
struct TFolderHolder {
    enum class TKind {
        Unknown, // the system names no holder (or not one that can be read)
        AnotherCopy, // a process running this program's executable
        AnotherProgram, // any other process: Process, and Name where readable
        ThisProcess, // this process itself: another replacement in the program
    };
    TKind Kind = TKind::Unknown;
    qint64 Process = 0;
    QString Name;

    bool operator==(const TFolderHolder &) const = default;
};

// One flock lock the system lists in /proc/locks: the process that holds
// it or, on a "->" line, waits for it, and its file (device major:minor and
// inode).
struct TListedFlock {
    qint64 Process = 0;
    bool Waiting = false;
    quint64 Major = 0;
    quint64 Minor = 0;
    quint64 Inode = 0;
};

// Every well-formed flock line of /proc/locks' text, in its order.
std::vector<TListedFlock> ListedFlocksIn(const QByteArray &procLocks);

// The process /proc/locks (its text) names as holding the flock lock of the
// file device:inode; 0 when it names none. Its waiters ("->") never count.
qint64 FlockHolderIn(const QByteArray &procLocks, quint64 device, quint64 inode);

// The whitespace-separated fields of one line of /proc/locks (spaces or
// tabs between them): the one rule of what a field of that list is.
std::vector<QByteArrayView> ProcLocksFields(QByteArrayView line);

// Who process is: this process, another copy of the program, or another
// program with its name; Unknown when it cannot be read (it ended, or
// belongs to another user). A copy runs this program's executable: the
// same file (under any name, or the name of one replaced since), a file of
// the same contents (a second installation), or one of the program's own
// name (another version beside it); a process whose executable is hidden
// is a copy when its name is the program's.
TFolderHolder DescribeProcess(qint64 process);

// Who holds the flock lock of device:inode now.
TFolderHolder FolderHolder(quint64 device, quint64 inode);
// The same for the folder at path (through links).
TFolderHolder FolderHolderAt(const QString &folder);

// One wait for a folder held by another holder.
struct TFolderWait {
    // The folder waited for, as the replacement named it.
    QString Folder;
    // Held by another replacement in this program, not by another process.
    bool ThisProgram = false;
    // The whole wait's deadline, from its first try.
    std::chrono::milliseconds Deadline{};
    // The process that holds it, where ThisProgram is false.
    TFolderHolder Holder;
    // How far into the whole wait this holder was met: zero when it held
    // the folder as the wait began; a holder met later (another took the
    // folder first when the last let it go, or the wait moved on to a
    // later folder) has Deadline less this left.
    std::chrono::milliseconds Waited{};
    // The files the replacement places, as it named them; empty where it
    // names none.
    QStringList Files{};
};

// The word the user is given while a replacement waits (cancelButton: the
// button that ends the wait, as the waiting window names it), with the time
// left in whole seconds, rounded up; the word when the folder was let go,
// and the reasons it gives up (the folder named in each; at the deadline,
// for a holder met during the wait, the whole wait and the holder last
// met).
QString FolderWaitText(const TFolderWait &wait, const QString &cancelButton = QStringLiteral("Cancel"));
QString FolderWaitEndedText(const TFolderWait &wait);
QString FolderWaitDeadlineText(const TFolderWait &wait);
QString FolderWaitCancelledText(const TFolderWait &wait);
// Why a folder only tried is not taken now, its holder named.
QString FolderBusyText(const QString &folder, const TFolderHolder &holder);

// Raised by the thread that waits for a folder's lock once it has it (or
// cannot have it): a waiter's pause ends then, so the replacement goes on
// at once. Thread-safe.
class TFolderWake {
public:
    TFolderWake() = default;
    TFolderWake(const TFolderWake &) = delete;
    TFolderWake &operator=(const TFolderWake &) = delete;

    void Raise();
    bool Raised() const;
    // Lets up to span pass; true at once when raised.
    bool Sleep(std::chrono::milliseconds span);

    // While it lives, call is made once the wake is raised (at once if it
    // was), on the raising thread: a waiter that turns an event loop posts
    // its quit from there.
    class TCall {
    public:
        TCall(TFolderWake &wake, std::function<void()> call);
        ~TCall();
        TCall(const TCall &) = delete;
        TCall &operator=(const TCall &) = delete;

    private:
        TFolderWake &wake_;
    };

private:
    mutable std::mutex lock_;
    std::condition_variable raised_;
    bool up_ = false;
    std::function<void()> call_;
};

// Told of each wait: it begins once the folder has been found held for
// FolderWaitQuiet (and begins again, with the new holder, should another
// take the folder meanwhile), is asked on every try after it whether to go
// on, and ends when the folder is held or the wait gives up. Called on the
// waiting thread.
class IFolderWaiter {
public:
    virtual ~IFolderWaiter() = default;
    virtual void Begin(const TFolderWait &wait) = 0;
    // Lets about interval pass before the next try, ending as soon as wake
    // is raised; false when the user cancelled the wait.
    virtual bool Pause(std::chrono::milliseconds interval, TFolderWake &wake) = 0;
    // refusal: empty when the folder is held now, else why the wait gave up.
    virtual void End(const TFolderWait &wait, const QString &refusal) = 0;
    // The refusal End was given has been told to the user (its box was
    // answered): what the waiter kept for the wait until then ends.
    virtual void RefusalTold() {}
    // The set commit (CommitAllOrNone) whose wait ended with its folders
    // held has ended: placed says whether its files are in place (a failure
    // is told by the commit's caller).
    virtual void Replaced(bool /*placed*/) {}
};

// Said by whoever tells the refusal of a wait (FolderRefusalTold): the
// calling thread's waiter is told that it has been told.
void FolderRefusalTold();
// Said by a set commit whose wait was told and not refused, once it has
// ended: the calling thread's waiter is told whether its files are in place
// (Replaced).
void FolderReplacementEnded(bool placed);

// The waiter of every thread that has none of its own (nullptr: a pause
// with no word). Returns the previous one.
IFolderWaiter *SetFolderWaiter(IFolderWaiter *waiter);

// While it lives, the waits of the thread that made it go to waiter (a
// worker whose window shows the word and has its own Cancel).
class TThreadFolderWaiter {
public:
    explicit TThreadFolderWaiter(IFolderWaiter &waiter);
    ~TThreadFolderWaiter();
    TThreadFolderWaiter(const TThreadFolderWaiter &) = delete;
    TThreadFolderWaiter &operator=(const TThreadFolderWaiter &) = delete;

private:
    IFolderWaiter *previous_;
};

// For tests only: called by a wait for a folder's lock that has just given
// up (Cancel, or the deadline), before it looks whether the lock came
// meanwhile, with the wake the lock's thread raises once it has the lock:
// a test lets the lock come exactly then. Empty: none. Returns the previous
// one.
using TFolderGiveUpSeam = std::function<void(TFolderWake &wake)>;
TFolderGiveUpSeam SetFolderGiveUpSeam(TFolderGiveUpSeam seam);

// For tests only: the lock threads of this process for folder (through
// links), from their start until they end, whether they still wait or not;
// one at most, as one waits for a folder in the whole process. Empty: every
// folder's.
int FolderLockThreads(const QString &folder = QString());

// The folders one replacement of files (a set commit, an update's apply, the
// restoring of either; step_engine.h) works in are its own while it runs:
// across processes too, as a second copy of the program may run beside this
// one. Each folder is held by an advisory lock on the folder itself (flock),
// which the system drops when the holder ends however it ends: a record of
// steps found in a folder that this holder holds has no living writer. Inside
// the program one replacement runs at a time, and a thread that already
// runs one (its waiter turns the event loop) is refused a second.
//
// Folders are taken in one order (by device and inode), all before the work
// starts; a folder wanted later is only tried, never waited for, so two
// holders never wait on each other. A file system that cannot lock a folder
// leaves it held by this program alone, as before.
//
// A held folder's lock is waited for on a thread blocked on a handle of the
// folder of its own, one such thread a folder in the whole process: a wait
// given up leaves it waiting, and the next wait for that folder takes it
// over; once it has the lock it hands it (and its handle) to the wait there
// is, or lets it go at once. No handle of a lock is ever one of the
// handles kept free for a box (open_file_limit.h): such an open is refused
// as one past the limit, "Too many open files".
class TFolderLocks {
public:
    TFolderLocks();
    ~TFolderLocks();
    TFolderLocks(const TFolderLocks &) = delete;
    TFolderLocks &operator=(const TFolderLocks &) = delete;

    // Waits until every one of folders is held, telling the thread's waiter
    // while a folder is held elsewhere (files: what the replacement places,
    // for the waiter to name); call once, before any other. False with the
    // reason, and that folder, when a folder cannot be opened or locked, or
    // the wait for it was cancelled or passed its deadline: nothing is held
    // then.
    bool Hold(const QStringList &folders, QString *reason, QString *failed = nullptr,
              const QStringList &files = {});
    // The last Hold gave up because the user cancelled its wait: nothing
    // failed.
    bool Cancelled() const { return cancelled_; }
    // The last Hold told the thread's waiter of a wait that it did not
    // refuse: a set commit tells the waiter its end (FolderReplacementEnded).
    bool Waited() const { return waited_; }

    enum class TTry {
        Held, // held now (or already)
        Busy, // another process, or another holder here, holds it; never waited for
        Failed, // it cannot be opened: *reason says why
    };
    TTry TryHold(const QString &folder, QString *reason);

    // Whether folder (or the folder it is, through links) is held here.
    bool Holds(const QString &folder) const;

private:
    struct THeld {
        quint64 Device = 0;
        quint64 Inode = 0;
        int Handle = -1;
    };
    bool HoldsIdentity(quint64 device, quint64 inode) const;
    void Release();

    // This holder has the program's one replacement.
    bool program_ = false;
    bool cancelled_ = false;
    bool waited_ = false;
    std::vector<THeld> held_;
};

} // namespace pelagon
