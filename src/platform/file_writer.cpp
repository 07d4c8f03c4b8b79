#include "platform/file_writer.h"

#include "platform/open_file_limit.h"
#include "platform/write_fault.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace pelagon {

namespace {

// Large enough that a result file of hundreds of megabytes costs few system
// calls, small enough not to matter beside the data being written.
constexpr std::size_t BufferCapacity = 256 * 1024;

} // namespace

// A row handed out by rowSpace may reach this far past the capacity.
constexpr std::size_t RowRoom = 64 * 1024;

FileWriter::FileWriter() : buffer_(new char[BufferCapacity + RowRoom]), room_(BufferCapacity + RowRoom) {}

FileWriter::~FileWriter() = default;

bool FileWriter::open(const QString &path)
{
    discard();
    path_ = path;
    front_ = 0;
    errorText_.clear();
    errorReason_.clear();
    file_ = std::make_unique<QSaveFile>(path);
    // Unbuffered: this class buffers already.
    if (!file_->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        Fail(QStringLiteral("Cannot create file"));
        return false;
    }
    // The last handles stay free for what tells of a set that cannot be
    // held open whole (open_file_limit.h).
    if (IsKeptFreeHandle(file_->handle())) {
        reason_ = SystemErrorText(EMFILE);
        Fail(QStringLiteral("Cannot create file"));
        return false;
    }
    return true;
}

bool FileWriter::isOpen() const
{
    return file_ != nullptr;
}

bool FileWriter::setPermissions(QFileDevice::Permissions permissions)
{
    if (!file_)
        return false;
    if (!file_->setPermissions(permissions)) {
        Fail(QStringLiteral("Cannot set the permissions of file"));
        return false;
    }
    return true;
}

void FileWriter::append(std::string_view bytes)
{
    // An empty view may carry no buffer at all, which memcpy must not see.
    if (!file_ || bytes.empty())
        return;
    if (used_ + bytes.size() > BufferCapacity && !Flush())
        return;
    if (bytes.size() >= BufferCapacity) {
        if (!Write(bytes.data(), static_cast<qint64>(bytes.size())))
            Fail(QStringLiteral("Cannot write file"));
        return;
    }
    std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
}

void FileWriter::appendLine(std::string_view bytes)
{
    // The usual line fits the buffer whole: one test for both parts.
    if (file_ && used_ + bytes.size() + lineEnd_.size() <= BufferCapacity) {
        std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
        used_ += bytes.size();
        std::memcpy(buffer_.get() + used_, lineEnd_.data(), lineEnd_.size());
        used_ += lineEnd_.size();
        return;
    }
    append(bytes);
    append(lineEnd_);
}

char *FileWriter::rowSpace(std::size_t bound)
{
    // A writer that failed keeps nothing; one without room writes out what
    // it holds (either leaves it empty).
    if (!file_)
        used_ = 0;
    else if (used_ + bound > room_)
        Flush();
    if (bound > room_) {
        buffer_.reset(new char[bound]);
        room_ = bound;
    }
    return buffer_.get() + used_;
}

void FileWriter::rowEnd(const char *end)
{
    if (!file_)
        return;
    used_ = static_cast<std::size_t>(end - buffer_.get());
    if (used_ >= BufferCapacity)
        Flush();
}

bool FileWriter::Flush()
{
    if (used_ == 0)
        return true;
    const bool written = Write(buffer_.get(), static_cast<qint64>(used_));
    used_ = 0;
    if (!written) {
        Fail(QStringLiteral("Cannot write file"));
        return false;
    }
    return true;
}

void FileWriter::reserveFront(std::size_t size)
{
    front_ = size;
    append(std::string(size, ' '));
}

bool FileWriter::writeFront(std::string_view bytes)
{
    if (!file_ || !Flush())
        return false;
    // The writes go straight to the handle: its offset is where the file ends.
    const int handle = file_->handle();
    const off_t end = ::lseek(handle, 0, SEEK_CUR);
    if (end < 0) {
        reason_ = SystemErrorText(errno);
        Fail(QStringLiteral("Cannot write file"));
        return false;
    }
    if (bytes.size() == front_) {
        const auto size = static_cast<qint64>(bytes.size());
        if (::lseek(handle, 0, SEEK_SET) != 0 || !WriteTo(handle, bytes.data(), size)
            || ::lseek(handle, end, SEEK_SET) != end) {
            Fail(QStringLiteral("Cannot write file"));
            return false;
        }
        return true;
    }
    // The temporary file of a QSaveFile is open for writing only; it is read
    // back through a second descriptor of the same file.
    QFile old(QStringLiteral("/proc/self/fd/") + QString::number(handle));
    auto next = std::make_unique<QSaveFile>(path_);
    if (!old.open(QIODevice::ReadOnly) || !old.seek(static_cast<qint64>(front_))
        || !next->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        Fail(QStringLiteral("Cannot write file"));
        return false;
    }
    bool ok = WriteTo(next->handle(), bytes.data(), static_cast<qint64>(bytes.size()));
    // The copy goes through the writer's own buffer, empty since the flush.
    for (qint64 at = static_cast<qint64>(front_); ok && at < end;) {
        const qint64 got = old.read(buffer_.get(), std::min<qint64>(static_cast<qint64>(room_), end - at));
        ok = got > 0 && WriteTo(next->handle(), buffer_.get(), got);
        at += got;
    }
    if (!ok) {
        // The new temporary file's reason; the old one is dropped with it.
        file_ = std::move(next);
        Fail(QStringLiteral("Cannot write file"));
        return false;
    }
    old.close();
    file_ = std::move(next);
    front_ = bytes.size();
    return true;
}

bool FileWriter::Write(const char *data, qint64 size)
{
    return WriteTo(file_->handle(), data, size);
}

bool FileWriter::WriteTo(int handle, const char *data, qint64 size)
{
    int error = 0;
    if (WriteAll(handle, path_, data, size, &error))
        return true;
    reason_ = SystemErrorText(error);
    return false;
}

bool FileWriter::syncForCommit()
{
    if (!file_) {
        if (errorText_.isEmpty())
            errorText_ = QStringLiteral("No file is open for writing");
        return false;
    }
    if (!Flush())
        return false;
    // QSaveFile syncs too but ignores a failure; a file system that finds
    // itself full only now (delayed allocation, a network share) says so here.
    if (const int error = SyncToDisk(file_->handle(), path_)) {
        SetError(QStringLiteral("Cannot write file"), SystemErrorText(error));
        discard();
        return false;
    }
    // The commit closes the file: a close that fails is a commit that fails.
    if (const int error = StepFault(TFaultStep::Close, path_)) {
        SetError(QStringLiteral("Cannot save file"), SystemErrorText(error));
        discard();
        return false;
    }
    return true;
}

bool FileWriter::linkTemporary(const QString &name, QString *reason)
{
    if (!file_) {
        *reason = SystemErrorText(EBADF);
        return false;
    }
    // The temporary file usually has no name at all (an unnamed file the
    // system drops with its last handle): it gets one through its handle.
    const int handle = file_->handle();
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(handle);
    const QByteArray target = QFile::encodeName(name);
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    const int error = errno;
    // A file system without such files (or links) gives it a name of its
    // own: that name moves.
    char named[PATH_MAX];
    const ssize_t length = ::readlink(self.constData(), named, sizeof named - 1);
    struct stat open {};
    struct stat found {};
    if (length > 0 && ::fstat(handle, &open) == 0) {
        named[length] = '\0';
        if (::lstat(named, &found) == 0 && found.st_ino == open.st_ino && found.st_dev == open.st_dev
            && RenameFile(QFile::decodeName(named), name, reason))
            return true;
    }
    *reason = SystemErrorText(error);
    return false;
}

bool FileWriter::temporaryIdentity(quint64 *inode, qint64 *size) const
{
    struct stat info {};
    if (!file_ || ::fstat(file_->handle(), &info) != 0)
        return false;
    *inode = static_cast<quint64>(info.st_ino);
    *size = static_cast<qint64>(info.st_size);
    return true;
}

bool FileWriter::commit()
{
    if (!syncForCommit())
        return false;
    // The rename that gives the file its name, as a test may refuse it.
    if (const int error = StepFault(TFaultStep::Rename, path_)) {
        SetError(QStringLiteral("Cannot save file"), SystemErrorText(error));
        discard();
        return false;
    }
    if (!file_->commit()) {
        Fail(QStringLiteral("Cannot save file"));
        return false;
    }
    file_.reset();
    return true;
}

void FileWriter::discard()
{
    // Destroying an uncommitted QSaveFile removes its temporary file.
    file_.reset();
    used_ = 0;
}

bool WriteWholeFile(const QString &path, std::string_view bytes, QString *errorText)
{
    FileWriter writer;
    if (writer.open(path)) {
        writer.append(bytes);
        if (writer.commit())
            return true;
    }
    if (errorText)
        *errorText = writer.errorText();
    return false;
}

QString SystemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool IsInUseError(int error)
{
    return error == ETXTBSY || error == EBUSY;
}

int SyncToDisk(int handle, const QString &path)
{
    if (::fsync(handle) != 0)
        return errno;
    return StepFault(TFaultStep::Sync, path);
}

bool WriteAll(int handle, const QString &path, const char *data, qint64 size, int *error, qint64 *written)
{
    qint64 allowed = WritableBytes(path, size, error);
    qint64 taken = 0;
    const auto refused = [&] {
        if (written)
            *written = taken;
        return false;
    };
    while (size > 0) {
        if (allowed <= 0)
            return refused();
        const ssize_t done = ::write(handle, data, static_cast<size_t>(std::min(size, allowed)));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            *error = done < 0 ? errno : EIO;
            return refused();
        }
        data += done;
        size -= done;
        allowed -= done;
        taken += done;
    }
    if (written)
        *written = taken;
    return true;
}

bool RenameFile(const QString &from, const QString &to, QString *reason)
{
    if (const int error = StepFault(TFaultStep::Rename, to)) {
        *reason = SystemErrorText(error);
        return false;
    }
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    *reason = SystemErrorText(errno);
    return false;
}

QString FileErrorText(const QString &what, const QString &path, const QString &reason)
{
    return QStringLiteral("%1 \"%2\": %3").arg(what, QDir::toNativeSeparators(path), reason);
}

void FileWriter::Fail(const QString &what)
{
    // A reason of the writer's own (a chosen fault) before the file's.
    SetError(what, reason_.isEmpty() ? file_->errorString() : reason_);
    reason_.clear();
    discard();
}

void FileWriter::SetError(const QString &what, const QString &reason)
{
    errorText_ = FileErrorText(what, path_, reason);
    errorReason_ = reason;
}

} // namespace pelagon
