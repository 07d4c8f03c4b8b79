/*
 * Tests PracticalSalinity against the standard-seawater point, a check value, its pressure
 * handling, its zero result on arithmetic failure and a fixture table. Calls pass, in order, a
 * flag for using pressure, the pressure, a reference temperature of 15, the temperature and the
 * conductivity ratio.
 */
#include "conversion/salinity/practical_salinity.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <sstream>
#include <string>

namespace pelagon {
namespace {

TEST(PracticalSalinity, StandardSeawaterIsSalinity35)
{
    const long double s = PracticalSalinity(true, 0, 15, 15, ConductivityRatio(42.914L));
    // The tolerance of 5e-4 allows for the ratio passed through ConductivityRatio, unlike the next
    // test, which is held to 5e-5.
    EXPECT_NEAR(static_cast<double>(s), 35.000, 5e-4);
}

TEST(PracticalSalinity, PublishedCheckValueToFourDecimals)
{
    const long double s = PracticalSalinity(true, 10000, 15, 40, 1.888091L);
    EXPECT_NEAR(static_cast<double>(s), 40.0000, 5e-5);
}

TEST(PracticalSalinity, NegativePressureCountsAsItsMagnitude)
{
    // Equality rather than nearness: the negative pressure must take exactly the same path as its
    // magnitude.
    EXPECT_EQ(PracticalSalinity(true, -2500, 15, 10, 0.9L), PracticalSalinity(true, 2500, 15, 10, 0.9L));
}

TEST(PracticalSalinity, WithoutPressureTheRatioIsNotPressureCorrected)
{
    // With the flag off, even a pressure of 10000 gives the same result as pressure zero.
    EXPECT_EQ(PracticalSalinity(false, 10000, 15, 10, 0.9L), PracticalSalinity(true, 0, 15, 10, 0.9L));
}

TEST(PracticalSalinity, ArithmeticFailuresGiveZero)
{
    // A negative ratio has no square root.
    EXPECT_EQ(PracticalSalinity(true, 0, 15, 15, -0.5L), 0);
    // 1 + k(T - t15) is 0 at T = t15 - 1/k.
    EXPECT_EQ(PracticalSalinity(true, 0, 15, 15 - 1 / 0.0162L, 1.0L), 0);
    EXPECT_EQ(PracticalSalinity(true, 0, 15, 15, std::numeric_limits<long double>::quiet_NaN()), 0);
    EXPECT_EQ(PracticalSalinity(true, 0, 15, 15, std::numeric_limits<long double>::infinity()), 0);
    // A ratio of zero is no failure: it yields 0.0080 rather than the 0 of the cases above.
    EXPECT_EQ(PracticalSalinity(true, 0, 15, 15, 0), 0.0080L);
}

// The table was computed from the published equations by a separate script
// (scripts/pss78_fixture.py), not from this program's code.
TEST(PracticalSalinity, AgreesWithAnIndependentComputation)
{
    std::ifstream in(PELAGON_FIXTURES_DIR "/conversion/pss78_salinity.csv");
    ASSERT_TRUE(in);
    std::string line;
    // Skips the header row of the CSV.
    std::getline(in, line);
    int rows = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        double r = 0, t = 0, p = 0, s = 0;
        char comma = 0;
        // Each row is ratio, temperature, pressure, salinity; the char field swallows each comma
        // between them.
        fields >> r >> comma >> t >> comma >> p >> comma >> s;
        ASSERT_TRUE(fields) << line;
        EXPECT_NEAR(static_cast<double>(PracticalSalinity(true, p, 15, t, r)), s, 2e-4) << line;
        ++rows;
    }
    // A fixture cut short, or a row that failed to read, shows up here as a wrong count.
    EXPECT_EQ(rows, 300);
}

} // namespace
} // namespace pelagon
