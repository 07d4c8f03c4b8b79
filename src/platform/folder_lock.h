#pragma once

#include <QString>
#include <QStringList>

#include <mutex>
#include <vector>

namespace pelagon {

// The folders one replacement of files (a set commit, an update's apply, the
// restoring of either; step_engine.h) works in are its own while it runs:
// across processes too, as a second copy of the program may run beside this
// one. Each folder is held by an advisory lock on the folder itself (flock),
// which the system drops when the holder ends however it ends: a record of
// steps found in a folder that this holder holds has no living writer. Inside
// the program one replacement runs at a time.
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

    // Waits until every one of folders is held; call once, before any other.
    // False with the system's reason when a folder cannot be opened or
    // locked, and that folder.
    bool Hold(const QStringList &folders, QString *reason, QString *failed = nullptr);

    enum class TTry {
        Held, // held now (or already)
        Busy, // another process, or another holder here, holds it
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

    std::unique_lock<std::mutex> program_;
    std::vector<THeld> held_;
};

} // namespace pelagon
