/*
 * Checks interval-flag decoding for the recorder type and firmware that UseRecorder selects. It
 * covers which recorders take secondary measurements per interval, which of registers 68 to 70
 * holds a row's per-interval byte, how the bits of a row's flag byte become row fields, and when a
 * sequence names an active row. Results are read back from Core(), and a short image must throw
 * without touching flags decoded earlier.
 */
#include "core/images/image_errors.h"
#include "core/images/interval_flags.h"
#include "core/services/sequence_services.h"
#include "fresh_state.h"
#include "support/recorder_setup.h"
#include "support/recording_services.h"

#include <gtest/gtest.h>

namespace pelagon {
namespace {

using test::UseRecorder;

class IntervalFlags : public FreshState {
protected:
    // Puts the recording sequence services in place again before FreshState's own teardown runs.
    void TearDown() override
    {
        InstallRecordingSequenceServices();
        FreshState::TearDown();
    }
};

TEST_F(IntervalFlags, WhichRecordersTakeSecondaryMeasurementsPerInterval)
{
    struct Case {
        TLoggerType Type;
        std::uint8_t Firmware;
        bool TVariant;
        bool Expected;
    };
    // Neighbouring cases bracket the firmware cut-overs: a sarvo lacks the secondary interval at
    // 12 but has it at 13, a zerva gains it at 7, and the variant flag takes it away again.
    const Case cases[] = {
        {VostrelOrviNr, 23, false, false}, // not a secondary-interval type
        {TesselHulmaNr, 10, false, true},  {TesselHulmaNr, 10, true, false},
        {TesselSarvoFNr, 14, false, true}, {TesselIrvaNr, 10, false, true},
        {TesselSarvoNr, 12, false, false}, {TesselSarvoNr, 13, false, true},
        {TesselSarvoNr, 13, true, false},  {TesselZervaNr, 6, false, false},
        {TesselZervaNr, 7, false, true},   {TesselPRNr, 1, false, true},
        {TesselSonicNr, 1, false, true},   {TesselKovraNr, 1, false, true},
        {TesselBirdNr, 1, false, true},    {TesselHeartNr, 1, false, true},
        {TesselTiltNr, 1, false, true},    {TesselGeoMagNr, 1, false, true},
        {TesselHulmaRFNr, 7, false, false}, {TesselIrvaRFnr, 2, false, false},
    };
    for (const Case &c : cases) {
        UseRecorder(c.Type, c.Firmware).VariantFlag = c.TVariant;
        // The firmware is cast to int because a std::uint8_t streams as a character.
        EXPECT_EQ(HasSecondaryInterval(), c.Expected) << TypeNumber(c.Type) << " fw " << int(c.Firmware);
    }
}

// Callers give each of registers 68 to 70 its own number as its value, so the decoded
// PerIntervalByte shows which register was read.
RegisterImage RowImage(std::size_t size, std::uint8_t flags, std::uint8_t b68, std::uint8_t b69, std::uint8_t b70)
{
    RegisterImage image(size);
    image[66] = flags;
    image[68] = b68;
    image[69] = b69;
    image[70] = b70;
    return image;
}

TEST_F(IntervalFlags, TheRowByteMovesWithTheFirmware)
{
    struct Case {
        TLoggerType Type;
        std::uint8_t Firmware;
        std::uint8_t Expected;
    };
    const Case cases[] = {
        {TesselSarvoNr, 13, 68},  // older layout
        {TesselIrvaNr, 3, 69},    // newer firmware
        {TesselHeartNr, 15, 70},  // interval-flags layout
    };
    for (const Case &c : cases) {
        UseRecorder(c.Type, c.Firmware);
        DecodeIntervalFlags(RowImage(319, 0x08, 68, 69, 70));
        EXPECT_TRUE(Core().IntervalFlags[0].Active);
        EXPECT_EQ(Core().IntervalFlags[0].PerIntervalByte, c.Expected) << TypeNumber(c.Type);
    }
}

TEST_F(IntervalFlags, FlagBitsByType)
{
    struct Case {
        const char *Name;
        TLoggerType Type;
        std::uint8_t Firmware;
        std::uint8_t Flags;
        TIntervalFlagRow Expected;
    };
    // Read together, the cases expect the following: 0x08 makes a row active and 0x10 moves it
    // from primary to secondary, but on the heart types 0x10 means heart rate and counts even on
    // an inactive row. 0x20 is burst on a zerva only from firmware 14, filter on a magnetic and RF
    // on the RF heart-rate type. 0x80 is blink on the hulma RF and heart types but nothing on a
    // sarvo.
    const Case cases[] = {
        {"inactive row keeps no byte", TesselSarvoNr, 13, 0x10, {}},
        {"active primary", TesselSarvoNr, 13, 0x08, {.Active = true, .Primary = true, .PerIntervalByte = 5}},
        {"active secondary", TesselSarvoNr, 13, 0x18, {.Active = true, .Secondary = true, .PerIntervalByte = 5}},
        {"heart rate: primary with heart rate", TesselHeartNr, 15, 0x18,
         {.Active = true, .Primary = true, .PerIntervalByte = 5, .HeartRate = true}},
        {"heart rate inactive still counts", TesselHeartNr, 15, 0x90, {.HeartRate = true, .Blink = true}},
        {"RF of the RF heart-rate type", TesselHeartRFnr, 15, 0x30, {.HeartRate = true, .RF = true}},
        {"zerva burst from 14", TesselZervaNr, 14, 0x20, {.Burst = true}},
        {"zerva burst not before", TesselZervaNr, 13, 0x20, {}},
        {"tilt burst and filter", TesselTiltNr, 5, 0x60, {.Burst = true, .Filter = true}},
        {"magnetic filter", TesselMagneticNr, 5, 0x20, {.Filter = true}},
        {"blink of the radio types", TesselHulmaRFNr, 7, 0x80, {.Blink = true}},
        {"no blink elsewhere", TesselSarvoNr, 13, 0x80, {}},
    };
    for (const Case &c : cases) {
        UseRecorder(c.Type, c.Firmware);
        RegisterImage image(319);
        image[66] = c.Flags;
        // All three candidate registers hold 5, so the expected byte is 5 whatever the type's
        // layout.
        for (RegisterImage::Register n = 68; n <= 70; ++n)
            image[n] = 5;
        DecodeIntervalFlags(image);
        EXPECT_EQ(Core().IntervalFlags[0], c.Expected) << c.Name;
    }
}

TEST_F(IntervalFlags, HeartBurstFromTheFirstRow)
{
    UseRecorder(TesselSarvoHRTnr, 5);
    RegisterImage image(231);
    // Rows sit 7 registers apart from 66, so this is the second row; only the first row's 0x10
    // sets the switch.
    image[66 + 7] = 0x10;
    DecodeIntervalFlags(image);
    EXPECT_FALSE(Core().HeartBurstSwitch);
    image[66] = 0x10;
    DecodeIntervalFlags(image);
    EXPECT_TRUE(Core().HeartBurstSwitch);
}

TEST_F(IntervalFlags, TheSequenceNamesAnActiveRow)
{
    UseRecorder(TesselSarvoNr, 13);
    RegisterImage image(319);
    // Row n's flag byte is at 66 + 7 × (n − 1), and row 3 is index 2 of Core().IntervalFlags.
    image[66 + 7 * 2] = 0x08; // row 3 active
    const std::array<std::uint8_t, 14> withoutRow3{1, 2, 4, 5, 6, 7, 0, 8, 9, 1, 2, 4, 5, 6};
    std::array<std::uint8_t, 14> withRow3 = withoutRow3;
    withRow3[13] = 3;

    EXPECT_FALSE(SequenceHasSecondaryInterval(image, withoutRow3));
    EXPECT_TRUE(SequenceHasSecondaryInterval(image, withRow3));
    EXPECT_TRUE(SequenceUsesActiveInterval(withRow3));

    UseRecorder(TesselSarvoNr, 12); // no per-interval secondary: the flags are not even decoded
    ClearIntervalFlags();
    EXPECT_FALSE(SequenceHasSecondaryInterval(image, withRow3));
    EXPECT_FALSE(Core().IntervalFlags[2].Active);
}

TEST_F(IntervalFlags, OptionBlocksBackToTheirDefaults)
{
    TRecordingSequenceServices &services = InstallRecordingSequenceServices();
    Core().GpsReceiveFormatBlock = {0, 1, 2, 3, 1};
    Core().GpsReceiveFormatChanged = true;
    SetDefaultOptionBlocks();
    EXPECT_EQ(Core().GpsReceiveFormatBlock, (TGpsOptionBlock{1, 0, 60, 20, 0}));
    EXPECT_FALSE(Core().GpsReceiveFormatChanged);
    // The defaults must reach the sequence services too, in exactly one call.
    EXPECT_EQ(services.GpsPosition(), (TGpsOptionBlock{1, 0, 60, 20, 0}));
    EXPECT_EQ(services.Calls(), QStringList{QStringLiteral("SetGpsPosition(1, 0, 60, 20, 0)")});
    EmptyIntervalLoop();
}

TEST_F(IntervalFlags, AShortImageIsReportedAndLeavesTheFlags)
{
    UseRecorder(TesselSarvoNr, 13);
    Core().IntervalFlags[0].Active = true;
    // The Active flag set beforehand survives, so the length is checked before any flag is
    // written.
    EXPECT_THROW(DecodeIntervalFlags(RegisterImage(100)), EImageTooShort);
    EXPECT_TRUE(Core().IntervalFlags[0].Active);
}

} // namespace
} // namespace pelagon
