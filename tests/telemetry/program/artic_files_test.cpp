/*
 * Tests the readers for the Artic files and the builder that joins them. The hex memory-file cases
 * trace how each line drops a fixed eight-character prefix and then decodes character pairs. The
 * APB cases trace how each decimal line keeps only its low byte. The builder cases check the
 * six-byte header of the three lengths and the zero padding of the image. The error cases check
 * that EArticFileError text names the file, the line and the folder setting.
 */
#include "telemetry/program/artic_files.h"

#include <gtest/gtest.h>

namespace pelagon {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Input text and the bytes ParseHexMemoryText must return for it.
struct THexCase {
    const char *Text;
    Bytes Expected;
};

TEST(HexMemoryFile, EachLineSkipsEightCharactersThenTakesPairs)
{
    // Tracing the fifth case: "00000000A1B" gives A1 and drops the lone B. "0000000" and the empty
    // line are under ten characters and give nothing. The last line has no newline but still gives
    // FF 00.
    const THexCase cases[] = {
        {"00000000A1B2\n", {0xA1, 0xB2}},
        {"00000000a1b2c\r\n", {0xA1, 0xB2}},        // a single last character is ignored
        {"00000000A\n00000000B\n", {}},              // under 10 characters: nothing
        {"00000000A1\n", {0xA1}},
        {"00000000A1B\n0000000\n\n00000010FF00", {0xA1, 0xFF, 0x00}},
        {"", {}},
        {"XXXXXXXX0102\nYYYYYYYY03", {0x01, 0x02, 0x03}}, // the skipped part is never read
    };
    // None of these cases fails, so the file name "p" never shows up.
    for (const THexCase &c : cases)
        EXPECT_EQ(ParseHexMemoryText(c.Text, "p"), c.Expected) << c.Text;
}

TEST(HexMemoryFile, ANonHexPairFailsNamingFileAndLine)
{
    try {
        ParseHexMemoryText("00000000A1B2\n00000010A1G2\n", "/x/p1.c.x.PMEM");
        FAIL() << "no error";
    } catch (const EArticFileError &error) {
        EXPECT_TRUE(error.Text().contains("/x/p1.c.x.PMEM, line 2")) << error.Text().toStdString();
        EXPECT_TRUE(error.Text().contains("G2"));
        EXPECT_TRUE(error.Text().contains(ArticFolderSetting));
    }
}

TEST(HexMemoryFile, MoreBytesThanTheHeaderCountsFail)
{
    QByteArray text;
    // 2048 lines of 32 bytes each give 65,536 bytes. That is one more than 65,535, the largest
    // count a two-byte header field holds, so the parse must throw.
    for (int line = 0; line < 2048; ++line)
        text += "00000000" + QByteArray(64, 'A') + "\n"; // 32 bytes a line: 65,536 in all
    EXPECT_THROW(ParseHexMemoryText(text, "big"), EArticFileError);
    // chop(3) removes the newline and the last two 'A's, which is one byte. Restoring the newline
    // leaves 65,535 bytes, and those must still parse.
    text.chop(3); // one byte less on the last line
    text += "\n";
    EXPECT_EQ(ParseHexMemoryText(text, "big").size(), 65535u);
}

TEST(HexMemoryFile, AMissingFileNamesPathAndSetting)
{
    try {
        // ReadHexMemoryFile reads from disk, so a path that does not exist must throw rather than
        // return an empty result.
        ReadHexMemoryFile("/nonexistent/Artic/p1.c.x.XMEM");
        FAIL() << "no error";
    } catch (const EArticFileError &error) {
        EXPECT_TRUE(error.Text().contains("/nonexistent/Artic/p1.c.x.XMEM"));
        EXPECT_TRUE(error.Text().contains(ArticFolderSetting));
    }
}

// Lengths of program, X and Y memory, with the header and image length that BuildArticProgram must
// produce for them.
struct TBuildCase {
    int P, X, Y;
    Bytes Header;
    std::size_t ImageLength;
};

TEST(ArticProgram, HeaderCountsThePartsAndTheImageFillsItsLastBlock)
{
    // The header holds three low-byte-first 16-bit counts: 1000 = 0x03E8 gives E8 03, 200 gives C8
    // 00 and 100 gives 64 00. The 1300 data bytes round up to 1536, which is six 256-byte blocks.
    // No data gives an empty image, and 65,536 bytes fill exactly 256 blocks.
    const TBuildCase cases[] = {
        {1000, 200, 100, {0xE8, 0x03, 0xC8, 0x00, 0x64, 0x00}, 1536},
        {512, 256, 256, {0x00, 0x02, 0x00, 0x01, 0x00, 0x01}, 1024},
        {0, 0, 0, {0, 0, 0, 0, 0, 0}, 0},
        {1, 0, 0, {1, 0, 0, 0, 0, 0}, 256},
        {65535, 0, 1, {0xFF, 0xFF, 0, 0, 1, 0}, 65536},
    };
    for (const TBuildCase &c : cases) {
        const Bytes p(std::size_t(c.P), 0x11);
        const Bytes x(std::size_t(c.X), 0x22);
        const Bytes y(std::size_t(c.Y), 0x33);
        Bytes header;
        Bytes image;
        BuildArticProgram(p, x, y, header, image);
        EXPECT_EQ(header, c.Header) << c.P;
        ASSERT_EQ(image.size(), c.ImageLength) << c.P;
        // Padding starts at this offset, and from here to the end every byte must be zero.
        const std::size_t data = std::size_t(c.P + c.X + c.Y);
        EXPECT_EQ(std::count(image.begin(), image.begin() + c.P, 0x11), c.P);
        EXPECT_EQ(std::count(image.begin() + c.P, image.begin() + c.P + c.X, 0x22), c.X);
        EXPECT_EQ(std::count(image.begin() + c.P + c.X, image.begin() + std::ptrdiff_t(data), 0x33), c.Y);
        EXPECT_EQ(std::count(image.begin() + std::ptrdiff_t(data), image.end(), 0), std::ptrdiff_t(c.ImageLength - data));
    }
}

TEST(ArticApb, ValuesFillWholeBlocksWithTheirLowByte)
{
    Bytes buffer;
    // Each line keeps only its low byte, so 300 becomes 0x2C and -1 becomes 0xFF. CRLF endings are
    // accepted. Four values still give one whole block of 256 bytes.
    ParseArticApbText("1\n2\r\n300\n-1\n", "ARTIC.APB", buffer);
    ASSERT_EQ(buffer.size(), 256u);
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[1], 2);
    EXPECT_EQ(buffer[2], 300 & 0xFF);
    EXPECT_EQ(buffer[3], 0xFF);

    // The 257th value, 256, lands at index 256 and its low byte is 0. That one byte past the first
    // block grows the buffer to 512.
    QByteArray text;
    for (int i = 0; i < 257; ++i)
        text += QByteArray::number(i) + "\n";
    Bytes grown;
    ParseArticApbText(text, "ARTIC.APB", grown);
    ASSERT_EQ(grown.size(), 512u);
    EXPECT_EQ(grown[256], 0);
}

TEST(ArticApb, ANonIntegerLineFailsNamingFileAndLine)
{
    for (const char *text : {"1\nx\n", "1\n\n3\n", "1\n2.5\n"}) {
        Bytes buffer;
        try {
            ParseArticApbText(text, "/a/ARTIC.APB", buffer);
            FAIL() << text;
        } catch (const EArticFileError &error) {
            EXPECT_TRUE(error.Text().contains("/a/ARTIC.APB, line 2")) << error.Text().toStdString();
        }
    }
}

} // namespace
} // namespace pelagon
