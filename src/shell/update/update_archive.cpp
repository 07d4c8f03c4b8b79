/*
 * Unpacks a downloaded update zip into a staging folder and stores other downloaded files,
 * refusing input that could write outside the folders it is given. ExtractUpdateArchive works in
 * two passes: it checks every entry's name, type and uniqueness without writing anything, then
 * recreates the staging folder and writes the entries in archive order. After the staging folder
 * is made, the first failure removes it whole. Each file is synced before it is closed, and a
 * running byte total caps what the archive may expand to. Sha256Matches checks a download against
 * a listed hash, and StoreDownloadedFile saves a download under a plain name.
 */
#include "shell/update/update_archive.h"

#include "core/util/base_name.h"
#include "platform/date_time.h"
#include "platform/file_writer.h"
#include "platform/step_record.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace pelagon {

// Each "/"-separated part is checked after one trailing "/" (a folder entry) is dropped, so
// "docs/" passes while "docs//a", "./a", "a/../b" and "a:b" fail on an empty, dot or colon part.
bool IsSafeArchiveEntryName(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QChar(0)))
        return false;
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':'))
        return false;
    QString path = name;
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QStringLiteral(".") || part == QStringLiteral("..") || part.contains(QLatin1Char(':')))
            return false;
    }
    return true;
}

namespace {

struct ZipCloser {
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};

bool Fail(QString *errorText, const QString &archiveFile, const QString &reason)
{
    if (errorText)
        *errorText = QStringLiteral("The update archive %1 was refused: %2").arg(QFileInfo(archiveFile).fileName(), reason);
    return false;
}

// Attributes that cannot be read count as a link, so such an entry is refused. Only Unix-made
// entries carry a file type, in the upper 16 bits of the external attributes; entries from other
// systems are taken as plain.
bool IsLinkEntry(zip_t *archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
        return true;
    if (system != ZIP_OPSYS_UNIX)
        return false;
    // Many writers store only the permission bits; a file type of zero is a
    // plain file. Links and special files are refused.
    const mode_t type = static_cast<mode_t>(attributes >> 16) & S_IFMT;
    return type != 0 && type != S_IFREG && type != S_IFDIR;
}

// False with the text of the failure in *errorText.
bool MakeFolder(const QString &path, QString *errorText)
{
    const QByteArray local = QFile::encodeName(path);
    // mkdir is tried first. On EEXIST, lstat decides: an existing folder counts as success, while
    // a file or a link at the name (lstat does not follow links) is reported as ENOTDIR, so no
    // folder is entered through a link.
    if (::mkdir(local.constData(), 0755) == 0)
        return true;
    int error = errno;
    struct stat info {};
    if (error == EEXIST) {
        if (::lstat(local.constData(), &info) == 0 && S_ISDIR(info.st_mode))
            return true;
        error = ENOTDIR;
    }
    *errorText = FileErrorText(QStringLiteral("Cannot create folder"), path, SystemErrorText(error));
    return false;
}

// Creates every folder above the last part of relative, one level at a time, so "a/b/c.txt" makes
// staging/a and then staging/a/b; each level goes through MakeFolder and so refuses a link.
bool MakeParents(const QString &staging, const QString &relative, QString *errorText)
{
    const QStringList parts = relative.split(QLatin1Char('/'));
    QString path = staging;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        path += QLatin1Char('/') + parts.at(i);
        if (!MakeFolder(path, errorText))
            return false;
    }
    return true;
}

} // namespace

bool ExtractUpdateArchive(const QString &archiveFile, const QString &stagingFolder, QString *errorText)
{
    int zipError = 0;
    std::unique_ptr<zip_t, ZipCloser> archive(
        zip_open(QFile::encodeName(archiveFile).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &zipError));
    if (!archive)
        return Fail(errorText, archiveFile, QStringLiteral("not a readable zip archive"));
    // A count of -1 (the library's error) is refused along with counts above MaxArchiveEntries.
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count < 0 || count > MaxArchiveEntries)
        return Fail(errorText, archiveFile, QStringLiteral("too many entries"));

    // Every name is checked before anything is written.
    QSet<QString> seen;
    QStringList names;
    for (zip_int64_t i = 0; i < count; ++i) {
        // A name the library cannot give becomes an empty QString, which IsSafeArchiveEntryName
        // refuses.
        const char *raw = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        const QString name = raw ? QString::fromUtf8(raw) : QString();
        if (!IsSafeArchiveEntryName(name))
            return Fail(errorText, archiveFile, QStringLiteral("unsafe entry name \"%1\"").arg(name));
        if (IsLinkEntry(archive.get(), static_cast<zip_uint64_t>(i)))
            return Fail(errorText, archiveFile, QStringLiteral("link entry \"%1\"").arg(name));
        // The key drops a trailing "/", so a folder entry "a/" and a file entry "a" count as the
        // same name and the second one is refused.
        QString key = name;
        if (key.endsWith(QLatin1Char('/')))
            key.chop(1);
        if (seen.contains(key))
            return Fail(errorText, archiveFile, QStringLiteral("duplicate entry \"%1\"").arg(name));
        seen.insert(key);
        names.append(name);
    }

    const QString staging = QDir::cleanPath(QFileInfo(stagingFolder).absoluteFilePath());
    // This removal comes only after every name passed, so an archive refused above leaves an
    // existing staging folder as it was.
    QDir(staging).removeRecursively();
    // A parent that cannot be made shows in the staging folder's reason.
    QDir().mkpath(QFileInfo(staging).path());
    QString folderError;
    if (!MakeFolder(staging, &folderError))
        return Fail(errorText, archiveFile, folderError);

    const auto refuse = [&](const QString &reason) {
        QDir(staging).removeRecursively();
        return Fail(errorText, archiveFile, reason);
    };
    std::int64_t written = 0;
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString &name = names.at(i);
        const QString target = QDir::cleanPath(staging + QLatin1Char('/') + name);
        // The cleaned target must lie strictly below staging; name "a/b.txt" gives staging +
        // "/a/b.txt" and passes.
        if (!target.startsWith(staging + QLatin1Char('/')))
            return refuse(QStringLiteral("entry \"%1\" lies outside the staging folder").arg(name));
        QString error;
        // For a folder entry "a/b/", appending "x" gives "a/b/x", so MakeParents makes staging/a
        // and staging/a/b; the MakeFolder call below then finds the folder present and succeeds.
        if (!MakeParents(staging, name.endsWith(QLatin1Char('/')) ? name + QStringLiteral("x") : name, &error))
            return refuse(error);
        if (name.endsWith(QLatin1Char('/'))) {
            if (!MakeFolder(target, &error))
                return refuse(error);
            continue;
        }
        std::unique_ptr<zip_file_t, ZipFileCloser> entry(zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(i), 0));
        if (!entry)
            return refuse(QStringLiteral("cannot read \"%1\": %2").arg(name, QString::fromLocal8Bit(zip_strerror(archive.get()))));
        // O_EXCL with O_NOFOLLOW makes creation fail when anything, a link included, already
        // stands at the name, so nothing is written through an entry made earlier.
        const int fd = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0)
            return refuse(FileErrorText(QStringLiteral("Cannot create file"), target, SystemErrorText(errno)));
        // The staged files are renamed into place as they are, so each is
        // on the disk before it can take an installed file's name.
        int writeError = 0;
        QString readError;
        for (;;) {
            const zip_int64_t got = zip_fread(entry.get(), buffer.data(), static_cast<zip_uint64_t>(buffer.size()));
            if (got < 0) {
                readError = QStringLiteral("cannot read \"%1\": %2").arg(name, QString::fromLocal8Bit(zip_file_strerror(entry.get())));
                break;
            }
            if (got == 0) {
                // Zero bytes read means the entry ended; the file is synced before it is closed,
                // and a sync failure becomes the write error.
                writeError = SyncToDisk(fd, target);
                break;
            }
            // written counts across all entries, so the cap limits the whole archive; it is
            // checked before each chunk is written.
            written += got;
            if (written > MaxArchiveBytesWritten) {
                ::close(fd);
                return refuse(QStringLiteral("more than 512 MiB of content"));
            }
            if (!WriteAll(fd, target, buffer.constData(), got, &writeError))
                break;
        }
        // A close error counts only when nothing failed earlier, so the first reason is the one
        // reported.
        if (::close(fd) != 0 && writeError == 0 && readError.isEmpty())
            writeError = errno;
        if (!readError.isEmpty())
            return refuse(readError);
        if (writeError != 0)
            return refuse(FileErrorText(QStringLiteral("Cannot write file"), target, SystemErrorText(writeError)));
    }
    return true;
}

bool Sha256Matches(const QByteArray &data, const QByteArray &sha256File)
{
    // simplified() collapses the whitespace, so in a line of a hash, spaces and a file name the
    // first word is the hash; an empty file yields one empty word and fails the 64-character test.
    const QList<QByteArray> words = sha256File.simplified().split(' ');
    if (words.isEmpty() || words.first().size() != 64)
        return false;
    const QByteArray listed = QByteArray::fromHex(words.first());
    // The listed hash must decode to 32 bytes and equal the SHA-256 of data; fromHex reads upper
    // and lower case alike.
    return listed.size() == 32 && listed == QCryptographicHash::hash(data, QCryptographicHash::Sha256);
}

bool StoreDownloadedFile(const QString &folder, const QByteArray &data, const QString &name, double fileDate,
                         QString *errorText)
{
    const auto fail = [&](const QString &reason) {
        if (errorText)
            *errorText = QStringLiteral("Cannot store %1: %2").arg(name, reason);
        return false;
    };
    if (!IsPlainBaseName(name))
        return fail(QStringLiteral("not a plain file name"));
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("the folder cannot be created"));
    const QString target = QDir(folder).filePath(name);
    QString error;
    // The folder is the program's own: a link at the name is none it made,
    // and a save through it would replace whatever file it leads to. The
    // link itself goes; the file it leads to stays as it is.
    if (struct stat info {}; ::lstat(QFile::encodeName(target).constData(), &info) == 0 && S_ISLNK(info.st_mode)
                             && !RemoveFile(target, &error))
        return fail(error);
    if (!WriteWholeFile(target, data, &error))
        return fail(error);
    if (fileDate > 0.0) {
        const QDateTime fields = ToQDateTime(TDateTime(fileDate));
        QFile stored(target);
        // The listed date in local time, as the local listing reads it back.
        if (fields.isValid() && stored.open(QIODevice::ReadWrite))
            stored.setFileTime(QDateTime(fields.date(), fields.time()), QFileDevice::FileModificationTime);
    }
    return true;
}

} // namespace pelagon
