/*
 * Checks that the TSD and ROC form states copy their fields from Core() on Load and write them
 * back on Store.
 */
#include "conversion/reconversion/derived_file_states.h"

#include "conversion_fixture.h"

namespace pelagon {
namespace {

class DerivedFileStates : public FreshConversion {};

TEST_F(DerivedFileStates, TsdSettingsGoBothWays)
{
    TTSDFormState state;
    state.Load();
    EXPECT_EQ(state.SampleInterval, 0);
    EXPECT_FALSE(state.IncludeEmptyCells);
    EXPECT_FALSE(state.Make);

    state.SampleInterval = 2;
    state.IncludeEmptyCells = true;
    state.Make = true;
    state.Store();
    EXPECT_EQ(Core().TsdSampleInterval, 2);
    EXPECT_TRUE(Core().TsdIncludeEmptyCells);
    EXPECT_TRUE(Core().MakeTsdFile);
}

TEST_F(DerivedFileStates, MilliUnitsFixTheDecimalsAtZeroAndTheFactorAt1000)
{
    Core().RocDecimals = 3;
    TROCFormState state;
    // Milli is on after a reset. While it is on, Load reports 0 decimals and disables them,
    // whatever RocDecimals holds.
    state.Load();
    EXPECT_TRUE(state.Milli);
    EXPECT_EQ(state.Decimals, 0);
    EXPECT_FALSE(state.DecimalsEnabled());
    EXPECT_EQ(state.TimeUnit, 1);

    state.SetMilli(false);
    EXPECT_TRUE(state.DecimalsEnabled());
    state.Decimals = 3;
    state.TimeUnit = 2;
    state.Make = true;
    // Store derives the scale factor from Milli: 1 without it, 1000 with it.
    state.Store();
    EXPECT_FALSE(Core().RocMilliPrefix);
    EXPECT_EQ(Core().RocScaleFactor, 1);
    EXPECT_EQ(Core().RocDecimals, 3);
    EXPECT_EQ(Core().RocTimeUnit, 2);
    EXPECT_TRUE(Core().MakeRocFile);

    state.Load();
    EXPECT_EQ(state.Decimals, 3);
    // Switching milli on resets Decimals to 0, and Store then writes 0 over the stored 3.
    state.SetMilli(true);
    EXPECT_EQ(state.Decimals, 0);
    state.Store();
    EXPECT_TRUE(Core().RocMilliPrefix);
    EXPECT_EQ(Core().RocScaleFactor, 1000);
    EXPECT_EQ(Core().RocDecimals, 0);
}

} // namespace
} // namespace pelagon
