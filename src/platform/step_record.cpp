#include "platform/step_record.h"

#include "platform/file_writer.h"
#include "platform/write_fault.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace pelagon {

namespace {

const QByteArray RecordEnd = QByteArrayLiteral("END\n");

} // namespace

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
    if (bytes.size() > MaxStepRecordSize)
        return refuse(QStringLiteral("larger than a record"));
    const qsizetype stageOffset = head.size();
    if (!bytes.startsWith(head) || bytes.size() < stageOffset + 2)
        return refuse(QStringLiteral("not the record of ") + what);
    TStepRecordText text;
    text.Stage = bytes[stageOffset];
    if (!stages.contains(text.Stage) || bytes[stageOffset + 1] != '\n')
        return refuse(QStringLiteral("unknown stage"));
    if (!bytes.endsWith(RecordEnd))
        return refuse(QStringLiteral("the record is cut short"));
    text.FirstLine = static_cast<int>(head.count('\n')) + 2;
    QByteArrayView rest = bytes.sliced(stageOffset + 2);
    rest.chop(RecordEnd.size());
    int line = text.FirstLine - 1;
    while (!rest.isEmpty()) {
        ++line;
        const qsizetype end = rest.indexOf('\n');
        if (end < 0)
            return refuse(QStringLiteral("line %1 has no end").arg(line));
        text.Lines.append(rest.first(end).toByteArray().split(' '));
        rest = rest.sliced(end + 1);
    }
    return text;
}

bool ReadRecordNumber(QByteArrayView field, quint64 *value)
{
    if (field.isEmpty() || field.size() > 20)
        return false;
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
    return QFile::encodeName(path).toPercentEncoding("/");
}

bool DecodeRecordPath(QByteArrayView field, QString *path)
{
    const QByteArray bytes = QByteArray::fromPercentEncoding(field.toByteArray());
    if (bytes.isEmpty() || bytes.contains('\0'))
        return false;
    *path = QFile::decodeName(bytes);
    // A name the system could not spell back is not one the program wrote.
    return QFile::encodeName(*path) == bytes;
}

bool IsNameInsideFolder(const QString &name)
{
    if (name.startsWith(u'/'))
        return false;
    for (const QString &part : name.split(u'/'))
        if (part.isEmpty() || part == u"." || part == u"..")
            return false;
    return true;
}

bool ReadStepRecordFile(const QString &path, QByteArray *bytes, QString *errorText)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        *bytes = file.read(MaxStepRecordSize + 1);
        if (file.error() == QFileDevice::NoError)
            return true;
    }
    *errorText = FileErrorText(QStringLiteral("Cannot read file"), path, file.errorString());
    return false;
}

bool SetStepRecordStage(const QString &path, qint64 offset, char stage, QString *reason)
{
    const int handle = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (handle < 0) {
        *reason = SystemErrorText(errno);
        return false;
    }
    int error = 0;
    if (::lseek(handle, offset, SEEK_SET) != offset)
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

void RemoveStepRecord(const QString &path)
{
    QString reason;
    RemoveFile(path, &reason);
    CommitStepDone();
    SyncFolder(QFileInfo(path).path());
}

int SyncFolder(const QString &folder)
{
    const int handle = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        return errno;
    const int error = ::fsync(handle) == 0 || errno == EINVAL || errno == EROFS ? 0 : errno;
    ::close(handle);
    return error;
}

bool PathExists(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

std::optional<quint64> InodeOf(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return static_cast<quint64>(info.st_ino);
}

bool RemoveFile(const QString &path, QString *reason)
{
    if (::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT)
        return true;
    *reason = SystemErrorText(errno);
    return false;
}

} // namespace pelagon
