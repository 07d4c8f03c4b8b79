#include "conversion/formulas/util_conv.h"

#include "conversion_fixture.h"

namespace pelagon {
namespace {

class ConductivityTest : public ConversionTest {
protected:
    // Without compensation sets the compensated count is the raw count.
    TConductivitySample Convert(long double raw, bool singleSet = true, std::uint16_t a = 1000, std::uint16_t b = 3000,
                                bool offset = false, long double t = 15, long double pressure = 0)
    {
        return TUtilConv::ConvertConductivitySample(singleSet, a, oor, offset, pressure, 10, 0, 0, false, b, t, raw,
                                                    20, t);
    }

    TOOR oor;
};

TEST_F(ConductivityTest, StandardSeawaterGivesSalinity35)
{
    Core().Coefficients12 = {42.914L};
    const TConductivitySample sample = Convert(2000);
    EXPECT_EQ(sample.Conductivity, 42.914L);
    EXPECT_NEAR(static_cast<double>(sample.Salinity), 35.000, 5e-4);
    EXPECT_EQ(sample.CompensatedCount, 2000);
    EXPECT_EQ(sample.CompensationCounts, 0);
}

// The count is compensated at the correction temperature (25 °C: 5 counts
// below the reference of 20 °C at one count a degree); the salinity is the
// water's at its own temperature: standard seawater at 15 °C is 35.
TEST_F(ConductivityTest, TheSalinityTakesTheRecordsTemperatureAndTheCountTheCorrectionTemperature)
{
    Core().Coefficients12 = {42.914L};
    Core().Calibration.ConductivityCompensation1 = {1000, 1};
    const TConductivitySample sample =
        TUtilConv::ConvertConductivitySample(true, 1000, oor, false, 0, 10, 0, 0, false, 3000, 25, 2000, 20, 15);
    EXPECT_EQ(sample.CompensatedCount, 1995);
    EXPECT_NEAR(static_cast<double>(sample.Salinity), 35.000, 5e-4);
}

TEST_F(ConductivityTest, NegativePolynomialResultIsZeroBeforeTheCorrections)
{
    Core().Coefficients12 = {-0.3L};
    TFormulaSettings &f = Conversion().Formulas;
    EXPECT_EQ(Convert(2000).Conductivity, 0);
    f.LoadCorrectionOn = true;
    f.LoadMeasured = 1.0L;
    f.LoadReal = 1.5L;
    EXPECT_EQ(Convert(2000).Conductivity, 0.5L);
    // Nothing clamps after the corrections.
    f.ConductivityOffset = 1;
    f.ConductivityOffsetFirst = 5;
    const TConductivitySample sample = Convert(2000, true, 1000, 3000, true);
    EXPECT_EQ(sample.Conductivity, -0.5L);
    EXPECT_EQ(sample.Salinity, 0);
}

TEST_F(ConductivityTest, ResistiveLoadCorrectionWithoutAConductivityLeavesIt)
{
    Core().Coefficients12 = {20};
    TFormulaSettings &f = Conversion().Formulas;
    f.LoadCorrectionOn = true;
    f.LoadMeasured = 2;
    f.LoadReal = 1;
    f.LoadTerm = 100;
    EXPECT_NEAR(static_cast<double>(Convert(2000).Conductivity), 1000.0 / (50 - 0.01), 1e-12);
    Core().Coefficients12 = {-1};
    EXPECT_EQ(Convert(2000).Conductivity, 0);
}

TEST_F(ConductivityTest, LinearCorrectionFromItsFirstMeasurement)
{
    Core().Coefficients12 = {30};
    Core().ConductivityLinearCorrection.On = true;
    Core().ConvertedMeasurementTime.Seconds = 100;
    Conversion().Formulas.ConductivityLinearRate = 0.01L;
    Conversion().Formulas.ConductivityLinearFirst = 11;
    EXPECT_EQ(Convert(2000).Conductivity, 30);
    Conversion().Formulas.ConductivityLinearFirst = 10;
    EXPECT_NEAR(static_cast<double>(Convert(2000).Conductivity), 31, 1e-15);
}

TEST_F(ConductivityTest, SalinityIsClampedTo100)
{
    Core().Coefficients12 = {400};
    EXPECT_EQ(Convert(2000).Salinity, 100);
}

TEST_F(ConductivityTest, CompensationInterpolatesBetweenTheReferencePoints)
{
    TCalibrationSets &sets = Core().Calibration;
    // From 10 °C to the reference 20 °C: +10 counts at A, +30 at B.
    sets.ConductivityCompensation1 = {0, 1};
    sets.ConductivityCompensation2 = {0, 3};
    Core().Coefficients12 = {0, 0.01L};
    TConductivitySample sample = Convert(2000, false, 1000, 3000, false, 10);
    // kA = 2010, kB = 2030, slope 0.01: 2010 + 0.01 × 1000.
    EXPECT_EQ(sample.CompensatedCount, 2020);
    EXPECT_EQ(sample.CompensationCounts, 20);
    // B equal to A: slope 1, so v = kA + (raw - A).
    sample = Convert(2000, false, 1000, 1000, false, 10);
    EXPECT_EQ(sample.CompensatedCount, 3010);
}

} // namespace
} // namespace pelagon
