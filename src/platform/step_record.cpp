/*
 * Builds, checks, reads and writes the on-disk records of step-by-step file replacements, along
 * with the field codecs and POSIX file helpers they rely on. StepRecordBytes lays out the head,
 * the stage byte, the lines and the END marker. ParseStepRecord checks that frame and splits each
 * line into space-separated fields, which callers decode with the Read and Decode helpers. A
 * record is written whole by WriteStepRecordFile or swapped in by ReplaceStepRecordFile, and
 * RemoveStepRecord drops it. SetStepRecordStage patches a single byte in place; in this layout the
 * stage byte sits at offset head.size(). The size limits of writing, reading and parsing all meet
 * at MaxStepRecordSize.
 */
#include "platform/step_record.h"

#include "platform/file_writer.h"
#include "platform/write_fault.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace pelagon {

namespace {

// Marks a complete record: ParseStepRecord refuses bytes that lack it at the end, so a write cut
// off midway reads as cut short.
const QByteArray RecordEnd = QByteArrayLiteral("END\n");

} // namespace

// For head "KIND STAGE ", stage 'A' and one line "x y", the bytes are "KIND STAGE A\nx y\nEND\n";
// a line must carry no '\n' of its own (the encoders percent-encode it), or the parser would see
// extra lines.
QByteArray StepRecordBytes(QByteArrayView head, char stage, const QList<QByteArray> &lines)
{
    QByteArray bytes = head.toByteArray();
    bytes += stage;
    bytes += '\n';
    for (const QByteArray &line : lines)
        bytes += line + '\n';
    bytes += RecordEnd;
    return bytes;
}

std::optional<TStepRecordText> ParseStepRecord(QByteArrayView bytes, QByteArrayView head, QByteArrayView stages,
                                               const QString &what, QString *reason)
{
    const auto refuse = [reason](const QString &why) -> std::optional<TStepRecordText> {
        *reason = why;
        return std::nullopt;
    };
    // Checked first, so a file that ReadStepRecordFile read to MaxStepRecordSize + 1 bytes is
    // refused here as too large.
    if (bytes.size() > MaxStepRecordSize)
        return refuse(QStringLiteral("larger than a record"));
    const qsizetype stageOffset = head.size();
    // At least the stage byte and its line end must follow the head.
    if (!bytes.startsWith(head) || bytes.size() < stageOffset + 2)
        return refuse(QStringLiteral("not the record of ") + what);
    TStepRecordText text;
    text.Stage = bytes[stageOffset];
    if (!stages.contains(text.Stage) || bytes[stageOffset + 1] != '\n')
        return refuse(QStringLiteral("unknown stage"));
    if (!bytes.endsWith(RecordEnd))
        return refuse(QStringLiteral("the record is cut short"));
    text.FirstLine = static_cast<int>(head.count('\n')) + 2;
    // Strips the head, the stage line and the END marker, leaving only the data lines.
    QByteArrayView rest = bytes.sliced(stageOffset + 2);
    rest.chop(RecordEnd.size());
    // Starts one below FirstLine because it is incremented before each line, so a reason names the
    // line being read.
    int line = text.FirstLine - 1;
    // Every data line must end in '\n'; bytes after the last line end but before END count as a
    // line without its end.
    while (!rest.isEmpty()) {
        ++line;
        const qsizetype end = rest.indexOf('\n');
        if (end < 0)
            return refuse(QStringLiteral("line %1 has no end").arg(line));
        // Fields are split at every single space, so two spaces in a row give an empty field,
        // which every field reader here refuses.
        text.Lines.append(rest.first(end).toByteArray().split(' '));
        rest = rest.sliced(end + 1);
    }
    return text;
}

bool ReadRecordNumber(QByteArrayView field, quint64 *value)
{
    // Twenty digits cover quint64's largest value; a longer field is refused before conversion,
    // and a 20-digit field above that maximum fails in toULongLong.
    if (field.isEmpty() || field.size() > 20)
        return false;
    // Only plain digits pass, which rules out signs, spaces and any other form the conversion
    // might take.
    for (const char c : field)
        if (c < '0' || c > '9')
            return false;
    bool ok = false;
    *value = field.toULongLong(&ok);
    return ok;
}

QByteArray OptionalRecordNumber(const std::optional<quint64> &value)
{
    return value ? QByteArray::number(*value) : QByteArrayLiteral("-");
}

bool ReadOptionalRecordNumber(QByteArrayView field, std::optional<quint64> *value)
{
    // "-" stands for an absent number, matching OptionalRecordNumber; any other field must be a
    // number.
    if (field == "-") {
        value->reset();
        return true;
    }
    quint64 number = 0;
    if (!ReadRecordNumber(field, &number))
        return false;
    *value = number;
    return true;
}

QByteArray EncodeRecordPath(const QString &path)
{
    // Percent-encodes every byte except unreserved characters and '/', so spaces and line ends in
    // a name cannot split fields or lines.
    return QFile::encodeName(path).toPercentEncoding("/");
}

bool DecodeRecordPath(QByteArrayView field, QString *path)
{
    const QByteArray bytes = QByteArray::fromPercentEncoding(field.toByteArray());
    // A NUL byte would cut the name short at the system call, so such a field names no path.
    if (bytes.isEmpty() || bytes.contains('\0'))
        return false;
    *path = QFile::decodeName(bytes);
    // A name the system could not spell back is not one the program wrote.
    return QFile::encodeName(*path) == bytes;
}

bool IsNameInsideFolder(const QString &name)
{
    // Refuses absolute names and any empty, "." or ".." part: "a//b", "a/" and "../x" all fail,
    // while "a/b" passes.
    if (name.startsWith(u'/'))
        return false;
    for (const QString &part : name.split(u'/'))
        if (part.isEmpty() || part == u"." || part == u"..")
            return false;
    return true;
}

QByteArray EncodeRecordText(const QString &text)
{
    // Unlike with paths, '/' is encoded here too.
    return text.toUtf8().toPercentEncoding();
}

bool DecodeRecordText(QByteArrayView field, QString *text)
{
    const QByteArray bytes = QByteArray::fromPercentEncoding(field.toByteArray());
    if (bytes.isEmpty())
        return false;
    *text = QString::fromUtf8(bytes);
    // fromUtf8 replaces malformed bytes, so a round trip that differs marks bytes that were not
    // valid UTF-8.
    return text->toUtf8() == bytes;
}

TRecordFound ReadStepRecordFile(const QString &path, QByteArray *bytes, QString *errorText)
{
    const auto failed = [&](int error) {
        *errorText = FileErrorText(QStringLiteral("Cannot read file"), path, SystemErrorText(error));
        return TRecordFound::Failed;
    };
    // Not blocking either: a pipe planted there would wait for a writer.
    const int handle = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // With O_NOFOLLOW, a symbolic link at path makes open fail with ELOOP; lstat then tells a link
    // apart from other failures.
    if (handle < 0) {
        const int error = errno;
        if (error == ENOENT)
            return TRecordFound::Missing;
        struct stat info {};
        // The kind of entry is judged only when lstat succeeds; otherwise the open error is
        // reported.
        if (::lstat(QFile::encodeName(path).constData(), &info) == 0) {
            if (error == ELOOP && S_ISLNK(info.st_mode))
                return TRecordFound::Link;
            // A socket (or a device) that cannot be opened is no record
            // either, whatever a later try may find.
            if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode))
                return TRecordFound::NotAFile;
        }
        return failed(error);
    }
    // fstat on the open handle checks what was actually opened, not what the path names by now.
    struct stat info {};
    if (::fstat(handle, &info) != 0) {
        const int error = errno;
        ::close(handle);
        return failed(error);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(handle);
        return TRecordFound::NotAFile;
    }
    bytes->clear();
    // One byte over the limit is enough to show that the file is too large, which ParseStepRecord
    // then refuses.
    constexpr qint64 Limit = MaxStepRecordSize + 1;
    char block[64 * 1024];
    while (bytes->size() < Limit) {
        // Each read is capped at the bytes still allowed, so bytes never grows past Limit.
        const ssize_t got = ::read(handle, block, static_cast<size_t>(std::min<qint64>(sizeof block, Limit - bytes->size())));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            ::close(handle);
            return failed(error);
        }
        if (got == 0)
            break;
        bytes->append(block, got);
    }
    ::close(handle);
    return TRecordFound::Read;
}

bool WriteStepRecordFile(const QString &path, const QByteArray &bytes, QString *errorText)
{
    if (bytes.size() > MaxStepRecordSize) {
        *errorText = FileErrorText(QStringLiteral("Cannot write file"), path,
                                   QStringLiteral("the record of the files would be larger than %1 MiB")
                                       .arg(MaxStepRecordSize / (1024 * 1024)));
        return false;
    }
    // The new record must not replace anything standing at path or follow a link there; this is
    // why ReplaceStepRecordFile clears its temporary name first.
    if (PathExists(path)) {
        *errorText = FileErrorText(QStringLiteral("Cannot write file"), path, SystemErrorText(EEXIST));
        return false;
    }
    if (!WriteWholeFile(path, bytes, errorText))
        return false;
    // Syncing the folder makes the new name durable; if that sync fails, the file is unlinked so
    // that no record whose name may not survive stays behind.
    if (const int error = SyncFolder(QFileInfo(path).path())) {
        *errorText = FileErrorText(QStringLiteral("Cannot sync folder"), QFileInfo(path).path(), SystemErrorText(error));
        QString reason;
        RemoveFile(path, &reason);
        return false;
    }
    return true;
}

bool ReplaceStepRecordFile(const QString &path, const QByteArray &bytes, QString *errorText)
{
    const QString fresh = path + QStringLiteral(".new");
    QString reason;
    // A ".new" file left by an ended run would make WriteStepRecordFile refuse; a missing one
    // counts as removed.
    if (!RemoveFile(fresh, &reason)) {
        *errorText = FileErrorText(QStringLiteral("Cannot remove file"), fresh, reason);
        return false;
    }
    if (!WriteStepRecordFile(fresh, bytes, errorText))
        return false;
    // rename replaces path in one step, so a reader sees either the old record or the new one.
    if (!RenameFile(fresh, path, &reason)) {
        *errorText = FileErrorText(QStringLiteral("Cannot write file"), path, reason);
        // errorText keeps the rename failure; reason is only scratch space here.
        RemoveFile(fresh, &reason);
        return false;
    }
    // A second folder sync makes the rename itself durable.
    if (const int error = SyncFolder(QFileInfo(path).path())) {
        *errorText = FileErrorText(QStringLiteral("Cannot sync folder"), QFileInfo(path).path(), SystemErrorText(error));
        return false;
    }
    return true;
}

bool SetStepRecordStage(const QString &path, qint64 offset, char stage, QString *reason)
{
    // Opened for writing without O_TRUNC, so the rest of the record stays as it is.
    const int handle = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0) {
        *reason = SystemErrorText(errno);
        return false;
    }
    // Each check runs only if the one before it succeeded, and the first failure's error number is
    // kept. The offset must fall inside a regular file, so the write never grows it. The handle is
    // closed either way.
    int error = 0;
    struct stat info {};
    if (::fstat(handle, &info) != 0)
        error = errno;
    else if (!S_ISREG(info.st_mode) || info.st_size <= offset)
        error = EINVAL;
    else if (::lseek(handle, offset, SEEK_SET) != offset)
        error = errno;
    else if (WriteAll(handle, path, &stage, 1, &error))
        error = SyncToDisk(handle, path);
    ::close(handle);
    if (error != 0) {
        *reason = SystemErrorText(error);
        return false;
    }
    return true;
}

bool RemoveStepRecord(const QString &path, QString *reason)
{
    QString why;
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    bool removed = false;
    // lstat does not follow a link, so a link to a folder goes to RemoveFile and only the link is
    // removed.
    if (::lstat(name.constData(), &info) == 0 && S_ISDIR(info.st_mode)) {
        // A folder at the record's name is no record; it goes while it is
        // empty, as what it holds is not the program's to remove.
        removed = ::rmdir(name.constData()) == 0 || errno == ENOENT;
        if (!removed)
            why = SystemErrorText(errno);
    } else {
        removed = RemoveFile(path, &why);
    }
    // Counts as a step for the crash and pause hooks before the folder sync, whether or not the
    // removal worked.
    CommitStepDone();
    SyncFolder(QFileInfo(path).path());
    // reason may be null, and it is set only on failure.
    if (!removed && reason)
        *reason = why;
    return removed;
}

int SyncFolder(const QString &folder)
{
    const int handle = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        return errno;
    // EINVAL and EROFS mean the file system cannot sync a folder, and they count as success.
    const int error = ::fsync(handle) == 0 || errno == EINVAL || errno == EROFS ? 0 : errno;
    ::close(handle);
    return error;
}

bool PathExists(const QString &path)
{
    struct stat info {};
    // Uses lstat, so a dangling link still counts as existing.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

QString FullPath(const QString &path)
{
    // cleanPath works on text alone, so ".." drops the part before it even when that part is a
    // link.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

std::optional<quint64> InodeOf(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    // When path is a link, this is the link's own inode.
    return static_cast<quint64>(info.st_ino);
}

bool RemoveFile(const QString &path, QString *reason)
{
    // ENOENT counts as success, so a second removal is harmless; unlink removes a link, never its
    // target.
    if (::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT)
        return true;
    *reason = SystemErrorText(errno);
    return false;
}

} // namespace pelagon
