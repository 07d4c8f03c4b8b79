/*
 * Pins the per-type lookup tables and the edition-indexed program names. Compile-time asserts
 * require every table to have the same number of entries, and require the membership tables
 * written value by value to equal TypeSet parses of number lists. Run-time tests check relations
 * between tables, such as box against cable connection, variant names against HasTVariant, and
 * identification codes owned by one type each, and then spot-check listed values and battery rows.
 * The variable tables BytesPerMeasurement, BatteryProfiles and SelfTimingTypes are checked to
 * start at their built-in copies and to return to them through ResetVariableTypeTables.
 */
#include "core/model/program_names.h"
#include "core/model/type_families.h"
#include "core/model/type_tables.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace pelagon {
namespace {

// Every per-type table has 36 entries, so the tables stay aligned entry for entry, and a table
// that gains or loses a row stops the build here instead of failing at run time.
static_assert(HasTVariant.size() == 36 && TVariantNames.size() == 36 && NewFirmwareVersion.size() == 36);
static_assert(StartDateVersion.size() == 36 && EpIdTypeCodes[0].size() == 36 && EpIdTypeCodes[1].size() == 36);
static_assert(DefaultFirmwareVersion.size() == 36 && ModelFileNames.size() == 36 && ManualNames.size() == 36);
static_assert(ManualNamesEdition3.size() == 36 && MeasuredQuantities.size() == 36 && ColumnHeadings.size() == 36);
static_assert(DacLineLength.size() == 36 && UseFallbackBaudRate.size() == 36 && TesselLineTypes.size() == 36);
static_assert(ClassicVostrelTypes.size() == 36 && CableTypes.size() == 36 && IdAcknowledgeTypes.size() == 36);
static_assert(SecondarySensorTotalsTypes.size() == 36 && ErrorMeasurementTypes.size() == 36);
static_assert(SecondaryIntervalTypes.size() == 36 && PressureTypes.size() == 36 && OnlineSetupTypes.size() == 36);
static_assert(IntervalFlagsVersion.size() == 36 && Crc16PacketVersion.size() == 36);
static_assert(LargeMemoryMinVersion.size() == 36 && LargeMemoryBytes.size() == 36);
static_assert(LargeMemoryMeasurements.size() == 36 && DataEndAddress.size() == 36 && MaxCalibrationSet.size() == 36);
static_assert(CalibrationRangeVersion.size() == 36 && OnlineBinaryTypes.size() == 36);
static_assert(IntervalBit7Version.size() == 36 && BatteryFactors.size() == 36);
static_assert(BuiltInBytesPerMeasurement.size() == 36 && BuiltInBatteryProfiles.size() == 36);
static_assert(BuiltInSelfTimingTypes.size() == 36);

// The membership tables written value by value agree with the same
// memberships written as lists of types.
static_assert(HasTVariant == TypeSet("2, 4, 5, 6, 15, 16, 24, 25"));
// TypeSet reads a comma-separated list of type numbers and dash ranges such as 9-15. Because this
// is a static_assert, both the parse and the comparison must be constant expressions.
static_assert(UseFallbackBaudRate == TypeSet("0, 1, 2, 4, 5, 6, 9-15, 25"));
static_assert(SecondarySensorTotalsTypes == TypeSet("2, 4, 5, 7, 11, 12, 13, 15-23, 26, 29, 33, 34"));
static_assert(ErrorMeasurementTypes == TypeSet("2, 4-7, 9-24, 26, 27, 29, 33, 34"));
static_assert(SecondaryIntervalTypes == TypeSet("2, 4, 5, 11, 12, 13, 15-24, 26, 27, 29"));
static_assert(PressureTypes == TypeSet("1-7, 9-21, 25, 30-33"));
static_assert(OnlineSetupTypes == TypeSet("1, 2, 3, 5, 6, 7, 9-21, 25, 30, 31, 32"));
static_assert(OnlineBinaryTypes == TypeSet("0, 1, 2, 4, 5, 6, 8, 15, 16, 22, 25, 30-35"));
static_assert(BuiltInSelfTimingTypes == TypeSet("1, 4, 7-27, 29-35"));

// EXPECT_NE on two bools acts as exclusive or: each real type must be in exactly one of
// TesselLineTypes and CableTypes. ltHalvane is the one type in neither.
TEST(TypeFamilies, EveryRealTypeIsEitherBoxOrCableConnected)
{
    for (TLoggerType type : AllLoggerTypes) {
        if (type == ltHalvane) {
            EXPECT_FALSE(TesselLineTypes[type] || CableTypes[type]);
            continue;
        }
        EXPECT_NE(TesselLineTypes[type], CableTypes[type]) << TypeNumber(type);
    }
    EXPECT_TRUE(CableTypes[VostrelCTDnr]);
    // IdAcknowledgeTypes takes in only some cable types: VostrelTDNr is in it, while VostrelJXnr
    // and VostrelLCnr are not.
    EXPECT_FALSE(IdAcknowledgeTypes[VostrelJXnr]);
    EXPECT_TRUE(IdAcknowledgeTypes[VostrelTDNr]);
    EXPECT_FALSE(IdAcknowledgeTypes[VostrelLCnr]);
}

TEST(TypeTables, TVariantNamesExactlyForTypesWithAVariant)
{
    // A variant name is present exactly when HasTVariant is set, so an empty name never stands for
    // a type that has a variant.
    for (TLoggerType type : AllLoggerTypes)
        EXPECT_EQ(HasTVariant[type], !TVariantNames[type].empty()) << TypeNumber(type);
}

TEST(TypeTables, IdentificationCodesBelongToOneTypeEach)
{
    // Both code rows feed one map, and emplace keeps the first owner. So a code may repeat only
    // for the same type, as in both of that type's rows. Any second type using the code fails,
    // with the code printed.
    std::map<std::uint8_t, TLoggerType> owner;
    for (TLoggerType type : AllLoggerTypes)
        for (const auto &codes : EpIdTypeCodes) {
            const auto [it, inserted] = owner.emplace(codes[type], type);
            EXPECT_TRUE(inserted || it->second == type) << "code " << int(codes[type]);
        }
}

// Entries from the start, the middle and the end of each table, and from the
// types that stand out.
TEST(TypeTables, SelectedEntriesAsListed)
{
    EXPECT_EQ(TVariantNames[TesselCTDNr], "Tessel CT");
    EXPECT_EQ(TVariantNames[TesselSarvoFNr], "Tessel sarvo-F-T");
    EXPECT_EQ(TVariantNames[VostrelCTDnr], "Vostrel CT");
    EXPECT_EQ(NewFirmwareVersion[TesselHulmaNr], 11);
    EXPECT_EQ(NewFirmwareVersion[TesselBirdNr], 5);
    EXPECT_EQ(StartDateVersion[TesselHulmaNr], 17);
    EXPECT_EQ(StartDateVersion[TesselIrvaNr], 255);
    EXPECT_EQ(EpIdTypeCodes[0][VostrelOrviNr], 0x33);
    EXPECT_EQ(EpIdTypeCodes[1][VostrelOrviNr], 0x32);
    EXPECT_EQ(EpIdTypeCodes[0][TesselHeartNr], 0x48);
    EXPECT_EQ(EpIdTypeCodes[1][TesselHeartNr], 0x4B);
    EXPECT_EQ(EpIdTypeCodes[1][VostrelLCnr], 0x35);
    EXPECT_EQ(DefaultFirmwareVersion[VostrelOrviNr], 23);
    EXPECT_EQ(DefaultFirmwareVersion[ltHalvane], 7);
    EXPECT_EQ(ModelFileNames[TesselKovraNr], "TslÖ");
    EXPECT_EQ(ModelFileNames[VostrelCTDnr], "VoCTD");
    EXPECT_EQ(ModelFileNames[VostrelLCnr], "VostrelLC");

    EXPECT_EQ(ManualNames[VostrelQVnr], "VostrelQV");
    EXPECT_EQ(ManualNames[TarnelTxNr], "Tarnely");
    EXPECT_EQ(ManualNames[TarnelRxNr], "Tarnely");
    EXPECT_EQ(ManualNames[VostrelLCnr], "VostrelJX");
    EXPECT_EQ(ManualNamesEdition3[TesselZervaNr], "Tessel Zerva-T");
    // An empty string is a listed value in some tables, such as ManualNamesEdition3 for
    // TesselCTDNr and ColumnHeadings for ltHalvane, and is checked as such.
    EXPECT_EQ(ManualNamesEdition3[TesselCTDNr], "");
    EXPECT_EQ(MeasuredQuantities[TesselCompassNr], "Temperature, Pressure, Compass (X,Y)");
    EXPECT_EQ(MeasuredQuantities[VostrelLCnr], "Load & Tension");
    EXPECT_EQ(ColumnHeadings[VostrelOrviNr], "   Temp   ");
    EXPECT_EQ(ColumnHeadings[TesselGeoMagNr], "TD   GeoTilt ");
    EXPECT_EQ(ColumnHeadings[PTQuorvanNr], "    TPL      ");
    EXPECT_EQ(ColumnHeadings[ltHalvane], "");

    EXPECT_EQ(DacLineLength[TesselCTDNr], 3);
    EXPECT_EQ(DacLineLength[VostrelCTDnr], 10);
    EXPECT_EQ(DacLineLength[ltHalvane], 6);
    EXPECT_EQ(IntervalFlagsVersion[TesselHeartNr], 1);
    EXPECT_EQ(IntervalFlagsVersion[VostrelLCnr], 255);
    EXPECT_EQ(Crc16PacketVersion[TesselSarvoNr], 16);
    EXPECT_EQ(Crc16PacketVersion[TesselSarvoFNr], 8);
    EXPECT_EQ(LargeMemoryMinVersion[TesselHulmaNr], 19);
    EXPECT_EQ(LargeMemoryBytes[VostrelOrviNr], 1048351);
    EXPECT_EQ(LargeMemoryBytes[VostrelCTDnr], 65536000);
    EXPECT_EQ(LargeMemoryMeasurements[TesselSarvoFNr], 699050);
    EXPECT_EQ(LargeMemoryMeasurements[PTQuorvanNr], 6553600);
    EXPECT_EQ(DataEndAddress[TesselCTDNr], 64804);
    EXPECT_EQ(DataEndAddress[TesselKovraNr], 64704);
    EXPECT_EQ(MaxCalibrationSet[TesselHulmaNr], 4);
    EXPECT_EQ(MaxCalibrationSet[PTQuorvanNr], 6);
    EXPECT_EQ(CalibrationRangeVersion[TesselSarvoRNr], 100);
    EXPECT_EQ(CalibrationRangeVersion[ltHalvane], 0);
    EXPECT_EQ(IntervalBit7Version[TesselHulmaNr], 18);
    EXPECT_EQ(IntervalBit7Version[TarnelRxNr], 1);

    // Exact float equality holds because values such as 1.5, 4.625 (37/8) and 1206.0 are exactly
    // representable in binary floating point.
    EXPECT_EQ(BuiltInBytesPerMeasurement[VostrelOrviNr], 1.5f);
    EXPECT_EQ(BuiltInBytesPerMeasurement[TesselSonicNr], 1206.0f);
    EXPECT_EQ(BuiltInBytesPerMeasurement[TesselLogicCTDNr], 4.625f);
    EXPECT_EQ(BuiltInBytesPerMeasurement[ltHalvane], 0.0f);
    EXPECT_EQ(BuiltInBytesPerMeasurement[VostrelLCnr], 1.5f);
}

TEST(TypeTables, BatteryRowsAsListed)
{
    // The braced profile sits in parentheses because its commas would otherwise split the macro
    // arguments. The eight values are compared through the profile's equality operator.
    EXPECT_EQ(BuiltInBatteryProfiles[VostrelOrviNr], (TBatteryProfile{19.3f, 19.3f, 19.3f, 2.8f, 2.8f, 2.8f, 8.8f, 8.8f}));
    EXPECT_EQ(BuiltInBatteryProfiles[TesselSonicNr], (TBatteryProfile{19.3f, 20000, 40000, 2.8f, 200, 50, 8.8f, 4.8f}));
    EXPECT_EQ(BuiltInBatteryProfiles[TesselIrvaNr], (TBatteryProfile{43, 43, 43, 10, 10, 10, 17, 17}));
    EXPECT_EQ(BuiltInBatteryProfiles[TarnelTxNr], (TBatteryProfile{10, 10, 100, 9, 18, 185, 10, 1115}));
    // No parentheses are needed here: the empty braces hold no comma. ltHalvane's profile must
    // equal a default-constructed one.
    EXPECT_EQ(BuiltInBatteryProfiles[ltHalvane], TBatteryProfile{});
    EXPECT_EQ(BatteryFactors[TesselGPSNr], (TBatteryFactors{3, 1, 58}));
    EXPECT_EQ(BatteryFactors[TesselBirdNr], (TBatteryFactors{1.25f, 1.25f, 1.25f}));
    EXPECT_EQ(BatteryFactors[VostrelCTDnr], (TBatteryFactors{10, 8, 10}));
    EXPECT_EQ(BatteryFactors[VostrelLCnr], (TBatteryFactors{3, 3, 3}));
}

class VariableTypeTables : public ::testing::Test {
protected:
    // The variable tables are global and writable, so each test is followed by a reset and a
    // change made in one test cannot reach a later one.
    void TearDown() override { ResetVariableTypeTables(); }
};

TEST_F(VariableTypeTables, StartAtTheirBuiltInValues)
{
    // Before any change, the three variable tables equal their built-in copies entry for entry.
    EXPECT_EQ(BytesPerMeasurement, BuiltInBytesPerMeasurement);
    EXPECT_EQ(BatteryProfiles, BuiltInBatteryProfiles);
    EXPECT_EQ(SelfTimingTypes, BuiltInSelfTimingTypes);
}

TEST_F(VariableTypeTables, ResetRestoresChangedEntries)
{
    // One entry of each table is changed. After the reset they read the built-in values: 3.0 bytes
    // for TesselSarvoNr, 43 as the first TesselIrvaNr profile value (as at 338), and false for
    // VostrelOrviNr.
    BytesPerMeasurement[TesselSarvoNr] = 1.5f;
    BatteryProfiles[TesselIrvaNr][0] = 1.0f;
    SelfTimingTypes[VostrelOrviNr] = true;
    ResetVariableTypeTables();
    EXPECT_EQ(BytesPerMeasurement[TesselSarvoNr], 3.0f);
    EXPECT_EQ(BatteryProfiles[TesselIrvaNr][0], 43.0f);
    EXPECT_FALSE(SelfTimingTypes[VostrelOrviNr]);
}

TEST(ProgramNames, IndexedByEdition)
{
    // There are eight entries with edition 0 as the empty string, so edition numbers index the
    // names directly, starting at 1.
    ASSERT_EQ(ProgramNames.size(), 8u);
    const char *expected[] = {"", "Marlune", "Brisolt", "Pelagon", "Pevo", "Quillane", "Dravik", "Tarnely"};
    for (std::size_t edition = 0; edition < ProgramNames.size(); ++edition)
        EXPECT_EQ(ProgramNames[edition], expected[edition]) << edition;
}

} // namespace
} // namespace pelagon
