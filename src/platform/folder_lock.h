#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <vector>

namespace pelagon {

// How long a replacement of files waits for a folder that another holder
// has (another copy of the program, or another replacement in this one)
// before it gives up and replaces nothing. Long enough for any commit of a
// working copy to end; a holder that is stopped, sits under a debugger or
// hangs on a dead share never lets go, and the user is not kept waiting
// for it.
inline constexpr std::chrono::seconds FolderWaitDeadline{30};
// How often a held folder is tried again once the wait is told; a Cancel
// ends the wait within it.
inline constexpr std::chrono::milliseconds FolderWaitPoll{100};
// A wait shorter than this (another working copy's commit) is not told.
inline constexpr std::chrono::milliseconds FolderWaitQuiet{250};

// The deadline in force (FolderWaitDeadline unless set); tests wait less.
// Returns the previous one.
std::chrono::milliseconds SetFolderWaitDeadline(std::chrono::milliseconds deadline);
std::chrono::milliseconds CurrentFolderWaitDeadline();

// One wait for a folder held by another holder.
struct TFolderWait {
    // The folder waited for, as the replacement named it.
    QString Folder;
    // Held by another replacement in this program, not by another process.
    bool ThisProgram = false;
    std::chrono::milliseconds Deadline{};
};

// The word the user is given while a replacement waits (cancelButton: the
// caption of the button that cancels the wait, as the waiting window shows
// it), the word when the folder was let go, and the reasons it gives up (the
// folder named in each).
QString FolderWaitText(const TFolderWait &wait, const QString &cancelButton = QStringLiteral("Cancel"));
QString FolderWaitEndedText(const TFolderWait &wait);
QString FolderWaitDeadlineText(const TFolderWait &wait);
QString FolderWaitCancelledText(const TFolderWait &wait);

// Told of each wait: it begins once the folder has been found held for
// FolderWaitQuiet, is asked on every try after it whether to go on, and
// ends when the folder is held or the wait gives up. Called on the waiting
// thread.
class IFolderWaiter {
public:
    virtual ~IFolderWaiter() = default;
    virtual void Begin(const TFolderWait &wait) = 0;
    // Lets about interval pass before the next try; false when the user
    // cancelled the wait.
    virtual bool Pause(std::chrono::milliseconds interval) = 0;
    // refusal: empty when the folder is held now, else why the wait gave up.
    virtual void End(const TFolderWait &wait, const QString &refusal) = 0;
};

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
class TFolderLocks {
public:
    TFolderLocks();
    ~TFolderLocks();
    TFolderLocks(const TFolderLocks &) = delete;
    TFolderLocks &operator=(const TFolderLocks &) = delete;

    // Waits until every one of folders is held, telling the thread's waiter
    // while a folder is held elsewhere; call once, before any other. False
    // with the reason, and that folder, when a folder cannot be opened or
    // locked, or the wait for it was cancelled or passed its deadline:
    // nothing is held then.
    bool Hold(const QStringList &folders, QString *reason, QString *failed = nullptr);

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
    std::vector<THeld> held_;
};

} // namespace pelagon
