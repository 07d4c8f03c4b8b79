/*
 * Tests for the update archive code: the entry-name check, unpacking a zip into a staging folder,
 * refusing a whole archive, SHA-256 comparison against a listed hash, and storing downloaded
 * files. Each test builds its inputs in a fresh temporary directory, mostly with WriteZip.
 * Failures are forced through a scoped file size limit, a ScopedWriteFault naming one entry, or a
 * small tmpfs that is filled. The checks cover the returned bool, the exact error text, and that
 * no partial staging folder or leftover file remains.
 */
#include "shell/update/update_archive.h"

#include "platform/date_time.h"
#include "platform/write_fault.h"
#include "shell/update/update_index.h"
#include "support/full_disk.h"
#include "update/test_zip.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <zip.h>

#include <sys/stat.h>

#include <vector>

namespace pelagon {
namespace {

using test::Entry;
using test::WriteZip;

// libzip will not write two entries of one name, so the second is renamed in
// the finished bytes.
void WriteZipWithDuplicate(const QString &path)
{
    // "gooX" and "good" are both four bytes, so swapping them keeps every header offset and length
    // in the zip valid, and the replacement reaches the name in both the local header and the
    // central directory.
    WriteZip(path, {{QStringLiteral("good"), "1"}, {QStringLiteral("gooX"), "2"}});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    bytes.replace("gooX", "good");
    // readAll left the position at the end; the rewrite has the same length, so the file size does
    // not change.
    file.seek(0);
    file.write(bytes);
}

TEST(IsSafeArchiveEntryName, RefusesEveryWayOut)
{
    // Each of these is refused: parent steps, absolute paths, backslashes, drive prefixes, doubled
    // slashes, dot segments and the empty name.
    for (const char *name : {"../x", "/etc/x", "a\\b", "C:x", "c:/x", "a/../../x", "a//b", "./x", "", "a/./b"})
        EXPECT_FALSE(IsSafeArchiveEntryName(QString::fromLatin1(name))) << name;
    // Dots inside a name and a leading dot are allowed, as is a trailing slash for a folder entry.
    for (const char *name : {"pelagon", "doc/readme.txt", "doc/", "a..b", ".hidden"})
        EXPECT_TRUE(IsSafeArchiveEntryName(QString::fromLatin1(name))) << name;
}

// Staging sits two levels below the per-test temporary directory, under an updates folder the
// fixture itself never creates.
class UpdateArchiveTest : public ::testing::Test {
protected:
    QTemporaryDir dir_;
    QString Zip() const { return dir_.filePath(QStringLiteral("P.4.1.zip")); }
    QString Staging() const { return dir_.filePath(QStringLiteral("updates/staging")); }
};

TEST_F(UpdateArchiveTest, UnpacksFilesAndFoldersIntoAFreshStagingFolder)
{
    // The stale file is planted first, so the check at the end proves the staging folder is made
    // fresh rather than merged into.
    QDir().mkpath(Staging());
    QFile stale(Staging() + QStringLiteral("/stale"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    // "doc/" with no data is a folder entry, and it comes before the file that lives inside it.
    WriteZip(Zip(), {{QStringLiteral("pelagon"), "binary"}, {QStringLiteral("doc/"), {}},
                     {QStringLiteral("doc/notes.txt"), "notes", false, true}});
    QString error;
    ASSERT_TRUE(ExtractUpdateArchive(Zip(), Staging(), &error)) << error.toStdString();
    QFile exe(Staging() + QStringLiteral("/pelagon"));
    ASSERT_TRUE(exe.open(QIODevice::ReadOnly));
    EXPECT_EQ(exe.readAll(), "binary");
    EXPECT_TRUE(QFile::exists(Staging() + QStringLiteral("/doc/notes.txt")));
    EXPECT_FALSE(QFile::exists(Staging() + QStringLiteral("/stale")));
}

TEST_F(UpdateArchiveTest, RefusesTheWholeArchiveAndWritesNothing)
{
    // Every archive starts with a valid entry, so these cases require refusal before anything is
    // written, not only when the bad entry is reached.
    const std::vector<std::vector<Entry>> archives = {
        {{QStringLiteral("good"), "1"}, {QStringLiteral("../x"), "2"}},
        {{QStringLiteral("good"), "1"}, {QStringLiteral("/etc/x"), "2"}},
        {{QStringLiteral("good"), "1"}, {QStringLiteral("a\\b"), "2"}},
        {{QStringLiteral("good"), "1"}, {QStringLiteral("link"), "/etc/passwd", true}},
    };
    for (const std::vector<Entry> &entries : archives) {
        // The trace tags any failure with the last, offending entry name.
        SCOPED_TRACE(entries.back().Name.toStdString());
        WriteZip(Zip(), entries);
        QString error;
        EXPECT_FALSE(ExtractUpdateArchive(Zip(), Staging(), &error));
        EXPECT_TRUE(error.contains(QStringLiteral("P.4.1.zip")));
        // Not even the valid first entry may remain: the staging folder must not exist at all.
        EXPECT_FALSE(QFileInfo::exists(Staging()));
        EXPECT_FALSE(QFileInfo::exists(dir_.filePath(QStringLiteral("x"))));
    }
    // The duplicate-name archive is built separately because WriteZip cannot produce it.
    WriteZipWithDuplicate(Zip());
    QString error;
    EXPECT_FALSE(ExtractUpdateArchive(Zip(), Staging(), &error));
    EXPECT_FALSE(QFileInfo::exists(Staging()));
}

TEST_F(UpdateArchiveTest, AFileThatCannotBeUnpackedIsNamedWithTheSystemsReason)
{
    const QString blob = Staging() + QStringLiteral("/blob.bin");
    // The 5000-byte blob exceeds the 100-byte limit used below, while the one-byte a.txt fits, so
    // the failure comes after a.txt was already unpacked.
    WriteZip(Zip(), {{QStringLiteral("a.txt"), "a"}, {QStringLiteral("blob.bin"), QByteArray(5000, 'b')}});
    struct Case {
        const char *fault;
        QString reason;
    };
    const Case cases[] = {
        {"file size limit", QStringLiteral("File too large")},
        {"chosen full disk", QStringLiteral("No space left on device")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        QString error;
        // The case's reason text picks which fault is raised; the limit or fault lasts only for
        // its block.
        if (c.reason == QStringLiteral("File too large")) {
            test::ScopedFileSizeLimit limit(100);
            EXPECT_FALSE(ExtractUpdateArchive(Zip(), Staging(), &error));
        } else {
            const ScopedWriteFault fault({QStringLiteral("blob.bin"), 1, 64});
            EXPECT_FALSE(ExtractUpdateArchive(Zip(), Staging(), &error));
        }
        // The message names the archive, the staging path of the file that failed, and the
        // system's text for the error.
        EXPECT_EQ(error, QStringLiteral("The update archive P.4.1.zip was refused: Cannot write file \"%1\": %2")
                             .arg(blob, c.reason));
        // The a.txt written before the failure is gone as well.
        EXPECT_FALSE(QFileInfo::exists(Staging()));
    }
}

TEST_F(UpdateArchiveTest, RefusesAnArchiveThatIsNoZip)
{
    QFile file(Zip());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a zip");
    file.close();
    QString error;
    // Only the refusal is checked here; the error text is not.
    EXPECT_FALSE(ExtractUpdateArchive(Zip(), Staging(), &error));
}

TEST(Sha256Matches, ComparesTheFirstWordAsHex)
{
    const QByteArray data = "archive bytes";
    const QByteArray hex = QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
    // A checksum line with two spaces and a file name after the hex still matches, so only the
    // first word counts.
    EXPECT_TRUE(Sha256Matches(data, hex + "  P.4.1.zip\n"));
    EXPECT_TRUE(Sha256Matches(data, hex.toUpper()));
    EXPECT_FALSE(Sha256Matches(data + "x", hex));
    // A hex string one character short (63 of 64) must not match as a prefix.
    EXPECT_FALSE(Sha256Matches(data, hex.left(63)));
    EXPECT_FALSE(Sha256Matches(data, QByteArray()));
}

TEST(StoreDownloadedFile, ReplacesTheFileWholeWithTheListedDate)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("hlp"));
    QString error;
    ASSERT_TRUE(StoreDownloadedFile(folder, "old", QStringLiteral("M.pdf"), 0.0, &error));
    // The date is a day-count double, so the tolerance below of 1/SecsPerDay is one second.
    const double date = EncodeDateTime(2025, 6, 1, 12, 30, 15, 0).value;
    ASSERT_TRUE(StoreDownloadedFile(folder, "new", QStringLiteral("M.pdf"), date, &error)) << error.toStdString();
    QFile file(folder + QStringLiteral("/M.pdf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "new");
    // Listing hidden files too proves no temporary file is left beside the stored one.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("M.pdf")});
    // The next check does not offer it again.
    const std::vector<TLocalFile> local = ListLocalFiles(folder, QStringLiteral("*.pdf"));
    ASSERT_EQ(local.size(), 1u);
    EXPECT_NEAR(local[0].Date, date, 1.0 / SecsPerDay);
    // An index line with the same name and date, formatted to eight decimals, yields no file to
    // download.
    EXPECT_TRUE(HelpFileList({QStringLiteral("M.pdf\t%1\t3").arg(date, 0, 'f', 8)}, local).empty());

    // Names that climb out of the folder are refused.
    EXPECT_FALSE(StoreDownloadedFile(folder, "x", QStringLiteral("../M.pdf"), 0.0, &error));
    EXPECT_FALSE(StoreDownloadedFile(folder, "x", QStringLiteral(".."), 0.0, &error));
}

// A link planted at a download's name in the program's own folder (a data
// folder others can write to) never leads the download's bytes elsewhere.
TEST(StoreDownloadedFile, ALinkAtTheNameIsReplacedAndWhatItLeadsToStaysAsItIs)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("updates"));
    const QString outside = dir.filePath(QStringLiteral("outside.txt"));
    {
        QFile file(outside);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not the program's");
    }
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/P.4.1.zip");
    // A symbolic link at the download's name points at a file outside the folder.
    ASSERT_TRUE(QFile::link(outside, path));
    QString error;
    ASSERT_TRUE(StoreDownloadedFile(folder, "archive", QStringLiteral("P.4.1.zip"), 0.0, &error))
        << error.toStdString();
    QFile file(outside);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), "not the program's") << "the download was written through the link";
    // The link itself is replaced by a regular file holding the download.
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    QFile stored(path);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll().toStdString(), "archive");
}

TEST(StoreDownloadedFile, AFileThatCannotBeWrittenWholeKeepsTheOldOneAndSaysWhich)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("hlp"));
    const QString path = folder + QStringLiteral("/M.pdf");
    QString error;
    ASSERT_TRUE(StoreDownloadedFile(folder, "old manual", QStringLiteral("M.pdf"), 0.0, &error));
    {
        // The limit ends with this block, so the reads below are not affected by it.
        test::ScopedFileSizeLimit limit(100);
        EXPECT_FALSE(StoreDownloadedFile(folder, QByteArray(5000, 'n'), QStringLiteral("M.pdf"), 0.0, &error));
    }
    EXPECT_EQ(error, QStringLiteral("Cannot store M.pdf: Cannot write file \"%1\": File too large").arg(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "old manual");
    // The failed write leaves no partial or temporary file behind.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("M.pdf")});
}

TEST(StoreDownloadedFile, OnAFullFileSystemTheOldFileStays)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("hlp"));
    // A 64 KiB tmpfs is mounted at the folder; when it cannot be mounted, the test is skipped.
    test::ScopedTmpfs disk(folder, 64 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.SkipReason();
    QString error;
    ASSERT_TRUE(StoreDownloadedFile(folder, "old manual", QStringLiteral("M.pdf"), 0.0, &error));
    // The disk is filled only after the old file is stored, so the new write is the one that hits
    // the full disk.
    ASSERT_TRUE(disk.Fill());
    EXPECT_FALSE(StoreDownloadedFile(folder, QByteArray(5000, 'n'), QStringLiteral("M.pdf"), 0.0, &error));
    EXPECT_EQ(error, QStringLiteral("Cannot store M.pdf: Cannot write file \"%1/M.pdf\": No space left on device").arg(folder));
    QFile file(folder + QStringLiteral("/M.pdf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "old manual");
}

} // namespace
} // namespace pelagon
