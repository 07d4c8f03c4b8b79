#include "platform/folder_lock.h"

#include "platform/file_writer.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <tuple>

namespace pelagon {

namespace {

std::mutex &ProgramLock()
{
    static std::mutex lock;
    return lock;
}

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

TFolderLocks::TFolderLocks() : program_(ProgramLock()) {}

TFolderLocks::~TFolderLocks()
{
    // Closing the handle drops its lock.
    for (const THeld &held : held_)
        ::close(held.Handle);
}

bool TFolderLocks::Hold(const QStringList &folders, QString *reason, QString *failed)
{
    std::vector<std::pair<TIdentity, QString>> wanted;
    for (const QString &folder : folders) {
        TIdentity identity;
        if (!OpenFolder(folder, &identity)) {
            *reason = SystemErrorText(errno);
            if (failed)
                *failed = folder;
            for (const auto &[opened, name] : wanted)
                ::close(opened.Handle);
            return false;
        }
        wanted.emplace_back(identity, folder);
    }
    std::sort(wanted.begin(), wanted.end(), [](const auto &a, const auto &b) {
        return std::tie(a.first.Device, a.first.Inode) < std::tie(b.first.Device, b.first.Inode);
    });
    for (const auto &entry : wanted) {
        const TIdentity &identity = entry.first;
        const QString &folder = entry.second;
        // The same folder under two names is held once: a second lock of it
        // here would wait for the first.
        if (HoldsIdentity(identity.Device, identity.Inode)) {
            ::close(identity.Handle);
            continue;
        }
        int result = 0;
        do
            result = ::flock(identity.Handle, LOCK_EX);
        while (result != 0 && errno == EINTR);
        if (result != 0 && !LocksUnsupported(errno)) {
            *reason = SystemErrorText(errno);
            if (failed)
                *failed = folder;
            ::close(identity.Handle);
            return false;
        }
        held_.push_back({identity.Device, identity.Inode, identity.Handle});
    }
    return true;
}

TFolderLocks::TTry TFolderLocks::TryHold(const QString &folder, QString *reason)
{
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
