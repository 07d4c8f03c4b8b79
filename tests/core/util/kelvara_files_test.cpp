/*
 * Exercises the folder and file helpers inside a temporary directory: listing by pattern, numbered
 * backups, raw byte images, version texts and opening files through the shell. FolderTest gives
 * each test its own QTemporaryDir, with small helpers to create, read and list files.
 * OpenWithShellTest also swaps the shell opener for a recorder during the test and restores the
 * previous opener in TearDown. The last test drops the read-override capabilities on a worker
 * thread, so even a run as root meets a file it cannot read.
 */
#include "core/util/kelvara_utils.h"

#include "pelagon_version.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace pelagon;

namespace {

class FolderTest : public ::testing::Test {
protected:
    QString Path(const QString &name) const { return dir.filePath(name); }

    // An ASSERT inside a void helper ends only the helper, not the test; the content defaults to
    // one byte.
    void Touch(const QString &name, const QByteArray &content = "x")
    {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(content), content.size());
    }

    QByteArray Content(const QString &name) const
    {
        QFile file(Path(name));
        // A missing or unreadable file reads as empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QStringList Names() const
    {
        // Folders are listed as well, so a stray directory would show up in the names.
        QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        names.sort();
        return names;
    }

    QTemporaryDir dir;
};

QStringList Sorted(QStringList names)
{
    names.sort();
    return names;
}

TEST(TKVDirectory, SetTrailingBackslashAddsOrRemovesTheSeparator)
{
    struct Case {
        QString path;
        bool flag;
        QString result;
    };
    // The separator added or removed is "/". An empty path stays empty, and "/" keeps its slash
    // for both flags.
    const std::vector<Case> cases = {
        {"/data/rec", true, "/data/rec/"},
        {"/data/rec/", true, "/data/rec/"},
        {"/data/rec/", false, "/data/rec"},
        {"/data/rec", false, "/data/rec"},
        {"", true, ""},
        {"", false, ""},
        {"/", true, "/"},
        {"/", false, "/"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TKVDirectory::SetTrailingBackslash(c.path, c.flag), c.result)
            << c.path.toStdString() << " " << c.flag;
}

TEST_F(FolderTest, GetFilesListsOnlyMatchingFiles)
{
    Touch("3M0057.DAT");
    Touch("4m0058.dat");
    Touch("3M0057.DAB");
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.DAT"));
    // The pattern matches regardless of case, and the folder named folder.DAT is skipped.
    EXPECT_EQ(Sorted(TKVDirectory::GetFiles(dir.path(), "*.DAT")),
              QStringList({"3M0057.DAT", "4m0058.dat"}));
    EXPECT_TRUE(TKVDirectory::GetFiles(dir.path(), "*.TXT").isEmpty());
}

TEST_F(FolderTest, HighestBackupNumberTakesNumberedNamesOnly)
{
    // With nothing in the folder the result is 0. Only names made of digits, a dash and the exact
    // suffix count, so the "x-" name and the .DAB file are ignored and 3 wins.
    EXPECT_EQ(TKVFile::HighestBackupNumber(dir.path(), "-3M0057.DAT"), 0);
    Touch("3M0057.DAT");
    Touch("1-3M0057.DAT");
    Touch("3-3M0057.DAT");
    Touch("x-3M0057.DAT");
    Touch("9-3M0057.DAB");
    EXPECT_EQ(TKVFile::HighestBackupNumber(dir.path(), "-3M0057.DAT"), 3);
}

TEST_F(FolderTest, BackupFilesRenamesNothingWhenNoSetFileExists)
{
    Touch("1-3M0057.DAT");
    Touch("3M0058.DAT");
    // No 3M0057 file exists, so nothing is renamed and the call still succeeds; the older backup
    // and the other serial stay untouched.
    EXPECT_TRUE(TKVFile::BackupFiles(dir.path(), "3M0057.DAT", {".DAT", ".DAB"}));
    EXPECT_EQ(Names(), QStringList({"1-3M0057.DAT", "3M0058.DAT"}));
}

TEST_F(FolderTest, BackupFilesFirstBackupIsNumberOne)
{
    Touch("3M0057.DAT", "data");
    Touch("3M0057.DAB", "binary");
    // Each existing member of the set is renamed with the prefix "1-" and keeps its content.
    EXPECT_TRUE(TKVFile::BackupFiles(dir.path(), "3M0057.DAT", {".DAT", ".DAB"}));
    EXPECT_EQ(Names(), QStringList({"1-3M0057.DAB", "1-3M0057.DAT"}));
    EXPECT_EQ(Content("1-3M0057.DAT"), "data");
    EXPECT_EQ(Content("1-3M0057.DAB"), "binary");
}

TEST_F(FolderTest, BackupFilesContinuesAfterTheHighestNumberOfTheSet)
{
    Touch("1-3M0057.DAT");
    Touch("3-3M0057.DAB");
    Touch("3M0057.DAT");
    // Numbers run across the whole set: the .DAB's 3 beats the .DAT's 1, so the next backup is 4.
    // A trailing slash on the folder makes no difference.
    EXPECT_TRUE(TKVFile::BackupFiles(dir.path() + "/", "3M0057.DAT", {".DAT", ".DAB"}));
    EXPECT_EQ(Names(), QStringList({"1-3M0057.DAT", "3-3M0057.DAB", "4-3M0057.DAT"}));
}

TEST_F(FolderTest, ReadBytesFillsFromIndexOneUpToTheHighIndex)
{
    Touch("image.bin", QByteArray("\x01\x02\x03\x04\x05", 5));

    // A three-byte image takes only the first three of the five file bytes, and count reports how
    // many were read.
    RegisterImage small(3);
    int count = -1;
    EXPECT_TRUE(TKVFile::ReadBytes(Path("image.bin"), small, count));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(small, RegisterImage(std::vector<std::uint8_t>{1, 2, 3}));

    // A larger image takes all five bytes and keeps zeros in the rest; count is 5.
    RegisterImage large(7);
    EXPECT_TRUE(TKVFile::ReadBytes(Path("image.bin"), large, count));
    EXPECT_EQ(count, 5);
    EXPECT_EQ(large, RegisterImage(std::vector<std::uint8_t>{1, 2, 3, 4, 5, 0, 0}));
}

TEST_F(FolderTest, ReadBytesOfAMissingFileIsFalse)
{
    RegisterImage bytes(3);
    int count = -1;
    EXPECT_FALSE(TKVFile::ReadBytes(Path("missing.bin"), bytes, count));
    // A failed read still sets count to 0.
    EXPECT_EQ(count, 0);
}

TEST_F(FolderTest, WriteBytesWritesElementsOneToCount)
{
    const RegisterImage bytes(std::vector<std::uint8_t>{1, 2, 3, 4});
    // Count caps the bytes written, and a count past the image's size writes only its four bytes.
    // A count of 0 still creates an empty file. A missing folder makes the call return false.
    EXPECT_TRUE(TKVFile::WriteBytes(Path("a.bin"), bytes, 3));
    EXPECT_EQ(Content("a.bin"), QByteArray("\x01\x02\x03", 3));
    EXPECT_TRUE(TKVFile::WriteBytes(Path("b.bin"), bytes, 10));
    EXPECT_EQ(Content("b.bin"), QByteArray("\x01\x02\x03\x04", 4));
    EXPECT_TRUE(TKVFile::WriteBytes(Path("c.bin"), bytes, 0));
    EXPECT_TRUE(QFile::exists(Path("c.bin")));
    EXPECT_TRUE(Content("c.bin").isEmpty());
    EXPECT_FALSE(TKVFile::WriteBytes(Path("no/such/folder.bin"), bytes, 3));
}

TEST_F(FolderTest, ListFilesSortsByLeadingNumberKeepingFileSystemOrder)
{
    for (const char *name : {"10-3M0057.DAT", "3M0057.DAT", "2-3M0057.DAT", "3M0058.DAT",
                             "2-3M0058.DAT", "1-3M0057.DAT", "notes.TXT"})
        Touch(name);

    // The unsorted listing has the same names as GetFiles, in the folder's own order; notes.TXT is
    // left out, which leaves six.
    const QStringList unsorted = ListFiles(dir.path(), "*.DAT", false);
    EXPECT_EQ(Sorted(unsorted), Sorted(TKVDirectory::GetFiles(dir.path(), "*.DAT")));
    EXPECT_EQ(unsorted.size(), 6);

    const QStringList sorted = ListFiles(dir.path(), "*.DAT", true);
    ASSERT_EQ(Sorted(sorted), Sorted(unsorted));
    std::vector<int> numbers;
    for (const QString &name : sorted)
        numbers.push_back(LeadingNumber(name));
    // Names without a leading number get -1 and come first.
    EXPECT_EQ(numbers, std::vector<int>({-1, -1, 1, 2, 2, 10}));
    // Equal numbers keep the order the folder listing gave them.
    for (int i = 0; i + 1 < sorted.size(); ++i) {
        if (LeadingNumber(sorted[i]) == LeadingNumber(sorted[i + 1])) {
            EXPECT_LT(unsorted.indexOf(sorted[i]), unsorted.indexOf(sorted[i + 1]));
        }
    }
}

TEST_F(FolderTest, GetFileVersionTextOfTheProgramAndOfOtherFiles)
{
    // An empty path stands for the program itself, whose version text comes from the build's major
    // and minor numbers.
    EXPECT_EQ(GetFileVersionText(""), FormatVersionText(PELAGON_VERSION_MAJOR, PELAGON_VERSION_MINOR));

    Touch("tool");
    // Another file's version is read from a sidecar with ".version" appended to its name; with no
    // sidecar the text is empty.
    EXPECT_EQ(GetFileVersionText(Path("tool")), "");
    // The sidecar's first two numbers are formatted like the program's version, so 4.7 gives 4.07
    // and 4.12.3 gives 4.12. A lone number, a non-number or an empty file gives empty text.
    const std::vector<std::pair<QByteArray, QString>> cases = {
        {"4.7", "4.07"}, {"4.12", "4.12"}, {"4.12.3\n", "4.12"}, {"4", ""}, {"4.x", ""}, {"", ""},
    };
    for (const auto &[sidecar, text] : cases) {
        Touch("tool.version", sidecar);
        EXPECT_EQ(GetFileVersionText(Path("tool")), text) << sidecar.toStdString();
    }
}

TEST_F(FolderTest, GetFileVersionTextOfAMissingFileRaises)
{
    const QString missing = Path("missing.exe");
    try {
        GetFileVersionText(missing);
        FAIL() << "no exception";
    } catch (const EKelvaraError &error) {
        // Unlike a file without a sidecar, a missing file throws, and the message quotes its full
        // path.
        EXPECT_EQ(error.Message(), "File not found '" + missing + "'.");
    }
}

class OpenWithShellTest : public FolderTest {
protected:
    void SetUp() override
    {
        // Every URL asked for is recorded, and the opener answers with opens, so a test can act as
        // if no program is associated with the file.
        previous = SetShellOpener([this](const QUrl &url) {
            opened.append(url);
            return opens;
        });
    }
    void TearDown() override { SetShellOpener(previous); }

    QUrl Url(const QString &path) const { return QUrl::fromLocalFile(path); }

    TShellOpener previous;
    QList<QUrl> opened;
    bool opens = true;
};

TEST_F(OpenWithShellTest, OpensTheFile)
{
    Touch("manual.pdf");
    EXPECT_EQ(OpenWithShell(Path("manual.pdf")), "");
    EXPECT_EQ(opened, QList<QUrl>({Url(Path("manual.pdf"))}));
}

TEST_F(OpenWithShellTest, WithoutAnAssociatedProgramOpensTheFolder)
{
    Touch("data.xyz");
    opens = false;
    EXPECT_EQ(OpenWithShell(Path("data.xyz")),
              "There is no application associated with the given file name extension.");
    // After opening the file fails, its folder is opened, so both URLs are recorded.
    EXPECT_EQ(opened, QList<QUrl>({Url(Path("data.xyz")), Url(dir.path())}));
}

TEST_F(OpenWithShellTest, AMissingFileOpensItsFolder)
{
    // A missing file is never passed to the opener; only its folder is.
    EXPECT_EQ(OpenWithShell(Path("missing.pdf")), "The specified file was not found.");
    EXPECT_EQ(opened, QList<QUrl>({Url(dir.path())}));
}

TEST_F(OpenWithShellTest, AMissingFolderOpensNothing)
{
    // When the folder is missing as well, nothing is opened.
    EXPECT_EQ(OpenWithShell(Path("Hlp/missing.pdf")), "The specified path was not found.");
    EXPECT_TRUE(opened.isEmpty());
}

// Runs step on a thread of its own that has given up root's right to read any
// file; capabilities belong to a thread, so the rest of the tests keep theirs.
template <class Step>
void WithoutReadOverride(Step step)
{
    std::thread worker([&step] {
        // Version 3 headers use two data structs to hold the capability bits, and pid 0 means the
        // calling thread.
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        if (syscall(SYS_capget, &header, data) == 0) {
            // Both capabilities are numbered below 32 and so sit in the first struct; clearing the
            // mask in the second struct changes nothing.
            constexpr std::uint32_t overrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
            for (__user_cap_data_struct &set : data) {
                set.effective &= ~overrides;
                set.permitted &= ~overrides;
                set.inheritable &= ~overrides;
            }
            // If capget or capset fails the step runs anyway, and the readability assertion inside
            // it shows the outcome.
            syscall(SYS_capset, &header, data);
        }
        // The step runs on the worker thread, so a fatal assertion in it ends only the lambda.
        step();
    });
    worker.join();
}

TEST_F(OpenWithShellTest, AnUnreadableFileIsDenied)
{
    Touch("secret.pdf");
    // Empty permissions remove every read bit; that only matters once the override capabilities
    // are gone.
    QFile::setPermissions(Path("secret.pdf"), QFileDevice::Permissions());
    WithoutReadOverride([this] {
        ASSERT_FALSE(QFileInfo(Path("secret.pdf")).isReadable());
        EXPECT_EQ(OpenWithShell(Path("secret.pdf")),
                  "The operating system denied access to the specified file.");
    });
    // Checked on the test thread after join: the unreadable file never reaches the opener, only
    // its folder does.
    EXPECT_EQ(opened, QList<QUrl>({Url(dir.path())}));
}

} // namespace
