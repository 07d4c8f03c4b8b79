/*
 * Checks the channel file writers by building rows in memory, saving them with given format
 * settings and comparing the bytes on disk line by line or as a whole. TA90File is the fixed
 * eight-channel form with trend type 90, and TChannelFile takes its channels from DefineChannel.
 * The tests pin the layout: numbered header tags, the row number, the time text, one rounded value
 * per channel, and CRLF line ends. They also pin the failure path, where SaveToFile returns false
 * and ErrorText holds the reason.
 */
#include "conversion/families/channel_file.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace pelagon {
namespace {

// Returns an empty array when the file cannot be opened, so a missing file fails the later
// comparison instead of aborting the test.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ChannelFile, A90HeaderAndRows)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("0T0031.A90"));
    TA90File file(QStringLiteral("Tessel 31"), path);
    // LastIndex is zero-based and -1 before the first AddRow.
    EXPECT_EQ(file.LastIndex(), -1);
    EXPECT_EQ(file.TrendType(), 90);

    // SetValue writes into the row added last, and values are rounded on output: 10.4 x (1..8)
    // gives 10.4, 20.8, 31.2, 41.6, 52.0, 62.4, 72.8 and 83.2, written as 10 21 31 42 52 62 73 83.
    file.AddRow(QStringLiteral("04-03-2021 10:00:00"));
    for (int i = 0; i < 8; ++i)
        file.SetValue(i, 10.4L * (i + 1));
    // Channels 1 to 6 of this row are never set and are written as 0.
    file.AddRow(QStringLiteral("04-03-2021 10:00:01"));
    file.SetValue(0, -2.5L); // half to even: -2
    file.SetValue(7, 3.5L);  // 4
    // Index 8 is past the eight channels and must be ignored, leaving the row at eight values.
    file.SetValue(8, 99);    // no ninth channel
    EXPECT_EQ(file.LastIndex(), 1);

    // The header date follows ShortDateFormat with each '/' written as DateSeparator, so 5 March
    // 2021 appears as 05.03.2021; the row time texts are written exactly as given to AddRow.
    TFormatSettings settings;
    settings.DecimalSeparator = u',';
    settings.DateSeparator = u'.';
    settings.TimeSeparator = u':';
    settings.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    ASSERT_TRUE(file.SaveToFile(EncodeDateTime(2021, 3, 5, 14, 7, 9, 0), settings)) << file.ErrorText().toStdString();

    // Header tags are not consecutive: channel tags run #9, #10, #14, #18, #22 to #25, and #30
    // closes the header. Columns is 10, the row number plus the time text plus eight channels.
    // Rows are numbered from 1.
    const QByteArray expected = QByteArray("#0\tDate-time:\t05.03.2021 14:07:09\r\n"
                                           "#1\tRecorder:\tTessel 31\r\n"
                                           "#2\tFile type:\t1\r\n"
                                           "#3\tColumns:\t10\r\n"
                                           "#4\tChannels:\t8\r\n"
                                           "#5\tField separation:\t0\r\n"
                                           "#6\tDecimal point:\t,\r\n"
                                           "#7\tDate def.:\t.\r\n"
                                           "#8\tTime def.:\t:\r\n"
                                           "#9\tChannel 1:\tXYZ(\xB0)\tX(\xB0)\t0\t1\r\n"
                                           "#10\tChannel 2:\tXYZ(\xB0)\tY(\xB0)\t0\t1\r\n"
                                           "#14\tChannel 3:\tXYZ(\xB0)\tZ(\xB0)\t0\t1\r\n"
                                           "#18\tChannel 4:\tXYZcor(\xB0)\tXc(\xB0)\t0\t1\r\n"
                                           "#22\tChannel 5:\tXYZcor(\xB0)\tYc(\xB0)\t0\t1\r\n"
                                           "#23\tChannel 6:\tXYZcor(\xB0)\tZc(\xB0)\t0\t1\r\n"
                                           "#24\tChannel 7:\tSUM\tSum(\xB0)\t0\t1\r\n"
                                           "#25\tChannel 8:\tSUMcor\tSumCor(\xB0)\t0\t1\r\n"
                                           "#30\tTrend Type Number:\t90\r\n"
                                           "1\t04-03-2021 10:00:00\t10\t21\t31\t42\t52\t62\t73\t83\r\n"
                                           "2\t04-03-2021 10:00:01\t-2\t0\t0\t0\t0\t0\t0\t4\r\n");
    EXPECT_EQ(ReadAll(path), expected);
}

// Ten channels are defined and only index 8 gets the flag and two decimals; every other channel
// keeps zero decimals.
TEST(ChannelFile, NinthChannelTagSecondAxisAndDecimals)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nine.txt"));
    TChannelFile file(QStringLiteral("R"), path);
    for (int i = 0; i < 10; ++i)
        file.DefineChannel(i, QStringLiteral("C%1").arg(i + 1), QStringLiteral("G"), i == 8, i == 8 ? 2 : 0);
    file.AddRow(QStringLiteral("t"));
    // With two decimals and the default settings' point, 1.005 is written as 1.00, as the expected
    // row shows.
    file.SetValue(8, 1.005L);
    ASSERT_TRUE(file.SaveToFile(EncodeDate(2021, 3, 5), DefaultFormatSettings()));

    const QList<QByteArray> lines = ReadAll(path).split('\n');
    // The file type stays 1 for the generic file as well.
    EXPECT_EQ(lines[2], "#2\tFile type:\t1\r");
    // 12 columns: the row number, the time text and the ten defined channels.
    EXPECT_EQ(lines[3], "#3\tColumns:\t12\r");
    // Only nine channels have a tag; the tenth value is still in the row.
    EXPECT_EQ(lines[17], "#32\tChannel 9:\tG\tC9\t2\t2\r");
    // A TChannelFile writes trend type 0 where TA90File writes 90.
    EXPECT_EQ(lines[18], "#30\tTrend Type Number:\t0\r");
    EXPECT_EQ(lines[19], "1\tt\t0\t0\t0\t0\t0\t0\t0\t0\t1.00\t0\r");
}

// 2050 rows go past a multiple of 1024, and the row numbers must keep counting on without
// restarting.
TEST(ChannelFile, RowsNumberedOnAcrossBlocks)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("many.A90"));
    TA90File file(QString(), path);
    for (int i = 0; i < 2050; ++i) {
        file.AddRow(QString::number(i));
        file.SetValue(0, i);
    }
    ASSERT_TRUE(file.SaveToFile(EncodeDate(2021, 3, 5), DefaultFormatSettings()));
    const QList<QByteArray> lines = ReadAll(path).split('\n');
    // 18 header lines, 2050 rows, and one empty piece after the final line end that split('\n')
    // leaves.
    ASSERT_EQ(lines.size(), 18 + 2050 + 1);
    // lines[18 + 1024] is the 1025th row: number 1025, time text "1024" and value 1024 in the
    // first channel.
    EXPECT_EQ(lines[18 + 1024], "1025\t1024\t1024\t0\t0\t0\t0\t0\t0\t0\r");
    EXPECT_EQ(lines[18 + 2049], "2050\t2049\t2049\t0\t0\t0\t0\t0\t0\t0\r");
}

TEST(ChannelFile, EmptyFileWritesTheWholeHeaderAndNoRows)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty.A90"));
    TA90File file(QStringLiteral("R"), path);
    ASSERT_TRUE(file.SaveToFile(EncodeDate(2021, 3, 5), DefaultFormatSettings()));
    const QList<QByteArray> lines = ReadAll(path).split('\n');
    ASSERT_EQ(lines.size(), 18 + 1); // the header, then the empty rest after its last line end
    EXPECT_EQ(lines[1], "#1\tRecorder:\tR\r");
    // lines[17] is the last header line, so nothing but the empty tail follows it.
    EXPECT_EQ(lines[17], "#30\tTrend Type Number:\t90\r");
    EXPECT_TRUE(lines[18].isEmpty());
}

TEST(ChannelFile, UnwritableFileReportsFailure)
{
    // The folder does not exist, so opening the file for writing fails.
    TA90File file(QString(), QStringLiteral("/nonexistent-folder/x.A90"));
    file.AddRow(QStringLiteral("t"));
    EXPECT_FALSE(file.SaveToFile(EncodeDate(2021, 3, 5), DefaultFormatSettings()));
    EXPECT_FALSE(file.ErrorText().isEmpty());
}

} // namespace
} // namespace pelagon
