/*
 * Checks the salinity and conductivity formulas used by the conductivity calibration, and its
 * helpers for averaging readings and building curves.
 */
#include "conversion/production/conductivity_calibration.h"

#include <gtest/gtest.h>

namespace pelagon {
namespace {

TEST(ConductivityCalibration, StandardSeawaterReadingGivesSalinity35AndItsConductivity)
{
    // The salinometer reads twice the ratio: 2.0 is standard seawater.
    const long double s = SalinityFrom2Rt(15, 2.0L);
    EXPECT_NEAR(static_cast<double>(s), 35, 1e-9);
    // Salinity 35 at 15 °C gives 42.914, the reference that the next test divides by.
    EXPECT_NEAR(static_cast<double>(ConductivityFromSalinity(15, 15, s)), 42.914, 1e-6);
}

TEST(ConductivityCalibration, ConductivityAndSalinityAreInverseAtOtherTemperatures)
{
    for (const long double t : {2.0L, 10.0L, 25.0L}) {
        for (const long double s : {5.0L, 20.0L, 38.0L}) {
            const long double c = ConductivityFromSalinity(15, t, s);
            // Dividing by 42.914 turns the conductivity back into a ratio, which must give back s
            // within 1e-7.
            EXPECT_NEAR(static_cast<double>(SalinityFromRatio(true, 15, t, c / 42.914L)), static_cast<double>(s),
                        1e-7)
                << static_cast<double>(t) << " " << static_cast<double>(s);
        }
    }
}

TEST(ConductivityCalibration, SalinityOfAReadingIsHeldToItsRange)
{
    // Readings outside the formula's reach are clamped to the range 0 to 100.
    EXPECT_EQ(SalinityFrom2Rt(15, -1), 0);
    EXPECT_EQ(SalinityFrom2Rt(15, 40), 100);
}

TEST(ConductivityCalibration, MeanWithinDeviationLeavesAStrayReadingOut)
{
    // Mean 18, deviation 16: the 50 lies outside.
    EXPECT_EQ(MeanWithinDeviation({10, 10, 10, 10, 50}), 10);
    const TMeanAndDeviation all = MeanAndDeviation({10, 10, 10, 10, 50});
    EXPECT_EQ(all.Mean, 18);
    EXPECT_EQ(all.Deviation, 16);
    EXPECT_EQ(MeanWithinDeviation({7}), 7);
    // An empty list gives 0.
    EXPECT_EQ(MeanWithinDeviation({}), 0);
}

TEST(ConductivityCalibration, DensifiedCurveStepsAtMost50Counts)
{
    // The span 0 to 120 needs three equal steps of 40 to stay within 50 counts, while 120 to 150
    // needs only one step. Y is interpolated along with X.
    const TCurve curve = DensifyCurve({{0, 120, 150}, {0, 12, 15}}, 50);
    EXPECT_EQ(curve.X, (std::vector<long double>{0, 40, 80, 120, 150}));
    EXPECT_EQ(curve.Y, (std::vector<long double>{0, 4, 8, 12, 15}));
    // Halfway between x 0 (y 1) and x 10 (y 3), at x 5, gives 2.
    EXPECT_EQ(Interpolate(0, 1, 10, 3, 5), 2);
}

} // namespace
} // namespace pelagon
