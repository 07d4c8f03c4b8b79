#include "core/model/logger_type.h"
#include "platform/extended_codec.h"
#include "recorder-sim/recorder_sim.h"
#include "recorder-sim/sim_images.h"
#include "recorder-sim/sim_memory.h"
#include "support/recording_services.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

namespace pelagon {
namespace {

using sim::TRecorderSim;
using Bytes = std::vector<std::uint8_t>;

// The image CRC worked out bit by bit over register ranges written out here,
// apart from the recorder's own tables.
std::uint16_t BitwiseImageCrc(const RegisterImage &image, std::initializer_list<std::pair<int, int>> ranges)
{
    std::uint16_t crc = 0;
    for (const auto &[first, last] : ranges)
        for (int n = first; n <= last; ++n) {
            crc ^= static_cast<std::uint16_t>(image[static_cast<RegisterImage::Register>(n)] << 8);
            for (int bit = 0; bit < 8; ++bit)
                crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
        }
    return crc;
}

void Put(RegisterImage &image, int from, std::initializer_list<int> values)
{
    for (const int value : values)
        image[static_cast<RegisterImage::Register>(from++)] = static_cast<std::uint8_t>(value);
}

// 80-bit extended values, low byte first: -5 and 1, exactly.
const std::initializer_list<int> MinusFive{0, 0, 0, 0, 0, 0, 0, 0xA0, 0x01, 0xC0};
const std::initializer_list<int> One{0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F};

// Registers 1 to 23: made 14 March 2022, calibrated 21 March 2022 (number
// 2), initiated 1 May 2024 at 10:30:00, a full battery.
void PutIdentity(RegisterImage &image, int typeCode, int serial, int firmware)
{
    Put(image, 1, {0, typeCode, 0x2A, serial & 0xFF, serial >> 8, 14, 3, 22, firmware, 1, 0, 21, 3, 22, 2, 255, 255,
                   1, 5, 24, 0, 30, 10});
}

TEST(SimImages, AZervaInformationImageByHand)
{
    const TRecorderSim zerva(TesselZervaNr, 0x1234, 14);
    RegisterImage expected(319);
    PutIdentity(expected, 0x51, 0x1234, 14);
    Put(expected, 43, {12, 0, 0, 0, 7});
    Put(expected, 48, {0, 0x01, 0x40}); // empty 64 KB memory: one behind the image's 319 bytes
    Put(expected, 61, {0, 1, 0, 30, 0});                  // start 1 h 30 min after the initiation
    Put(expected, 66, {0x08, 0, 0, 10, 0, 0xE8, 0x03});   // every 10 min, 1000 times
    Put(expected, 115, {1});
    Put(expected, 133, {0x3C, 0x0F, 0xC8, 0x3C, 0x0F, 0xC8}); // 3900 and 200, pressure then temperature
    Put(expected, 140, MinusFive);
    Put(expected, 270, One);
    // c1 of temperature and pressure are no exact binary fractions: take them
    // as decoded.
    const RegisterImage rid = zerva.Rid();
    for (int n = 150; n < 160; ++n)
        expected[static_cast<RegisterImage::Register>(n)] = rid[static_cast<RegisterImage::Register>(n)];
    for (int n = 210; n < 220; ++n)
        expected[static_cast<RegisterImage::Register>(n)] = rid[static_cast<RegisterImage::Register>(n)];
    EXPECT_EQ(DecodeExtended(rid.Range(150, ExtendedSize).data()), 0.0125L);
    EXPECT_EQ(DecodeExtended(rid.Range(210, ExtendedSize).data()), 0.05L);

    const std::uint16_t crc = BitwiseImageCrc(expected, {{1, 15}, {61, 132}, {140, 319}});
    Put(expected, 30, {crc & 0xFF, crc >> 8});
    EXPECT_EQ(rid, expected);
}

TEST(SimImages, AHeartRateInformationImageByHand)
{
    const TRecorderSim heart(TesselHeartNr, 600, 15);
    RegisterImage expected(231);
    PutIdentity(expected, 0x48, 600, 15);
    Put(expected, 24, {24, 5, 1, 12, 0, 0});  // starts on 1 May 2024 at 12:00:00
    Put(expected, 43, {12, 0, 0, 0, 7});
    Put(expected, 48, {0, 0, 0});             // empty: its memory has no image in front
    Put(expected, 61, {24, 5, 1, 12, 0});
    Put(expected, 66, {0x08, 0x58, 0x02, 0, 0, 0xE8, 0x03}); // every 600 s, 1000 times
    Put(expected, 115, {1});
    Put(expected, 136, {0x3C, 0x0F, 0xC8});   // no pressure range: 129-135 are unused
    Put(expected, 140, MinusFive);
    const RegisterImage rid = heart.Rid();
    for (int n = 150; n < 160; ++n)
        expected[static_cast<RegisterImage::Register>(n)] = rid[static_cast<RegisterImage::Register>(n)];

    const std::uint16_t crc = BitwiseImageCrc(expected, {{1, 15}, {61, 128}, {140, 231}});
    Put(expected, 30, {crc & 0xFF, crc >> 8});
    EXPECT_EQ(rid, expected);
}

TEST(SimImages, TheFirstIntervalReadsTenMinutesInEachFirmwareGeneration)
{
    // Below the new firmware hours, minutes and seconds; from it a minutes
    // word; with the interval flags a seconds word. Count 1000 throughout.
    const TRecorderSim old(TesselHulmaNr, 1, 10);
    EXPECT_EQ(old.Rid().Word(67), 0);
    EXPECT_EQ(old.Rid()[69], 10);
    const TRecorderSim newer(TesselHulmaNr, 1, 19);
    EXPECT_EQ(newer.Rid().Word(67), 10);
    const TRecorderSim flagged(TesselHeartNr, 1, 15);
    EXPECT_EQ(flagged.Rid().Word(67), 600);
    for (const TRecorderSim *recorder : {&old, &newer, &flagged}) {
        EXPECT_EQ(recorder->Rid().Word(71), 1000);
        EXPECT_EQ(recorder->Rid()[115], 1) << "the sequence runs interval 1";
    }
}

TEST(SimImages, StartDateOrStartDelayPutTheStartAtNoon)
{
    const TRecorderSim dated(TesselHulmaNr, 1, 19); // from its start-date firmware
    const RegisterImage rid = dated.Rid();
    EXPECT_EQ((Bytes{rid[24], rid[25], rid[26], rid[27], rid[28], rid[29]}), (Bytes{24, 5, 1, 12, 0, 0}));
    EXPECT_EQ((Bytes{rid[61], rid[62], rid[63], rid[64], rid[65]}), (Bytes{24, 5, 1, 12, 0}));
    const TRecorderSim delayed(TesselSarvoNr, 1, 20); // hours word and minutes
    EXPECT_EQ(delayed.Rid().Word(62), 1);
    EXPECT_EQ(delayed.Rid()[64], 30);
    // A minutes word that counts one more than the 90 minutes it waits.
    EXPECT_EQ(TRecorderSim(TesselHulmaNr, 1, 12).Rid().Word(62), 91);
    EXPECT_EQ(TRecorderSim(TesselIrvaNr, 1, 3).Rid().Word(62), 91);
    EXPECT_EQ(TRecorderSim(TesselIrvaNr, 1, 2).Rid().Word(62), 1);
}

TEST(SimImages, TheRamImagesByHand)
{
    RegisterImage heart(114);
    Put(heart, 47, {7, 0, 0, 0});
    Put(heart, 54, {0x2A});
    Put(heart, 61, {24, 5, 1, 12, 0, 1});
    Put(heart, 80, {0x34, 0x12});
    EXPECT_EQ(TRecorderSim(TesselHeartNr, 0x1234, 15).Ram(), heart);

    RegisterImage zerva(349);
    Put(zerva, 48, {0, 0x01, 0x40});
    Put(zerva, 160, {1, 0, 30});
    Put(zerva, 164, {0x08, 0, 0, 10, 0, 0xE8, 0x03});
    Put(zerva, 213, {1});
    EXPECT_EQ(TRecorderSim(TesselZervaNr, 0x1234, 14).Ram(), zerva);
}

TEST(SimImages, TheAddressRegistersFollowTheRecordedBytes)
{
    struct Case {
        TLoggerType Type;
        std::uint8_t Firmware;
        std::size_t Used;
        Bytes Address; // bank, high, low
    };
    const Case cases[] = {
        // 32 KB banks behind a 319-byte image: 32448 bytes fill bank 0
        {TesselSarvoNr, 10, 0, {0, 0x01, 0x40}},
        {TesselSarvoNr, 10, 32447, {0, 0x7F, 0xFF}},
        {TesselSarvoNr, 10, 32448, {1, 0x00, 0x01}},
        {TesselSarvoNr, 10, 40000, {1, 0x1D, 0x81}},
        // the flash pages: 512 bytes of its own first
        {TesselSarvoFNr, 14, 1000, {0, 0x05, 0xE8}},
        {TesselSarvoFNr, 14, 100000, {1, 0x88, 0xA0}},
        // heart rate: 64 KB banks with the large memory, no image in front
        {TesselHeartNr, 15, 70000, {1, 0x11, 0x70}},
        {TesselHeartNr, 10, 40000, {1, 0x1C, 0x40}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << int(c.Type) << " used " << c.Used);
        TRecorderSim recorder(c.Type, 1, c.Firmware);
        recorder.FillMemory(1, c.Used);
        for (const RegisterImage &image : {recorder.Rid(), recorder.Ram()})
            EXPECT_EQ((Bytes{image[48], image[49], image[50]}), c.Address);
    }
}

TEST(SimImages, EditedImagesGetTheirCrcStoredAgain)
{
    TRecorderSim recorder(TesselZervaNr, 1);
    RegisterImage rid = recorder.Rid();
    rid[66] = 0; // interval 1 off
    const std::uint16_t crc = sim::StoreSimImageCRC(rid, recorder.TypeRow());
    EXPECT_EQ(rid.Word(30), crc);
    EXPECT_EQ(crc, BitwiseImageCrc(rid, {{1, 15}, {61, 132}, {140, 319}}));
    EXPECT_NE(crc, recorder.Rid().Word(30));
}

// The Tessel CTD: its ranges behind the conductivity sets, and firmware
// below 8 with the older 475-register image and a memory to match.
TEST(SimImages, ATesselCtdInformationImageByHand)
{
    struct TCase {
        int Firmware;
        std::size_t Length;
        std::vector<int> Address; // registers 48-50 of an empty memory
        std::size_t Memory;
    };
    const TCase cases[] = {
        {15, 731, {0, 0x02, 0xDC}, 392478}, // 64 KB banks: one behind 731 registers
        {8, 731, {0, 0x02, 0xDC}, 195871},  // 32 KB banks
        {7, 475, {0, 0x01, 0xDC}, 196127},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Firmware);
        const TRecorderSim ctd(TesselCTDNr, 0x1234, static_cast<std::uint8_t>(c.Firmware));
        const RegisterImage rid = ctd.Rid();
        ASSERT_EQ(rid.size(), c.Length);
        EXPECT_EQ(rid[2], 0x52);
        EXPECT_EQ((Bytes{rid[48], rid[49], rid[50]}), (Bytes(c.Address.begin(), c.Address.end())));
        EXPECT_EQ((Bytes{rid[133], rid[134], rid[135], rid[136], rid[137], rid[138]}), (Bytes{0, 0, 0, 0, 0, 1}));
        EXPECT_EQ((Bytes{rid[440], rid[441], rid[442], rid[443], rid[444], rid[445], rid[446], rid[447], rid[448]}),
                  (Bytes{0x3C, 0x0F, 0xC8, 0x3C, 0x0F, 0xC8, 0x3C, 0x0F, 0xC8}));
        EXPECT_EQ(rid.Word(30), BitwiseImageCrc(rid, {{1, 15}, {61, 132}, {140, static_cast<int>(c.Length)}}));
        EXPECT_EQ(ctd.Ram().size(), 349u);
        EXPECT_EQ(sim::MemoryCapacity(ctd.TypeRow(), static_cast<std::uint8_t>(c.Firmware)), c.Memory);
    }
}

// The GeoMag: the base layout in a 1022-register image, with 64 KB banks
// from its first firmware.
TEST(SimImages, AGeoMagInformationImageByHand)
{
    const TRecorderSim geoMag(TesselGeoMagNr, 0x1234, 3);
    RegisterImage expected(1022);
    PutIdentity(expected, 0x5D, 0x1234, 3);
    Put(expected, 43, {12, 0, 0, 0, 7});
    Put(expected, 48, {0, 0x03, 0xFF}); // empty memory: one behind the image's 1022 bytes
    Put(expected, 61, {0, 1, 0, 30, 0});
    Put(expected, 66, {0x08, 0, 0, 10, 0, 0xE8, 0x03});
    Put(expected, 115, {1});
    Put(expected, 133, {0x3C, 0x0F, 0xC8, 0x3C, 0x0F, 0xC8});
    Put(expected, 140, MinusFive);
    Put(expected, 270, One);
    const RegisterImage rid = geoMag.Rid();
    for (int n = 150; n < 160; ++n)
        expected[static_cast<RegisterImage::Register>(n)] = rid[static_cast<RegisterImage::Register>(n)];
    for (int n = 210; n < 220; ++n)
        expected[static_cast<RegisterImage::Register>(n)] = rid[static_cast<RegisterImage::Register>(n)];
    const std::uint16_t crc = BitwiseImageCrc(expected, {{1, 15}, {61, 132}, {140, 1022}});
    Put(expected, 30, {crc & 0xFF, crc >> 8});
    EXPECT_EQ(rid, expected);
    EXPECT_EQ(geoMag.Ram().size(), 349u);
    EXPECT_EQ(geoMag.MemoryCapacity(), 392186u);

    // Four pages of image, so the first packet is a whole page numbered 4.
    const sim::TSimPacketPlan &plan = geoMag.Plan();
    EXPECT_EQ(plan.FirstLength, 256);
    EXPECT_EQ(plan.FirstSequence, 4);
    EXPECT_TRUE(plan.Crc16);
}

// The Vostrel QV: the older layout, its CRC at 88 over the trim registers
// too, and below firmware 2 the 397-register image.
TEST(SimImages, AVostrelQvInformationImageByHand)
{
    const TRecorderSim qv(VostrelQVnr, 0x1234, 3);
    RegisterImage expected(475);
    PutIdentity(expected, 0x34, 0x1234, 3);
    Put(expected, 32, {0x3C, 0x0F, 0xC8, 0x3C, 0x0F, 0xC8}); // temperature, then pressure
    Put(expected, 43, {12, 0, 0, 0, 7});
    Put(expected, 48, {0, 0x01, 0xDC}); // one behind the image's 475 bytes
    Put(expected, 61, {0, 1, 0, 30, 0});
    Put(expected, 66, {0x08, 0, 0, 10, 0, 0xE8, 0x03});
    Put(expected, 90, MinusFive);
    const RegisterImage rid = qv.Rid();
    for (int n = 100; n < 110; ++n)
        expected[static_cast<RegisterImage::Register>(n)] = rid[static_cast<RegisterImage::Register>(n)];
    for (int n = 160; n < 170; ++n)
        expected[static_cast<RegisterImage::Register>(n)] = rid[static_cast<RegisterImage::Register>(n)];
    EXPECT_EQ(DecodeExtended(rid.Range(100, ExtendedSize).data()), 0.0125L);
    const std::uint16_t crc = BitwiseImageCrc(expected, {{1, 15}, {54, 56}, {61, 80}, {90, 475}});
    Put(expected, 88, {crc & 0xFF, crc >> 8});
    EXPECT_EQ(rid, expected);
    EXPECT_EQ(qv.Ram().size(), 349u);
    EXPECT_EQ(qv.Plan().FirstLength, 36);
    EXPECT_EQ(qv.Plan().FirstSequence, 2);

    // Two bytes on in the second bank's address.
    TRecorderSim filled(VostrelQVnr, 0x1234, 3);
    filled.FillMemory(1, 32767 - 475);
    for (const RegisterImage &image : {filled.Rid(), filled.Ram()})
        EXPECT_EQ((Bytes{image[48], image[49], image[50]}), (Bytes{1, 0x00, 0x03}));

    const TRecorderSim old(VostrelQVnr, 0x1234, 1);
    const RegisterImage oldRid = old.Rid();
    ASSERT_EQ(oldRid.size(), 397u);
    EXPECT_EQ((Bytes{oldRid[48], oldRid[49], oldRid[50]}), (Bytes{0, 0x01, 0x8E}));
    EXPECT_EQ(oldRid.Word(88), BitwiseImageCrc(oldRid, {{1, 15}, {54, 56}, {61, 80}, {90, 397}}));
    EXPECT_EQ(old.Plan().FirstLength, 114);
    EXPECT_EQ(old.Plan().FirstSequence, 2);
    EXPECT_EQ(old.MemoryCapacity(), 523875u);
}

// The PT Quorvan: its byte counter in registers 48-51, its ranges as 16-bit
// words and no Tessel-style sets, and a CRC over the settings' start and one
// block only.
TEST(SimImages, AQuorvanInformationImageByHand)
{
    TRecorderSim quorvan(PTQuorvanNr, 0x1234, 1);
    RegisterImage expected(1024);
    PutIdentity(expected, 0x0A, 0x1234, 1);
    Put(expected, 24, {24, 5, 1, 12, 0, 0});
    Put(expected, 43, {12, 0, 0, 0, 7});
    Put(expected, 61, {24, 5, 1, 12, 0});
    Put(expected, 66, {0x08, 0x58, 0x02, 0, 0, 0xE8, 0x03});
    Put(expected, 115, {1});
    Put(expected, 393, {0xC8, 0, 0x3C, 0x0F}); // temperature 200 to 3900
    Put(expected, 529, {0xC8, 0, 0x3C, 0x0F}); // pressure the same
    const std::uint16_t crc = BitwiseImageCrc(expected, {{1, 15}, {61, 80}, {90, 149}});
    Put(expected, 30, {crc & 0xFF, crc >> 8});
    EXPECT_EQ(quorvan.Rid(), expected);
    EXPECT_EQ(quorvan.Ram().size(), 456u);
    EXPECT_EQ(quorvan.MemoryCapacity(), 33554432u);

    quorvan.FillMemory(3, 0x01020304);
    const RegisterImage filled = quorvan.Rid();
    EXPECT_EQ((Bytes{filled[48], filled[49], filled[50], filled[51]}), (Bytes{0x04, 0x03, 0x02, 0x01}));
    EXPECT_EQ(filled.Word(30), BitwiseImageCrc(filled, {{1, 15}, {61, 80}, {90, 149}}));
    // Whole pages from the first byte, numbered from 0, with CRC-16.
    const sim::TSimPacketPlan &plan = quorvan.Plan();
    EXPECT_TRUE(plan.Crc16);
    EXPECT_EQ(plan.Length(1), 256);
    EXPECT_EQ(plan.Sequence(1), 0);
    EXPECT_EQ(plan.Sequence(258), 1);
    EXPECT_FALSE(plan.IsBankStart(257));
}

// The Tarnel transmitter: ranges behind its pulse block, sets from 170, and
// one 64 KB bank from the first firmware.
TEST(SimImages, ATarnelTxInformationImageByHand)
{
    TRecorderSim tarnel(TarnelTxNr, 0x1234, 2);
    RegisterImage expected(352);
    PutIdentity(expected, 0x2E, 0x1234, 2);
    Put(expected, 24, {24, 5, 1, 12, 0, 0});
    Put(expected, 43, {12, 0, 0, 0, 7});
    Put(expected, 61, {24, 5, 1, 12, 0});
    Put(expected, 66, {0x08, 0x58, 0x02, 0, 0, 0xE8, 0x03});
    Put(expected, 115, {1});
    Put(expected, 163, {0x3C, 0x0F, 0xC8, 0x3C, 0x0F, 0xC8});
    Put(expected, 170, MinusFive);
    Put(expected, 300, One);
    const RegisterImage rid = tarnel.Rid();
    for (const int from : {180, 240})
        for (int n = from; n < from + 10; ++n)
            expected[static_cast<RegisterImage::Register>(n)] = rid[static_cast<RegisterImage::Register>(n)];
    EXPECT_EQ(DecodeExtended(rid.Range(180, ExtendedSize).data()), 0.0125L);
    EXPECT_EQ(DecodeExtended(rid.Range(240, ExtendedSize).data()), 0.05L);
    const std::uint16_t crc = BitwiseImageCrc(expected, {{1, 15}, {61, 143}, {161, 352}});
    Put(expected, 30, {crc & 0xFF, crc >> 8});
    EXPECT_EQ(rid, expected);

    // Past 32 KB the address stays in bank 0.
    tarnel.FillMemory(3, 40000);
    EXPECT_EQ((Bytes{tarnel.Rid()[48], tarnel.Rid()[49], tarnel.Rid()[50]}), (Bytes{0, 40000 >> 8, 40000 & 0xFF}));
    const RegisterImage ram = tarnel.Ram();
    EXPECT_EQ(ram.size(), 114u);
    EXPECT_EQ((Bytes{ram[48], ram[49], ram[50]}), (Bytes{0, 40000 >> 8, 40000 & 0xFF}));
    const sim::TSimPacketPlan &plan = tarnel.Plan();
    EXPECT_TRUE(plan.Crc16);
    EXPECT_FALSE(plan.IsBankStart(129));
    EXPECT_TRUE(plan.IsBankStart(257));
}

} // namespace
} // namespace pelagon
