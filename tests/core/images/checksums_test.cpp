/*
 * Checks the CRC code against catalogue values and a bitwise reference. The CRC-8 and CRC-16
 * tables are advanced by step functions that look up one argument and xor in the other. Crc16 runs
 * over part of a byte span, and UpdateCrc16 is CRC-16/XMODEM byte by byte. The register image
 * checks show the flow. RegisterImageCRCRanges chooses register ranges from the type, and for some
 * types also from the current model, firmware and old-image flags in Core(). CalcRegisterImageCRC
 * feeds those ranges through XMODEM, and StoreRegisterImageCRC writes the result low byte first at
 * the type's position. PatchRegisters16And17 changes two registers and stores the CRC again, so it
 * depends on both.
 */
#include "core/images/register_image_crc.h"

#include "core/state/core_state.h"
#include "core/fresh_state.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pelagon {
namespace {

// The span views the string's own bytes, so the text must outlive it; the literals used here do.
std::span<const std::uint8_t> TextBytes(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t *>(text.data()), text.size()};
}

// Bit by bit, independent of the tables.
std::uint16_t BitwiseXmodem(const std::vector<std::uint8_t> &bytes)
{
    std::uint16_t crc = 0;
    for (const std::uint8_t byte : bytes) {
        crc ^= static_cast<std::uint16_t>(byte << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

// An image whose registers all differ from their neighbours.
RegisterImage PatternImage(std::size_t size)
{
    RegisterImage image(size);
    for (RegisterImage::Register n = 1; n <= static_cast<RegisterImage::Register>(size); ++n)
        image[n] = static_cast<std::uint8_t>(n * 37 + 11);
    return image;
}

// Returns what() of the expected exception type, or an empty string when nothing is thrown, so a
// missing throw fails the comparison. Other exception types propagate.
template <typename Exception, typename F>
std::string ThrownMessage(F f)
{
    try {
        f();
    } catch (const Exception &error) {
        return error.what();
    }
    return {};
}

} // namespace

TEST(ChecksumTables, BeginWithTheCatalogueEntries)
{
    // Entry 1 of each table is the polynomial itself: 0x07 for CRC-8 and 0x1021 for XMODEM.
    EXPECT_EQ(std::vector<int>(Crc8Table.begin(), Crc8Table.begin() + 4), (std::vector<int>{0x00, 0x07, 0x0E, 0x09}));
    EXPECT_EQ(std::vector<int>(Crc16HighTable.begin(), Crc16HighTable.begin() + 4),
              (std::vector<int>{0x00, 0x80, 0x80, 0x00}));
    EXPECT_EQ(std::vector<int>(Crc16LowTable.begin(), Crc16LowTable.begin() + 4),
              (std::vector<int>{0x00, 0x05, 0x0F, 0x0A}));
    EXPECT_EQ(std::vector<int>(Crc16XmodemTable.begin(), Crc16XmodemTable.begin() + 4),
              (std::vector<int>{0x0000, 0x1021, 0x2042, 0x3063}));
}

TEST(ChecksumTables, StepsXorTheTableEntryIntoTheValue)
{
    // The first argument indexes the table and the second is xored in: table entry 3 is 0x09, and
    // 0x09 ^ 0xF0 = 0xF9. Likewise 0x80 ^ 0x0F = 0x8F and 0x0F ^ 0xFF = 0xF0.
    EXPECT_EQ(Crc8Step(3, 0xF0), 0xF9);
    EXPECT_EQ(Crc16HighStep(1, 0x0F), 0x8F);
    EXPECT_EQ(Crc16LowStep(2, 0xFF), 0xF0);
}

TEST(Crc8, StepsOverAMessageAndOneZeroGiveTheCatalogueCheck)
{
    // Each step looks up the previous CRC and xors in the new byte, so the last message byte
    // reaches the table only through one extra zero byte. With that byte the result equals the
    // CRC-8 check 0xF4.
    std::uint8_t crc = 0;
    for (const char c : std::string_view("123456789\0", 10))
        crc = Crc8Step(crc, static_cast<std::uint8_t>(c));
    EXPECT_EQ(crc, 0xF4);
}

TEST(Crc16, MatchesTheCatalogueValues)
{
    struct Case {
        std::string_view buffer;
        std::uint16_t count;
        std::size_t start;
        std::uint16_t crc;
    };
    // The start offset skips leading bytes, so "123456789" framed by dashes and read from 2 gives
    // the same 0xFEE8 as the bare string.
    const Case cases[] = {
        {"123456789", 9, 0, 0xFEE8},
        {"abc", 3, 0, 0xCADB},
        {"ab", 1, 0, 0xC749},
        {"ab", 2, 0, 0xC749},
        {"--123456789--", 9, 2, 0xFEE8},
        {std::string_view("\0\0", 2), 2, 0, 0x0000},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Crc16(TextBytes(c.buffer), c.count, c.start), c.crc) << c.buffer << " count " << c.count;
}

TEST(Crc16, RefusesAnEmptyCountAndBytesPastTheBuffer)
{
    // A count of 0 is an invalid argument. A span that does not fit is out of range, and its
    // message names the start register, the last register read and the buffer size.
    EXPECT_EQ(ThrownMessage<std::invalid_argument>([] { Crc16(TextBytes("abc"), 0, 0); }),
              "A CRC-16 needs at least one byte");
    EXPECT_EQ(ThrownMessage<std::out_of_range>([] { Crc16(TextBytes("abc"), 3, 1); }),
              "A CRC-16 of bytes 1 to 3 runs past a buffer of 3 bytes");
    EXPECT_EQ(ThrownMessage<std::out_of_range>([] { Crc16(TextBytes("a"), 1, 0); }),
              "A CRC-16 of bytes 0 to 1 runs past a buffer of 1 bytes");
    EXPECT_EQ(ThrownMessage<std::out_of_range>([] { Crc16(TextBytes("abc"), 2, 9); }),
              "A CRC-16 of bytes 9 to 10 runs past a buffer of 3 bytes");
}

TEST(Crc16, TravelsHighByteFirst)
{
    // On the wire the high byte goes first, unlike the image, where StoreRegisterImageCRC puts the
    // low byte first.
    EXPECT_EQ(Crc16WireBytes(0xFEE8), (std::array<std::uint8_t, 2>{0xFE, 0xE8}));
}

TEST(UpdateCrc16, IsCrc16Xmodem)
{
    std::uint16_t crc = 0;
    for (const char c : std::string_view("123456789"))
        crc = UpdateCrc16(static_cast<std::uint8_t>(c), crc);
    EXPECT_EQ(crc, 0x31C3);
}

// Each test starts from a reset core state, because the ranges read the current logger and
// old-image flags.
class RegisterImageCrc : public FreshState {};

TEST_F(RegisterImageCrc, CoversTheProtectedRangesOfEachLayout)
{
    struct Case {
        int type;
        TLoggerType current;
        std::uint8_t firmware;
        bool oldImageCTD;
        bool oldImageMagnetic;
        std::vector<TRegisterRange> ranges;
    };
    // The ranges depend on more than the type. Type 25 covers 61 to 139 for a Vostrel CTD but 61
    // to 80 for an Orvi. Type 1 on firmware 2 stretches the last range to 475, and the old-image
    // flags shorten types 6 and 19.
    const Case cases[] = {
        {0, VostrelOrviNr, 1, false, false, {{1, 15}, {54, 56}, {61, 80}, {90, 149}}},
        {0, TesselBirdNr, 1, false, false, {{1, 15}, {54, 56}, {61, 132}, {90, 149}}},
        {8, VostrelOrviNr, 1, false, false, {{1, 15}, {54, 56}, {61, 80}, {90, 149}}},
        {28, VostrelOrviNr, 1, false, false, {{1, 15}, {61, 80}, {90, 149}}},
        {32, PTQuorvanNr, 1, false, false, {{1, 15}, {61, 80}, {90, 149}}},
        {34, TarnelRxNr, 1, false, false, {{1, 15}, {61, 80}, {90, 149}}},
        {40, VostrelOrviNr, 1, false, false, {{1, 15}, {61, 80}, {90, 149}}},
        {1, VostrelQVnr, 1, false, false, {{1, 15}, {54, 56}, {61, 80}, {90, 397}}},
        {1, VostrelQVnr, 0, false, false, {{1, 15}, {54, 56}, {61, 80}, {90, 397}}},
        {1, VostrelQVnr, 2, false, false, {{1, 15}, {54, 56}, {61, 80}, {90, 475}}},
        {30, VostrelQVnr, 1, false, false, {{1, 15}, {54, 56}, {61, 80}, {90, 397}}},
        {35, VostrelOrviNr, 1, false, false, {{1, 15}, {54, 56}, {61, 80}, {90, 475}}},
        {2, VostrelOrviNr, 1, false, false, {{1, 15}, {61, 132}, {140, 319}}},
        {6, TesselCTDNr, 1, true, false, {{1, 15}, {61, 132}, {140, 475}}},
        {6, TesselCTDNr, 1, false, false, {{1, 15}, {61, 132}, {140, 731}}},
        {7, TesselGPSNr, 1, false, false, {{1, 15}, {61, 160}, {165, 171}, {194, 399}}},
        {9, TesselLogicNr, 1, false, false, {{1, 15}, {61, 132}, {140, 349}}},
        {14, TesselLogicPRNr, 1, false, false, {{1, 15}, {61, 132}, {140, 349}}},
        {10, TesselLogicCTDNr, 1, false, false, {{1, 15}, {61, 132}, {140, 731}}},
        {11, TesselPRNr, 1, false, false, {{1, 15}, {61, 132}, {140, 575}}},
        {19, TesselMagneticNr, 1, false, true, {{1, 15}, {61, 132}, {140, 575}}},
        {19, TesselMagneticNr, 1, false, false, {{1, 15}, {61, 132}, {140, 831}}},
        {20, TesselGeoMagNr, 1, false, false, {{1, 15}, {61, 132}, {140, 1022}}},
        {25, VostrelCTDnr, 1, false, false, {{1, 15}, {61, 139}, {140, 1156}}},
        {25, VostrelOrviNr, 1, false, false, {{1, 15}, {61, 80}, {140, 1156}}},
        {31, VostrelTDNr, 1, false, false, {{1, 15}, {61, 139}, {140, 1156}}},
        {33, TarnelTxNr, 1, false, false, {{1, 15}, {61, 143}, {161, 352}}},
        {33, VostrelOrviNr, 1, false, false, {{1, 15}, {61, 80}, {161, 352}}},
        {13, TesselSonicNr, 1, false, false, {{1, 15}, {61, 139}, {140, 319}}},
        {21, TesselKovraNr, 1, false, false, {{1, 15}, {61, 139}, {140, 319}}},
        {23, TesselHeartNr, 1, false, false, {{1, 15}, {61, 128}, {140, 231}}},
        {26, TesselSarvoHRTnr, 1, false, false, {{1, 15}, {61, 128}, {140, 231}}},
        {29, TesselZervaNr, 1, false, false, {{1, 15}, {61, 128}, {140, 319}}},
        {5, TesselHeartRFnr, 1, false, false, {{1, 15}, {61, 132}, {140, 231}}},
        {3, TesselSarvoRNr, 1, false, false, {{1, 15}, {61, 132}, {140, 319}}},
        {4, TesselHulmaNr, 1, false, false, {{1, 15}, {61, 132}, {140, 319}}},
        {12, TesselCompassNr, 1, false, false, {{1, 15}, {61, 132}, {140, 575}}},
        {15, TesselSarvoFNr, 1, false, false, {{1, 15}, {61, 132}, {140, 319}}},
        {16, TesselIrvaNr, 1, false, false, {{1, 15}, {61, 132}, {140, 319}}},
        {17, TesselTiltNr, 1, false, false, {{1, 15}, {61, 132}, {140, 575}}},
        {18, TesselCompTiltNr, 1, false, false, {{1, 15}, {61, 132}, {140, 575}}},
        {22, TesselBirdNr, 1, false, false, {{1, 15}, {61, 132}, {140, 319}}},
        {24, TesselHulmaRFNr, 1, false, false, {{1, 15}, {61, 132}, {140, 319}}},
        {27, TesselIrvaRFnr, 1, false, false, {{1, 15}, {61, 132}, {140, 319}}},
        {29, TesselSarvoHRTnr, 1, false, false, {{1, 15}, {61, 128}, {140, 231}}},
        {6, TesselBirdNr, 1, false, false, {{1, 15}, {61, 132}, {140, 731}}},
        {19, TesselBirdNr, 1, false, false, {{1, 15}, {61, 132}, {140, 831}}},
        {6, VostrelQVnr, 1, false, false, {{1, 15}, {61, 132}, {140, 731}}},
        {31, VostrelOrviNr, 1, false, false, {{1, 15}, {61, 80}, {140, 1156}}},
        {32, VostrelCTDnr, 1, false, false, {{1, 15}, {61, 132}, {90, 149}}},
        {35, VostrelTDNr, 1, false, false, {{1, 15}, {54, 56}, {61, 132}, {90, 475}}},
        {30, VostrelTDNr, 1, false, false, {{1, 15}, {54, 56}, {61, 132}, {90, 475}}},
        {13, TesselBirdNr, 1, false, false, {{1, 15}, {61, 139}, {140, 319}}},
        {40, TarnelTxNr, 1, false, false, {{1, 15}, {61, 132}, {90, 149}}},
        {7, VostrelOrviNr, 1, false, false, {{1, 15}, {61, 160}, {165, 171}, {194, 399}}},
    };
    for (const Case &c : cases) {
        // Resetting inside the loop keeps one case's model, firmware and flags from leaking into
        // the next.
        ResetCoreState();
        Core().CurrentLogger.Model = c.current;
        Core().CurrentLogger.FirmwareVersion = c.firmware;
        Core().OldImageCTD = c.oldImageCTD;
        Core().OldImageMagnetic = c.oldImageMagnetic;
        // Cases hold raw type numbers, cast here so the table reads as the numbers the label
        // prints.
        const auto type = static_cast<TLoggerType>(c.type);
        const std::string label = "type " + std::to_string(c.type) + ", current " +
                                  std::to_string(TypeNumber(c.current)) + ", firmware " + std::to_string(c.firmware);

        EXPECT_EQ(RegisterImageCRCRanges(type), c.ranges) << label;

        // The image ends at the end of the last range, which is the highest register in every
        // case. Overlapping ranges such as 61 to 132 and 90 to 149 feed their shared registers
        // twice, in range order.
        const RegisterImage image = PatternImage(static_cast<std::size_t>(c.ranges.back().Last));
        std::vector<std::uint8_t> covered;
        for (const TRegisterRange &range : c.ranges)
            for (RegisterImage::Register n = range.First; n <= range.Last; ++n)
                covered.push_back(image[n]);
        EXPECT_EQ(CalcRegisterImageCRC(image, type), BitwiseXmodem(covered)) << label;
    }
}

TEST_F(RegisterImageCrc, RegistersOutsideTheRangesDoNotCount)
{
    // For Sarvo the ranges are 1 to 15, 61 to 132 and 140 to 319. The flipped registers lie in the
    // gaps, including 30 and 31, where the CRC itself is stored.
    RegisterImage image = PatternImage(319);
    const std::uint16_t crc = CalcRegisterImageCRC(image, TesselSarvoNr);
    for (const RegisterImage::Register n : {16, 30, 31, 60, 133, 139})
        image[n] ^= 0xFF;
    EXPECT_EQ(CalcRegisterImageCRC(image, TesselSarvoNr), crc);
    // Changing a single bit at either end of each range must change the CRC.
    for (const RegisterImage::Register n : {1, 15, 61, 132, 140, 319}) {
        RegisterImage changed = image;
        changed[n] ^= 0x01;
        EXPECT_NE(CalcRegisterImageCRC(changed, TesselSarvoNr), crc) << n;
    }
}

TEST_F(RegisterImageCrc, AnImageTooShortForTheRangesIsAnError)
{
    const RegisterImage image = PatternImage(200);
    // Sarvo ranges reach register 319, so a 200-register image fails on the third range. An empty
    // Orvi image fails on the first range.
    EXPECT_EQ(ThrownMessage<std::out_of_range>([&] { CalcRegisterImageCRC(image, TesselSarvoNr); }),
              "The image CRC of recorder type 2 covers registers 140 to 319, beyond an image of 200 registers");
    EXPECT_EQ(ThrownMessage<std::out_of_range>([] { CalcRegisterImageCRC(RegisterImage(), VostrelOrviNr); }),
              "The image CRC of recorder type 0 covers registers 1 to 15, beyond an image of 0 registers");
}

TEST_F(RegisterImageCrc, IsStoredLowByteFirstAtTheTypesPosition)
{
    RegisterImage sarvo = PatternImage(319);
    const std::uint16_t sarvoCrc = CalcRegisterImageCRC(sarvo, TesselSarvoNr);
    // The CRC can be stored inside the image without changing it, because registers 30 and 31 are
    // outside the ranges.
    EXPECT_EQ(StoreRegisterImageCRC(sarvo, TesselSarvoNr), sarvoCrc);
    EXPECT_EQ(sarvo[30], sarvoCrc & 0xFF);
    EXPECT_EQ(sarvo[31], sarvoCrc >> 8);
    EXPECT_EQ(CalcRegisterImageCRC(sarvo, TesselSarvoNr), sarvoCrc);

    RegisterImage orvi = PatternImage(209);
    const std::uint16_t orviCrc = StoreRegisterImageCRC(orvi, VostrelOrviNr);
    EXPECT_EQ(orvi.Word(88), orviCrc);

    RegisterImage halvane = PatternImage(200);
    // A type without a CRC position throws before writing, so the image stays equal to a fresh
    // pattern.
    EXPECT_EQ(ThrownMessage<std::out_of_range>([&] { StoreRegisterImageCRC(halvane, ltHalvane); }),
              "Recorder type 28 has no image CRC position");
    EXPECT_EQ(halvane, PatternImage(200));
}

TEST_F(RegisterImageCrc, PutWordLEWritesTheLowByteFirst)
{
    RegisterImage image(4);
    // Registers are numbered from 1: the low byte 0xFF goes to register 2 and the high byte 0x00
    // to register 3. At position 4 the high byte would fall beyond the image.
    PutWordLE(image, 0x00FF, 2);
    EXPECT_EQ(image, RegisterImage({0x00, 0xFF, 0x00, 0x00}));
    EXPECT_THROW(PutWordLE(image, 1, 4), std::out_of_range);

    Core().ReadBackImage = RegisterImage(40);
    PutWordInRecorderImage(0x1234, 30);
    EXPECT_EQ(Core().ReadBackImage[30], 0x34);
    EXPECT_EQ(Core().ReadBackImage[31], 0x12);
}

TEST_F(RegisterImageCrc, PatchRegisters16And17OnlyBeforeTheSecondSequence)
{
    Core().CurrentLogger.Model = TesselSarvoNr;
    auto imageWith = [](std::uint16_t word16, std::uint16_t sequence) {
        RegisterImage image = PatternImage(319);
        image.SetWord(16, word16);
        image.SetWord(43, sequence);
        return image;
    };

    // Word 16 equal to 1000 with a sequence word at 43 below 2 turns registers 16 and 17 into 255.
    // The CRC at word 30 is then recomputed, and nothing else changes.
    for (const std::uint16_t sequence : {0, 1}) {
        RegisterImage image = imageWith(1000, sequence);
        PatchRegisters16And17(image);
        EXPECT_EQ(image[16], 255);
        EXPECT_EQ(image[17], 255);
        EXPECT_EQ(image.Word(30), CalcRegisterImageCRC(image, TesselSarvoNr));
        RegisterImage expected = imageWith(0xFFFF, sequence);
        expected.SetWord(30, image.Word(30));
        EXPECT_EQ(image, expected) << "sequence " << sequence;
    }

    struct Unchanged {
        std::uint16_t word16;
        std::uint16_t sequence;
    };
    // The patch leaves the image alone for sequence 2 or 0x0100, for word 999, and for 0xE803,
    // which is 1000 in the other byte order.
    for (const Unchanged &c : {Unchanged{1000, 2}, Unchanged{1000, 0x0100}, Unchanged{0xE803, 0}, Unchanged{999, 0}}) {
        RegisterImage image = imageWith(c.word16, c.sequence);
        PatchRegisters16And17(image);
        EXPECT_EQ(image, imageWith(c.word16, c.sequence)) << c.word16 << " " << c.sequence;
    }
}

TEST_F(RegisterImageCrc, PatchLeavesTheImageAloneWhenTheCrcCannotBeComputed)
{
    Core().CurrentLogger.Model = TesselSarvoNr;
    RegisterImage image = PatternImage(100);
    image.SetWord(16, 1000);
    image.SetWord(43, 0);
    const RegisterImage before = image;
    // Sarvo needs 319 registers for its CRC, so a 100-register image throws, and registers 16 and
    // 17 remain as they were.
    EXPECT_THROW(PatchRegisters16And17(image), std::out_of_range);
    EXPECT_EQ(image, before);
}

} // namespace pelagon
