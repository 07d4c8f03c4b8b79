#include "core/calibration/pressure_units.h"

#include <gtest/gtest.h>

#include <string>

namespace pelagon {
namespace {

// 10 bar in each unit, for the ways the program takes a depth: the
// conversion (100/g metres a bar) and the online views (the standard metres a
// bar), both with seawater dividing by 1.026.
TEST(BarToPressureUnit, TenBarInEveryUnit)
{
    const long double standard = 1000 / 9.80665L;
    const long double user = 1000 / 9.8L;
    struct Case {
        const char *Name;
        TDepthRule Rule;
        int Unit;
        long double Expected;
        long double Tested; // what the out-of-range test saw
    };
    const Case cases[] = {
        {"bar", {}, 0, 10, 10},
        {"psi", {}, 3, 10 * 14.5037744L, 10},
        {"m, fresh water", {}, 1, standard, standard},
        {"fathom, fresh water", {}, 2, standard / 1.8287999879299202L, standard},
        {"m, seawater", {100 / 9.80665L, 1 / 1.026L}, 1, standard / 1.026L, standard / 1.026L},
        {"fathom, seawater", {100 / 9.80665L, 1 / 1.026L}, 2, standard / 1.026L / 1.8287999879299202L,
         standard / 1.026L},
        {"m, user g", {DepthFactor(true, 9.8L), 1}, 1, user, user},
        {"bar, user g", {DepthFactor(true, 9.8L), 1}, 0, 10, 10},
        {"m, online density", {MetresPerBar, DensityFactor(true)}, 1, 10.197162129779283L * 10 / 1.026L,
         10.197162129779283L * 10 / 1.026L},
        {"psi, online density", {MetresPerBar, DensityFactor(true)}, 3, 10 * 14.5037744L, 10},
    };
    for (const Case &c : cases) {
        long double tested = -1;
        const long double value = BarToPressureUnit(10, c.Unit, c.Rule, [&](long double &v) { tested = v; });
        EXPECT_NEAR(static_cast<double>(value), static_cast<double>(c.Expected), 1e-12) << c.Name;
        EXPECT_NEAR(static_cast<double>(tested), static_cast<double>(c.Tested), 1e-12) << c.Name;
        EXPECT_EQ(BarToPressureUnit(10, c.Unit, c.Rule), value) << c.Name;
    }
}

// The test's replacement is what goes on to fathoms or psi.
TEST(BarToPressureUnit, TheOutOfRangeReplacementIsCarriedIntoTheUnit)
{
    const auto replace = [](long double &v) { v = 100; };
    EXPECT_NEAR(static_cast<double>(BarToPressureUnit(10, 2, {}, replace)), 100 / 1.8287999879299202, 1e-12);
    EXPECT_NEAR(static_cast<double>(BarToPressureUnit(10, 3, {}, replace)), 1450.37744, 1e-9);
    EXPECT_EQ(BarToPressureUnit(10, 1, {}, replace), 100);
}

// One density rule for every view: seawater gives the shorter column.
TEST(DensityFactor, SeawaterDividesTheDepthByItsDensity)
{
    EXPECT_EQ(DensityFactor(false), 1.0L);
    EXPECT_EQ(DensityFactor(true), 1 / 1.026L);
    // 5 bar at standard g: 49.694 m of seawater, not 52.311.
    EXPECT_NEAR(static_cast<double>(BarToPressureUnit(5, 1, {MetresPerBar, DensityFactor(true)})), 49.6938, 5e-5);
}

TEST(DepthFactor, OneHundredOverTheUsersGOnlyWhenAskedAndPositive)
{
    EXPECT_EQ(DepthFactor(true, 9.80665L), 100 / 9.80665L);
    EXPECT_EQ(DepthFactor(true, 9.78L), 100 / 9.78L);
    EXPECT_EQ(DepthFactor(false, 9.78L), 100 / 9.80665L);
    EXPECT_EQ(DepthFactor(true, 0), 100 / 9.80665L);
    EXPECT_EQ(DepthFactor(true, -9.8L), 100 / 9.80665L);
}

} // namespace
} // namespace pelagon
