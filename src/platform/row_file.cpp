#include "platform/row_file.h"

#include "platform/file_writer.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace pelagon {

namespace {

qint64 FileSize(int handle)
{
    struct stat st {};
    return ::fstat(handle, &st) == 0 ? qint64(st.st_size) : -1;
}

} // namespace

RowFile::~RowFile() { close(); }

bool RowFile::create(const QString &path)
{
    created_ = Open(path, O_CREAT | O_TRUNC, QStringLiteral("Cannot create file"));
    return created_;
}

bool RowFile::openForAppend(const QString &path)
{
    // Whether it is made here decides whether a failure may remove it.
    created_ = false;
    const QString open = QStringLiteral("Cannot write file");
    if (Open(path, 0, open))
        return true;
    if (errno != ENOENT)
        return false;
    created_ = Open(path, O_CREAT | O_EXCL, QStringLiteral("Cannot create file"));
    // Another writer made it in between.
    return created_ || (errno == EEXIST && Open(path, 0, open));
}

bool RowFile::Open(const QString &path, int flags, const QString &what)
{
    close();
    path_ = path;
    errorText_.clear();
    // Every write at the end, also where another program appends to the same
    // file (a log): rows from both stay whole.
    handle_ = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC | flags, 0666);
    if (handle_ >= 0)
        return true;
    const int error = errno;
    errorText_ = FileErrorText(what, path, SystemErrorText(error));
    errno = error;
    return false;
}

bool RowFile::append(std::string_view row)
{
    if (handle_ < 0) {
        errorText_ = FileErrorText(QStringLiteral("Cannot write file"), path_, QStringLiteral("the file is closed"));
        return false;
    }
    const qint64 before = FileSize(handle_);
    int error = 0;
    qint64 taken = 0;
    if (WriteAll(handle_, path_, row.data(), qint64(row.size()), &error, &taken))
        return true;
    QString reason = SystemErrorText(error);
    if (taken > 0) {
        // The part of the row the system took is the file's last bytes,
        // unless another writer has added behind it since: then it is left.
        const qint64 end = FileSize(handle_);
        if (before >= 0 && end - taken >= before && ::ftruncate(handle_, end - taken) != 0)
            reason += QStringLiteral("; the row written in part could not be cut off: ") + SystemErrorText(errno);
    }
    errorText_ = FileErrorText(QStringLiteral("Cannot write file"), path_, reason);
    return false;
}

qint64 RowFile::size() const { return handle_ >= 0 ? FileSize(handle_) : -1; }

void RowFile::close()
{
    if (handle_ >= 0)
        ::close(handle_);
    handle_ = -1;
}

void RowFile::removeCreated()
{
    close();
    if (created_)
        QFile::remove(path_);
    created_ = false;
}

bool AppendRowsToFile(const QString &path, std::string_view rows, QString *errorText)
{
    RowFile file;
    if (file.openForAppend(path) && file.append(rows))
        return true;
    if (errorText)
        *errorText = file.errorText();
    // A file made for these rows and left empty goes: the next append would
    // take it for one begun, its header written.
    if (file.size() == 0)
        file.removeCreated();
    return false;
}

} // namespace pelagon
