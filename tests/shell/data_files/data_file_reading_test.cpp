/*
 * Tests reading a data file. ReadDataFileHeader walks the "#" tag lines from a TDataLineReader and
 * fills a TDataFileReading state, the logger type and the table; it also keeps the first data
 * line. ApplyDataFileFormat sets separators and date order from preferences, and
 * DetectDataFileFormat adjusts them to a data line. ReadDataRows then parses the rows into a TData
 * using that state. TDataLineReader is also tested on its own, for lines that span its blocks, for
 * its byte counts and for rewinding.
 */
#include "shell/data_files/data_file_format.h"
#include "shell/data_files/data_line_reader.h"
#include "shell/data_files/data_row_parser.h"

#include "core/results/data_table.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace pelagon {
namespace {

struct HeaderRead {
    TDataFileReading State;
    TData Table;
    // The type starts as VostrelOrviNr, which the no-header test expects to find unchanged.
    TLoggerType Type = VostrelOrviNr;
    std::string FirstDataLine;
};

// By default the state is set up for two channels, and the reader works on the text in memory.
void ReadHeader(const std::string &text, HeaderRead &read, const TDataFilePrefs &prefs = {}, int channels = 2)
{
    TDataLineReader reader(text);
    ReadDataFileHeader(reader, read.FirstDataLine, read.Table, read.Type, read.State, prefs, channels);
}

TEST(DataFileHeader, HeaderLinesSetTheFormat)
{
    HeaderRead read;
    // Tags are recognised whatever their order, e.g. "#14" after "#10". The "\xb0" byte, read as
    // Latin-1, becomes the degree sign in the caption expected below.
    ReadHeader("#0\tDate-time:\t27.01.15 11:00:00\r\n"
               "#1\tRecorder:\t12A1234\r\n"
               "#2\tFile type:\t0\r\n"
               "#4\tChannels:\t12\r\n"
               "#5\tField separation:\t1\r\n"
               "#6\tDecimal point:\t0\r\n"
               "#7\tDate def.:\t1\t1\r\n"
               "#8\tTime def.:\t1\r\n"
               "#9\tChannel 1:\tTemperature(\xb0" "C)\tTemp.(\xb0" "C)\t3\t1\r\n"
               "#10\tChannel 2:\tPressure(bar)\tPress(bar)\tx\t2\r\n"
               "#14\tChannel 3:\tSalinity(psu)\tSal(psu)\t7\t1\r\n"
               "#11\tReconverted:\t1\r\n"
               "#20\tROC:\tfast change\r\n"
               "#30\tTrend Type Number:\t4\r\n"
               "##\tSeries\t0\tT\tclRed\t0\tT\t1\r\n"
               "#D\tData:\t3\r\n"
               "1 27.01.15 10.05.07 12,5 3\r\n",
               read);
    // The recorder "12A1234" gives VostrelCTDnr, whereas "12T1234" in the type table gives
    // VostrelOrviNr.
    EXPECT_EQ(read.Type, VostrelCTDnr);
    EXPECT_FALSE(read.State.JoinedDateTime);
    EXPECT_EQ(read.State.ChannelCount, 2); // only the last character of "12"
    // Traced from the tags: "#5" 1 gives a space, "#6" 0 gives a comma, "#7" 1 1 gives "mm.dd.yy"
    // with '/', and "#8" 1 gives '.' in times.
    EXPECT_EQ(read.State.FieldSeparator, u' ');
    EXPECT_EQ(read.State.DecimalSeparator, u',');
    EXPECT_EQ(read.State.DateFormat, QStringLiteral("mm.dd.yy"));
    EXPECT_EQ(read.State.DateSeparator, u'/');
    EXPECT_EQ(read.State.TimeSeparator, u'.');
    EXPECT_EQ(read.State.ChannelCaptions[0].LongCaption, QStringLiteral("Temperature(°C)"));
    EXPECT_EQ(read.State.ChannelCaptions[0].Decimals, 3);
    EXPECT_EQ(read.State.ChannelCaptions[1].ShortCaption, QStringLiteral("Press(bar)"));
    EXPECT_EQ(read.State.ChannelCaptions[1].Decimals, 2); // "x"
    EXPECT_TRUE(read.State.ChannelCaptions[1].SecondAxis);
    EXPECT_EQ(read.State.ChannelCaptions[2].Decimals, 5); // 7 counts as 5
    EXPECT_EQ(read.State.HeaderCorrectionsText, QStringLiteral("-Reconverted"));
    EXPECT_EQ(read.State.HeaderRocText, QStringLiteral("fast change"));
    EXPECT_EQ(read.State.TrendTypeNumber, 4);
    EXPECT_EQ(read.Table.HeaderLineCount(), 2);
    EXPECT_EQ(read.Table.ColumnCount(), 1);
    // The first line that is not a tag is kept without its CRLF, for the row reader to start from.
    EXPECT_EQ(read.FirstDataLine, "1 27.01.15 10.05.07 12,5 3");
    // The table's format settings take the same separators as the reading state.
    EXPECT_EQ(read.State.FormatSettings.DecimalSeparator, u',');
    EXPECT_EQ(read.State.FormatSettings.DateSeparator, u'/');
}

TEST(DataFileHeader, WithoutHeaderKeepsPreferencesAndFindsTheDecimalPoint)
{
    struct Case {
        const char *name;
        std::string text;
        QChar decimal;
    };
    // With no header, a point or comma in the last column decides the decimal separator. An
    // integer or an empty file keeps the ',' that the default preferences give.
    const Case cases[] = {
        {"point in last column", "1\t27.01.15 10:05:07\t12.345\r\n", u'.'},
        {"comma in last column", "1\t27.01.15 10:05:07\t12,345\r\n", u','},
        {"integer keeps preference", "1\t27.01.15 10:05:07\t12\r\n", u','},
        {"empty file", "", u','},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HeaderRead read;
        ReadHeader(c.text, read);
        EXPECT_EQ(read.Type, VostrelOrviNr);
        EXPECT_EQ(read.State.DecimalSeparator, c.decimal);
        EXPECT_EQ(read.State.ChannelCount, 2);
        // The captions have values even with no header, as channel 9's short caption shows.
        EXPECT_EQ(read.State.ChannelCaptions[8].ShortCaption, QStringLiteral("Mag.vec(nT)"));
    }
}

TEST(DataFileHeader, RecorderLineNamesTheType)
{
    struct Case {
        const char *line;
        TLoggerType type;
    };
    const Case cases[] = {
        {"#1\tRecorder:\t12T1234", VostrelOrviNr}, {"#1\tRecorder:\t3S1234", TesselCTDNr},
        {"#1\tRecorder:\t3V12", TesselHeartNr},    {"#1\tRecorder:\t3son12", TesselSonicNr},
        {"#1\tRecorder:\t3S3D12", TesselSonicNr},  {"#1\tRecorder:\t3XYZ", TesselSonicNr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        HeaderRead read;
        // Preset to a type that no case expects except the ones ending in TesselSonicNr, so the
        // other cases show that the recorder line changed it.
        read.Type = TesselSonicNr;
        ReadHeader(std::string(c.line) + "\n1\t2\n", read);
        EXPECT_EQ(read.Type, c.type);
    }
}

TEST(DataFileHeader, CorrectionLinesNameWhatWasApplied)
{
    struct Case {
        const char *lines;
        const char *corrections;
    };
    // A flag of 0 adds nothing, and "#17" and "#31" add text only when all their values are
    // present. Several lines join in file order with no separator. "#011" does not count as 11.
    const Case cases[] = {
        {"#11\tReconverted:\t1\r\n", "-Reconverted"},
        {"#11\tReconverted:\t0\r\n", ""},
        {"#12\tNo press. temp. corr.:\t1\r\n", "- No Pressure Temp. Cor."},
        {"#13\tPressure offset corr.:\t1\r\n", "- Pressure Offset Cor."},
        {"#21\tTemp. offset corr.:\t1\r\n", "- Temperature Offset Cor."},
        {"#21\tTemp. offset corr.:\t0\r\n", ""},
        {"#26\tSalinity linear correction:\tNst\t4\r\n", "- Linear Salinity adj."},
        {"#27\tPressure linear correction:\tNst\t0\r\n", "- Linear Press. adj."},
        {"#28\tPressure Linear Calc OCR:\t1\r\n", "- OCR Lin. Press. Calc."},
        {"#29\tTime linear correction:\tNst\t3\r\n", "- Time linear adj."},
        {"#17\tSalinity offset corr.:\t1\t0.25\r\n", "- Salinity offset corr:0.25"},
        {"#17\tSalinity offset corr.:\t0\t0.25\r\n", ""},
        {"#17\tSalinity offset corr.:\t1\r\n", ""},
        {"#31\tSalinity load corr.:\t1\t2.5\t3.5\r\n", "- Salinity load corr:2.5;3.5"},
        {"#31\tSalinity load corr.:\t1\t2.5\r\n", ""},
        {"#11\tReconverted:\t1\r\n#26\tSalinity linear correction:\tNst\t4\r\n#13\tP:\t1\r\n",
         "-Reconverted- Linear Salinity adj.- Pressure Offset Cor."},
        // A tag is read as the writers write it.
        {"#011\tReconverted:\t1\r\n", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines);
        HeaderRead read;
        ReadHeader(std::string(c.lines) + "1\t27.01.15 10:05:07\t1.5\r\n", read);
        EXPECT_EQ(read.State.HeaderCorrectionsText, QString::fromLatin1(c.corrections));
    }
}

TEST(DataFileHeader, EveryChannelTagAndTheFormatLines)
{
    HeaderRead read;
    // Traced: "#2" 1 joins date and time in one field, "#5" 0 gives a tab, "#7" '-' gives the date
    // separator '-', and "#8" 0 gives ':'.
    ReadHeader("#2\tFile type:\t1\r\n"
               "#5\tField separation:\t0\r\n"
               "#6\tDecimal point:\t;\r\n"
               "#7\tDate def.:\t-\r\n"
               "#8\tTime def.:\t0\r\n"
               "#9\tChannel 1:\tL1\tS1\t1\t1\r\n"
               "#10\tChannel 2:\tL2\tSalt\t2\t2\r\n"
               "#14\tChannel 3:\tL3\tS3\t3\t1\r\n"
               "#18\tChannel 4:\tL4\tS4\t4\t2\r\n"
               "#22\tChannel 5:\tL5\tS5\t5\t1\r\n"
               "#23\tChannel 6:\tL6\tS6\t0\t2\r\n"
               "#24\tChannel 7:\tL7\tS7\t1\t1\r\n"
               "#25\tChannel 8:\tL8\tS8\t2\t2\r\n"
               "#32\tChannel 9:\tL9\tS9\t3\t1\r\n"
               "#09\tChannel 1:\tnot read\tnot read\t0\t2\r\n"
               "#19\tLine colors:\t11\t12\t13\t4\r\n"
               "#30\tTrend Type Number:\t6\r\n"
               "#D\tData:\t7\r\n"
               "1\t27.01.15 10:05:07\t1.5\r\n",
               read, {}, 9);
    EXPECT_TRUE(read.State.JoinedDateTime);
    EXPECT_EQ(read.State.FieldSeparator, u'\t');
    EXPECT_EQ(read.State.DateSeparator, u'-');
    EXPECT_EQ(read.State.TimeSeparator, u':');
    EXPECT_EQ(read.State.TrendTypeNumber, 6);
    EXPECT_EQ(read.State.DeclaredRows, 7);
    // Channel k was given decimals k % 6 and axis 2 on even k; e.g. channel 6 reads "0" and
    // channel 7 reads "1". The late "#09" line is not read as channel 1.
    for (int k = 1; k <= 9; ++k) {
        SCOPED_TRACE(k);
        const TChannelCaption &channel = read.State.ChannelCaptions[static_cast<std::size_t>(k - 1)];
        EXPECT_EQ(channel.LongCaption, QStringLiteral("L%1").arg(k));
        EXPECT_EQ(channel.ShortCaption, k == 2 ? QStringLiteral("Salt") : QStringLiteral("S%1").arg(k));
        EXPECT_EQ(channel.Decimals, k % 6);
        EXPECT_EQ(channel.SecondAxis, k % 2 == 0);
    }
    // "#19" colours the first four; a short caption with "S" on channel 2
    // had given it colour 3 before.
    EXPECT_EQ(read.State.ChannelCaptions[0].LineColor, 11);
    EXPECT_EQ(read.State.ChannelCaptions[1].LineColor, 12);
    EXPECT_EQ(read.State.ChannelCaptions[2].LineColor, 13);
    EXPECT_EQ(read.State.ChannelCaptions[3].LineColor, 4);
    // Channel 5 is outside the four colours that "#19" sets and keeps 5.
    EXPECT_EQ(read.State.ChannelCaptions[4].LineColor, 5);
    EXPECT_EQ(read.Table.HeaderLineCount(), 1);
}

TEST(DataFileFormat, DetectTableOfLines)
{
    struct Case {
        const char *line;
        bool matches;
        QChar field;
        bool joined;
        QChar date;
        QString dateFormat;
        int channels;
        QChar decimal;
    };
    const QString dm = QStringLiteral("dd.mm.yy");
    const QString md = QStringLiteral("mm.dd.yy");
    const Case cases[] = {
        {"1\t13.05.26 10:00:00\t1.5\t2.5", true, u'\t', true, u'.', dm, 2, u'.'},
        {"1\t05.13.26 10:00:00\t1.5\t2.5", false, u'\t', true, u'.', md, 2, u'.'},
        {"1\t05.06.26 10:00:00\t1.5\t2.5", true, u'\t', true, u'.', dm, 2, u'.'},
        {"1 13/05/26 10:00:00 1.5 2.5", false, u' ', false, u'/', dm, 2, u'.'},
        {"1\t13.05.26 10:00:00\t12,345", false, u'\t', true, u'.', dm, 1, u','},
        {"1\t13.05.26\t10:00:00\t1.5\t2.5", false, u'\t', false, u'.', dm, 2, u'.'},
        {"1\t13-05-26 10.00.00\t____\t2", false, u'\t', true, u'-', dm, 2, u'.'},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        TDataFileReading state;
        // Every case starts from the same state: decimal preference 1 and two channels. A line
        // that fits the state returns true; otherwise the state is changed to fit the line and the
        // result is false.
        ApplyDataFileFormat(state, TDataFilePrefs{.DecimalPointPref = 1}, 2);
        EXPECT_EQ(DetectDataFileFormat(state, QString::fromLatin1(c.line)), c.matches);
        EXPECT_EQ(state.FieldSeparator, c.field);
        EXPECT_EQ(state.JoinedDateTime, c.joined);
        EXPECT_EQ(state.DateSeparator, c.date);
        EXPECT_EQ(state.DateFormat, c.dateFormat);
        EXPECT_EQ(state.ChannelCount, c.channels);
        EXPECT_EQ(state.DecimalSeparator, c.decimal);
    }
}

TEST(DataFileFormat, ApplyFromPreferences)
{
    TDataFileReading state;
    state.HeaderCorrectionsText = QStringLiteral("- old");
    // These preferences give a space between fields, a '.' decimal, "mm-dd-yy" dates and '.' in
    // times. The channel count comes from the last argument, and older correction text is cleared.
    ApplyDataFileFormat(state, TDataFilePrefs{1, 1, 1, 1, 2, 1}, 3);
    EXPECT_FALSE(state.JoinedDateTime);
    EXPECT_EQ(state.FieldSeparator, u' ');
    EXPECT_EQ(state.DecimalSeparator, u'.');
    EXPECT_EQ(state.DateFormat, QStringLiteral("mm-dd-yy"));
    EXPECT_EQ(state.TimeSeparator, u'.');
    EXPECT_EQ(state.ChannelCount, 3);
    EXPECT_TRUE(state.HeaderCorrectionsText.isEmpty());
    EXPECT_EQ(state.FormatSettings.LongTimeFormat, QStringLiteral("hh.mm.ss"));
}

TEST(DataFileKinds, ExtensionsAndNames)
{
    EXPECT_EQ(DataFileKind(QStringLiteral(".DAT")), 1);
    EXPECT_EQ(DataFileKind(QStringLiteral(".DAB")), 4);
    EXPECT_EQ(DataFileKind(QStringLiteral(".SFS")), 18);
    EXPECT_EQ(DataFileKind(QStringLiteral(".ONL")), 50);
    EXPECT_EQ(DataFileKind(QStringLiteral(".BPI")), 53);
    // Only an upper-case extension with its dot is recognised. ".dab" and "DAB" fall back to 1,
    // the same as ".DAT", and an unknown kind number is named "DAT".
    EXPECT_EQ(DataFileKind(QStringLiteral(".dab")), 1);
    EXPECT_EQ(DataFileKind(QStringLiteral("DAB")), 1);
    EXPECT_EQ(DataFileKindName(15), QStringLiteral("HAT"));
    EXPECT_EQ(DataFileKindName(52), QStringLiteral("VOH"));
    EXPECT_EQ(DataFileKindName(99), QStringLiteral("DAT"));
    EXPECT_EQ(DataFileKindName(19), QStringLiteral("DAT"));
}

class DataRowsTest : public ::testing::Test {
protected:
    // Each row test reads values with a comma decimal into two columns.
    void SetUp() override
    {
        format.DecimalSeparator = u',';
        table.SetColumnCount(2);
    }
    void Read(const std::string &text)
    {
        TDataLineReader reader(text);
        std::string_view first;
        // The first line is taken here and passed in, as ReadDataFileHeader would hand over its
        // FirstDataLine.
        reader.Next(first);
        ReadDataRows(reader, first, 1, table, format);
    }

    TDataFileReading format;
    TData table;
};

TEST_F(DataRowsTest, RowsWithMissingValuesAndRecordNumbers)
{
    // Traced: "____", "_" and an empty last value are nulls; "x" and "-3" give
    // MissingRecordNumber; the quoted "1" reads as 1.0; "1,0e2" reads as 100; ",250" adds
    // milliseconds; and the empty last line adds no row. Column 0 is null in row 0 and column 1 in
    // rows 1 and 2.
    Read("7\t27.01.15 10:05:07,250\t____\t2,5\r\n"
         "x\t27.01.15 10:05:08\t\"1\"\t_\r\n"
         "-3\t31.12.99 23:59:59\t1,0e2\t\r\n"
         "\r\n");
    ASSERT_EQ(table.RowCount(), 3);
    EXPECT_EQ(table.GetRecordNumber(0), 7u);
    EXPECT_EQ(table.GetRecordNumber(1), TDataRowParser::MissingRecordNumber);
    EXPECT_EQ(table.GetRecordNumber(2), TDataRowParser::MissingRecordNumber);
    EXPECT_DOUBLE_EQ(table.GetTimes()[0].value, EncodeDateTime(2015, 1, 27, 10, 5, 7, 250).value);
    EXPECT_DOUBLE_EQ(table.GetTimes()[2].value, EncodeDateTime(1999, 12, 31, 23, 59, 59, 0).value);
    EXPECT_EQ(table.GetNullCount(0), 1);
    EXPECT_EQ(table.GetNullRow(0, 0), 0);
    EXPECT_DOUBLE_EQ(table.GetColumnValues(1)[0], 2.5);
    EXPECT_DOUBLE_EQ(table.GetColumnValues(0)[1], 1.0);
    EXPECT_DOUBLE_EQ(table.GetColumnValues(0)[2], 100.0);
    EXPECT_EQ(table.GetNullCount(1), 2);
}

TEST_F(DataRowsTest, DateOrderAndSeparateColumns)
{
    format.JoinedDateTime = false;
    format.FieldSeparator = u' ';
    format.DateFormat = QStringLiteral("mm.dd.yy");
    format.DateSeparator = u'/';
    // Month first with '/', in separate date and time columns; the second row has month 13.
    Read("1 05/13/26 10:00:00 1 2\n2 13/05/26 10:00:00 1 2");
    ASSERT_EQ(table.RowCount(), 2);
    EXPECT_DOUBLE_EQ(table.GetTimes()[0].value, EncodeDateTime(2026, 5, 13, 10, 0, 0, 0).value);
    // No month 13: the row keeps the time of reading.
    EXPECT_GT(table.GetTimes()[1].value, EncodeDate(2026, 1, 1).value);
}

TEST_F(DataRowsTest, DamagedValueNamesTheLine)
{
    try {
        Read("1\t27.01.15 10:05:07\t1\t2\n2\t27.01.15 10:05:08\t1\t2\n3\t27.01.15 10:05:09\tab\t2\n");
        FAIL() << "no error";
    } catch (const EDataRowError &error) {
        EXPECT_EQ(error.Line, 3);
    }
    EXPECT_EQ(table.RowCount(), 2);
}

// A table sized from the file: the header's count when the file can hold
// it, else a guess from the first rows' length; either way the rows fit
// without the room doubling.
TEST_F(DataRowsTest, TableIsSizedFromTheFile)
{
    struct Case {
        const char *name;
        int declared;
        int lowest;
        int highest;
    };
    // Traced over 1500 equal rows: no count, or the impossible 2,000,000,000, gives a guess
    // between 1500 and 1700; 1500 and 2500 are taken as given.
    const Case cases[] = {
        {"no count", 0, 1500, 1700},
        {"the file's count", 1500, 1500, 1500},
        {"a count the file might hold", 2500, 2500, 2500},
        {"a count the file cannot hold", 2'000'000'000, 1500, 1700},
    };
    std::string text;
    // Each record number has six digits, so every line is the same length and a guess from the
    // first rows fits the whole file.
    for (int i = 0; i < 1500; ++i)
        text += std::to_string(100000 + i) + "\t27.01.15 10:05:07\t1,5\t2,5\r\n";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TData sized;
        sized.SetColumnCount(2);
        format.DeclaredRows = c.declared;
        TDataLineReader reader(text);
        std::string_view first;
        reader.Next(first);
        ReadDataRows(reader, first, 1, sized, format);
        EXPECT_EQ(sized.RowCount(), 1500);
        EXPECT_GE(sized.Capacity(), c.lowest);
        EXPECT_LE(sized.Capacity(), c.highest);
        EXPECT_EQ(sized.GetColumnValues(1)[1499], 2.5);
    }
}

TEST(DataFileHeader, RowCountLineIsKept)
{
    HeaderRead read;
    ReadHeader("#D\tData:\t2500000\r\n1\t27.01.15 10:05:07\t1\r\n", read);
    EXPECT_EQ(read.State.DeclaredRows, 2'500'000);
    // The declared count is kept in the state, yet the table's room stays small while only the
    // header has been read.
    EXPECT_LE(read.Table.Capacity(), 1024)
        << "the table takes the count only once the rows confirm it, so that no room is taken and thrown away";
    HeaderRead none;
    // Preset to 7 to show that a header with no "#D" line resets it to 0.
    none.State.DeclaredRows = 7;
    ReadHeader("#0\tDate-time:\t27.01.15 11:00:00\r\n1\t27.01.15 10:05:07\t1\r\n", none);
    EXPECT_EQ(none.State.DeclaredRows, 0);
}

TEST(DataLineReader, LinesAcrossBlocks)
{
    // Some 4.5 MB: more than two of the reader's blocks.
    std::string text;
    // Even numbers end in "\n" and odd ones in "\r\n", then "last" comes with no terminator, so
    // lines cross block edges with either ending.
    for (int i = 0; i < 600000; ++i)
        text += std::to_string(i) + (i % 2 ? "\r\n" : "\n");
    text += "last";
    QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    TDataLineReader reader(buffer);
    std::string_view line;
    int count = 0;
    std::int64_t offset = 0;
    while (reader.Next(line)) {
        if (count < 600000) {
            ASSERT_EQ(line, std::to_string(count));
            // BytesRead counts each line with its terminator, e.g. line "1" is 1 + 2 = 3 bytes and
            // line "2" is 1 + 1 = 2.
            offset += static_cast<std::int64_t>(line.size()) + (count % 2 ? 2 : 1);
        } else {
            EXPECT_EQ(line, "last");
            offset += 4;
        }
        ASSERT_EQ(reader.BytesRead(), offset);
        ASSERT_EQ(reader.BytesLeft(), static_cast<std::int64_t>(text.size()) - offset);
        ++count;
    }
    EXPECT_EQ(count, 600001);
    // The unterminated "last" counts as a line.
    EXPECT_EQ(reader.LineNumber(), 600001);

    TDataLineReader memory(std::string_view("ab\r\ncd"));
    ASSERT_TRUE(memory.Next(line));
    // "ab\r\n" is 4 bytes, which leaves the 2 of "cd".
    EXPECT_EQ(memory.BytesRead(), 4);
    EXPECT_EQ(memory.BytesLeft(), 2);
}

// Rewound, the reader gives every line again from the first, whether the
// start is still in its buffer (a small file, a first line) or was read past
// (then the file is read again from where the reader began).
TEST(DataLineReader, RewindGivesTheLinesAgain)
{
    std::string large = "head\r\n";
    for (int i = 0; i < 400000; ++i)
        large += std::to_string(i) + "\r\n";
    struct Case {
        const char *name;
        std::string text;
        int before; // lines read before the rewind
    };
    const Case cases[] = {
        {"a small file, one line read", "head\r\n1\r\n2", 1},
        {"a small file, read to its end", "head\r\n1\r\n2", 4},
        {"a large file, one line read", large, 1},
        {"a large file, read past its first block", large, 300000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // "skipped\n" is 8 bytes, and the seek places the reader just past it, so a rewind returns
        // to byte 8, not 0, and BytesLeft equals the case's own text.
        QByteArray bytes = QByteArray("skipped\n") + QByteArray(c.text.data(), static_cast<qsizetype>(c.text.size()));
        QBuffer buffer(&bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        ASSERT_TRUE(buffer.seek(8)) << "the reader starts where the device stands";
        TDataLineReader reader(buffer);
        const auto readAll = [&](int most) {
            std::vector<std::string> lines;
            std::string_view line;
            while (static_cast<int>(lines.size()) < most && reader.Next(line))
                lines.emplace_back(line);
            return lines;
        };
        // The small file read "to its end" asks for 4 lines but gets 3, because readAll stops when
        // Next fails.
        const std::vector<std::string> first = readAll(c.before);
        reader.Rewind();
        EXPECT_EQ(reader.LineNumber(), 0);
        EXPECT_EQ(reader.BytesRead(), 0);
        EXPECT_EQ(reader.BytesLeft(), static_cast<std::int64_t>(c.text.size()));
        const std::vector<std::string> again = readAll(std::numeric_limits<int>::max());
        ASSERT_GE(again.size(), first.size());
        EXPECT_TRUE(std::equal(first.begin(), first.end(), again.begin()));
        EXPECT_EQ(again.front(), "head");
        // Expected lines: the count of '\n', plus one when the text does not end in one; e.g.
        // "head\r\n1\r\n2" has 2, so 3 lines.
        const auto ends = std::count(c.text.begin(), c.text.end(), '\n');
        EXPECT_EQ(again.size(), static_cast<std::size_t>(ends + (c.text.back() == '\n' ? 0 : 1)));
        EXPECT_EQ(reader.BytesRead(), static_cast<std::int64_t>(c.text.size()));
    }

    TDataLineReader memory(std::string_view("ab\r\ncd"));
    std::string_view line;
    ASSERT_TRUE(memory.Next(line));
    // A rewind of a reader over memory also starts again at "ab", with the line number counting
    // from 0.
    memory.Rewind();
    ASSERT_TRUE(memory.Next(line));
    EXPECT_EQ(line, "ab");
    EXPECT_EQ(memory.LineNumber(), 1);
}

} // namespace
} // namespace pelagon
