/*
 * Tests ProposeSaveWindowFile, which picks the folder and the first unused numbered name for
 * saving a chart window's data, and WriteWindowData, which copies a data file's header with a
 * fresh date line and only the visible rows. Naming takes a callback that says whether a name
 * exists, so it runs without a disk. The writing tests build a small source file in a temporary
 * folder.
 */
#include "charts/save_window/save_window_data.h"

#include "core/util/kelvara_utils.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelagon {
namespace {

// One naming case: the table's path, the names the callback reports as taken, and the expected
// folder and file name.
struct NamingCase {
    const char *Table;
    std::vector<const char *> Existing;
    const char *Folder;
    const char *Proposed;
};

class SaveWindowNaming : public ::testing::TestWithParam<NamingCase> {};

// Numbering starts at 1 and passes each taken name, so with 1$ and 2$ taken the proposal is 3$.
TEST_P(SaveWindowNaming, ProposesTheFirstFreeNumber)
{
    const NamingCase &c = GetParam();
    QSet<QString> existing;
    for (const char *name : c.Existing)
        existing.insert(QString::fromLatin1(name));
    const TSaveWindowProposal proposal = ProposeSaveWindowFile(
        QString::fromLatin1(c.Table), [&](const QString &name) { return existing.contains(name); });
    EXPECT_EQ(proposal.Folder, QString::fromLatin1(c.Folder));
    EXPECT_EQ(proposal.FileName, QString::fromLatin1(c.Proposed));
}

// 12T1234 and 0012T1234 both go to a sub-folder 12, with leading zeros dropped. A name that
// already has a prefix, or is all digits, stays in /F. The ".ONLINE" case keeps only its last
// three letters, ".INE".
INSTANTIATE_TEST_SUITE_P(
    Names, SaveWindowNaming,
    ::testing::Values(NamingCase{"/F/1$12T1234.DAT", {"/F/1$12T1234.DAT"}, "/F", "/F/2$12T1234.DAT"},
                    NamingCase{"/F/1$12T1234.DAT", {"/F/1$12T1234.DAT", "/F/2$12T1234.DAT"}, "/F", "/F/3$12T1234.DAT"},
                    NamingCase{"/F/12T1234.DAT", {}, "/F/12", "/F/12/1$12T1234.DAT"},
                    NamingCase{"/F/0012T1234.DAT", {}, "/F/12", "/F/12/1$0012T1234.DAT"},
                    NamingCase{"/F/2-3M0057.DAT", {}, "/F", "/F/1$3M0057.DAT"},
                    // a "$" or "-" in front counts for nothing; no leading number, no sub-folder
                    NamingCase{"/F/$ABC.ONLINE", {}, "/F", "/F/1$$ABC.INE"},
                    NamingCase{"/F/1234.DAT", {}, "/F", "/F/1$1234.DAT"}));

// The source holds three header lines (date, recorder, series) and three readings, separated by CR
// LF. The target is the name a first save would take.
class WriteWindowDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        source = dir.filePath(QStringLiteral("12T1234.DAT"));
        target = dir.filePath(QStringLiteral("1$12T1234.DAT"));
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#0\tDate-time:\t01.01.26 00:00:00\r\n#1\tRecorder:\t12T1234\r\n##\tSeries\t0\tT\tclRed\t0\tT\t2\r\n"
                   "1\t10.12.26 00:00:00\t1.00\r\n2\t10.12.26 00:01:00\t2.00\r\n3\t10.12.26 00:02:00\t3.00\r\n");
    }
    QString Written() const
    {
        QFile file(target);
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }

    QTemporaryDir dir;
    QString source;
    QString target;
    // Fixed date and time formats keep the expected strings independent of the default settings.
    TFormatSettings settings = [] {
        TFormatSettings s = DefaultFormatSettings();
        s.ShortDateFormat = QStringLiteral("dd.mm.yy");
        s.LongTimeFormat = QStringLiteral("hh:nn:ss");
        return s;
    }();
    // The written date line must show this moment, 13.12.26 01:02:03, in place of the source's
    // date.
    TDateTime now = EncodeDateTime(2026, 12, 13, 1, 2, 3, 0);
};

TEST_F(WriteWindowDataTest, AllPointsVisibleCopiesEveryLineWithAFreshDateLine)
{
    // The range is inclusive: {0, 2} covers all three readings.
    WriteWindowData(source, target, {0, 2}, now, settings);
    EXPECT_EQ(Written(), QStringLiteral("#0\tDate-time:\t13.12.26 01:02:03\r\n#1\tRecorder:\t12T1234\r\n"
                                        "##\tSeries\t0\tT\tclRed\t0\tT\t2\r\n1\t10.12.26 00:00:00\t1.00\r\n"
                                        "2\t10.12.26 00:01:00\t2.00\r\n3\t10.12.26 00:02:00\t3.00\r\n"));
}

TEST_F(WriteWindowDataTest, OnlyTheVisibleRowsAreWritten)
{
    // {1, 1} is the second reading alone, after the unchanged series header line.
    WriteWindowData(source, target, {1, 1}, now, settings);
    EXPECT_TRUE(Written().endsWith(QStringLiteral("T\t2\r\n2\t10.12.26 00:01:00\t2.00\r\n")));
    // {5, 4} is empty because its last row comes before its first, so only the header is written.
    WriteWindowData(source, target, {5, 4}, now, settings);
    EXPECT_TRUE(Written().endsWith(QStringLiteral("T\t2\r\n")));
}

TEST_F(WriteWindowDataTest, AMissingFileIsNamed)
{
    // A missing source throws EKelvaraError naming the file, and no target is left behind.
    try {
        WriteWindowData(dir.filePath(QStringLiteral("none.DAT")), target, {0, 2}, now, settings);
        FAIL() << "no error";
    } catch (const EKelvaraError &error) {
        EXPECT_TRUE(error.Message().contains(QStringLiteral("none.DAT")));
    }
    EXPECT_FALSE(QFile::exists(target));
}

} // namespace
} // namespace pelagon
