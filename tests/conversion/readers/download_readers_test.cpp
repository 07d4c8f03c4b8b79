/*
 * Tests of the download readers. TDadSource yields one integer per line from bytes or a file,
 * marks unparseable lines Bad and finishes with End. TDownloadReader pulls fixed groups of values
 * from such a source into B or into byte arrays, counts them in ValuesRead and echoes them to an
 * optional .DAC writer. When CheckBankEnd is called after each read, it steps over the filler
 * values at each memory bank end of the layout that BankCheckFor picks for a logger type and
 * firmware. The fixtures feed text through OpenBytes and build a fresh reader per case; the last
 * test covers the heart burst writer of .HAT and .HAS files.
 */
#include "conversion/readers/download_readers.h"

#include "conversion_fixture.h"
#include "core/model/model_table.h"
#include "platform/file_writer.h"

#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace pelagon {
namespace {

// Ends every line with CR LF, the line ending the source must accept alongside a bare LF.
std::string CrLfLines(std::initializer_list<const char *> lines)
{
    std::string text;
    for (const char *line : lines)
        text += std::string(line) + "\r\n";
    return text;
}

TEST(DadSource, ParsesLinesAcrossEndingsAndMarksBadOnes)
{
    TDadSource source;
    // Leading and trailing blanks and a plus sign are accepted (" 7", "+3", " 255 "), while "x",
    // an empty line and "12a" are Bad; the last line needs no ending before End.
    source.OpenBytes(" 7\r\nx\n\n12a\n+3\n-1\n 255 \r\n42");
    const std::pair<TDadLine, int> expected[] = {{TDadLine::Value, 7},  {TDadLine::Bad, 0},   {TDadLine::Bad, 0},
                                                 {TDadLine::Bad, 0},    {TDadLine::Value, 3}, {TDadLine::Value, -1},
                                                 {TDadLine::Value, 255}, {TDadLine::Value, 42}, {TDadLine::End, 0}};
    for (const auto &[kind, value] : expected) {
        std::int32_t got = 0;
        ASSERT_EQ(source.Next(got), kind);
        if (kind == TDadLine::Value) {
            EXPECT_EQ(got, value);
        }
    }
}

TEST(DadSource, ReadsAFileLargerThanOneBlock)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("big.DAD");
    std::string text;
    const int count = 400000; // several blocks, lines split across them
    for (int i = 0; i < count; ++i)
        text += std::to_string(i % 256) + "\r\n";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), static_cast<qint64>(text.size()));
    file.close();
    TDadSource source;
    ASSERT_TRUE(source.Open(path));
    std::int32_t value = 0;
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(source.Next(value), TDadLine::Value) << i;
        ASSERT_EQ(value, i % 256) << i;
    }
    EXPECT_EQ(source.Next(value), TDadLine::End);
}

class ReaderTest : public ConversionTest {
protected:
    // The echo is built only for an attached .DAC.
    void Open(const std::string &text, TLoggerType type = TesselSarvoNr, std::uint8_t firmware = 1)
    {
        source.OpenBytes(text);
        ASSERT_TRUE(echo.open(echoDir.filePath("echo.DAC")));
        // Each Open replaces the reader, so a test can reopen with new text; reader is declared
        // after source and echo and is therefore destroyed before them.
        reader = std::make_unique<TDownloadReader>(source, &echo, type, firmware);
    }
    QTemporaryDir echoDir;
    FileWriter echo;
    TDadSource source;
    std::unique_ptr<TDownloadReader> reader;
};

TEST_F(ReaderTest, BadLineGives999)
{
    // A bad middle line is stored as 999 but still counted, so ValuesRead is 3; in the echo the
    // first value is right-aligned in seven columns and each later one in four.
    Open(CrLfLines({"1", "x", "2"}));
    ASSERT_TRUE(reader->ReadDadTriple());
    EXPECT_EQ(reader->B[0], 1);
    EXPECT_EQ(reader->B[1], 999);
    EXPECT_EQ(reader->B[2], 2);
    EXPECT_EQ(reader->ValuesRead, 3);
    EXPECT_EQ(reader->RawEchoLine, "      1 999   2");
}

TEST_F(ReaderTest, EndInsideATripleKeepsThePartialValues)
{
    // The record ends after two of its three values: the read fails, B keeps 4 and 5 and nothing
    // is counted, though BankLineCount has reached 3.
    Open(CrLfLines({"4", "5"}));
    EXPECT_FALSE(reader->ReadDadTriple());
    EXPECT_EQ(reader->B[0], 4);
    EXPECT_EQ(reader->B[1], 5);
    EXPECT_EQ(reader->ValuesRead, 0);
    EXPECT_EQ(reader->BankLineCount, 3);
}

TEST_F(ReaderTest, RecordCutShortIsNotConvertedByAnyReader)
{
    struct Case {
        const char *name;
        int values;
        bool (TDownloadReader::*read)(bool);
    };
    const Case cases[] = {{"pair", 2, &TDownloadReader::ReadDadPair},
                          {"triple", 3, &TDownloadReader::ReadDadTriple},
                          {"quad", 4, &TDownloadReader::ReadDadQuad},
                          {"quint", 5, &TDownloadReader::ReadDadQuint},
                          {"sextet", 6, &TDownloadReader::ReadDadSextet},
                          {"sextet marked", 6, &TDownloadReader::ReadDadSextetMarked},
                          {"octet", 8, &TDownloadReader::ReadDadOctet},
                          {"decade", 10, &TDownloadReader::ReadDadDecade}};
    for (const Case &c : cases) {
        std::string full;
        // A full record holds 10, 11, …, so its last value 10 + n − 1 must land in B[n − 1].
        for (int i = 0; i < c.values; ++i)
            full += std::to_string(10 + i) + "\n";
        Open(full, TesselTiltNr);
        EXPECT_TRUE(((*reader).*c.read)(false)) << c.name;
        EXPECT_EQ(reader->ValuesRead, c.values) << c.name;
        EXPECT_EQ(reader->B[static_cast<std::size_t>(c.values - 1)], 10 + c.values - 1) << c.name;
        std::string cut;
        for (int i = 0; i < c.values - 1; ++i)
            cut += "7\n";
        // One value short of each record size, every reader must fail and count nothing.
        Open(cut, TesselTiltNr);
        EXPECT_FALSE(((*reader).*c.read)(false)) << c.name << " cut after " << c.values - 1;
        EXPECT_EQ(reader->ValuesRead, 0) << c.name;
    }
}

TEST_F(ReaderTest, QuadAndSextetLetABadLineEndThePass)
{
    // A bad line inside a quad or a plain sextet throws EDadValueError, while the marked sextet
    // stores 999 in B[4] and succeeds.
    Open(CrLfLines({"1", "2", "x", "4"}), TesselTiltNr);
    EXPECT_THROW(reader->ReadDadQuad(), EDadValueError);
    Open(CrLfLines({"1", "2", "3", "4", "x", "6"}), TesselTiltNr);
    EXPECT_THROW(reader->ReadDadSextet(), EDadValueError);
    Open(CrLfLines({"1", "2", "3", "4", "x", "6"}), TesselTiltNr);
    EXPECT_TRUE(reader->ReadDadSextetMarked());
    EXPECT_EQ(reader->B[4], 999);
}

TEST_F(ReaderTest, ErasedRecordsClearTheFlagAndOctetZeroesTheRest)
{
    Open(CrLfLines({"255", "255", "255", "255", "255", "255", "255", "255"}));
    // B[8] is set first so that the zeroing of the slots after the octet's eight values can be
    // observed.
    reader->B[8] = 9;
    ASSERT_TRUE(reader->ReadDadOctet());
    EXPECT_FALSE(reader->ErasedRecord);
    EXPECT_EQ(reader->B[8], 0);
    EXPECT_EQ(reader->B[9], 0);
}

TEST_F(ReaderTest, ReadDadBytesCountsOnlyAWholeArray)
{
    // In a byte array a bad line becomes 255, since 999 does not fit in a uint8_t, and it still
    // counts.
    Open(CrLfLines({"1", "bad", "3"}));
    std::array<std::uint8_t, 3> bytes{};
    EXPECT_EQ(reader->ReadDadBytes(bytes), 3);
    EXPECT_EQ(bytes[1], 255);
    EXPECT_EQ(reader->ValuesRead, 3);
    EXPECT_EQ(reader->RawEchoLine, "      1 255   3");
    // An array cut short returns the two values it got but leaves ValuesRead at 0 and the echo
    // empty.
    Open(CrLfLines({"1", "2"}));
    EXPECT_EQ(reader->ReadDadBytes(bytes), 2);
    EXPECT_EQ(reader->ValuesRead, 0);
    EXPECT_TRUE(reader->RawEchoLine.empty());
}

TEST_F(ReaderTest, ReadDadBytesContinuesTheEchoAfterFourBlanks)
{
    Open(CrLfLines({"1", "2", "3", "4", "5", "6", "7"}));
    std::array<std::uint8_t, 3> three{};
    std::array<std::uint8_t, 2> two{};
    ASSERT_EQ(reader->ReadDadBytes(three), 3);
    // Passing true continues the echo line of the previous array and adds its values to
    // ValuesRead: 3 + 2 = 5.
    ASSERT_EQ(reader->ReadDadBytes(two, true), 2);
    EXPECT_EQ(reader->RawEchoLine, "      1   2   3      4   5");
    EXPECT_EQ(reader->ValuesRead, 5);
    // Without continuing, the array starts a new echo line.
    ASSERT_EQ(reader->ReadDadBytes(two), 2);
    EXPECT_EQ(reader->RawEchoLine, "      6   7");
}

TEST_F(ReaderTest, ChannelSetHeaderCountsTheFlagBits)
{
    // The count is the number of set bits in the flag value: 0 gives 0, 255 gives 8, and 5 (binary
    // 101) gives 2; the first argument becomes EchoLineStart.
    for (const auto &[flags, count] : {std::pair{0, 0}, std::pair{255, 8}, std::pair{5, 2}}) {
        Open(std::to_string(flags) + "\n", TesselLogicNr);
        TChannelSet channels;
        ASSERT_TRUE(reader->ReadChannelSetHeader(3, channels));
        EXPECT_EQ(channels.ActiveCount, count);
        EXPECT_TRUE(channels.HeaderRead);
        EXPECT_EQ(reader->ValuesRead, 1);
        EXPECT_EQ(reader->EchoLineStart, 3);
    }
    Open("1\n", TesselLogicNr);
    TChannelSet channels;
    EXPECT_TRUE(channels.Present[1] == false);
    ASSERT_TRUE(reader->ReadChannelSetHeader(1, channels));
    EXPECT_TRUE(channels.Present[1]);
    // With no line left, the header read fails and EndOfData is set.
    EXPECT_FALSE(reader->ReadChannelSetHeader(2, channels));
    EXPECT_TRUE(reader->EndOfData);
}

// The .DAC of a pass written to a real file and read back.
class DacTest : public ReaderTest {
protected:
    // Feeds two lines of 1 per measurement and reads them pair by pair into a real .DAC, writing a
    // line with the measurement number after each pair; returns the text of the committed file.
    QString Run(TLoggerType type, std::uint8_t firmware, int measurements)
    {
        std::string text;
        for (int i = 0; i < measurements * 2; ++i)
            text += "1\n";
        source.OpenBytes(text);
        FileWriter dac;
        const QString path = dir.filePath("x.DAC");
        EXPECT_TRUE(dac.open(path));
        TDownloadReader r(source, &dac, type, firmware);
        for (int nr = 1; nr <= measurements; ++nr) {
            EXPECT_TRUE(r.ReadDadPair());
            r.WriteDacLine(nr);
        }
        EXPECT_TRUE(dac.commit());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QString::fromLatin1(file.readAll());
    }
    QTemporaryDir dir;
};

TEST_F(DacTest, MeasurementsPerLineFollowTheType)
{
    struct Case {
        TLoggerType type;
        std::uint8_t firmware;
        int perLine; // 0: the line never ends
    };
    const Case cases[] = {{TesselSarvoNr, 1, 5},   {TesselCTDNr, 1, 3},       {TesselTiltNr, 1, 2},
                          {TesselCompTiltNr, 1, 1}, {TesselMagneticNr, 1, 1}, {TesselGeoMagNr, 1, 1},
                          {VostrelOrviNr, 21, 5},   {VostrelOrviNr, 22, 10},  {VostrelQVnr, 1, 1},
                          {VostrelCTDnr, 1, 1},     {VostrelJXnr, 1, 1},      {VostrelTDNr, 1, 1},
                          {TesselLogicNr, 1, 0},    {TesselLogicCTDNr, 1, 0}, {TesselLogicPRNr, 1, 0}};
    const int measurements = 20;
    for (const Case &c : cases) {
        const QString dac = Run(c.type, c.firmware, measurements);
        const int lines = static_cast<int>(dac.count(u'\n'));
        // A line ending is written only when a new line starts, so the last line stays open: 20
        // measurements at 5 per line give (20 − 1) / 5 = 3 endings. Types with one measurement per
        // line end each of their 20 lines.
        const int expected = c.perLine == 0 ? 0 : (OneMeasurementPerDacLine(c.type) ? measurements : (measurements - 1) / c.perLine);
        EXPECT_EQ(lines, expected) << TypeNumber(c.type) << " fw " << int(c.firmware);
    }
}

TEST_F(DacTest, LinesCarryMeasurementAndValueCounts)
{
    const QString dac = Run(TesselTiltNr, 1, 4);
    // Each line opens with a TAB, the number of its first measurement and ValuesRead at that
    // point: 2 after pair 1 and 6 after pair 3. With two measurements per line, measurement 3
    // starts the second line.
    EXPECT_EQ(dac, QStringLiteral("\t    1       2          1   1      1   1\r\n"
                                  "\t    3       6      1   1      1   1"));
}

TEST_F(ReaderTest, Type9OldMemoryEchoesTheBankFillersAndStartsBank2)
{
    // The data runs two values short of OldDataEnd for this layout, followed by fillers 201 and
    // 202 and one value 7 of the next bank.
    const std::int32_t dataEnd = RecorderTypes[TesselLogicNr].OldDataEnd - 2;
    std::string text;
    for (std::int32_t i = 0; i < dataEnd; ++i)
        text += "1\n";
    text += "201\n202\n7\n";
    source.OpenBytes(text);
    QTemporaryDir dir;
    FileWriter dac;
    ASSERT_TRUE(dac.open(dir.filePath("x.DAC")));
    TDownloadReader r(source, &dac, TesselLogicNr, 1);
    ASSERT_EQ(BankCheckFor(TesselLogicNr, 1), TBankCheck::Mem32K);
    std::array<std::uint8_t, 1> one{};
    for (std::int32_t i = 0; i < dataEnd; ++i) {
        ASSERT_EQ(r.ReadDadBytes(one), 1);
        // Once the bank's data has been read, CheckBankEnd consumes the fillers, so ValuesRead
        // ends at dataEnd + 2 while the next value read is 7.
        r.CheckBankEnd();
    }
    EXPECT_EQ(r.BankNumber, 2);
    EXPECT_EQ(r.BankLineCount, 0);
    EXPECT_EQ(r.ValuesRead, dataEnd + 2);
    ASSERT_EQ(r.ReadDadBytes(one), 1);
    EXPECT_EQ(one[0], 7);
    ASSERT_TRUE(dac.commit());
    QFile file(dir.filePath("x.DAC"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The fillers are echoed at the end of the last data line, followed by a separator line
    // carrying bank number 2.
    EXPECT_TRUE(file.readAll().endsWith("    201    202 ------------\r\n------------  2  -----------------------------------\r\n"));
}

// The sound recorders write the measurement's echo line first; with ReadRest
// the rest of the first bank (old memory: up to value 31936) follows the bank
// line after a TAB.
TEST_F(ReaderTest, SonicBankEndShowsTheRestOnTheBankLine)
{
    const std::int32_t dataEnd = RecorderTypes[TesselSonicNr].OldDataEnd;
    ASSERT_EQ(dataEnd, 31934);
    ASSERT_EQ(BankCheckFor(TesselSonicNr, 1), TBankCheck::Sonic);
    // Without readRest the two values after the data stay unread, so ValuesRead stops at dataEnd,
    // the next value is 201 and the bank line ends with no TAB part.
    for (const bool readRest : {true, false}) {
        std::string text;
        for (std::int32_t i = 0; i < dataEnd; ++i)
            text += "1\n";
        text += "201\n202\n7\n";
        source.OpenBytes(text);
        QTemporaryDir dir;
        FileWriter dac;
        ASSERT_TRUE(dac.open(dir.filePath("x.DAC")));
        TDownloadReader r(source, &dac, TesselSonicNr, 1);
        std::array<std::uint8_t, 1> one{};
        for (std::int32_t i = 0; i < dataEnd; ++i) {
            ASSERT_EQ(r.ReadDadBytes(one), 1);
            r.CheckBankEnd(readRest);
        }
        EXPECT_EQ(r.BankNumber, 2);
        EXPECT_EQ(r.BankLineCount, 0);
        EXPECT_EQ(r.ValuesRead, readRest ? dataEnd + 2 : dataEnd);
        ASSERT_EQ(r.ReadDadBytes(one), 1);
        EXPECT_EQ(one[0], readRest ? 7 : 201);
        ASSERT_TRUE(dac.commit());
        QFile file(dir.filePath("x.DAC"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), readRest ? QByteArray("\r\n------------  2  -----------------------------------\t    201    202\r\n")
                                           : QByteArray("\r\n------------  2  -----------------------------------\r\n"));
    }
}

// Each memory layout's bank ends, with its own numbers: the first bank's
// data values, its fillers, a later bank's data values and fillers, and
// what follows. The download is read value by value near every bank end
// with the bank check after each value, so an end that comes one value
// early or late, or a filler too many or too few, shifts a value that is
// checked. A data value is (its place in the bank * 7 + its bank) mod 200;
// fillers are 250 and up.
TEST_F(ReaderTest, EveryLayoutStepsOverItsFillersAtEachBankEndAndReadsOnAfterThem)
{
    struct TLayoutCase {
        const char *Name;
        TLoggerType Type;
        std::uint8_t Firmware;
        TBankCheck Check;
        int FirstData;
        int FirstFillers;
        int LaterData; // 0: the banks after the first have no end
        int LaterFillers;
        bool OldImage = false; // the older image switch of the QV and CTD
    };
    const TLayoutCase cases[] = {
        {"logic, 32 KB", TesselLogicNr, 1, TBankCheck::Mem32K, 32416, 2, 32765, 2},
        {"logic, 64 KB", TesselLogicNr, 2, TBankCheck::Mem64K, 65184, 2, 65533, 2},
        {"logic CTD, 32 KB", TesselLogicCTDNr, 1, TBankCheck::Mem32K, 32034, 2, 32765, 2},
        {"logic CTD, 64 KB", TesselLogicCTDNr, 5, TBankCheck::Mem64K, 64802, 2, 65533, 2},
        {"logic P&R, 32 KB", TesselLogicPRNr, 1, TBankCheck::Mem32K, 32416, 2, 32765, 2},
        {"orvi firmware 22", VostrelOrviNr, 22, TBankCheck::Orvi, 32558, 0, 32766, 1},
        {"orvi firmware 21", VostrelOrviNr, 21, TBankCheck::Default, 32556, 2, 32766, 1},
        {"QV", VostrelQVnr, 1, TBankCheck::Default, 32292, 0, 32766, 1},
        {"QV, older image", VostrelQVnr, 1, TBankCheck::Default, 32370, 0, 32766, 1, true},
        {"sarvo, 32 KB", TesselSarvoNr, 15, TBankCheck::Default, 32448, 0, 32766, 1},
        {"hulma, 32 KB", TesselHulmaNr, 18, TBankCheck::Default, 32448, 0, 32766, 1},
        {"CTD, 32 KB", TesselCTDNr, 10, TBankCheck::Default, 32034, 2, 32766, 1},
        {"CTD, 32 KB, older image", TesselCTDNr, 10, TBankCheck::Default, 32292, 0, 32766, 1, true},
        {"sarvo, 64 KB", TesselSarvoNr, 16, TBankCheck::Sarvo, 65214, 2, 65534, 0},
        {"zerva, 64 KB", TesselZervaNr, 9, TBankCheck::Sarvo, 65214, 2, 65534, 0},
        {"CTD, 64 KB", TesselCTDNr, 11, TBankCheck::Large, 64802, 1, 65534, 0},
        {"P&R, 64 KB", TesselPRNr, 4, TBankCheck::Large, 64958, 1, 65534, 0},
        {"compass, 64 KB", TesselCompassNr, 3, TBankCheck::Large, 64958, 1, 65534, 0},
        {"hulma, 64 KB", TesselHulmaNr, 19, TBankCheck::Hulma, 65214, 2, 0, 0},
        {"tilt", TesselTiltNr, 1, TBankCheck::Tilt, 64958, 2, 65533, 2},
    };
    // Read one value at a time this far before each expected bank end.
    constexpr int Near = 4;
    // Values of the third bank (or of the second where the banks run on).
    constexpr int After = 5;
    for (const TLayoutCase &c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(BankCheckFor(c.Type, c.Firmware), c.Check);
        // Both image switches follow the case and are cleared after the loop, since they are
        // shared Core() state under which the QV and CTD cases expect different first-bank sizes.
        Core().OldImageQV = c.OldImage;
        Core().OldImageCTD = c.OldImage;
        std::vector<std::uint8_t> expected; // the data values, in order
        std::string text;
        // Reserves about four bytes per line ("255\n") for up to about 131000 lines; the largest
        // case has 65214 + 2 + 65534 + 5 lines.
        text.reserve(4u * 140000u);
        auto line = [&text](int value) {
            char digits[8];
            // Values never exceed 251 (fillers 250 and 251), so four characters and the terminator
            // fit in eight bytes.
            const int length = std::snprintf(digits, sizeof digits, "%d\n", value);
            text.append(digits, static_cast<std::size_t>(length));
        };
        auto addBank = [&](int bank, int data, int fillers) {
            for (int k = 0; k < data; ++k) {
                // For example, place 30 of bank 2 gives (210 + 2) mod 200 = 12; data stays below
                // 200, so no filler can pass as data.
                const auto value = static_cast<std::uint8_t>((k * 7 + bank) % 200);
                expected.push_back(value);
                line(value);
            }
            for (int k = 0; k < fillers; ++k)
                line(250 + k);
        };
        addBank(1, c.FirstData, c.FirstFillers);
        // LaterData 0 means the second bank has no end, so it gets only the After values.
        if (c.LaterData > 0) {
            addBank(2, c.LaterData, c.LaterFillers);
            addBank(3, After, 0);
        } else {
            addBank(2, After, 0);
        }
        source.OpenBytes(text);
        // Without a .DAC: only the values matter here.
        reader = std::make_unique<TDownloadReader>(source, nullptr, c.Type, c.Firmware);

        std::vector<std::uint8_t> read;
        std::array<std::uint8_t, 1> one{};
        // Reads all but Near values of a bank in one array and checks once, so an end that comes
        // Near values early shows up. It then reads the rest one by one, and the bank number must
        // change exactly after the bank's last data value, for example after value 32416 of the
        // first 32 KB logic bank.
        auto readBank = [&](int data, int bankAfter) {
            std::vector<std::uint8_t> bulk(static_cast<std::size_t>(data - Near));
            ASSERT_EQ(reader->ReadDadBytes(bulk), data - Near);
            read.insert(read.end(), bulk.begin(), bulk.end());
            reader->CheckBankEnd();
            ASSERT_EQ(reader->BankNumber, bankAfter - 1) << "a bank end " << Near << " values early";
            for (int k = 0; k < Near; ++k) {
                ASSERT_EQ(reader->ReadDadBytes(one), 1);
                read.push_back(one[0]);
                reader->CheckBankEnd();
                ASSERT_EQ(reader->BankNumber, k + 1 < Near ? bankAfter - 1 : bankAfter)
                    << "at value " << data - Near + k + 1 << " of the bank";
            }
        };
        readBank(c.FirstData, 2);
        // An ASSERT inside the lambda returns only from the lambda, so the test has to stop here
        // itself.
        if (HasFatalFailure())
            return;
        if (c.LaterData > 0) {
            readBank(c.LaterData, 3);
            if (HasFatalFailure())
                return;
        }
        for (int k = 0; k < After; ++k) {
            ASSERT_EQ(reader->ReadDadBytes(one), 1);
            read.push_back(one[0]);
            reader->CheckBankEnd();
        }
        // With every value consumed, the next read returns 0 rather than a filler.
        EXPECT_EQ(reader->ReadDadBytes(one), 0);
        EXPECT_TRUE(read == expected) << "the values read differ from the data values";
        // ValuesRead counts the fillers that were stepped over, though they never reach the
        // caller.
        EXPECT_EQ(reader->ValuesRead, static_cast<std::int64_t>(expected.size()) + c.FirstFillers +
                                          (c.LaterData > 0 ? c.LaterFillers : 0));
    }
    Core().OldImageQV = false;
    Core().OldImageCTD = false;
}

TEST_F(ReaderTest, FillersMissingAtTheEndAreSkipped)
{
    // The download ends exactly where the fillers would start; the bank still advances and nothing
    // extra is counted.
    const std::int32_t dataEnd = RecorderTypes[TesselLogicNr].OldDataEnd - 2;
    std::string text;
    for (std::int32_t i = 0; i < dataEnd; ++i)
        text += "1\n";
    Open(text, TesselLogicNr, 1);
    std::array<std::uint8_t, 1> one{};
    for (std::int32_t i = 0; i < dataEnd; ++i) {
        ASSERT_EQ(reader->ReadDadBytes(one), 1);
        reader->CheckBankEnd();
    }
    EXPECT_EQ(reader->ValuesRead, dataEnd);
    EXPECT_EQ(reader->BankNumber, 2);
}

TEST_F(ReaderTest, HeartBurstWrites600LinesPerFileAndCarriesTheClock)
{
    // DataFormat is rebuilt from the changed preferences before the reader is built.
    Core().DataFilePrefs.DecimalPointPref = 1;
    Core().DataFormat = BuildDataFileFormatSettings(Core().DataFilePrefs);
    std::string text;
    for (int burst = 0; burst < 2; ++burst) {
        // Each group is four values and a fifth byte 0b11100100, whose two-bit fields 3, 2, 1 and
        // 0 add 768, 512, 256 and 0 to the first through fourth values; 150 groups make 600
        // samples per burst.
        for (int group = 0; group < 150; ++group)
            text += "1\n2\n3\n4\n" + std::to_string(0b11100100) + "\n";
    }
    source.OpenBytes(text);
    QTemporaryDir dir;
    FileWriter hat, has, dac;
    ASSERT_TRUE(hat.open(dir.filePath("x.HAT")));
    ASSERT_TRUE(has.open(dir.filePath("x.HAS")));
    ASSERT_TRUE(dac.open(dir.filePath("x.DAC")));
    TDownloadReader r(source, &dac, TesselHeartNr, 1);
    const TDownloadReader::TBurstTime start{2024, 12, 31, 23, 59, 0};
    ASSERT_TRUE(r.ReadHeartBurst(1, "31.12.24\t23:59:00", start, &hat, &has));
    ASSERT_TRUE(r.ReadHeartBurst(2, "01.01.25\t05:00:00", TDownloadReader::TBurstTime{2025, 1, 1, 5, 0, 0}, &hat, &has));
    // A third burst finds no data left and fails.
    EXPECT_FALSE(r.ReadHeartBurst(3, "x", start, &hat, &has));
    ASSERT_TRUE(hat.commit());
    ASSERT_TRUE(has.commit());
    auto read = [&](const char *name) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    };
    const QStringList hatLines = read("x.HAT");
    const QStringList hasLines = read("x.HAS");
    // Two bursts of 600 samples give 1200 lines in each file.
    ASSERT_EQ(hatLines.size(), 1200);
    ASSERT_EQ(hasLines.size(), 1200);
    // s4, s3, s2, s1 of the first group: 4 + 0, 3 + 256, 2 + 512, 1 + 768.
    EXPECT_EQ(hatLines[0], QStringLiteral("1\t31.12.24\t23:59:00.000\t4"));
    // .HAT lines step by one millisecond per sample, reaching .599 at the last sample of a burst.
    EXPECT_EQ(hatLines[1], QStringLiteral("1\t31.12.24\t23:59:00.001\t259"));
    EXPECT_EQ(hatLines[3], QStringLiteral("1\t31.12.24\t23:59:00.003\t769"));
    EXPECT_EQ(hatLines[599], QStringLiteral("1\t31.12.24\t23:59:00.599\t769"));
    EXPECT_EQ(hasLines[0], QStringLiteral("1\t31.12.24 23:59:00\t4"));
    EXPECT_EQ(hasLines[60], QStringLiteral("1\t01.01.25 00:00:00\t4"));
    // The second burst goes on from the first one's clock, not its own stamp.
    EXPECT_EQ(hasLines[600], QStringLiteral("2\t01.01.25 00:09:00\t4"));
    // Six hundred one-second lines from 23:59:00 reach 00:09:00, and the next sample follows one
    // second later.
    EXPECT_EQ(hasLines[601], QStringLiteral("2\t01.01.25 00:09:01\t259"));
}

} // namespace
} // namespace pelagon
