#pragma once

// The folder locks (flock) the system lists, as a test sees them: which
// process holds one and which waits for one. A test guard tells from them
// a call that blocks on a held folder, or a lock left held, at once.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <vector>

namespace pelagon::test {

struct TSeenFolderLock {
    pid_t Pid = 0;
    // Waits for the lock (the system's "->" lines), else holds it.
    bool Waiting = false;
    unsigned Major = 0;
    unsigned Minor = 0;
    quint64 Inode = 0;

    bool Is(const struct stat &info) const
    {
        return Major == ::major(info.st_dev) && Minor == ::minor(info.st_dev) && Inode == info.st_ino;
    }
};

// Every flock the system lists now; empty when the list cannot be read.
inline std::vector<TSeenFolderLock> SeenFolderLocks()
{
    std::vector<TSeenFolderLock> seen;
    QFile list(QStringLiteral("/proc/locks"));
    if (!list.open(QIODevice::ReadOnly))
        return seen;
    // "1: -> FLOCK  ADVISORY  WRITE 11183 fe:00:10953446 0 EOF"
    for (const QByteArray &line : list.readAll().split('\n')) {
        QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2)
            continue;
        TSeenFolderLock lock;
        fields.removeFirst();
        if (fields.first() == "->") {
            lock.Waiting = true;
            fields.removeFirst();
        }
        if (fields.size() < 5 || fields[0] != "FLOCK")
            continue;
        const QList<QByteArray> id = fields[4].split(':');
        bool ok[4] = {};
        lock.Pid = static_cast<pid_t>(fields[3].toInt(&ok[0]));
        if (id.size() != 3)
            continue;
        lock.Major = id[0].toUInt(&ok[1], 16);
        lock.Minor = id[1].toUInt(&ok[2], 16);
        lock.Inode = id[2].toULongLong(&ok[3]);
        if (ok[0] && ok[1] && ok[2] && ok[3])
            seen.push_back(lock);
    }
    return seen;
}

// The folder this process has open under the lock's identity (its name as
// the system gives it), empty when it has none open.
inline QString OpenFolderOf(const TSeenFolderLock &lock)
{
    const QDir handles(QStringLiteral("/proc/self/fd"));
    for (const QString &handle : handles.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        struct stat info {};
        const QByteArray path = QFile::encodeName(handles.filePath(handle));
        if (::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && lock.Is(info))
            return QFileInfo(handles.filePath(handle)).symLinkTarget();
    }
    return QString();
}

// Whether this process waits for the lock of folder now (a call blocked on
// it).
inline bool WaitsForFolderLock(const QString &folder)
{
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return false;
    for (const TSeenFolderLock &lock : SeenFolderLocks())
        if (lock.Waiting && lock.Pid == ::getpid() && lock.Is(info))
            return true;
    return false;
}

} // namespace pelagon::test
