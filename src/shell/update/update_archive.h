#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace pelagon {

inline constexpr std::int64_t MaxArchiveEntries = 10000;
inline constexpr std::int64_t MaxArchiveBytesWritten = 512LL * 1024 * 1024;

// Whether an entry name may be unpacked below a folder: relative, "/" as the
// only separator, no "." or ".." part, no "\" and no drive letter.
bool IsSafeArchiveEntryName(const QString &name);

// Unpacks the zip archive into a fresh stagingFolder (anything there before is
// removed). The whole archive is refused, leaving no staging folder, for any
// unsafe name, a link entry, a duplicate name, more than MaxArchiveEntries
// entries or more than MaxArchiveBytesWritten bytes actually written. Files
// are created exclusively and never through a link. False with errorText
// naming the archive and the reason.
bool ExtractUpdateArchive(const QString &archiveFile, const QString &stagingFolder, QString *errorText);

// Whether data matches the hex SHA-256 of a ".sha256" file (its first word).
bool Sha256Matches(const QByteArray &data, const QByteArray &sha256File);

// Stores a downloaded file as folder/name with the given date (days since
// 1899-12-30; 0 keeps the time of writing): written to a temporary file
// beside the target and renamed over it, so an existing file is replaced
// whole or not at all. The folder is created when missing; a name that is
// not a plain file name is refused.
bool StoreDownloadedFile(const QString &folder, const QByteArray &data, const QString &name, double fileDate,
                         QString *errorText);

} // namespace pelagon
