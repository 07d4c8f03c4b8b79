/*
 * Tests the edition settings: the byte-order check, the title built from edition and version, the
 * program name per edition, the allowed types, and ApplyEdition. ApplyEdition rewrites the shared
 * tables BytesPerMeasurement and BatteryProfiles, sets Core().Edition, and may reset the pressure
 * unit. The tests copy the tables before applying an edition and compare every type afterwards.
 */
#include "shell/edition.h"

#include "shell_test_support.h"

#include <gtest/gtest.h>

using namespace pelagon;
using namespace pelagon::test;

namespace {

class EditionTest : public ShellTest {};

TEST_F(EditionTest, ThisMachineIsLittleEndian)
{
    EXPECT_TRUE(CheckByteOrder());
    EXPECT_STREQ(BigEndianRefusalText, "Unsupported machine architecture, Big-Endian");
}

TEST_F(EditionTest, TitleIsProgramNameBlankAndVersion)
{
    // Edition 3 gives Pelagon and edition 1 Marlune; the version string follows after one blank,
    // as given.
    EXPECT_EQ(ApplicationTitleText(3, "4.00"), "Pelagon 4.00");
    EXPECT_EQ(ApplicationTitleText(3, "4.12"), "Pelagon 4.12");
    EXPECT_EQ(ApplicationTitleText(1, "4.00"), "Marlune 4.00");
    EXPECT_EQ(ProgramName(), "Pelagon");
    EXPECT_EQ(ProgramName(1), "Marlune");
    EXPECT_EQ(ProgramName(200), "Pelagon"); // no such edition: this build's name
}

TEST_F(EditionTest, AllowedTypesAreTheTenOfEdition3InOrder)
{
    EXPECT_EQ(EditionAllowedTypes(),
              (RArrayOfLoggerType{TesselZervaNr, TesselHeartNr, TesselHeartRFnr, TesselHulmaNr, TesselHulmaRFNr,
                                  TesselSarvoFNr, TesselSarvoHRTnr, TesselSarvoNr, TesselIrvaNr, TesselIrvaRFnr}));
}

TEST_F(EditionTest, Edition3ChangesFourMeasurementSizesAndOneBatteryRow)
{
    // Copies are taken before ApplyEdition so each row can be compared afterwards.
    const TypeTable<float> before = BytesPerMeasurement;
    const TypeTable<TBatteryProfile> profilesBefore = BatteryProfiles;
    EXPECT_EQ(before[TesselHulmaRFNr], 1.5F);
    Core().PressureUnits.Unit = 3;

    ApplyEdition(3);

    EXPECT_EQ(Core().Edition, 3);
    // Edition 3 resets the unit from 3 to 0.
    EXPECT_EQ(Core().PressureUnits.Unit, 0);
    for (const TLoggerType type : AllLoggerTypes) {
        const bool changed =
            type == TesselSarvoNr || type == TesselHulmaNr || type == TesselIrvaNr || type == TesselHulmaRFNr;
        // Each type is checked. Only four types must read 1.5; HulmaRF already read 1.5, so its
        // change cannot be seen.
        EXPECT_EQ(BytesPerMeasurement[type], changed ? 1.5F : before[type]) << TypeNumber(type);
        if (type != TesselIrvaNr) {
            EXPECT_EQ(BatteryProfiles[type], profilesBefore[type]) << TypeNumber(type);
        }
    }
    // Only the Irva battery profile changes, and only its first three entries, which become 23.0.
    const TBatteryProfile &irva = BatteryProfiles[TesselIrvaNr];
    EXPECT_EQ(irva[0], 23.0F);
    EXPECT_EQ(irva[1], 23.0F);
    EXPECT_EQ(irva[2], 23.0F);
    for (std::size_t i = 3; i < irva.size(); ++i)
        EXPECT_EQ(irva[i], profilesBefore[TesselIrvaNr][i]);
}

TEST_F(EditionTest, OtherEditionsKeepThePressureUnitFromEdition4On)
{
    Core().PressureUnits.Unit = 3;
    // Edition 4 keeps unit 3, while edition 1 then resets it to 0.
    ApplyEdition(4);
    EXPECT_EQ(Core().PressureUnits.Unit, 3);
    ApplyEdition(1);
    EXPECT_EQ(Core().PressureUnits.Unit, 0);
}

} // namespace
