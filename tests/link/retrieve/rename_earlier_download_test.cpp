// Keeping an earlier download of a sequence under the first free number.
#include "link/retrieve/retrieve_job.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelagon {
namespace {

// Each test gets a fresh, empty temporary folder, so every name it checks was created by that
// test.
class RenameEarlierDownloadTest : public ::testing::Test {
protected:
    // A failed ASSERT here returns only from this helper; the test goes on with the file missing.
    void Write(const QString &name, const QByteArray &bytes)
    {
        QFile file(dir_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray Read(const QString &name) const
    {
        QFile file(dir_.filePath(name));
        // A missing file reads as a marker that cannot equal any written content, so a failed
        // comparison shows what is absent.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // The .MIT report and the numbered names "N#12C0057.DAD" are all derived from this one path.
    QString Dad() const { return dir_.filePath(QStringLiteral("12C0057.DAD")); }

    QTemporaryDir dir_;
};

TEST_F(RenameEarlierDownloadTest, NothingToKeepIsNoFault)
{
    QString keptAs = QStringLiteral("x");
    // With no download present the call succeeds, clears keptAs and creates nothing.
    EXPECT_TRUE(RenameEarlierDownload(Dad(), nullptr, &keptAs));
    EXPECT_EQ(keptAs, QString());
    EXPECT_TRUE(QDir(dir_.path()).isEmpty());
}

// Number 1 is taken by a .DAD and number 2 by a .MIT, so 3 is the first number free for both
// files; the pair always moves together.
TEST_F(RenameEarlierDownloadTest, TheDownloadAndItsReportTakeTheFirstNumberBothLeaveFree)
{
    Write("12C0057.DAD", "1\r\n");
    Write("12C0057.MIT", "report 1");
    Write("1#12C0057.DAD", "older");
    // A report left alone under number 2 is not overwritten either.
    Write("2#12C0057.MIT", "older report");

    QString keptAs;
    EXPECT_TRUE(RenameEarlierDownload(Dad(), nullptr, &keptAs));

    EXPECT_EQ(keptAs, dir_.filePath(QStringLiteral("3#12C0057.DAD")));
    EXPECT_EQ(Read("3#12C0057.DAD"), "1\r\n");
    EXPECT_EQ(Read("3#12C0057.MIT"), "report 1");
    EXPECT_EQ(Read("1#12C0057.DAD"), "older");
    EXPECT_EQ(Read("2#12C0057.MIT"), "older report");
    EXPECT_FALSE(QFile::exists(Dad()));
}

// With 1# to 100# all taken, the move is refused, the download stays in place and 101# is never
// tried.
TEST_F(RenameEarlierDownloadTest, WithEveryNumberTakenTheDownloadStaysWhereItIsAndTheReasonIsNamed)
{
    Write("12C0057.DAD", "1\r\n");
    for (int k = 1; k <= 100; ++k)
        Write(QString::number(k) + QStringLiteral("#12C0057.DAD"), "older");
    const QString expected = QStringLiteral("Cannot keep the earlier download \"") + Dad() +
                             QStringLiteral("\": the numbers 1# to 100# of 12C0057.DAD and 12C0057.MIT are all taken");

    QString checked;
    QString renamed;
    // Checking alone gives the same message as trying to rename, so a caller can refuse before it
    // starts a download.
    EXPECT_FALSE(EarlierDownloadCanBeKept(Dad(), &checked));
    EXPECT_FALSE(RenameEarlierDownload(Dad(), &renamed));

    EXPECT_EQ(checked, expected);
    EXPECT_EQ(renamed, expected);
    EXPECT_EQ(Read("12C0057.DAD"), "1\r\n");
    EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("101#12C0057.DAD"))));
}

TEST_F(RenameEarlierDownloadTest, AnInterruptedDownloadIsKeptUnderTheFirstFreeNumber)
{
    QString keptAs;
    QString error;
    // Only the .part file is moved; with none present this succeeds and keptAs stays empty.
    EXPECT_TRUE(KeepInterruptedDownload(Dad(), &keptAs, &error));
    EXPECT_EQ(keptAs, QString());
    Write("12C0057.DAD.part", "5\r\n");
    Write("1#12C0057.DAD.part", "older");

    EXPECT_TRUE(KeepInterruptedDownload(Dad(), &keptAs, &error));
    EXPECT_EQ(keptAs, dir_.filePath(QStringLiteral("2#12C0057.DAD.part")));

    EXPECT_EQ(Read("2#12C0057.DAD.part"), "5\r\n");
    EXPECT_EQ(Read("1#12C0057.DAD.part"), "older");
    EXPECT_FALSE(QFile::exists(Dad() + QStringLiteral(".part")));

    // With every number taken it stays and nothing may be downloaded over it.
    Write("12C0057.DAD.part", "6\r\n");
    // Together with the 1# and 2# files already present, this fills every number from 1 to 100.
    for (int k = 3; k <= 100; ++k)
        Write(QString::number(k) + QStringLiteral("#12C0057.DAD.part"), "older");
    EXPECT_FALSE(KeepInterruptedDownload(Dad(), &keptAs, &error));
    EXPECT_EQ(keptAs, QString());
    EXPECT_EQ(error, QStringLiteral("Cannot keep the interrupted download \"") + Dad() +
                         QStringLiteral(".part\": the numbers 1# to 100# of 12C0057.DAD.part are all taken"));
    EXPECT_EQ(Read("12C0057.DAD.part"), "6\r\n");
}

} // namespace
} // namespace pelagon
