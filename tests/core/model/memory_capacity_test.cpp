/*
 * Tests of the memory and battery-set routines, which read the shared core state:
 * GetMemoryCapacity, GetMemoryBytes, FillCDSetFromRecorder, SetDefaultCDSet and
 * GetNmsSettingsSource. Each case first calls UseRecorder with a type and firmware, then Apply to
 * write every switch, and only then calls the routine, whose result follows the state at that
 * call. FillCDSetFromRecorder writes Core().CDSet and Core().CalibrationSetNumber from the table
 * row and the register images. When the image is too short it throws and CDSet is left as it was.
 */
#include "core/images/image_errors.h"
#include "core/model/memory_capacity.h"
#include "core/model/model_table.h"
#include "core/model/type_tables.h"
#include "fresh_state.h"
#include "support/recorder_setup.h"

#include <gtest/gtest.h>

namespace pelagon {
namespace {

using test::UseRecorder;
using MemoryCapacity = FreshState;

// Switches of the core state a case turns on.
enum Switch : unsigned {
    None = 0,
    Gen12 = 1 << 0,
    Gen15 = 1 << 1,
    Gen22 = 1 << 2,
    OrviA = 1 << 3,
    OrviB = 1 << 4,
    ExtZerva = 1 << 5,
    ExtSarvo = 1 << 6,
    // Inverted: this bit clears SarvoFullMemory, so None leaves it true.
    NotFullSarvo = 1 << 7,
    ExtCTD = 1 << 8,
    OldMagnetic = 1 << 9,
    OldCTD = 1 << 10,
    OldQV = 1 << 11,
    TVariant = 1 << 12,
    // Sets NotConnected on the shared logger, the recorder chosen by hand.
    ChosenByHand = 1 << 13,
};

// Writes every switch on each call, so a case runs with exactly its own bits and nothing carries
// over from the previous case.
void Apply(unsigned switches)
{
    CoreState &core = Core();
    core.OrviGen12 = switches & Gen12;
    core.OrviGen15 = switches & Gen15;
    core.OrviGen22 = switches & Gen22;
    core.ExtendedOrviA = switches & OrviA;
    core.ExtendedOrviB = switches & OrviB;
    core.ExtendedZerva = switches & ExtZerva;
    core.ExtendedSarvo = switches & ExtSarvo;
    core.SarvoFullMemory = !(switches & NotFullSarvo);
    core.ExtendedVostrelCTD = switches & ExtCTD;
    core.OldImageMagnetic = switches & OldMagnetic;
    core.OldImageCTD = switches & OldCTD;
    core.OldImageQV = switches & OldQV;
    // The last two bits go to the shared logger rather than to core switches.
    core.CurrentLogger.VariantFlag = switches & TVariant;
    core.CurrentLogger.NotConnected = switches & ChosenByHand;
}

TEST_F(MemoryCapacity, CapacityByTypeFirmwareAndSwitches)
{
    struct Case {
        TLoggerType Type;
        std::uint8_t Firmware;
        unsigned Switches;
        std::uint8_t SuffixIndex;
        std::int32_t Measurements;
        std::int32_t Bytes;
    };
    // Examples: type 5 grows from 130749 to 261821 bytes between firmware 8 and 9; type 2 with
    // VariantFlag keeps 65214 bytes but reports 43476 = 2 x 21738 measurements; type 13 reports
    // 2090472 = 8 x 261309 measurements.
    const Case cases[] = {
        {TesselZervaNr, 8, None, 0, 43582, 130749},                // the model table
        {TesselZervaNr, 9, None, 0, 87273, 261821},                // large memory from firmware 9
        {VostrelCTDnr, 6, ExtCTD, 0, 6553600, 65536000},           // extended CTD takes the large memory
        {VostrelOrviNr, 23, Gen12, 0, 174612, 261927},
        {VostrelOrviNr, 23, Gen12 | OrviA, 0, 349364, 524063},
        {VostrelOrviNr, 23, Gen15, 0, 349364, 524063},
        {VostrelOrviNr, 23, Gen15 | OrviA, 0, 524116, 786199},
        {VostrelOrviNr, 23, Gen15 | OrviB, 0, 698868, 1048335},
        {VostrelOrviNr, 23, Gen22, 0, 262024, 524063},
        {VostrelOrviNr, 23, Gen22 | OrviA, 0, 393088, 786199},
        {VostrelOrviNr, 23, Gen22 | OrviB, 0, 524152, 1048335},
        {TesselZervaNr, 8, ExtZerva, 0, 130958, 392874},
        {TesselZervaNr, 9, ExtZerva, 0, 262033, 786101},
        {TesselSarvoNr, 10, ExtSarvo, 0, 43582, 130749},
        {TesselSarvoNr, 16, ExtSarvo, 0, 87273, 261821},
        {TesselSarvoNr, 10, NotFullSarvo, 0, 10816, 32448},
        {TesselSarvoNr, 10, None, 0, 21738, 65214},
        {TesselTiltNr, 4, None, 0, 29062, 261575},
        {TesselIrvaNr, 6, None, 0, 5354, 16064},
        {TesselIrvaNr, 8, None, 0, 5354, 16064},
        {TesselSarvoNr, 10, TVariant, 1, 43476, 65214},            // -T doubles the measurements
        {TesselCTDNr, 10, TVariant, 3, 65374, 195871},             // Tessel CT
        {TesselCTDNr, 11, TVariant, 3, 130826, 392478},
        {VostrelCTDnr, 6, TVariant, 3, 4194304, 33554432},
        {VostrelCTDnr, 6, TVariant | ExtCTD, 3, 8388608, 65536000},
        {TesselSonicNr, 8, None, 0, 2090472, 261309},
        {TesselMagneticNr, 4, OldMagnetic, 0, 17437, 261575},
    };
    for (const Case &c : cases) {
        // The recorder is set up before the switches; the suffix index changes results only in the
        // -T cases.
        UseRecorder(c.Type, c.Firmware);
        Apply(c.Switches);
        Core().ModelNameSuffixIndex = c.SuffixIndex;
        std::int32_t measurements = 0;
        std::int32_t bytes = 0;
        // Results come back through the two reference arguments, both cleared to 0 beforehand.
        GetMemoryCapacity(measurements, bytes);
        EXPECT_EQ(measurements, c.Measurements) << TypeNumber(c.Type) << " fw " << int(c.Firmware);
        EXPECT_EQ(bytes, c.Bytes) << TypeNumber(c.Type) << " fw " << int(c.Firmware);
    }
}

TEST_F(MemoryCapacity, BytesByTypeFirmwareAndSwitches)
{
    struct Case {
        TLoggerType Type;
        std::uint8_t Firmware;
        unsigned Switches;
        std::int32_t Bytes;
    };
    // Chosen by hand, type 5 at firmware 8 and type 0 with Gen12 get the larger memory (261821,
    // 524063), while type 2 at firmware 16 stays at 65214; the Old switches give the older sizes.
    const Case cases[] = {
        {TesselSarvoNr, 10, None, 65214},
        {TesselZervaNr, 8, ChosenByHand, 261821},     // chosen by hand: the large memory
        {VostrelOrviNr, 23, ChosenByHand | Gen12, 524063},
        {TesselSarvoNr, 16, ChosenByHand, 65214},     // and nothing else applies
        {TesselZervaNr, 9, None, 261821},
        {TesselZervaNr, 8, ExtZerva, 392874},
        {TesselZervaNr, 9, ExtZerva, 786101},
        {TesselSarvoNr, 10, ExtSarvo, 130749},
        {TesselSarvoNr, 16, ExtSarvo, 261821},
        {VostrelOrviNr, 23, Gen12, 261927},
        {VostrelOrviNr, 23, Gen12 | OrviA, 524063},
        {VostrelOrviNr, 23, Gen15 | OrviA, 786199},
        {VostrelOrviNr, 23, Gen15 | OrviB, 1048335},
        {VostrelOrviNr, 23, Gen15, 524063},
        {VostrelOrviNr, 23, Gen22 | OrviB, 524063},
        {TesselCTDNr, 10, OldCTD, 196127},
        {VostrelQVnr, 3, OldQV, 523875},
        {TesselMagneticNr, 4, OldMagnetic, 261575},
        {VostrelCTDnr, 6, ExtCTD, 65536000},
        {TesselTiltNr, 4, None, 261575},
    };
    for (const Case &c : cases) {
        UseRecorder(c.Type, c.Firmware);
        Apply(c.Switches);
        EXPECT_EQ(GetMemoryBytes(), c.Bytes) << TypeNumber(c.Type) << " fw " << int(c.Firmware);
    }
}

TEST_F(MemoryCapacity, BatterySetFromTheRecorder)
{
    // Type 23 at firmware 15: MemoryBytes is 131070, twice the row's MemorySize of 65535, and both
    // battery values are the row's 22100.
    UseRecorder(TesselHeartNr, 15);
    CoreState &core = Core();
    // The set number is read from the information image at the row's CalibrationSetRegister and
    // copied to CalibrationSetNumber.
    core.RidImage[RecorderTypes[TesselHeartNr].CalibrationSetRegister] = 4;
    const TDateTime start = EncodeDateTime(2016, 7, 21, 13, 45, 0, 0);

    FillCDSetFromRecorder(start);

    const TCD_SET &set = core.CDSet;
    EXPECT_EQ(set.MemoryBytes, 131070);
    EXPECT_EQ(set.BatteryCapacity, 22100);
    EXPECT_EQ(set.BatteryEnergy, 22100);
    EXPECT_EQ(set.StartTime, start);
    EXPECT_EQ(set.StartValue, RecorderTypes[TesselHeartNr].StartValue);
    EXPECT_EQ(set.ColumnHeadings, " Temp   Heart");
    EXPECT_EQ(set.VariantMode, 0);
    EXPECT_EQ(set.SensorLabels[0], "  Temp.");
    EXPECT_EQ(set.SensorLabels[1], "  Heart");
    EXPECT_EQ(core.CalibrationSetNumber, 4);
}

TEST_F(MemoryCapacity, BatterySetOnLineTakesTheRemainingBattery)
{
    UseRecorder(TesselHulmaNr, 8); // below firmware 9: the smaller battery
    CoreState &core = Core();
    // On line, with CalibrationSource 2, the set number comes from RbdImage instead and the energy
    // from the measured battery fraction.
    core.RecorderOnLine = true;
    core.BatteryCalcResult.BatteryFractionHigh = 0x80;
    core.BatteryCalcResult.BatteryFractionLow = 0x00;
    core.CalibrationSource = 2;
    core.RbdImage[RecorderTypes[TesselHulmaNr].CalibrationSetRegister] = 3;

    FillCDSetFromRecorder(TDateTime(42000));

    EXPECT_EQ(core.CDSet.BatteryCapacity, 14080);
    // 14080 x 32768 / 65535 = 7040.107...
    EXPECT_EQ(core.CDSet.BatteryEnergy, 7040);
    EXPECT_EQ(core.CalibrationSetNumber, 3);

    // While the battery life dialog is open the report starts full.
    core.FullBatterySwitch = true;
    FillCDSetFromRecorder(TDateTime(42000));
    EXPECT_EQ(core.CDSet.BatteryEnergy, 14080);
}

TEST_F(MemoryCapacity, BatterySetLabelsByType)
{
    struct Case {
        TLoggerType Type;
        const char *First;
        const char *Second;
    };
    // The first label is either "  Temp." or "     TD" and the second names the sensor; the
    // padding is part of the expected text.
    const Case cases[] = {
        {TesselSarvoNr, "  Temp.", "  Depth"}, {TesselBirdNr, "  Temp.", "  Light"},
        {TesselGPSNr, "     TD", "    GPS"},   {TesselPRNr, "     TD", "    P&R"},
        {TesselLogicPRNr, "     TD", "    P&R"}, {TesselCompassNr, "     TD", "Compass"},
        {TesselSonicNr, "     TD", "  SONIC"},   {TesselTiltNr, "     TD", "   Tilt"},
        {TesselCompTiltNr, "     TD", "CompTilt"}, {TesselMagneticNr, "     TD", "Magnetic"},
        {TesselGeoMagNr, "     TD", "Geomag "},  {TesselKovraNr, "     TD", "  KOVRA"},
        {TesselSarvoHRTnr, "  Temp.", "  Heart"}, {TesselSarvoRNr, "  Temp.", "  Depth"},
        {TesselHulmaNr, "  Temp.", "  Depth"},  {TesselZervaNr, "  Temp.", "  Depth"},
        {TesselSarvoFNr, "  Temp.", "  Depth"}, {TesselIrvaNr, "  Temp.", "  Depth"},
        {TesselHeartNr, "  Temp.", "  Heart"},  {TesselHeartRFnr, "  Temp.", "  Heart"},
    };
    for (const Case &c : cases) {
        UseRecorder(c.Type, 10);
        FillCDSetFromRecorder(TDateTime(42000));
        EXPECT_EQ(Core().CDSet.SensorLabels[0], c.First) << TypeNumber(c.Type);
        EXPECT_EQ(Core().CDSet.SensorLabels[1], c.Second) << TypeNumber(c.Type);
    }

    // The other types keep theirs.
    for (const TLoggerType type : {VostrelOrviNr, VostrelQVnr, TesselCTDNr, Vostrel3DNr, TesselLogicNr,
                                   TesselLogicCTDNr, TesselHulmaRFNr, VostrelCTDnr, TesselIrvaRFnr, VostrelJXnr,
                                   VostrelTDNr, PTQuorvanNr, TarnelTxNr, TarnelRxNr, VostrelLCnr}) {
        UseRecorder(type, 6);
        // Markers first, so an unchanged array shows the fill wrote no labels for these types.
        Core().CDSet.SensorLabels = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        FillCDSetFromRecorder(TDateTime(42000));
        EXPECT_EQ(Core().CDSet.SensorLabels, (std::array<QString, 3>{"a", "b", "c"})) << TypeNumber(type);
    }
}

TEST_F(MemoryCapacity, BatterySetOfAVariant)
{
    // UseRecorder returns the shared logger, so the flag set here is what FillCDSetFromRecorder
    // reads.
    TCurrentLogger &logger = UseRecorder(TesselZervaNr, 14);
    logger.VariantFlag = true;
    Core().ModelNameSuffixIndex = 2;
    FillCDSetFromRecorder(TDateTime(42000));
    // VariantMode copies the suffix index, and the headings become the -T model name instead of
    // column titles.
    EXPECT_EQ(Core().CDSet.VariantMode, 2);
    EXPECT_EQ(Core().CDSet.ColumnHeadings, "Tessel zerva-T");
}

TEST_F(MemoryCapacity, DefaultBatterySet)
{
    UseRecorder(TesselHulmaNr, 19);
    CoreState &core = Core();
    // Markers that SetDefaultCDSet has to overwrite with 60, 100 and 100.
    core.CDSet.TimeOnDeckPercent = 5;
    core.CDSet.GpsScheduled = 6;
    core.CDSet.SiScheduled = 7;

    SetDefaultCDSet();

    const TCD_SET &set = core.CDSet;
    EXPECT_EQ(set.MemoryBytes, 130751);
    EXPECT_EQ(set.BatteryEnergy, 22100);
    EXPECT_EQ(set.TimeOnDeckPercent, 60);
    EXPECT_EQ(set.GpsScheduled, 100);
    EXPECT_EQ(set.SiScheduled, 100);
    EXPECT_EQ(set.SensorLabels, (std::array<QString, 3>{"  Temp.", "  Depth", "  -----"}));
    // StartTime is taken from the current time; the check allows a difference below 1/24 in its
    // value.
    EXPECT_LT(std::abs(set.StartTime.value - Now().value), 1.0 / 24);
    // Edition 3 offers the hulma as its -T variant.
    EXPECT_EQ(set.VariantMode, 1);
    // For type 4 the default also marks the variant as chosen and sets suffix index 1 in the core;
    // type 5 below gets neither.
    EXPECT_TRUE(core.CurrentLogger.ChosenVariant);
    EXPECT_EQ(core.ModelNameSuffixIndex, 1);

    UseRecorder(TesselZervaNr, 14);
    core.ModelNameSuffixIndex = 0;
    SetDefaultCDSet();
    EXPECT_EQ(core.CDSet.VariantMode, 0);
    EXPECT_EQ(core.ModelNameSuffixIndex, 0);
    // Without a variant the headings are the plain column titles.
    EXPECT_EQ(core.CDSet.ColumnHeadings, " Temp   Depth");
}

TEST_F(MemoryCapacity, SettingsSourceOfTheSequenceDialogs)
{
    TCurrentLogger &logger = UseRecorder(TesselSarvoNr, 10);
    CoreState &core = Core();
    logger.NotConnected = true;
    EXPECT_EQ(GetNmsSettingsSource(), 0);
    logger.NotConnected = false;
    EXPECT_EQ(GetNmsSettingsSource(), 1);
    logger.SeqNumber = 12;
    EXPECT_EQ(GetNmsSettingsSource(), 2);
    core.RecorderOnLine = true;
    EXPECT_EQ(GetNmsSettingsSource(), 3);
}

TEST_F(MemoryCapacity, ABatterySetFromAShortImageIsAnError)
{
    UseRecorder(TesselSarvoNr, 10);
    // 100 registers, too few for type 2, so the fill throws.
    Core().RidImage = RegisterImage(100);
    const TCD_SET before = Core().CDSet;
    EXPECT_THROW(FillCDSetFromRecorder(TDateTime(42000)), EImageTooShort);
    // CDSet still equals the copy, so nothing was written before the throw.
    EXPECT_EQ(Core().CDSet, before);
}

} // namespace
} // namespace pelagon
