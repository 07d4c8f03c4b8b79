/*
 * Tests how sound recordings in a download become result files. The inputs cover five-byte groups
 * decoded into four 10-bit samples, segment durations printed in a fixed exponent form, echo
 * distance from the loudest sample, and the two record converters for the Kovra echo sounder and
 * the Sonic sound recorder. The SoundRecording fixture feeds decimal lines through a
 * TDownloadReader, which can echo into a .DAC writer, then runs a converter and commits the
 * TConversionFiles set. The .SSD, .SFS and .SSC files under the "3/SSD" folder are read back byte
 * for byte. The tests also check result texts, bank line counts, .DAC status lines, the error
 * message shown when a file is blocked, and the exception thrown when the folder cannot be
 * created.
 */
#include "conversion/families/sound_recordings.h"

#include "conversion/readers/download_readers.h"
#include "conversion/result_files/conversion_files.h"
#include "conversion_fixture.h"
#include "core/results/sound_files.h"
#include "platform/file_writer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace pelagon {
namespace {

// Each value becomes its own CRLF-terminated line, which is the form TDadSource reads.
std::string DadLinesOf(const std::vector<int> &values)
{
    std::string text;
    for (const int v : values)
        text += std::to_string(v) + "\r\n";
    return text;
}

// Returns an empty array when the file cannot be opened, so a missing file fails the content
// comparison rather than stopping here.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The first four bytes are the low eight bits of the samples, and the fifth byte holds two high
// bits per sample, with bits 7-6 going to the first sample. For example, 0x1B is 00 01 10 11,
// which gives 10, 20 + 256, 30 + 512 and 40 + 768. A fifth byte of 0xC0 alone gives 0x300 to
// sample one.
TEST(SoundSamples, GroupOfFiveBytesGivesFourTenBitSamples)
{
    const std::array<std::uint16_t, 4> expected{10, 276, 542, 808};
    EXPECT_EQ(DecodeSoundGroup({10, 20, 30, 40, 0x1B}), expected);
    const std::array<std::uint16_t, 4> high{1023, 1023, 1023, 1023};
    EXPECT_EQ(DecodeSoundGroup({255, 255, 255, 255, 255}), high);
    const std::array<std::uint16_t, 4> top{0x300, 0, 0, 0};
    EXPECT_EQ(DecodeSoundGroup({0, 0, 0, 0, 0xC0}), top);
}

// The text has a sign position (a space for positive values), 15 significant digits, then E, the
// exponent's sign and a four-digit exponent. Zero is printed with exponent +0000.
TEST(SoundSamples, SegmentDurationIsWrittenInTheExtendedDefaultForm)
{
    const struct {
        long double Value;
        const char *Text;
    } cases[] = {
        {400.0L / 432152, " 9.25600251763268E-0004"},
        {320, " 3.20000000000000E+0002"},
        {320.0L / 2, " 1.60000000000000E+0002"},
        {320.0L / 3, " 1.06666666666667E+0002"},
        {80, " 8.00000000000000E+0001"},
        {-0.5L, "-5.00000000000000E-0001"},
        {0, " 0.00000000000000E+0000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SegmentDurationText(c.Value), c.Text) << static_cast<double>(c.Value);
}

TEST(SoundSamples, EchoDistanceFromTheLoudestSample)
{
    // The noted metres are the unrounded distances, and the result rounds them to whole metres, so
    // 7.87 gives 8 and 0.79 gives 1.
    EXPECT_EQ(EchoDistance(10), 8); // 7.87 m
    EXPECT_EQ(EchoDistance(1), 1);  // 0.79 m
    EXPECT_EQ(EchoDistance(200), 157);
}

class SoundRecording : public ConversionTest {
protected:
    // These fields build the file names and headers: SequencePrefix "3" gives the folder, and
    // MeasNr 7 with ResultFileName TEST.DAT gives 7_TEST.SSD, 7_1_TEST.SFS and 7_TEST.SSC.
    void SetUp() override
    {
        ConversionTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        M.ResultFileName = dir_.filePath("TEST.DAT");
        M.SequenceNumber = 3;
        M.RecorderId = "K0042";
        M.SequencePrefix = "3";
        M.MeasNr = 7;
        M.DateText = "01.02.2024";
        M.TimeText = "10:20:30";
        M.DspVersion = 5;
        M.ConversionTime = TDateTime(45000.5);
    }

    // The reader over values, echoing into a .DAC kept in memory.
    TDownloadReader &Reader(const std::vector<int> &values, TLoggerType type)
    {
        source_.OpenBytes(DadLinesOf(values));
        // Replacing reader_ on each call lets one test convert several downloads in turn over the
        // same source_ and dac_.
        reader_ = std::make_unique<TDownloadReader>(source_, &dac_, type, 1);
        return *reader_;
    }

    // One measurement's sound, its files moved into place as a conversion
    // that lands moves them.
    QString Echo(TDownloadReader &reader, FileWriter *dac = nullptr)
    {
        const QString result = ConvertEchoSounderRecord(M, reader, dac, set_);
        // Commit is what places the staged files; before it the sound folder has nothing new, as
        // SoundFilesWaitForTheirConversion shows.
        EXPECT_TRUE(set_.Commit()) << set_.ErrorText().toStdString();
        return result;
    }
    QString Sound(TDownloadReader &reader, std::uint8_t firmware, FileWriter *dac = nullptr)
    {
        const QString result = ConvertSoundRecord(M, reader, dac, firmware, set_);
        EXPECT_TRUE(set_.Commit()) << set_.ErrorText().toStdString();
        return result;
    }

    // Sound files go into an SSD folder inside the sequence-prefix folder next to the result file.
    QString Folder() const { return dir_.filePath("3/SSD"); }
    // An older file of the sound folder, from an earlier conversion.
    void WriteOlder(const char *name, const QByteArray &bytes)
    {
        ASSERT_TRUE(QDir().mkpath(Folder()));
        QFile old(Folder() + u'/' + QLatin1String(name));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(bytes);
    }
    // Builds the expected #M0 to #M6 header of the .SSD. Because #M0 carries the full path, the
    // X-prefixed case checks its header against its own path.
    QString Head(const QString &dspLabel) const
    {
        return "#M0\tFilename:\t" + Folder() + "/7_TEST.SSD\r\n"
               "#M1\tTime of Conversion:\t" + FormatDateTime(u"ddddd tt", M.ConversionTime) + "\r\n"
               "#M2\tRecorder number:\tK0042\r\n"
               "#M3\tMeasurement sequence:\t3\r\n"
               "#M4\tMeasurement Number:\t7\r\n"
               "#M5\tMeasurement Time:\t01.02.2024 10:20:30\r\n"
               "#M6\t" + dspLabel + "\t5\r\n";
    }

    TSoundMeasurement M;
    QTemporaryDir dir_;
    TDadSource source_;
    FileWriter dac_;
    std::unique_ptr<TDownloadReader> reader_;
    TConversionFiles set_;
};

// A first value of 52 gives "0", and a zero or empty download gives "-1". Both converters treat
// these inputs the same way, and neither creates the sound folder.
TEST_F(SoundRecording, NoRecordingWritesNoFiles)
{
    const struct {
        std::vector<int> Values;
        const char *Result;
    } cases[] = {{{52}, "0"}, {{0}, "-1"}, {{}, "-1"}};
    for (const auto &c : cases) {
        EXPECT_EQ(Echo(Reader(c.Values, TesselKovraNr)), c.Result);
        EXPECT_EQ(Sound(Reader(c.Values, TesselSonicNr), 1), c.Result);
        EXPECT_FALSE(QDir(Folder()).exists());
    }
}

TEST_F(SoundRecording, EchoWithItsLoudestSampleTenthGivesEightMetres)
{
    ASSERT_TRUE(dac_.open(dir_.filePath("TEST.DAC")));
    // Ten samples, then the download ends inside the segment.
    std::vector<int> values{201};
    // Each sample is sent as two byte values, low byte first, so 300 becomes 44 and 1. The largest
    // sample, 301, is the tenth, and EchoDistance(10) gives the result "8".
    const int samples[10] = {1, 2, 3, 4, 300, 5, 6, 7, 8, 301};
    for (const int s : samples) {
        values.push_back(s % 256);
        values.push_back(s / 256);
    }
    TDownloadReader &reader = Reader(values, TesselKovraNr);
    reader.RawEchoLine = "\t    7       3   1 2 3"; // the record's echo before the sound
    EXPECT_EQ(Echo(reader, &dac_), "8");
    EXPECT_TRUE(reader.RawEchoLine.empty());
    EXPECT_TRUE(reader.EndOfData);
    EXPECT_EQ(reader.BankLineCount, 22); // the 21 values, and the failed read at the end

    // The SSD and SFS bodies list the decoded samples in decimal, one per line. The SFS begins
    // with the sample count field (400 here) and the duration 400/432152, formatted as in the
    // duration cases.
    const QString body = "1\r\n2\r\n3\r\n4\r\n300\r\n5\r\n6\r\n7\r\n8\r\n301\r\n";
    EXPECT_EQ(QString::fromLatin1(ReadAll(Folder() + "/7_TEST.SSD")),
              Head("DSP Kovra Version Nr.:") + "#P0\tKovra sound recording LC:\t201\r\n" + body);
    EXPECT_EQ(QString::fromLatin1(ReadAll(Folder() + "/7_1_TEST.SFS")),
              "400\r\n 9.25600251763268E-0004\r\n\r\n" + body);

    // The SSC header holds the DSP version byte followed by the recorder id. The file also stores
    // the sequence (3), the measurement number (7), the date and time text, and the DSP version
    // again. Only file slot 0 is marked present, with counters 400 and 432152, matching the SFS
    // head.
    TSscRecord ssc;
    ASSERT_TRUE(LoadSscFile(Folder() + "/7_TEST.SSC", ssc));
    EXPECT_EQ(ssc.Header[0], 5);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(ssc.Header.data() + 1), 5), "K0042");
    EXPECT_EQ(ssc.Word, 3);
    EXPECT_EQ(ssc.Long, 7u);
    EXPECT_EQ(ssc.Name, "01.02.2024 10:20:30");
    EXPECT_EQ(ssc.Byte, 5);
    EXPECT_EQ(ssc.FilePresent[0], 1);
    EXPECT_EQ(ssc.FilePresent[1], 0);
    EXPECT_EQ(ssc.FileNames[0], "7_1_TEST.SFS");
    EXPECT_EQ(ssc.Counters16[0], 400);
    EXPECT_EQ(ssc.Counters32[0], 432152u);

    // The .DAC gets the raw echo line, then a status line with the measurement number, the bank
    // line count before the sound (0) and the status. After that come the raw bytes, each
    // right-aligned in four characters; here all twenty fit on one line.
    ASSERT_TRUE(dac_.commit());
    EXPECT_EQ(ReadAll(dir_.filePath("TEST.DAC")),
              "\t    7       3   1 2 3\r\n"
              "\t      7       0 201\r\n"
              "   1   0   2   0   3   0   4   0  44   1   5   0   6   0   7   0   8   0  45   1\r\n");
}

TEST_F(SoundRecording, EchoResultTexts)
{
    const struct {
        int Status;
        std::vector<int> Samples;
        const char *Result;
    } cases[] = {
        {201, {5, 9, 2, 9, 1}, "2"},  // two equal largest: the first (2nd sample) counts
        {201, {0, 0, 0}, "1"},        // all zero: the first
        {77, {5, 9, 2}, "-10"},       // recorded, but no echo
    };
    // The folder is not cleared between cases, so each case's SFS replaces the previous one under
    // the same name.
    for (const auto &c : cases) {
        std::vector<int> values{c.Status};
        for (const int s : c.Samples) {
            values.push_back(s);
            values.push_back(0);
        }
        EXPECT_EQ(Echo(Reader(values, TesselKovraNr)), c.Result) << c.Status;
        EXPECT_TRUE(QFile::exists(Folder() + "/7_1_TEST.SFS"));
    }
}

// Each Sonic segment is a status value followed by 80 five-byte groups, which makes 400 lines and
// 320 samples. Firmware 1 reads four segments, while firmware 6 and 7 read only one. Statuses 101
// to 104 in order give the segment count as the result. Any other status in a segment, as in the
// 99 and 7 cases, gives "-7", yet every segment is still read and written.
TEST_F(SoundRecording, FourSoundSegmentsAndTheirResultValue)
{
    const struct {
        std::array<int, 4> Status;
        std::uint8_t Firmware;
        int Segments;
        const char *Result;
    } cases[] = {
        {{101, 102, 103, 104}, 1, 4, "4"},
        {{99, 102, 103, 104}, 1, 4, "-7"},
        {{101, 102, 7, 104}, 1, 4, "-7"},
        {{101, 102, 103, 104}, 6, 1, "1"},
        {{101, 102, 103, 104}, 7, 1, "1"},
    };
    for (const auto &c : cases) {
        // Clearing the folder keeps an earlier case's SFS files from satisfying or breaking the
        // absence checks of a one-segment case.
        QDir(Folder()).removeRecursively();
        std::vector<int> values;
        for (const int status : c.Status) {
            values.push_back(status);
            for (int g = 0; g < 80; ++g)
                values.insert(values.end(), {10, 20, 30, 40, 0x1B});
        }
        TDownloadReader &reader = Reader(values, TesselSonicNr);
        EXPECT_EQ(Sound(reader, c.Firmware), c.Result);
        // Each segment takes 401 bank lines: its status line plus 400 byte lines.
        EXPECT_EQ(reader.BankLineCount, 401 * c.Segments);

        QString samples;
        for (int g = 0; g < 80; ++g)
            samples += "10\r\n276\r\n542\r\n808\r\n";
        QString ssd = Head("DSP Sonic Version Nr.:") + "#P0\tInternal sound recording LC:\t"
                      + QString::number(c.Status[0]) + "\r\n" + samples;
        // Segments after the first take the fish, vessel and sonar labels in that order.
        const char *lines[] = {"#S0\tFish sound recording LC:\t", "#T0\tVessel recording LC:\t",
                               "#Q0\tSonar sound LC:\t"};
        for (int k = 1; k < c.Segments; ++k)
            ssd += lines[k - 1] + QString::number(c.Status[static_cast<std::size_t>(k)]) + "\r\n" + samples;
        EXPECT_EQ(QString::fromLatin1(ReadAll(Folder() + "/7_TEST.SSD")), ssd);

        // Segment k's SFS gets the duration 320/k and SSC Counters32 value k, so the four texts
        // are 320, 160, 106.67 and 80 in the exponent form.
        const char *durations[] = {" 3.20000000000000E+0002", " 1.60000000000000E+0002",
                                   " 1.06666666666667E+0002", " 8.00000000000000E+0001"};
        TSscRecord ssc;
        ASSERT_TRUE(LoadSscFile(Folder() + "/7_TEST.SSC", ssc));
        for (int k = 1; k <= 4; ++k) {
            const QString sfs = Folder() + QStringLiteral("/7_%1_TEST.SFS").arg(k);
            const auto i = static_cast<std::size_t>(k - 1);
            if (k <= c.Segments) {
                EXPECT_EQ(QString::fromLatin1(ReadAll(sfs)),
                          QStringLiteral("320\r\n") + durations[i] + "\r\n\r\n" + samples);
                EXPECT_EQ(ssc.FilePresent[i], 1);
                EXPECT_EQ(ssc.Counters16[i], 320);
                EXPECT_EQ(ssc.Counters32[i], static_cast<std::uint32_t>(k));
            } else {
                EXPECT_FALSE(QFile::exists(sfs));
                EXPECT_EQ(ssc.FilePresent[i], 0);
            }
        }
    }
}

// The download ends inside the second segment after one whole group and two extra bytes. The
// result is "2". The second SFS holds only that group's four samples, with the 320/2 duration, and
// the SSC is still written.
TEST_F(SoundRecording, DownloadEndingBetweenSegmentsKeepsWhatWasRead)
{
    std::vector<int> values{101};
    for (int g = 0; g < 80; ++g)
        values.insert(values.end(), {1, 2, 3, 4, 0});
    values.push_back(102);
    values.insert(values.end(), {1, 2, 3, 4, 0, 9, 9}); // one whole group, then the end
    ASSERT_TRUE(dac_.open(dir_.filePath("TEST.DAC")));
    TDownloadReader &reader = Reader(values, TesselSonicNr);
    EXPECT_EQ(Sound(reader, 1, &dac_), "2");
    EXPECT_TRUE(reader.EndOfData);
    // Each segment's status line gives the line count in the bank before it.
    ASSERT_TRUE(dac_.commit());
    // Status lines start with a tab, while byte lines start with spaces. The second status line
    // shows 401, the bank lines read before it.
    QList<QByteArray> statusLines;
    for (const QByteArray &line : ReadAll(dir_.filePath("TEST.DAC")).split('\n'))
        if (line.startsWith('\t'))
            statusLines.append(line);
    EXPECT_EQ(statusLines, (QList<QByteArray>{"\t      7       0 101\r", "\t      7     401 102\r"}));
    EXPECT_EQ(ReadAll(Folder() + "/7_2_TEST.SFS"), "320\r\n 1.60000000000000E+0002\r\n\r\n1\r\n2\r\n3\r\n4\r\n");
    EXPECT_TRUE(QFile::exists(Folder() + "/7_TEST.SSC"));
}

// A directory at the SSD's path cannot be replaced by a file. The converter shows one error
// message and writes the SSD and SSC under an x-prefixed name, and the SSD header's #M0 names that
// new path. The SFS, whose name is free, keeps its usual name.
TEST_F(SoundRecording, AnOldFileThatCannotBeReplacedGivesAnXPrefixedFile)
{
    ASSERT_TRUE(QDir().mkpath(Folder() + "/7_TEST.SSD")); // cannot be replaced by a file
    std::vector<int> values{201, 4, 0};
    EXPECT_EQ(Echo(Reader(values, TesselKovraNr)), "1");
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Text, Folder() + "/7_TEST.SSD is beeing used (by another program)\nAdding X to filename");
    EXPECT_EQ(Messages[0].Caption, "File handle error");
    EXPECT_EQ(Messages[0].Flags & MB_ICONMASK, MB_ICONERROR);
    EXPECT_TRUE(ReadAll(Folder() + "/x7_TEST.SSD").startsWith("#M0\tFilename:\t" + (Folder() + "/x7_TEST.SSD").toLatin1()));
    EXPECT_TRUE(QFile::exists(Folder() + "/x7_TEST.SSC"));
    EXPECT_TRUE(QFile::exists(Folder() + "/7_1_TEST.SFS"));
}

// The older, longer SFS is replaced completely, with none of its tail left, and replacing it shows
// no message.
TEST_F(SoundRecording, OldFilesAreReplaced)
{
    WriteOlder("7_1_TEST.SFS", "old and longer than the new file\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
    std::vector<int> values{201, 4, 0};
    Echo(Reader(values, TesselKovraNr));
    EXPECT_EQ(ReadAll(Folder() + "/7_1_TEST.SFS"), "400\r\n 9.25600251763268E-0004\r\n\r\n4\r\n");
    EXPECT_TRUE(Messages.empty());
}

// The sound files are the conversion's: until it lands the older files of
// their names stay as they are, and a conversion dropped leaves neither a
// new file nor a temporary one behind.
TEST_F(SoundRecording, SoundFilesWaitForTheirConversion)
{
    WriteOlder("7_1_TEST.SFS", "older");
    std::vector<int> values{101};
    for (int g = 0; g < 80; ++g)
        values.insert(values.end(), {1, 2, 3, 4, 0});
    // Calling the converter directly without Commit leaves the older SFS untouched and no SSD
    // present.
    EXPECT_EQ(ConvertSoundRecord(M, Reader(values, TesselSonicNr), nullptr, 6, set_), "1");
    EXPECT_EQ(ReadAll(Folder() + "/7_1_TEST.SFS"), "older");
    EXPECT_FALSE(QFile::exists(Folder() + "/7_TEST.SSD"));
    // CloseAll drops the staged files. Listing hidden files as well shows that no temporary file
    // remains beside the older SFS.
    set_.CloseAll();
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"7_1_TEST.SFS"});
    EXPECT_EQ(ReadAll(Folder() + "/7_1_TEST.SFS"), "older");
}

// A plain file named "3" takes the folder's place, so creating the SSD folder fails. The converter
// then throws EKelvaraError instead of returning a result text.
TEST_F(SoundRecording, AFolderThatCannotBeCreatedEndsTheConversion)
{
    QFile blocker(dir_.filePath("3"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    std::vector<int> values{201, 4, 0};
    try {
        ConvertEchoSounderRecord(M, Reader(values, TesselKovraNr), nullptr, set_);
        FAIL() << "no exception";
    } catch (const EKelvaraError &e) {
        EXPECT_EQ(e.Message(), "Cannot create " + Folder());
    }
}

} // namespace
} // namespace pelagon
