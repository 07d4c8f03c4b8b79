/*
 * Tests the plain-text report builder and its file writer: head lines giving the file name, the
 * application title and a time stamp; label lines padded so their colons line up; dash and empty
 * lines; and writing lines to disk as Latin-1 with CRLF endings. The head reads the global
 * application title, so the fixture sets a known title before each test and clears it afterwards
 * so later suites see no title.
 */
#include "core/reports/report_text.h"

#include "core/util/application_title.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelagon {
namespace {

class ReportTextTest : public ::testing::Test {
protected:
    void SetUp() override { SetApplicationTitle(QStringLiteral("Pelagon 4.00")); }
    void TearDown() override { SetApplicationTitle(QString()); }
};

TEST_F(ReportTextTest, HeadNamesTheFileTheProgramAndTheTimeOnTabLedLines)
{
    TReportText report;
    const TDateTime now = EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);
    // With no fourth argument the time line gets the label "File creation Date & Time: ". The
    // second call passes its own label, which replaces that default completely.
    AppendReportHead(report, QStringLiteral("/data/123.RCI"), now);
    AppendReportHead(report, QStringLiteral("/data/123.RIT"), now, QStringLiteral("Date & Time: "));
    // The expected stamp comes from the same formatter with the same pattern, so the test checks
    // where the time goes and not how the date is spelled.
    const QString stamp = FormatDateTime(u"ddddd tt", now);
    EXPECT_EQ(report.Lines(), (QStringList{"\tFilename: /data/123.RCI", "\tPelagon 4.00",
                                           "\tFile creation Date & Time: " + stamp, "\tFilename: /data/123.RIT",
                                           "\tPelagon 4.00", "\tDate & Time: " + stamp}));
}

TEST_F(ReportTextTest, LabelsOfOneWidthLineUpTheirColons)
{
    TReportText report;
    // The label is padded with spaces to the given width and then followed by ": ". For example,
    // "Recorder type" has 13 characters, so it gets 14 spaces to reach 27 before the colon.
    report.Labelled(QStringLiteral("Recorder type"), 27, QStringLiteral("Tessel hulma"));
    report.Labelled(QStringLiteral("Production date [dd:mm:yy]"), 27, QStringLiteral("01:02:03"));
    // A label longer than the width is neither cut nor padded, so its colon comes straight after
    // it.
    report.Labelled(QStringLiteral("A label longer than the width"), 5, QStringLiteral("x"));
    report.DashLine(3);
    report.EmptyLine();
    EXPECT_EQ(report.Lines(),
              (QStringList{"\tRecorder type              : Tessel hulma", "\tProduction date [dd:mm:yy] : 01:02:03",
                           "\tA label longer than the width: x", "\t---", ""}));
    // Text() ends every line with CRLF, the last one included, so the closing empty line adds a
    // bare "\r\n".
    EXPECT_EQ(report.Text(), "\tRecorder type              : Tessel hulma\r\n\tProduction date [dd:mm:yy] : "
                             "01:02:03\r\n\tA label longer than the width: x\r\n\t---\r\n\r\n");
}

TEST_F(ReportTextTest, WritesLatin1LinesWithCrLf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("1.RCI"));
    ASSERT_TRUE(WriteReportFile(path, QStringList{QStringLiteral("\tT (°C): 1"), QString()}));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The degree sign is written as its single Latin-1 byte, and the empty last line still gets
    // its own CRLF.
    EXPECT_EQ(file.readAll(), QByteArray("\tT (\xB0" "C): 1\r\n\r\n"));
}

TEST_F(ReportTextTest, AnUnwritableFileIsAFailure)
{
    QTemporaryDir dir;
    // The subdirectory does not exist in the fresh temporary directory, so the file cannot be
    // opened and the writer reports false instead of creating the directory.
    EXPECT_FALSE(WriteReportFile(dir.filePath(QStringLiteral("missing/1.RCI")), QStringList{QStringLiteral("x")}));
}

} // namespace
} // namespace pelagon
