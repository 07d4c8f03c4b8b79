/*
 * Tests BuildNewSettingsImage, which fills Core().NewSettingsImage from the recorder type table,
 * firmware version and sequence settings. Each test selects a recorder, sets the settings it
 * exercises, builds, and reads register ranges back. Building reads the Argos orbit file, which
 * the fixture places in a per-test temporary directory. Some cases pre-fill the image with 0xEE to
 * show which registers a build leaves untouched. Others check that a refused build throws and
 * leaves the image byte for byte unchanged.
 */
#include "core/groups/logger_group.h"
#include "core/images/image_errors.h"
#include "core/model/model_table.h"
#include "sequences/image/new_settings_image.h"
#include "sequences/image/new_settings_tables.h"
#include "sequences/recorder_checks.h"
#include "sequences_fixture.h"
#include "support/recorder_setup.h"

#include <QFile>
#include <QTemporaryDir>

#include <bit>
#include <vector>

namespace pelagon {
namespace {

using test::UseRecorder;
using Reg = RegisterImage::Register;

// SetUp points the orbit file into this test's temporary directory. TearDown clears the current
// logger group, which the Tarnel test installs, so no later test sees that group.
class NewSettingsImage : public SequencesTest {
protected:
    void SetUp() override
    {
        SequencesTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        Sequences().ArgosOrbitalFile = dir_.filePath(QStringLiteral("orbit.bin"));
    }
    void TearDown() override
    {
        TLoggerGroup::SetCurrent(nullptr);
        SequencesTest::TearDown();
    }

    // Reads registers first to last inclusive as ints, so the result can be compared with a brace
    // list.
    static std::vector<int> Registers(Reg first, Reg last)
    {
        std::vector<int> values;
        for (Reg n = first; n <= last; ++n)
            values.push_back(Core().NewSettingsImage[n]);
        return values;
    }
    // Switches off multi-interval mode so that the build codes the one interval given here.
    static void SingleInterval(std::uint16_t h, std::uint16_t m, std::uint16_t s)
    {
        TSequenceSettings &settings = SequenceSettings();
        settings.MultiIntervalMode = false;
        settings.SingleInterval = {h, m, s};
    }
    // Writes size bytes valued 1, 2, 3 and so on. The Quorvan tests rely on these values to
    // recognise orbit bytes in the image.
    void WriteOrbit(int size)
    {
        QFile file(Sequences().ArgosOrbitalFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (int i = 0; i < size; ++i)
            file.putChar(static_cast<char>(i + 1));
    }

    QTemporaryDir dir_;
};

// The Part's table of defaults, written out by hand, against what a build puts
// in registers 49 and 50 and the status and fixed registers.
TEST_F(NewSettingsImage, TypeDefaults)
{
    struct Case {
        int Type;
        int R49;
        int R50;
        int Status;
        int Fixed;
        int FixedValue;
    };
    // Each row lists the type number, the defaults for registers 49 and 50, the status register,
    // the start register, and the start register's value.
    const Case cases[] = {
        {0, 0, 210, 53, 54, 10}, {1, 1, 220, 53, 54, 10},  {2, 1, 64, 55, 59, 10},  {3, 1, 64, 55, 59, 10},
        {4, 1, 64, 55, 59, 10},  {5, 1, 64, 55, 59, 10},   {6, 2, 220, 55, 59, 10}, {7, 1, 144, 55, 59, 1},
        {8, 2, 210, 53, 54, 10}, {9, 1, 94, 55, 59, 1},    {10, 2, 220, 55, 59, 1}, {11, 2, 64, 55, 59, 1},
        {12, 2, 64, 55, 59, 1},  {13, 3, 64, 55, 59, 1},   {14, 1, 94, 55, 59, 1},  {15, 2, 0, 55, 59, 85},
        {16, 1, 64, 55, 59, 10}, {17, 2, 64, 55, 59, 1},   {18, 2, 64, 55, 59, 1},  {19, 3, 64, 55, 59, 1},
        {20, 4, 0, 55, 59, 1},   {21, 3, 64, 55, 59, 1},   {22, 1, 64, 55, 59, 10}, {23, 0, 1, 55, 59, 10},
        {24, 1, 64, 55, 59, 10}, {25, 0, 0, 55, 59, 1},    {26, 0, 1, 55, 59, 10},  {27, 1, 64, 55, 59, 10},
        {29, 0, 1, 55, 59, 10},  {30, 1, 220, 53, 54, 10}, {31, 0, 0, 55, 59, 1},   {32, 0, 0, 55, 59, 10},
        {33, 0, 1, 55, 59, 10},  {34, 0, 1, 55, 59, 10},   {35, 1, 220, 53, 54, 10},
    };
    for (const Case &c : cases) {
        const auto type = static_cast<TLoggerType>(c.Type);
        // The model table is where the build takes them from.
        EXPECT_EQ(RecorderTypes[type].Reg49Default, c.R49) << c.Type;
        EXPECT_EQ(RecorderTypes[type].Reg50Default, c.R50) << c.Type;
        EXPECT_EQ(RecorderTypes[type].StatusRegister, c.Status) << c.Type;
        EXPECT_EQ(RecorderTypes[type].StartRegister, c.Fixed) << c.Type;
        EXPECT_EQ(RecorderTypes[type].StartValue, c.FixedValue) << c.Type;

        // The orbit file is written for every type, so any build that reads it finds 82 bytes.
        UseRecorder(type, 200);
        WriteOrbit(82);
        Core().NewSettingsImage.fill(0xEE);
        BuildNewSettingsImage();
        EXPECT_EQ(Core().NewSettingsImage[49], c.R49) << c.Type;
        EXPECT_EQ(Core().NewSettingsImage[50], c.R50) << c.Type;
        // For types whose status register is 53, the build leaves register 53 at 0 and register 54
        // at the type's start value, even over the 0xEE fill.
        if (c.Status == 53) { // the two-interval block leaves 53 and 54 alone
            EXPECT_EQ(Core().NewSettingsImage[53], 0) << c.Type;
            EXPECT_EQ(Core().NewSettingsImage[54], c.FixedValue) << c.Type;
        }
    }
    // A status register of 0 means that ltHalvane has no status register.
    EXPECT_EQ(RecorderTypes[ltHalvane].StatusRegister, 0); // none
}

TEST_F(NewSettingsImage, FirmwareExceptionsOfRegisters49And50)
{
    struct Case {
        TLoggerType Type;
        std::uint8_t Firmware;
        int R49;
        int R50;
    };
    // The firmware version alone changes these registers. For example, CTD firmware 7 gives 1 in
    // register 49, while firmware 8 gives the table value 2.
    const Case cases[] = {
        {TesselCTDNr, 7, 1, 220}, {TesselCTDNr, 8, 2, 220},       {TesselMagneticNr, 4, 2, 64},
        {TesselMagneticNr, 5, 3, 64}, {VostrelQVnr, 1, 1, 0x8E}, {VostrelQVnr, 2, 1, 220},
    };
    for (const Case &c : cases) {
        UseRecorder(c.Type, c.Firmware);
        BuildNewSettingsImage();
        EXPECT_EQ(Registers(49, 50), (std::vector<int>{c.R49, c.R50})) << TypeNumber(c.Type) << " " << int(c.Firmware);
    }
}

TEST_F(NewSettingsImage, CommonRegisters)
{
    UseRecorder(TesselHulmaNr, 12);
    Core().NewSettingsImage.fill(0xEE);
    Sequences().NewSequenceNumber = 0x1234;
    SingleInterval(3, 7, 0);
    BuildNewSettingsImage();
    // Sequence number 0x1234 is stored low byte first in registers 43 and 44. Register 46 keeps
    // its 0xEE fill, so the build does not write it.
    EXPECT_EQ(Registers(43, 48), (std::vector<int>{0x34, 0x12, 0, 0xEE, 0, 0}));
    EXPECT_EQ(Registers(56, 58), (std::vector<int>{29, 0, 0}));
    EXPECT_EQ(Core().NewSettingsImage[39], 0);
    // The 3 hours and 7 minutes of the interval reappear in registers 62 and 64.
    EXPECT_EQ(Registers(61, 65), (std::vector<int>{6, 3, 0, 7, 0}));

    UseRecorder(VostrelTDNr, 3);
    BuildNewSettingsImage();
    EXPECT_EQ(Core().NewSettingsImage[56], 20);
}

TEST_F(NewSettingsImage, SingleIntervalCodingPerFirmwareClass)
{
    struct Case {
        TLoggerType Type;
        std::uint8_t Firmware;
        std::uint16_t H, M, S;
        std::vector<int> Block; // registers 66..70
    };
    // Register 66 carries unit flags: 2 with minutes and 1 with seconds. New firmware puts 90
    // minutes in register 67, and old firmware puts them in register 69. Old firmware has a
    // separate hours flag (4, hours in 67), while new firmware turns 2 h into 120 minutes. For the
    // heart-rate type, 330 minutes = 0x014A is stored low byte first, with 0x21 in register 69.
    const Case cases[] = {
        {TesselHulmaNr, 12, 0, 90, 0, {2, 90, 0, 0, 0}},      // new
        {TesselHulmaNr, 5, 0, 90, 0, {2, 0, 0, 90, 0}},       // old
        {TesselHulmaNr, 5, 2, 0, 0, {4, 2, 0, 0, 0}},         // old: hours bit of its own
        {TesselHulmaNr, 12, 2, 0, 0, {2, 120, 0, 0, 0}},      // new: minutes only
        {TesselHeartNr, 15, 5, 30, 0, {2, 0x4A, 0x01, 0x21, 0}}, // coded: 330 minutes
        {TesselHeartNr, 15, 0, 0, 20, {1, 20, 0, 0x21, 0}},   // coded: seconds alone
        {VostrelTDNr, 3, 0, 0, 20, {1, 20, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        UseRecorder(c.Type, c.Firmware);
        SingleInterval(c.H, c.M, c.S);
        BuildNewSettingsImage();
        EXPECT_EQ(Registers(66, 70), c.Block) << TypeNumber(c.Type) << " " << c.H << ":" << c.M << ":" << c.S;
    }
}

TEST_F(NewSettingsImage, SingleIntervalFillsEveryRowUntilMemoryOrBatteryEnds)
{
    UseRecorder(TesselHulmaNr, 12);
    SingleInterval(0, 0, 30);
    SequenceSettings().IntervalSequence = {1, 2, 3, 4, 5, 6, 7, 7, 6, 5, 4, 3, 2, 1};
    BuildNewSettingsImage();
    // Rows are 7 registers wide from register 66 on, and all seven rows get the single 30-second
    // interval. Registers 115 to 128 then read all 1s in place of the interval sequence set here.
    for (Reg k = 0; k < 7; ++k)
        EXPECT_EQ(Registers(66 + 7 * k, 72 + 7 * k), (std::vector<int>{1, 0, 0, 0, 30, 255, 255})) << k;
    EXPECT_EQ(Registers(115, 128), std::vector<int>(14, 1));
}

TEST_F(NewSettingsImage, IntervalRows)
{
    UseRecorder(TesselHulmaNr, 5);
    TSequenceSettings &s = SequenceSettings();
    s.MultiIntervalMode = true;
    s.IntervalRows[0] = TIntervalRow{.Dh = 1, .Dm = 2, .Ds = 0, .Dn = 300, .Dg = 4};
    s.IntervalPrimary[0] = 2;
    s.IntervalSequence = {1, 2, 3, 4, 5, 6, 7, 7, 6, 5, 4, 3, 2, 1};
    BuildNewSettingsImage();
    // Old firmware: hours, secondary counter (primary chosen), minutes, seconds.
    EXPECT_EQ(Registers(66, 72), (std::vector<int>{0x08 | 0x10 | 2 | 4, 1, 4, 2, 0, 44, 1}));
    EXPECT_EQ(Registers(115, 128), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 7, 6, 5, 4, 3, 2, 1}));
    // Row 2 (from the start-up table) without a primary choice: no counter.
    EXPECT_EQ(Registers(73, 79), (std::vector<int>{1, 0, 0, 0, 1, 0xB0, 0x04}));
}

TEST_F(NewSettingsImage, FlagBits)
{
    struct Case {
        TLoggerType Type;
        std::uint8_t Firmware;
        std::function<void()> Set;
        int Flags;
    };
    auto &o = Sequences().Nms.Options;
    auto &s = SequenceSettings();
    const Case cases[] = {
        {TesselGPSNr, 17, [&] { s.GpsPrimary = true; }, 0x08 | 1},
        {TesselGPSNr, 17, [&] { s.GpsDoSpecial = 1; }, 0x10 | 0x80 | 1},
        {TesselGPSNr, 17, [&] { s.GpsDoSpecial = 2; }, 0x10 | 1},
        {TesselGPSNr, 17, [&] { s.GpsAfterGood = 1; }, 0x40 | 1},
        {TesselGPSNr, 17, [&] { s.GpsAfterGood = 2; }, 0x20 | 1},
        {TesselHulmaNr, 12, [&] { s.SinglePrimary = 1; }, 0x08 | 1},
        {TesselHulmaNr, 12, [&] { s.SinglePrimary = 2; }, 0x08 | 0x10 | 1},
        {TesselHeartNr, 15, [&] { s.SinglePrimary = 2; }, 0x08 | 1}, // coded: no 0x10
        {TesselHulmaRFNr, 8, [&] { o.RfBlink = true; }, 0x80 | 1},
        {TesselHeartNr, 15, [&] { o.MeasurementBlink = true; }, 0x80 | 1},
        {TesselHeartNr, 15, [&] { o.HeartSaveBuffer = true; }, 0x10 | 1},
        {TesselHeartRFnr, 15, [&] { o.HeartRfOn = true; }, 0x20 | 1},
        {TesselHeartNr, 15, [&] { o.HeartRfOn = true; }, 1},
        {TesselSarvoHRTnr, 5, [&] { o.HeartExtraMeasurements = true; }, 0x40 | 1},
        {TesselMagneticNr, 5, [&] { o.UnfilteredAcc = true; }, 0x20 | 1},
        {TesselMagneticNr, 4, [&] { o.UnfilteredAcc = true; }, 1},
        {TesselZervaNr, 14, [&] { o.BurstOn = true; }, 0x20 | 1},
        {TesselZervaNr, 13, [&] { o.BurstOn = true; }, 1},
        {TesselTiltNr, 5, [&] { o.UnfilteredAcc = true; o.BurstOn = true; }, 0x20 | 0x40 | 1},
        {VostrelTDNr, 3, [&] { o.Burst10x = true; o.Burst15x = true; }, 0x20 | 1},
        {VostrelTDNr, 3, [&] { o.Burst15x = true; o.BurstBlink = true; }, 0x30 | 0x80 | 1},
        {PTQuorvanNr, 1, [&] { Sequences().QuorvanSettings.Blink = true; }, 0x80 | 1},
        {TarnelTxNr, 2, [&] { Sequences().TarnelTx.Blink = true; }, 0x80 | 1},
    };
    for (const Case &c : cases) {
        UseRecorder(c.Type, c.Firmware);
        // State is reset for each case so that no earlier lambda's setting leaks in. The orbit
        // path and file are then set again, as in SetUp.
        ResetSequenceState();
        Sequences().ArgosOrbitalFile = dir_.filePath(QStringLiteral("orbit.bin"));
        WriteOrbit(82);
        // HeartRfOn is cleared explicitly before the case's own setting is applied.
        o.HeartRfOn = false;
        c.Set();
        SingleInterval(0, 0, 5);
        BuildNewSettingsImage();
        // Register 66 always carries 1 here because every case uses a 5-second interval, and only
        // the option flags differ from case to case.
        EXPECT_EQ(Core().NewSettingsImage[66], c.Flags) << TypeNumber(c.Type) << " " << int(c.Firmware);
    }
}

TEST_F(NewSettingsImage, LogicLevel)
{
    struct Case {
        std::int16_t Value;
        std::vector<int> Registers59And60;
    };
    // The register value is stored high byte first: 12510 = 0x30DE and 24985 = 0x6199. In both
    // cases it equals value × 25 + 10.
    for (const Case &c : {Case{500, {0x30, 0xDE}}, Case{999, {0x61, 0x99}}}) {
        UseRecorder(TesselLogicNr, 2);
        Sequences().LogicLevel = {.Change = true, .Value = c.Value, .Resolution = 4, .Offset = 10};
        BuildNewSettingsImage();
        EXPECT_EQ(Registers(59, 60), c.Registers59And60) << c.Value;
    }
    EXPECT_EQ(LogicLevelRegisterValue(500, 4, 10), 12510);
    EXPECT_EQ(LogicLevelRegisterValue(999, 4, 10), 24985);
}

TEST_F(NewSettingsImage, LogicLevelOffTakesTheFactoryLevel)
{
    struct Case {
        TLoggerType Type;
        Reg Factory;
    };
    // With no level change set, the two registers starting at the type's factory register are
    // copied into registers 59 and 60, and register 32 is cleared.
    for (const Case c : {Case{TesselLogicNr, 324}, Case{TesselLogicCTDNr, 654}, Case{TesselLogicPRNr, 334}}) {
        UseRecorder(c.Type, 2);
        RegisterImage &image = Core().NewSettingsImage;
        image[c.Factory] = 0x12;
        image[c.Factory + 1] = 0x34;
        image[32] = 9;
        BuildNewSettingsImage();
        EXPECT_EQ(Registers(59, 60), (std::vector<int>{0x12, 0x34})) << TypeNumber(c.Type);
        EXPECT_EQ(image[32], 0);
    }
}

TEST_F(NewSettingsImage, UncodableLogicLevelStopsTheBuild)
{
    struct Case {
        std::int16_t Value;
        std::uint16_t Resolution;
    };
    // Both pairs are refused. The build throws ENewSettingsImage and leaves every register as it
    // was.
    for (const Case c : {Case{500, 0}, Case{999, 1}}) {
        UseRecorder(TesselLogicNr, 2);
        Core().NewSettingsImage.fill(0xEE);
        const RegisterImage before = Core().NewSettingsImage;
        Sequences().LogicLevel = {.Change = true, .Value = c.Value, .Resolution = c.Resolution, .Offset = 0};
        EXPECT_THROW(BuildNewSettingsImage(), ENewSettingsImage) << c.Value << "/" << c.Resolution;
        EXPECT_EQ(Core().NewSettingsImage, before);
    }
}

TEST_F(NewSettingsImage, TypeRegisters59And60)
{
    struct Case {
        TLoggerType Type;
        std::uint8_t Firmware;
        std::vector<int> Registers;
    };
    // The level reference is copied into register 60 for Sonic firmware 7, and the last radio slot
    // fills register 60 for the RF types.
    Sequences().Nms.Options.LevelReference = 77;
    Sequences().LastGroupRadioSlot = 9;
    const Case cases[] = {
        {TesselTiltNr, 5, {250, 1}},     {TesselCompassNr, 6, {250, 1}}, {TesselSonicNr, 7, {0, 77}},
        {TesselSonicNr, 6, {1, 0}},      {TesselBirdNr, 7, {0, 80}},     {TesselHulmaRFNr, 8, {20, 9}},
        {TesselHeartRFnr, 15, {20, 9}},  {TesselSarvoNr, 9, {10, 1}},    {TesselSarvoNr, 8, {10, 0}},
        {TesselSarvoRNr, 1, {10, 1}},
    };
    for (const Case &c : cases) {
        UseRecorder(c.Type, c.Firmware);
        BuildNewSettingsImage();
        EXPECT_EQ(Registers(59, 60), c.Registers) << TypeNumber(c.Type) << " " << int(c.Firmware);
    }
}

TEST_F(NewSettingsImage, HeartFilterTables)
{
    struct Case {
        TLoggerType Type;
        std::uint8_t Firmware;
        bool TableA;
    };
    const Case cases[] = {
        {TesselHeartNr, 10, false}, {TesselHeartNr, 11, true}, {TesselSarvoHRTnr, 2, false},
        {TesselSarvoHRTnr, 3, true}, {TesselHeartRFnr, 1, true},
    };
    // Filter 3 selects a row, and the firmware version decides which of the two tables supplies
    // it.
    Sequences().Nms.Options.HeartFilter = 3;
    for (const Case &c : cases) {
        UseRecorder(c.Type, c.Firmware);
        BuildNewSettingsImage();
        // Row 3 begins 150, 0, 73, 0 in table A and 150, 0, 28, 5 in table B.
        const std::vector<int> expected = c.TableA ? std::vector<int>{150, 0, 73, 0} : std::vector<int>{150, 0, 28, 5};
        EXPECT_EQ(Registers(201, 204), expected) << TypeNumber(c.Type) << " " << int(c.Firmware);
        // Registers 227 to 229 hold 191, 1, 3 whichever table is used.
        EXPECT_EQ(Registers(227, 229), (std::vector<int>{191, 1, 3}));
    }
    UseRecorder(TesselHeartNr, 6);
    Core().NewSettingsImage.fill(0xEE);
    BuildNewSettingsImage();
    EXPECT_EQ(Core().NewSettingsImage[201], 0xEE); // no filter block below firmware 7
    EXPECT_EQ(HeartFilterTableA[9][0], 10);
    EXPECT_EQ(HeartFilterTableB[9][0], 32);
}

TEST_F(NewSettingsImage, FilterBlockBeyondAShortImageIsRefusedBeforeAnyWrite)
{
    UseRecorder(TesselHeartNr, 7);
    // A 200-register image cannot hold the filter block from register 201 on. The build throws
    // EImageTooShort before it changes any register.
    Core().NewSettingsImage = RegisterImage(200);
    Core().NewSettingsImage.fill(0xEE);
    const RegisterImage before = Core().NewSettingsImage;
    EXPECT_THROW(BuildNewSettingsImage(), EImageTooShort);
    EXPECT_EQ(Core().NewSettingsImage, before);
}

TEST_F(NewSettingsImage, TwoIntervalBlock)
{
    UseRecorder(VostrelOrviNr, 17);
    TSequenceSettings &s = SequenceSettings();
    s.MultiIntervalMode = true;
    // The first interval is 1 h 30 min with count 300 (44, 1 low byte first), and the second is 15
    // s with count 1000 (0xE8, 0x03).
    s.TwoIntervals = {1, 30, 0, 300, 0, 0, 15, 1000};
    BuildNewSettingsImage();
    EXPECT_EQ(Registers(51, 52), (std::vector<int>{0, 2}));
    EXPECT_EQ(Core().NewSettingsImage[55], 16);
    EXPECT_EQ(Registers(59, 60), (std::vector<int>{0, 3}));
    EXPECT_EQ(Registers(66, 72), (std::vector<int>{6, 1, 0, 30, 0, 44, 1}));
    EXPECT_EQ(Registers(74, 80), (std::vector<int>{1, 0, 0, 0, 15, 0xE8, 0x03}));

    s.MultiIntervalMode = false;
    s.SingleInterval = {0, 5, 0};
    // In single-interval mode, both rows get the 5-minute interval, and the NMS file intervals
    // supply their counts, 7 and 9.
    Sequences().Nms.File.NmsFileInterval1 = {0, 0, 0, 7};
    Sequences().Nms.File.NmsFileInterval2 = {0, 0, 0, 9};
    BuildNewSettingsImage();
    EXPECT_EQ(Registers(66, 72), (std::vector<int>{2, 0, 0, 5, 0, 7, 0}));
    EXPECT_EQ(Registers(74, 80), (std::vector<int>{2, 0, 0, 5, 0, 9, 0}));
}

TEST_F(NewSettingsImage, GpsBlocks)
{
    UseRecorder(TesselGPSNr, 17);
    TSequenceSettings &s = SequenceSettings();
    s.GpsGood = 2;
    s.GpsDigitalFilter = 12;
    s.GpsSpecialInterval = {1, 2, 0, 300, 0};
    s.GpsCorrection = {5, 6, 7, 8};
    Core().NewSettingsImage.fill(0xEE);
    BuildNewSettingsImage();
    // Registers 59 and 60 hold the good-fix count and the digital filter. The special interval's
    // count of 300 appears as 44, 1 in registers 170 and 171.
    EXPECT_EQ(Registers(59, 60), (std::vector<int>{2, 12}));
    EXPECT_EQ(Registers(133, 137), (std::vector<int>{5, 6, 7, 8, 0}));
    EXPECT_EQ(Registers(165, 172), (std::vector<int>{6, 1, 0, 2, 0, 44, 1, 0}));

    s.MultiIntervalMode = true;
    s.MgpsCorrection[6] = {1, 2, 3, 4};
    BuildNewSettingsImage();
    // In multi-interval mode, correction set 6 lands at 133 + 6 × 4 = 157, and the single
    // correction at 133 to 136 is zeroed.
    EXPECT_EQ(Registers(157, 160), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(Registers(133, 136), (std::vector<int>{0, 0, 0, 0}));

    s.GpsPosition = {0, 1, 45, 12, 3};
    // PutGpsPositionIntoImage writes the position straight into registers 25 to 29 without a full
    // build.
    PutGpsPositionIntoImage();
    EXPECT_EQ(Registers(25, 29), (std::vector<int>{0, 1, 45, 12, 3}));
}

TEST_F(NewSettingsImage, QuorvanBlock)
{
    UseRecorder(PTQuorvanNr, 1);
    WriteOrbit(82);
    RegisterImage &image = Core().NewSettingsImage;
    for (Reg i = 0; i < 12; ++i)
        image[175 + i] = static_cast<std::uint8_t>(0x40 + i);
    // Registers 175 to 186 are read as six 16-bit limits, low byte first, so 0x40, 0x41 gives
    // 0x4140.
    LoadQuorvanLimitsFromImage(image);
    TQuorvanSettings &q = Sequences().QuorvanSettings;
    EXPECT_EQ(q.ReleaseLimits, (std::array<std::uint16_t, 6>{0x4140, 0x4342, 0x4544, 0x4746, 0x4948, 0x4B4A}));

    q.RunMode = 1;
    q.TransmitMode = 1;
    q.TimeSlot = 4;
    q.BulkStorageCount = 300;
    q.ReleaseYear = 2024;
    q.ReleaseMonth = 11;
    q.ReleaseDay = 30;
    q.ReleaseHour = 23;
    q.ReleaseMinute = 5;
    q.ReleaseLatitude = 60.5f;
    q.ReleaseLongitude = -20.25f;
    q.ReleaseLimits = {1, 2, 3, 4, 5, 6};
    BuildNewSettingsImage();
    EXPECT_EQ(image[37], 16);
    // Time slot 4 and storage count 300 (44, 1) come first. The release date and time are written
    // with decimal digits as hex digits: 2024 gives 0x24 and 30 gives 0x30.
    EXPECT_EQ(Registers(133, 142), (std::vector<int>{1, 4, 44, 1, 0x24, 0x11, 0x30, 0x23, 0x05, 0}));
    EXPECT_EQ(Registers(143, 174), std::vector<int>(32, 0));
    EXPECT_EQ(image[175], 0x40); // limits kept outside production mode
    // 60.5 = 0x42720000, 20.25 = 0x41A20000 (no sign).
    EXPECT_EQ(Registers(187, 194), (std::vector<int>{0, 0, 0x72, 0x42, 0, 0, 0xA2, 0x41}));
    // The orbit file's 82 bytes fill registers 195 to 276. The first bytes (1, 2, 3) appear here,
    // and the last (82) appears at register 276.
    EXPECT_EQ(Registers(195, 197), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(image[276], 82);

    Core().ProductionMode = true;
    BuildNewSettingsImage();
    // Only in production mode does the build write the limits 1 to 6 into registers 175 to 186,
    // low byte first.
    EXPECT_EQ(Registers(175, 178), (std::vector<int>{1, 0, 2, 0}));
    EXPECT_EQ(Registers(185, 186), (std::vector<int>{6, 0}));
}

TEST_F(NewSettingsImage, QuorvanOrbitFileMustHold82Bytes)
{
    UseRecorder(PTQuorvanNr, 1);
    RegisterImage &image = Core().NewSettingsImage;
    image.fill(0xEE);
    const RegisterImage before = image;
    // One byte short and one byte over are both refused. The message names the actual size, and
    // the image is left unchanged.
    for (int size : {81, 83}) {
        WriteOrbit(size);
        try {
            BuildNewSettingsImage();
            ADD_FAILURE() << size;
        } catch (const ENewSettingsImage &e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("must hold 82 bytes; it holds %1").arg(size))) << e.Message().toStdString();
        }
        EXPECT_EQ(image, before);
    }
    QFile::remove(Sequences().ArgosOrbitalFile);
    // A missing orbit file also stops the build.
    EXPECT_THROW(BuildNewSettingsImage(), ENewSettingsImage);
}

TEST_F(NewSettingsImage, TarnelTransmitterBlock)
{
    UseRecorder(TarnelTxNr, 2);
    SequenceSettings().SingleSecondaryCount = 5;
    Sequences().TarnelTx.TestTP = true;
    Sequences().TarnelTx.TransmissionTime = EncodeDateTime(2024, 3, 5, 14, 30, 0, 0);
    BuildNewSettingsImage();
    // The build clears the secondary count set above.
    EXPECT_EQ(SequenceSettings().SingleSecondaryCount, 0);
    EXPECT_EQ(Registers(59, 60), (std::vector<int>{10, 1}));
    // Pulse 700, interval 1700, package interval 50: the pulse frame's defaults.
    EXPECT_EQ(Registers(133, 138), (std::vector<int>{0xBC, 0x02, 0xA4, 0x06, 50, 1}));
    // The transmission time of 2024-03-05 14:30 is written as 0x24, 0x03, 0x05, 0x14, 0x30, with
    // decimal digits as hex digits.
    EXPECT_EQ(Registers(139, 143), (std::vector<int>{0x24, 0x03, 0x05, 0x14, 0x30}));
    EXPECT_EQ(Registers(144, 153), (std::vector<int>{0, 0xAB, 0, 0, 0xAB, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Core().NewSettingsImage[69], 0x21); // single interval coded like the heart-rate types

    // Once a group with three members is current, register 60 holds the member count. TearDown
    // clears this group afterwards.
    auto group = std::make_unique<TLoggerGroup>(QStringLiteral("g.GRP"), TGroupListeners{});
    for (int i = 0; i < 3; ++i)
        group->AddMember(QStringLiteral("a"), QString(), 0, 1, static_cast<std::uint16_t>(100 + i), 33);
    TLoggerGroup::SetCurrent(std::move(group));
    BuildNewSettingsImage();
    EXPECT_EQ(Core().NewSettingsImage[60], 3);
}

} // namespace
} // namespace pelagon
