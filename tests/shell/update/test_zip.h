/*
 * Writes zip archives for tests with libzip, taking entry names exactly as given, so an archive
 * can hold names that climb out of their folder. An entry can also be marked as a Unix symbolic
 * link, or carry Unix permission bits with no file type. Failures stop the calling test through
 * gtest assertions.
 */
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>

#include <zip.h>

#include <sys/stat.h>

#include <vector>

namespace pelagon::test {

struct Entry {
    QString Name;
    QByteArray Data;
    // The data of a link entry is what a zip reader takes as the link target.
    bool Link = false;
    bool PermissionsOnly = false; // Unix attributes without a file type, as some writers store them
};

// Writes a zip archive with the entries as given, names unchecked.
inline void WriteZip(const QString &path, const std::vector<Entry> &entries)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // An ASSERT returns only from WriteZip; the calling test goes on, though it is already marked
    // failed.
    ASSERT_NE(archive, nullptr);
    for (const Entry &entry : entries) {
        zip_source_t *source = zip_source_buffer(archive, entry.Data.constData(), static_cast<zip_uint64_t>(entry.Data.size()), 0);
        const zip_int64_t index = zip_file_add(archive, entry.Name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0) << entry.Name.toStdString();
        if (entry.Link)
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
        if (entry.PermissionsOnly)
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(0600) << 16);
    }
    // zip_close is where the archive is written; a nonzero result means no usable file at path.
    ASSERT_EQ(zip_close(archive), 0);
}

} // namespace pelagon::test
