#pragma once

// The folder locks (flock) the system lists, as a test sees them: which
// process holds one and which waits for one. A test guard tells from them
// a call that blocks on a held folder, or a lock left held, at once.
#include "platform/folder_lock.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <vector>

namespace pelagon::test {

// Whether lock is the lock of the file info describes.
inline bool IsFileOf(const TListedFlock &lock, const struct stat &info)
{
    return lock.Major == ::major(info.st_dev) && lock.Minor == ::minor(info.st_dev) && lock.Inode == info.st_ino;
}

// Every flock the system lists now; empty when the list cannot be read.
inline std::vector<TListedFlock> SeenFolderLocks()
{
    QFile list(QStringLiteral("/proc/locks"));
    if (!list.open(QIODevice::ReadOnly))
        return {};
    return ListedFlocksIn(list.readAll());
}

// The folder this process has open under the lock's identity (its name as
// the system gives it), empty when it has none open.
inline QString OpenFolderOf(const TListedFlock &lock)
{
    const QDir handles(QStringLiteral("/proc/self/fd"));
    for (const QString &handle : handles.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        struct stat info {};
        const QByteArray path = QFile::encodeName(handles.filePath(handle));
        if (::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && IsFileOf(lock, info))
            return QFileInfo(handles.filePath(handle)).symLinkTarget();
    }
    return QString();
}

// The handles this process has open on folder (through links): a test's
// own, where a count of every handle of the process would also count
// those of earlier tests' threads, which close as they end. -1 when the
// folder is not there.
inline int HandlesOn(const QString &folder)
{
    struct stat wanted {};
    if (::stat(QFile::encodeName(folder).constData(), &wanted) != 0)
        return -1;
    int open = 0;
    const QDir handles(QStringLiteral("/proc/self/fd"));
    for (const QString &handle : handles.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        struct stat info {};
        if (::stat(QFile::encodeName(handles.filePath(handle)).constData(), &info) == 0 &&
            info.st_dev == wanted.st_dev && info.st_ino == wanted.st_ino)
            ++open;
    }
    return open;
}

// Whether this process waits for the lock of folder now (a call blocked on
// it).
inline bool WaitsForFolderLock(const QString &folder)
{
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return false;
    for (const TListedFlock &lock : SeenFolderLocks())
        if (lock.Waiting && lock.Process == ::getpid() && IsFileOf(lock, info))
            return true;
    return false;
}

} // namespace pelagon::test
