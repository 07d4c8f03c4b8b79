/*
 * Checks how the link layer turns the address registers of a recorder's register image into a
 * used-memory byte count, a measurement count and its text, for the banked, flash, 32-bit counter,
 * heart-rate and Tarnel transmitter layouts. Each test first picks a recorder type and firmware
 * with UseRecorder, then writes registers into Link().ReceiveBuffer or a stored image, calls one
 * Compute routine and reads the results back from Link() and Core(). Those globals carry state
 * from one call to the next, so the fixture resets them around every test. Extra measurements and
 * recorder identity are loaded from the same images and feed into the counts.
 */
#include "core/state/core_state.h"
#include "core/images/image_errors.h"
#include "core/state/link_state.h"
#include "core/services/main_window_services.h"
#include "core/model/model_table.h"
#include "core/model/type_tables.h"
#include "link/download/memory_used.h"
#include "support/box_recorder.h"
#include "support/recorder_setup.h"
#include "support/recording_services.h"

#include <gtest/gtest.h>

namespace pelagon {
namespace {

using test::BoxRecorder;
using test::UseRecorder;

// Core and link state are process-wide, so resetting before and after each test keeps flags such
// as LargeMemoryFlag or PowerDownRegistered from leaking into the next test.
class MemoryUsed : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        ResetCoreState();
        ResetLinkState();
        InstallRecordingMainWindow();
        ResetVariableTypeTables();
    }
};

// Bytes 48, 49 and 50 of the receive buffer hold the bank, high and low address bytes that the
// banked, flash and heart-rate routines read.
void PutAddress(std::uint8_t bank, std::uint8_t high, std::uint8_t low)
{
    RegisterImage &buffer = Link().ReceiveBuffer;
    buffer[48] = bank;
    buffer[49] = high;
    buffer[50] = low;
}

struct Result {
    std::int32_t Bytes;
    std::int32_t Count;
};

// Also checks that the count text stays in step with the numeric count, so every case that uses
// this helper checks both.
Result Computed()
{
    EXPECT_EQ(Link().MeasurementCountText, QString::number(Link().MeasurementCount));
    return {Link().MemoryUsedBytes, Link().MeasurementCount};
}

// Bank 0 bytes come from the address minus the image length minus one. For 0x015E = 350 with a
// 319-byte image, that is 350 - 319 - 1 = 30 bytes, or 10 measurements at 3 bytes each. Bank 1
// adds the first bank's 32767 - 319 = 32448 bytes to the next 32768. Each later bank adds 32767
// more and loses one further byte.
TEST_F(MemoryUsed, BankedAddressRegisters)
{
    struct Case {
        const char *Name;
        TLoggerType Type;
        std::uint8_t Firmware;
        std::uint8_t Bank, High, Low;
        std::int32_t Bytes;
        std::int32_t Count;
    };
    const Case cases[] = {
        {"bank 0 at the end of the image: nothing", TesselSarvoNr, 13, 0, 0x01, 0x40, 0, 0},
        {"bank 0", TesselSarvoNr, 13, 0, 0x01, 0x5E, 30, 10},
        {"bank 1", TesselSarvoNr, 13, 1, 0x80, 0x01, 32448 + 32768, 21738},
        {"bank 2", TesselSarvoNr, 13, 2, 0x00, 0x01, 32767 + 32448 - 1, 21738},
        {"bank 3", TesselSarvoNr, 13, 3, 0x00, 0x01, 32448 + 2 * 32767 - 2, 32660},
        {"bank 4", TesselSarvoNr, 13, 4, 0x00, 0x01, 32448 + 3 * 32767 - 3, 43582},
        {"bank 31", TesselSarvoNr, 13, 31, 0x00, 0x01, 32448 + 30 * 32767 - 30, 338476},
        {"bank 32 counts nothing", TesselSarvoNr, 13, 32, 0x7F, 0xFF, 0, 0},
        {"below the image: nothing", TesselSarvoNr, 13, 0, 0x00, 0x10, 0, 0},
        {"large memory banks", TesselSarvoNr, 16, 1, 0x00, 0x01, 65535 - 319, 21738},
        {"classic types lose 2 bytes in bank 1", VostrelOrviNr, 23, 1, 0x80, 0x01, 32558 + 32768 - 2, 43549},
        {"and 3 in bank 2", VostrelOrviNr, 23, 2, 0x00, 0x01, 32767 + 32558 - 3, 43548},
        {"and 4 in bank 3", VostrelOrviNr, 23, 3, 0x00, 0x01, 32558 + 2 * 32767 - 4, 65392},
        {"interval-flags layout: the first bank holds data", TarnelRxNr, 2, 1, 0x00, 0x01, 32767, 10922},
    };
    // The loop reuses the same global state for every case, so UseRecorder and PutAddress must
    // rewrite everything each case reads.
    for (const Case &c : cases) {
        UseRecorder(c.Type, c.Firmware);
        PutAddress(c.Bank, c.High, c.Low);
        ComputeMemoryUsedBanked();
        const Result r = Computed();
        EXPECT_EQ(r.Bytes, c.Bytes) << c.Name;
        EXPECT_EQ(r.Count, c.Count) << c.Name;
        // The routine also copies the three address bytes into Link(), and the checks below expect
        // them unchanged.
        EXPECT_EQ(Link().AddressBank, c.Bank) << c.Name;
        EXPECT_EQ(Link().AddressHigh, c.High) << c.Name;
        EXPECT_EQ(Link().AddressLow, c.Low) << c.Name;
    }
}

TEST_F(MemoryUsed, OlderShorterImagesStartTheirDataEarlier)
{
    struct Case {
        TLoggerType Type;
        std::uint8_t Firmware;
        std::int32_t ImageLength;
    };
    // Older images are shorter, so bank-0 data starts right after them. Putting the address 90
    // bytes past ImageLength + 1 must give exactly 90 bytes whichever old-image flag is set.
    for (const Case &c : {Case{TesselCTDNr, 7, 475}, Case{TesselMagneticNr, 4, 575}, Case{VostrelQVnr, 1, 397}}) {
        UseRecorder(c.Type, c.Firmware);
        Core().OldImageCTD = c.Type == TesselCTDNr;
        Core().OldImageMagnetic = c.Type == TesselMagneticNr;
        Core().OldImageQV = c.Type == VostrelQVnr;
        const std::int32_t address = c.ImageLength + 1 + 90;
        PutAddress(0, std::uint8_t(address >> 8), std::uint8_t(address & 0xFF));
        ComputeMemoryUsedBanked();
        EXPECT_EQ(Link().MemoryUsedBytes, 90) << TypeNumber(c.Type);
    }
}

// With 90 bytes the plain count is 30, at 3 bytes each. The -T variant outside edition 3 gets 60.
// An Orvi of firmware 22 or later gets 45, at two bytes each.
TEST_F(MemoryUsed, CountsOfVariantsAndSpecialMemories)
{
    struct Case {
        const char *Name;
        TLoggerType Type;
        std::uint8_t Firmware;
        bool TVariant;
        std::uint8_t Suffix;
        std::uint8_t Edition;
        std::int32_t Bytes;
        std::int32_t Count;
    };
    // Bank 0 with 90 data bytes after the image.
    const Case cases[] = {
        {"-T outside edition 3 counts double", TesselZervaNr, 14, true, 1, 1, 90, 60},
        {"-T in edition 3 does not", TesselZervaNr, 14, true, 1, 3, 90, 30},
        {"CT variant does not", TesselZervaNr, 14, true, 3, 1, 90, 30},
        {"Tessel CT: a third", TesselCTDNr, 10, true, 3, 3, 90, 30},
        {"orvi of the 22 generation: two bytes", VostrelOrviNr, 22, false, 0, 3, 90, 45},
    };
    for (const Case &c : cases) {
        TCurrentLogger &logger = UseRecorder(c.Type, c.Firmware);
        logger.VariantFlag = c.TVariant;
        Core().ModelNameSuffixIndex = c.Suffix;
        Core().Edition = c.Edition;
        // The generation-22 flag is set here by hand because these cases do not go through the
        // identity-deriving routines.
        Core().OrviGen22 = c.Firmware >= 22 && c.Type == VostrelOrviNr;
        const std::int32_t address = RecorderTypes[c.Type].RIDLength + 1 + 90;
        PutAddress(0, std::uint8_t(address >> 8), std::uint8_t(address & 0xFF));
        ComputeMemoryUsedBanked();
        EXPECT_EQ(Computed().Bytes, c.Bytes) << c.Name;
        EXPECT_EQ(Computed().Count, c.Count) << c.Name;
    }

    // With LargeMemoryFlag set, the SarvoR's bank-0 address is taken as a wrapped ring. The count
    // is the full 65215 bytes, and the write position 0x150 - 1 - 319 = 16 is stored separately.
    UseRecorder(TesselSarvoRNr, 0);
    Link().LargeMemoryFlag = true;
    PutAddress(0, 0x01, 0x50);
    ComputeMemoryUsedBanked();
    EXPECT_EQ(Link().MemoryUsedBytes, 65215);
    EXPECT_EQ(Link().MeasurementCount, 21738);
    // The wrapped ring counts as full; where it writes next is kept apart
    // for the conversion, which starts the ring there.
    EXPECT_EQ(Link().RingPosition, 0x150 - 1 - 319);
}

// Status bit 0x40 and a word of 2500 at offset 80 make the first extra measurement valid. 30 Orvi
// bytes give 20 measurements, and the extra one brings the count to 21.
TEST_F(MemoryUsed, AnExtraMeasurementCountsOneMore)
{
    UseRecorder(VostrelOrviNr, 23);
    RegisterImage &buffer = Link().ReceiveBuffer;
    buffer[RecorderTypes[VostrelOrviNr].StatusRegister] = 0x40;
    buffer.SetWord(80, 2500);
    LoadExtraMeasurements();
    EXPECT_EQ(Link().ExtraMeasurements[0], (TExtraMeasurement{2500, true}));
    // 0xD2 is 210. With the 209-byte Orvi image the bytes come to 210 + 30 - 209 - 1 = 30. The
    // same 209 gives the 32767 - 209 = 32558 first-bank figure used for Orvi above.
    PutAddress(0, 0x00, 0xD2 + 30); // 30 bytes: 20 measurements
    ComputeMemoryUsedBanked();
    EXPECT_EQ(Link().MeasurementCount, 21);
    ResetExtraMeasurements();
    EXPECT_EQ(Link().ExtraMeasurements[0], TExtraMeasurement{});
}

// After a registered power-down, an address at or inside the image end yields zero counts and
// exactly one error box. The box text and caption differ between online reading and a stored file.
TEST_F(MemoryUsed, RegistersIntoTheImageAfterAPowerDownAreCorrupt)
{
    for (const bool online : {true, false}) {
        UseRecorder(TesselSarvoNr, 13);
        Core().RecorderOnLine = online;
        Link().PowerDownRegistered = true;
        Link().MemoryUsedBytes = 99;
        PutAddress(0, 0x01, 0x00);
        BoxRecorder boxes;
        ComputeMemoryUsedBanked();
        EXPECT_EQ(Link().MemoryUsedBytes, 0);
        EXPECT_EQ(Link().MeasurementCount, 0);
        EXPECT_EQ(Link().MeasurementCountText, "0");
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        const BoxRecorder::Box box = boxes.Boxes()[0];
        if (online) {
            EXPECT_EQ(box.Text, "The data file size registers\rin the RID-file are corrupted\rThere may be data in the "
                                "recorder\rPlease try to retreive the whole eeprom file");
            EXPECT_EQ(box.Caption, "Error in RID");
        } else {
            EXPECT_EQ(box.Text, "The data file size registers\rin the RID-file are corrupted\r");
            EXPECT_EQ(box.Caption, "Error in MID");
        }
        // Only the icon bits are compared, so other flag bits in the box may vary.
        EXPECT_EQ(box.Flags & MB_ICONMASK, MB_ICONERROR);
    }

    // Beyond the image the registers stand.
    UseRecorder(TesselSarvoNr, 13);
    Link().PowerDownRegistered = true;
    PutAddress(0, 0x01, 0x5E);
    BoxRecorder boxes;
    ComputeMemoryUsedBanked();
    EXPECT_EQ(Link().MemoryUsedBytes, 30);
    EXPECT_TRUE(boxes.Boxes().empty());
}

// For flash recorders the first 512 bytes (page 0x0200) hold no data. Bank 1 address 0 gives 65536
// - 512 = 65024 bytes, or 21674 measurements at 3 bytes.
TEST_F(MemoryUsed, FlashRecorder)
{
    struct Case {
        const char *Name;
        std::uint8_t Bank, High, Low;
        bool TVariant;
        bool Extra;
        std::int32_t Bytes;
        std::int32_t Count;
    };
    const Case cases[] = {
        {"nothing written", 0, 0x01, 0xFF, false, false, 0, 0},
        {"first page", 0, 0x02, 0x00, false, false, 0, 0},
        {"a bank on", 1, 0x00, 0x00, false, false, 65024, 21674},
        {"-T counts double", 1, 0x00, 0x00, true, false, 65024, 43348},
        {"an extra measurement adds its 3 bytes", 1, 0x00, 0x00, false, true, 65027, 21675},
    };
    for (const Case &c : cases) {
        UseRecorder(TesselSarvoFNr, 14).VariantFlag = c.TVariant;
        Core().ModelNameSuffixIndex = c.TVariant ? 1 : 0;
        // Extra measurement slot 1 is set valid or invalid per case. When valid it adds 3 bytes
        // and one measurement, 65027 and 21675.
        Link().ExtraMeasurements[1] = TExtraMeasurement{500, c.Extra};
        PutAddress(c.Bank, c.High, c.Low);
        ComputeMemoryUsedFlash();
        EXPECT_EQ(Computed().Bytes, c.Bytes) << c.Name;
        EXPECT_EQ(Computed().Count, c.Count) << c.Name;
    }
}

// Words 293 (low) and 295 (high) form the counter: 1 * 65536 + 1000 = 66536 bytes, or 6653
// measurements at 10 bytes each.
TEST_F(MemoryUsed, ThirtyTwoBitCounter)
{
    UseRecorder(VostrelCTDnr, 6);
    RegisterImage &buffer = Link().ReceiveBuffer;
    buffer.SetWord(293, 1000);
    buffer.SetWord(295, 1);
    ComputeMemoryUsedCounter32();
    EXPECT_EQ(Link().MemoryUsedBytes, 65536 + 1000);
    EXPECT_EQ(Link().MeasurementCount, 6653);

    // Byte 335 is only added, as 2 << 24 = 33554432, while byte 320 is 0x01.
    buffer[335] = 2;
    buffer[320] = 0x01;
    ComputeMemoryUsedCounter32();
    EXPECT_EQ(Link().MemoryUsedBytes, 33554432 + 65536 + 1000);

    buffer[320] = 0x00;
    // The variant of this type uses 8 bytes per measurement, so 800 bytes give 100.
    UseRecorder(VostrelCTDnr, 6).VariantFlag = true;
    buffer.SetWord(293, 800);
    ComputeMemoryUsedCounter32();
    EXPECT_EQ(Link().MeasurementCount, 100);

    // A high word with its top bit set is expected to zero both counts, not to produce a huge
    // size.
    buffer.SetWord(295, 0x8000);
    ComputeMemoryUsedCounter32();
    EXPECT_EQ(Link().MemoryUsedBytes, 0);
    EXPECT_EQ(Link().MeasurementCount, 0);
}

// Heart-rate banks are 0x10000 bytes at firmware 15 and 0x8000 at firmware 10. Bank 2 counts
// nothing, and an address below 3 holds no whole 3-byte measurement.
TEST_F(MemoryUsed, HeartRateRecorders)
{
    struct Case {
        std::uint8_t Firmware;
        std::uint8_t Bank, High, Low;
        std::int32_t Bytes;
    };
    const Case cases[] = {
        {15, 0, 0x10, 0x00, 4096}, {15, 1, 0x10, 0x00, 4096 + 0x10000}, {10, 1, 0x10, 0x00, 4096 + 0x8000},
        {15, 2, 0x10, 0x00, 0},    {15, 0, 0x00, 0x02, 0},
        // Three bytes are the first whole measurement.
        {15, 0, 0x00, 0x03, 3},
    };
    for (const Case &c : cases) {
        UseRecorder(TesselHeartNr, c.Firmware);
        PutAddress(c.Bank, c.High, c.Low);
        ComputeMemoryUsedHeartRate();
        EXPECT_EQ(Computed().Bytes, c.Bytes) << int(c.Bank) << " fw " << int(c.Firmware);
        EXPECT_EQ(Computed().Count, c.Bytes / 3);
    }
}

// The word at offset 108 is the package count, and each package is 6 bytes (250 -> 1500). Bank 1
// address 0x012C gives 300 bytes, or 100 measurements of 3 bytes. Bank 2 counts nothing.
TEST_F(MemoryUsed, TarnelTransmitterAndItsPackages)
{
    UseRecorder(TarnelTxNr, 2);
    Link().ReceiveBuffer.SetWord(108, 250);
    PutAddress(1, 0x01, 0x2C);
    ComputeMemoryUsedTarnelTx();
    EXPECT_EQ(Link().MemoryUsedBytes, 300);
    EXPECT_EQ(Link().MeasurementCount, 100);
    EXPECT_EQ(Link().MesPackageCount, 250);
    EXPECT_EQ(Link().MesByteCount, 1500);
    PutAddress(2, 0x01, 0x2C);
    ComputeMemoryUsedTarnelTx();
    EXPECT_EQ(Link().MemoryUsedBytes, 0);
}

// ComputeMemoryUsed picks the routine by type: the flash result for SarvoF and the heart-rate
// result for SarvoHRT.
TEST_F(MemoryUsed, EachTypeItsRoutine)
{
    UseRecorder(TesselSarvoFNr, 14);
    PutAddress(1, 0, 0);
    ComputeMemoryUsed();
    EXPECT_EQ(Link().MemoryUsedBytes, 65024);

    UseRecorder(TesselSarvoHRTnr, 5);
    PutAddress(0, 0x10, 0);
    ComputeMemoryUsed();
    EXPECT_EQ(Link().MemoryUsedBytes, 4096);
}

// A stored image is copied into the receive buffer before counting, which the check of byte 50
// shows.
TEST_F(MemoryUsed, FromAStoredImage)
{
    UseRecorder(TesselSarvoNr, 13);
    RegisterImage image(319);
    image[48] = 0;
    image[49] = 0x01;
    image[50] = 0x5E;
    ComputeMemoryUsedFromImage(image);
    EXPECT_EQ(Link().MemoryUsedBytes, 30);
    EXPECT_EQ(Link().ReceiveBuffer[50], 0x5E);

    UseRecorder(VostrelTDNr, 3);
    RegisterImage td(1156);
    // For this type the stored word at 48 is moved to the counter position 293. 600 bytes give 100
    // measurements, at 6 bytes each.
    td.SetWord(48, 600);
    ComputeMemoryUsedFromImage(td);
    EXPECT_EQ(Link().ReceiveBuffer.Word(293), 600);
    EXPECT_EQ(Link().MemoryUsedBytes, 600);
    EXPECT_EQ(Link().MeasurementCount, 100);

    UseRecorder(TesselSarvoRNr, 0);
    RegisterImage sarvoR(319);
    // Byte 32 of a SarvoR image sets LargeMemoryFlag. A Sarvo image without it clears the flag
    // again, so the flag follows each image.
    sarvoR[32] = 1;
    ComputeMemoryUsedFromImage(sarvoR);
    EXPECT_TRUE(Link().LargeMemoryFlag);
    EXPECT_EQ(Link().MemoryUsedBytes, 65215);
    UseRecorder(TesselSarvoNr, 13);
    Link().LargeMemoryFlag = true;
    ComputeMemoryUsedFromImage(image);
    EXPECT_FALSE(Link().LargeMemoryFlag);

    // Quorvan bytes 48..50 are low, middle and high: 0x10 + 0x01 * 65536 = 65552 bytes, or 8194
    // measurements at 8 bytes.
    UseRecorder(PTQuorvanNr, 1);
    RegisterImage quorvan(1024);
    quorvan[48] = 0x10;
    quorvan[49] = 0x00;
    quorvan[50] = 0x01;
    ComputeMemoryUsedFromImage(quorvan);
    EXPECT_EQ(Link().MemoryUsedBytes, 65536 + 16);
    EXPECT_EQ(Link().MeasurementCount, (65536 + 16) / 8);
    EXPECT_EQ(Link().MeasurementCountText, "8194");
    // Past 16 MiB the fourth counter byte counts too.
    quorvan[51] = 0x01;
    ComputeMemoryUsedFromImage(quorvan);
    EXPECT_EQ(Link().MemoryUsedBytes, 16777216 + 65536 + 16);
}

TEST_F(MemoryUsed, ExtraMeasurementValues)
{
    struct Case {
        const char *Name;
        std::uint8_t Status;
        bool PowerDown;
        std::uint16_t Value;
        TExtraMeasurement Expected;
    };
    // Only values strictly between the tested 100 and 4000 bounds count as valid. Without status
    // bit 0x40, or after a power-down, the slot stays default rather than being marked invalid.
    const Case cases[] = {
        {"valid", 0x40, false, 2500, {2500, true}},
        {"100 is not valid", 0x40, false, 100, {100, false}},
        {"4000 is not valid", 0x40, false, 4000, {4000, false}},
        {"101 is", 0x40, false, 101, {101, true}},
        {"no status bit: not taken", 0x00, false, 2500, {}},
        {"after a power-down: not taken", 0x40, true, 2500, {}},
    };
    for (const Case &c : cases) {
        UseRecorder(TesselCTDNr, 10);
        ResetExtraMeasurements();
        RegisterImage &buffer = Link().ReceiveBuffer;
        buffer[RecorderTypes[TesselCTDNr].StatusRegister] = c.Status;
        Link().PowerDownRegistered = c.PowerDown;
        buffer.SetWord(80, c.Value);
        buffer.SetWord(82, c.Value);
        buffer.SetWord(84, c.Value);
        LoadExtraMeasurement1();
        LoadExtraMeasurement2();
        LoadExtraMeasurement3();
        for (const TExtraMeasurement &extra : Link().ExtraMeasurements)
            EXPECT_EQ(extra, c.Expected) << c.Name;
    }
}

TEST_F(MemoryUsed, TheConnectionTakesTheExtraMeasurementOfItsType)
{
    struct Case {
        const char *Name;
        TLoggerType Type;
        bool TVariant;
        std::uint8_t Suffix;
        int Taken; // 0 none
    };
    // Orvi and -T take slot 1, -P takes slot 2, and the CTD types take slot 3. A plain Zerva takes
    // none, even with the status bit set.
    const Case cases[] = {
        {"orvi", VostrelOrviNr, false, 0, 1},     {"-T", TesselZervaNr, true, 1, 1},
        {"-P", TesselZervaNr, true, 2, 2},        {"CTD", TesselCTDNr, false, 0, 3},
        {"logic CTD", TesselLogicCTDNr, false, 0, 3}, {"zerva", TesselZervaNr, false, 0, 0},
    };
    for (const Case &c : cases) {
        UseRecorder(c.Type, 14).VariantFlag = c.TVariant;
        Core().ModelNameSuffixIndex = c.Suffix;
        ResetExtraMeasurements();
        RegisterImage &buffer = Link().ReceiveBuffer;
        buffer[RecorderTypes[c.Type].StatusRegister] = 0x40;
        buffer.SetWord(80, 1001);
        buffer.SetWord(84, 1002);
        buffer.SetWord(82, 1003);
        LoadExtraMeasurements();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Link().ExtraMeasurements[std::size_t(i)].Valid, c.Taken == i + 1) << c.Name << " " << i;
    }
}

// In the RID, byte 9 is the firmware, word 4 the serial and bit 0x20 of byte 1 the -P variant;
// byte 11 set to 11 sets ExtendedZerva. The recorder ID is "C" plus the serial padded to four
// digits.
TEST_F(MemoryUsed, RecorderIdentityFromStoredImages)
{
    UseRecorder(TesselZervaNr, 1);
    RegisterImage &rid = Core().RidImage;
    rid[1] = 0x20; // -P variant
    rid[9] = 14;
    rid.SetWord(4, 321);
    rid[11] = 11; // extended memory
    DeriveRecorderFlagsFromRid();
    const TCurrentLogger &logger = Core().CurrentLogger;
    EXPECT_EQ(logger.FirmwareVersion, 14);
    EXPECT_EQ(Link().FirmwareVersionText, "14");
    EXPECT_EQ(logger.Serial, 321);
    EXPECT_EQ(logger.RecorderID, "C0321");
    EXPECT_TRUE(logger.VariantFlag);
    EXPECT_EQ(Core().ModelNameSuffixIndex, 2);
    EXPECT_TRUE(Core().ExtendedZerva);

    // The MID routine overwrites the same logger fields, clearing variant and extended flags the
    // RID set. It builds the base name from the data path, the sequence number at word 43 and the
    // recorder ID.
    InstallRecordingMainWindow().SetDataPath(QStringLiteral("/data/C0321"));
    RegisterImage &mid = Core().MidImage;
    mid[9] = 13;
    mid.SetWord(4, 321);
    mid.SetWord(43, 12);
    DeriveRecorderFlagsFromMid();
    EXPECT_EQ(logger.FirmwareVersion, 13);
    EXPECT_FALSE(logger.VariantFlag);
    EXPECT_FALSE(Core().ExtendedZerva);
    EXPECT_EQ(logger.SeqNumber, 12);
    EXPECT_EQ(Link().MeasurementBaseName, "/data/C0321/12C0321");
}

// Images too short for the registers read must throw EImageTooShort before anything is written.
// Counts, receive buffer and firmware keep their earlier values.
TEST_F(MemoryUsed, ShortImagesAndBuffersAreReportedNotRead)
{
    UseRecorder(TesselSarvoNr, 13);
    Link().ReceiveBuffer = RegisterImage(40);
    Link().MemoryUsedBytes = 7;
    EXPECT_THROW(ComputeMemoryUsedBanked(), EImageTooShort);
    EXPECT_THROW(ComputeMemoryUsed(), EImageTooShort);
    EXPECT_EQ(Link().MemoryUsedBytes, 7);

    UseRecorder(TesselSarvoNr, 13);
    const RegisterImage buffer = Link().ReceiveBuffer;
    // 49 bytes are too short because the address registers reach byte 50.
    EXPECT_THROW(ComputeMemoryUsedFromImage(RegisterImage(49)), EImageTooShort);
    EXPECT_EQ(Link().ReceiveBuffer, buffer);

    const std::uint8_t firmware = Core().CurrentLogger.FirmwareVersion;
    Core().MidImage = RegisterImage(40);
    EXPECT_THROW(DeriveRecorderFlagsFromMid(), EImageTooShort);
    Core().RidImage = RegisterImage(10);
    EXPECT_THROW(DeriveRecorderFlagsFromRid(), EImageTooShort);
    EXPECT_EQ(Core().CurrentLogger.FirmwareVersion, firmware);
}

} // namespace
} // namespace pelagon
