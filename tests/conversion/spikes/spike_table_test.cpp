/*
 * Tests the program-wide spike table in Conversion().SpikeTable through the static members of
 * TSingleSpikeCorrection: SetDefaults, SetEntry, Find and AnyEnabled. Each test starts from a
 * fresh conversion state.
 */
#include "conversion/spikes/spike_table.h"

#include "conversion_fixture.h"

namespace pelagon {
namespace {

using SpikeTableTest = FreshConversion;

TEST_F(SpikeTableTest, AFreshStartHoldsTheEightDefaultEntriesAllOff)
{
    // Only the tilt, heading and heart-rate entries start with a nonzero window and limit; every
    // entry starts disabled.
    const TSpikeRecord expected[SpikeEntryCount] = {
        {{"Depth", "Pressure"}, false, 0, 0, false},
        {{"Temperature"}, false, 0, 0, false},
        {{"Salinity", "Conductivity"}, false, 0, 0, false},
        {{"Light"}, false, 0, 0, false},
        {{"Tilt-X", "Tilt-Y", "Tilt-Z"}, false, 1, 45, false},
        {{"Comp.Head"}, false, 1, 45, false},
        {{"Heart rate", "HR"}, false, 1, 100, false},
        {{"Ti"}, false, 0, 0, false},
    };
    for (int k = 0; k < SpikeEntryCount; ++k)
        EXPECT_EQ(Conversion().SpikeTable[static_cast<std::size_t>(k)], expected[k]) << "entry " << k + 1;
    EXPECT_FALSE(TSingleSpikeCorrection::AnyEnabled());
}

TEST_F(SpikeTableTest, SetDefaultsRestoresEveryEntryInPlace)
{
    // The address is kept to show that SetDefaults overwrites entries in place rather than
    // replacing the storage.
    TSpikeRecord *const tilt = &Conversion().SpikeTable[4];
    TSingleSpikeCorrection::SetEntry(4, {"Tilt-X"}, true, 60, 3.5, true);
    TSingleSpikeCorrection::SetEntry(1, {"Temperature"}, true, 10, 0.5, false);
    EXPECT_EQ(*tilt, (TSpikeRecord{{"Tilt-X"}, true, 60, 3.5, true}));
    EXPECT_TRUE(TSingleSpikeCorrection::AnyEnabled());

    TSingleSpikeCorrection::SetDefaults();
    EXPECT_EQ(Conversion().SpikeTable, DefaultSpikeTable());
    EXPECT_EQ(&Conversion().SpikeTable[4], tilt) << "a bound dialog keeps its entry";
    EXPECT_FALSE(TSingleSpikeCorrection::AnyEnabled());
}

TEST_F(SpikeTableTest, SetEntryIgnoresIndicesOutsideTheTable)
{
    // Both -1 and 8, one past the last index, change nothing.
    TSingleSpikeCorrection::SetEntry(-1, {"X"}, true, 1, 1, false);
    TSingleSpikeCorrection::SetEntry(8, {"X"}, true, 1, 1, false);
    EXPECT_EQ(Conversion().SpikeTable, DefaultSpikeTable());
}

TEST_F(SpikeTableTest, FindGivesTheFirstEntryNamingTheCaptionExactly)
{
    // Find compares exactly against every caption of each entry, so a wrong case or a unit suffix
    // finds nothing.
    EXPECT_EQ(TSingleSpikeCorrection::Find("Pressure"), &Conversion().SpikeTable[0]);
    EXPECT_EQ(TSingleSpikeCorrection::Find("HR"), &Conversion().SpikeTable[6]);
    EXPECT_EQ(TSingleSpikeCorrection::Find("Tilt-Z"), &Conversion().SpikeTable[4]);
    EXPECT_EQ(TSingleSpikeCorrection::Find("pressure"), nullptr);
    EXPECT_EQ(TSingleSpikeCorrection::Find("Pressure(bar)"), nullptr);
    // With entry 7 also naming "Pressure", the earlier entry 0 still wins.
    TSingleSpikeCorrection::SetEntry(7, {"Pressure"}, true, 1, 1, false);
    EXPECT_EQ(TSingleSpikeCorrection::Find("Pressure"), &Conversion().SpikeTable[0]);
}

} // namespace
} // namespace pelagon
