#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

namespace pelagon::test {

// A small tmpfs mounted at a folder for one test: a real file system that
// fills up, or a second file system a rename cannot cross. Mounting needs
// root (CI runs as root); elsewhere Mounted() is false and SkipReason() says
// why, for GTEST_SKIP. Unmounted when it goes out of scope.
class ScopedTmpfs {
public:
    ScopedTmpfs(const QString &folder, qint64 sizeBytes) : folder_(QFile::encodeName(folder))
    {
        if (::geteuid() != 0) {
            skipReason_ = "not running as root, so no tmpfs can be mounted";
            return;
        }
        QDir().mkpath(folder);
        const QByteArray options = "size=" + QByteArray::number(sizeBytes) + ",mode=0755";
        if (::mount("tmpfs", folder_.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0) {
            skipReason_ = std::string("mounting a tmpfs is not permitted here: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~ScopedTmpfs()
    {
        // A file a failed test left open must not keep the mount.
        if (mounted_ && ::umount(folder_.constData()) != 0)
            ::umount2(folder_.constData(), MNT_DETACH);
    }
    ScopedTmpfs(const ScopedTmpfs &) = delete;
    ScopedTmpfs &operator=(const ScopedTmpfs &) = delete;

    bool Mounted() const { return mounted_; }

    // Mounts it again read-only: a folder that refuses every new file, also
    // to root, whom permissions do not stop.
    bool MakeReadOnly() const
    {
        return mounted_ && ::mount("tmpfs", folder_.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                                   nullptr) == 0;
    }
    const std::string &SkipReason() const { return skipReason_; }

    // Writes a filler file until the file system takes no byte more; true
    // when it ended full (ENOSPC), as it should.
    bool Fill() const
    {
        QFile filler(QFile::decodeName(folder_) + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray chunk(512, 'f');
        while (filler.write(chunk) > 0) {
        }
        return filler.error() == QFileDevice::ResourceError || errno == ENOSPC;
    }

private:
    QByteArray folder_;
    bool mounted_ = false;
    std::string skipReason_;
};

// Lets this process write regular files only up to limit bytes, the way a
// full disk stops a write: the write that reaches the limit is cut short and
// the next one fails (EFBIG). SIGXFSZ is ignored meanwhile, so the writes
// fail instead of ending the test. Keep the scope to the write under test:
// a test log redirected to a file is limited too.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t limit)
    {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit now{limit, old_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &now);
    }
    ~ScopedFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit &) = delete;
    ScopedFileSizeLimit &operator=(const ScopedFileSizeLimit &) = delete;

private:
    rlimit old_{};
    void (*oldHandler_)(int) = SIG_DFL;
};

} // namespace pelagon::test
