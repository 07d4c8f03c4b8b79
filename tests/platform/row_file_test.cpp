#include "platform/row_file.h"
#include "platform/write_fault.h"
#include "support/file_contents.h"
#include "support/full_disk.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace pelagon {
namespace {

class RowFileTest : public ::testing::Test {
protected:
    QString PathOf(const char *name) const { return folder.filePath(QString::fromLatin1(name)); }

    static QByteArray Contents(const QString &path) { return test::FileContents(path); }

    QTemporaryDir folder;
};

// However the system refuses a row, the file ends at the last whole row and
// the text names the file and the system's reason.
TEST_F(RowFileTest, ARefusedRowLeavesTheFileAtItsLastWholeRow)
{
    struct Case {
        const char *Name;
        qint64 BytesKept;
        int Error;
        const char *Reason;
    };
    const Case cases[] = {
        {"taken in part", 5, ENOSPC, "No space left on device"},
        {"refused whole", 0, ENOSPC, "No space left on device"},
        {"all but its line end", 9, EFBIG, "File too large"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = PathOf("run.ONL");
        RowFile file;
        ASSERT_TRUE(file.create(path)) << file.errorText().toStdString();
        ASSERT_TRUE(file.append(std::string_view("1\tfirst\r\n")));
        {
            const ScopedWriteFault fault({QStringLiteral("run.ONL"), 1, c.BytesKept, c.Error});
            EXPECT_FALSE(file.append(std::string_view("2\tsecond\r\n")));
        }
        EXPECT_EQ(file.errorText(), QStringLiteral("Cannot write file \"%1\": %2").arg(path, QLatin1String(c.Reason)));
        EXPECT_EQ(Contents(path), QByteArray("1\tfirst\r\n"));
        // The disk has room again: the next row follows the last whole one.
        EXPECT_TRUE(file.append(std::string_view("3\tthird\r\n")));
        EXPECT_EQ(Contents(path), QByteArray("1\tfirst\r\n3\tthird\r\n"));
    }
}

// A real disk that fills in the middle of a row: the system takes the bytes
// that fit in the file's last page and refuses the rest.
TEST_F(RowFileTest, ARowThatStraddlesTheLastFreeByteOfAFullDiskIsCutOff)
{
    const QString small = folder.filePath(QStringLiteral("small"));
    test::ScopedTmpfs disk(small, 64 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.SkipReason();
    const QString path = small + QStringLiteral("/run.ONL");
    RowFile file;
    ASSERT_TRUE(file.create(path));
    // 4090 bytes: six are left in the file's page.
    const QByteArray start = QByteArray(4088, 'x') + "\r\n";
    ASSERT_TRUE(file.append(start));
    ASSERT_TRUE(disk.Fill());
    EXPECT_FALSE(file.append(std::string_view("  116\t17.12.26 01:22:51\t  20,26\r\n")));
    EXPECT_EQ(file.errorText(), QStringLiteral("Cannot write file \"%1\": No space left on device").arg(path));
    const QByteArray after = Contents(path);
    EXPECT_EQ(after.size(), 4090);
    EXPECT_TRUE(after == start) << "ends with \"" << after.right(8).toStdString() << '"';
}

TEST_F(RowFileTest, CreateEmptiesAndAppendKeeps)
{
    const QString path = PathOf("log.txt");
    RowFile file;
    ASSERT_TRUE(file.create(path));
    ASSERT_TRUE(file.append(QByteArray("old\r\n")));
    file.close();
    EXPECT_TRUE(AppendRowsToFile(path, QByteArray("new\r\n")));
    EXPECT_EQ(Contents(path), QByteArray("old\r\nnew\r\n"));
    ASSERT_TRUE(file.create(path));
    EXPECT_EQ(Contents(path), QByteArray());

    const QString fresh = PathOf("fresh.txt");
    EXPECT_TRUE(AppendRowsToFile(fresh, QByteArray("one\r\n")));
    EXPECT_EQ(Contents(fresh), QByteArray("one\r\n"));
}

TEST_F(RowFileTest, AFileThatCannotBeMadeOrIsClosedIsNamedWithTheReason)
{
    const QString missing = PathOf("gone/run.ONL");
    RowFile file;
    EXPECT_FALSE(file.create(missing));
    EXPECT_EQ(file.errorText(), QStringLiteral("Cannot create file \"%1\": No such file or directory").arg(missing));
    QString error;
    EXPECT_FALSE(AppendRowsToFile(missing, QByteArray("row\r\n"), &error));
    EXPECT_EQ(error, QStringLiteral("Cannot create file \"%1\": No such file or directory").arg(missing));

    const QString path = PathOf("run.ONL");
    ASSERT_TRUE(file.create(path));
    file.close();
    EXPECT_FALSE(file.append(std::string_view("row\r\n")));
    EXPECT_EQ(file.errorText(), QStringLiteral("Cannot write file \"%1\": the file is closed").arg(path));
}

// Only a file it made is removed: one it appended to is another's.
TEST_F(RowFileTest, RemoveCreatedTakesOnlyTheFileItMade)
{
    const QString made = PathOf("made.ONL");
    RowFile file;
    ASSERT_TRUE(file.create(made));
    file.removeCreated();
    EXPECT_FALSE(QFile::exists(made));

    const QString kept = PathOf("kept.log");
    ASSERT_TRUE(AppendRowsToFile(kept, QByteArray("earlier\r\n")));
    ASSERT_TRUE(file.openForAppend(kept));
    file.removeCreated();
    EXPECT_EQ(Contents(kept), QByteArray("earlier\r\n"));

    // Rows refused whole: a file made for them goes, one that was there stays.
    const ScopedWriteFault full({QStringLiteral(".log"), 1, 3});
    const QString fresh = PathOf("fresh.log");
    QString error;
    EXPECT_FALSE(AppendRowsToFile(fresh, QByteArray("header\r\nrow\r\n"), &error));
    EXPECT_EQ(error, QStringLiteral("Cannot write file \"%1\": No space left on device").arg(fresh));
    EXPECT_FALSE(QFile::exists(fresh));
    EXPECT_FALSE(AppendRowsToFile(kept, QByteArray("row\r\n")));
    EXPECT_EQ(Contents(kept), QByteArray("earlier\r\n"));
}

} // namespace
} // namespace pelagon
