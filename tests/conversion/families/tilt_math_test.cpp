/*
 * Checks the tilt math helpers one behaviour at a time with literal counts. The expected values
 * are worked by hand or rebuilt from std math functions, so they record the formulas. The tests
 * cover arcsine clamping, pitch/roll and 3D axis angles, zero spans, the angle-sum correction,
 * acceleration angles, compass headings and north snapping, offset-binary magnetometer words,
 * temperature regulation of magnetic counts, and the position factors.
 */
#include "conversion/families/tilt_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace pelagon {
namespace {

TEST(TiltMath, ClampUnitHoldsArcSinArguments)
{
    // Values outside [-1, 1] are pulled to the nearer bound, values inside pass unchanged, and an
    // integer argument is accepted too.
    EXPECT_EQ(ClampUnit(1.5L), 1);
    EXPECT_EQ(ClampUnit(-7), -1);
    EXPECT_EQ(ClampUnit(0.25L), 0.25L);
}

TEST(TiltMath, LevelCountsGiveTheZeroAngles)
{
    EXPECT_EQ(PitchRollAngle(2000, 2000, 1000), 0);
    // A level count must give +0, not -0, so it cannot be printed with a minus sign.
    EXPECT_FALSE(std::signbit(PitchRollAngle(2000, 2000, 1000))) << "level is 0, not -0";
    // A 3D axis at its zero reads 90 degrees, not 0 as pitch and roll do.
    EXPECT_EQ(Tilt3DAngle(2048, 2048, 1000, 3000).Angle, 90);
    // A quarter span above the zero: ArcSin(0.5) the other way round.
    EXPECT_NEAR(PitchRollAngle(2250, 2000, 1000), -30, 1e-12);
}

TEST(TiltMath, ZeroSpansCountAsOne)
{
    // Pitch and roll: k = 2 / 1, so one count above the zero is already full scale.
    EXPECT_NEAR(PitchRollAngle(2001, 2000, 0), -90, 1e-12);
    // Vostrel 3D: a half range of 0 becomes 1 mV.
    const TTilt3DAxis a = Tilt3DAngle(2001, 2000, 1500, 1500);
    // One count over the zero with a 1 mV half range gives 2500/4095 mV. The next check feeds that
    // value to ArcSin and shifts the result by 90.
    EXPECT_NEAR(a.Millivolts, 2500.0L / 4095, 1e-15);
    EXPECT_NEAR(a.Angle, std::asin(2500.0L / 4095) * 180 / std::numbers::pi_v<long double> + 90, 1e-12);
    // The acceleration: a span of 0 gives k = 2.
    const TAccelerationMath m = Acceleration3D({1, 0, 0}, {0, 0, 0}, {0, 2, 2}, 1, false);
    // A count of 1 over a zero of 0 times k = 2 gives G = 2.
    EXPECT_EQ(m.G[0], 2);
}

TEST(TiltMath, AngleSumCorrectionSpreadsTheMissingDegrees)
{
    long double a = 30, b = 30, c = 20;
    // One step scales each angle by 10/9 here (30 to 100/3, 20 to 200/9) and returns the new sum
    // 800/9. A single step therefore does not reach 90.
    EXPECT_NEAR(NormaliseAngleSum(a, b, c), 800.0L / 9, 1e-12);
    EXPECT_NEAR(a, 100.0L / 3, 1e-12);
    EXPECT_NEAR(c, 200.0L / 9, 1e-12);

    std::array<long double, 3> angles{30, 30, 20};
    // The full correction ends within 1e-3 of 90 and keeps the 3:3:2 proportions: 30 · 90 / 80 =
    // 33.75.
    EXPECT_NEAR(CorrectAngleSum(angles), 90, 1e-3);
    EXPECT_NEAR(angles[0], 33.75, 1e-3);
    EXPECT_NEAR(angles[1], 33.75, 1e-3);
    EXPECT_NEAR(angles[2], 22.5, 1e-3);

    // Nothing to spread over: the rest goes to the largest angle, X first on a tie.
    std::array<long double, 3> flat{0, 0, 0};
    EXPECT_EQ(CorrectAngleSum(flat), 90);
    EXPECT_EQ(flat, (std::array<long double, 3>{90, 0, 0}));
}

TEST(TiltMath, AccelerationAnglesAndSumCorrection)
{
    // g = (0.5, -0.5, 1) with spans 2000 about a zero of 20000.
    const TAccelerationMath m = Acceleration3D({20500, 19500, 21000}, {20000, 20000, 20000}, {2000, 2000, 2000}, 1,
                                               true);
    // The counts are centred to (500, -500, 1000), so round(sqrt(1.5e6)) = 1225. With k = 2/2000
    // they become g = (0.5, -0.5, 1).
    EXPECT_EQ(m.CountMagnitude, 1225);
    EXPECT_NEAR(m.Magnitude, std::sqrt(1.5L), 1e-15);
    const long double deg = 180 / std::numbers::pi_v<long double>;
    // Each raw angle is ArcTan of its own component over the horizontal norm of the other two. The
    // sign follows the rule shown here: X comes out negative for positive gx, and Y positive for
    // negative gy.
    EXPECT_NEAR(m.RawAngle[0], -std::atan(0.5L / std::sqrt(1.25L)) * deg, 1e-12);
    EXPECT_NEAR(m.RawAngle[1], std::atan(0.5L / std::sqrt(1.25L)) * deg, 1e-12);
    EXPECT_NEAR(m.RawAngle[2], std::atan(1 / std::sqrt(0.5L)) * deg, 1e-12);
    EXPECT_NEAR(m.CorrectedSum, 90, 1e-3);
    EXPECT_LT(m.Angle[0], 0) << "each angle keeps its sign";

    // A vertical axis: the denominator is 0 and ArcSin gives the angle.
    const TAccelerationMath up = Acceleration3D({0, 0, 1000}, {0, 0, 0}, {2000, 2000, 2000}, 1, false);
    // For Z the other two components are 0, so the norm is 0. With the correction off, the
    // corrected angles equal the raw ones.
    EXPECT_NEAR(up.RawAngle[2], 90, 1e-6);
    EXPECT_EQ(up.Angle, up.RawAngle);
}

TEST(TiltMath, HeadingsFromTheHorizontalField)
{
    struct Case {
        long double x, y, up, down;
    };
    // In every case, HeadingUp and HeadingDown sum to 360, or are equal at 0 and 180. A zero field
    // reads 0 in both.
    for (const Case &c : {Case{0, 1, 270, 90}, Case{0, -1, 90, 270}, Case{-1, 0, 180, 180}, Case{0, 0, 0, 0},
                          Case{1, 1, 315, 45}, Case{1, -1, 45, 315}}) {
        EXPECT_NEAR(HeadingUp(c.x, c.y), c.up, 1e-12) << c.x << "," << c.y;
        EXPECT_NEAR(HeadingDown(c.x, c.y), c.down, 1e-12) << c.x << "," << c.y;
    }
}

TEST(TiltMath, TwoAxisCompassHeadings)
{
    // The oldest firmware cannot head a zero field; later ones read north.
    EXPECT_EQ(Compass2DHeading(0, 0, 1000, 1000, 1, false, 0, 0), InvalidHeading);
    EXPECT_EQ(Compass2DHeading(0, 5, 1000, 1000, 1, false, 0, 0), 0);
    EXPECT_EQ(Compass2DHeading(0, -5, 1000, 1000, 1, false, 0, 0), 180);
    EXPECT_EQ(Compass2DHeading(0, 0, 1000, 1000, 2, false, 0, 0), 0);
    // Firmware 1, cX > 0: round(90 - 45) + 90.
    EXPECT_EQ(Compass2DHeading(100, 100, 1000, 1000, 1, false, 0, 0), 135);
    // These centred counts (1000, -194) and (1000, 213) reappear as records in the compass test,
    // with the same headings 11 and 348.
    EXPECT_EQ(Compass2DHeading(1000, -194, 2000, 2000, 2, false, 0, 0), 11);
    EXPECT_EQ(Compass2DHeading(1000, 213, 2000, 2000, 2, false, 0, 0), 348);
    // A level position changes nothing.
    EXPECT_EQ(Compass2DHeading(1000, 213, 2000, 2000, 2, true, 0, 0), 348);
}

TEST(TiltMath, SnapHeadingNorth)
{
    struct Case {
        std::int64_t heading;
        int width;
        std::int64_t previous, result;
    };
    // Headings within the width of north snap to 0 or 360 according to the previous heading: 100
    // and 10 pick 0, 190 and more pick 360. A heading of 6 is outside a width of 5 and is kept,
    // and -2 wraps to 358.
    for (const Case &c : {Case{358, 5, 100, 0}, Case{358, 5, 200, 360}, Case{3, 5, 200, 360}, Case{6, 5, 100, 6},
                          Case{365, 5, 300, 360}, Case{-2, 0, 10, 358}, Case{0, 0, 190, 360}, Case{360, 0, 10, 0}}) {
        std::int64_t previous = c.previous;
        EXPECT_EQ(SnapHeadingNorth(c.heading, c.width, previous), c.result) << c.heading << " " << c.previous;
        // The previous heading is updated in place to the result, so the next call snaps from it.
        EXPECT_EQ(previous, c.result);
    }
}

TEST(TiltMath, MagRawToOffsetBinary)
{
    struct Case {
        std::uint16_t in, out;
    };
    // 0 maps to 2048, 2047 to 4095 and 0xFFFF to 2047. The other cases pin down how out-of-range
    // words map.
    for (const Case &c : {Case{0xF000, 0}, Case{0xF800, 0}, Case{0xFFFF, 2047}, Case{0, 2048}, Case{2047, 4095},
                          Case{0x7FFF, 34815}, Case{0x8000, 30720}})
        EXPECT_EQ(MagRawToOffsetBinary(c.in), c.out) << c.in;
}

TEST(TiltMath, RegulateMagneticAxis)
{
    TCoefficientSet c{};
    c[1] = 10;
    // count + P(Tr) - P(T) = 1000 + 10·20 - 10·25.
    EXPECT_EQ(RegulateMagneticAxis(1000, c, 25, 20), 950);
    EXPECT_EQ(RegulateMagneticAxis(1000, c, 25, 20, true), 1000);
    // 10 + 200 - 250 = -40 is clamped to 0.
    EXPECT_EQ(RegulateMagneticAxis(10, c, 25, 20), 0);
    // 65530 + 250 - 200 = 65580 is clamped to the 16-bit maximum 65535.
    EXPECT_EQ(RegulateMagneticAxis(65530, c, 20, 25), 65535);
    c[1] = 0.25;
    EXPECT_EQ(RegulateMagneticAxis(1000, c, 20, 22), 1000) << "1000.5 rounds to the even 1000";
}

TEST(TiltMath, PositionFactors)
{
    TPositionCorrection p;
    p.GravityStart = 100;
    p.Gravity = 9.81L;
    p.GravityRate = 0.001L;
    // Before GravityStart the factor is 1. After it, the factor grows linearly with the elapsed
    // value times GravityRate.
    EXPECT_EQ(AccelerationPositionFactor(p, 99), 1);
    EXPECT_NEAR(AccelerationPositionFactor(p, 110), (10 * 0.001L + 9.81L) / 9.80665L, 1e-15);

    EXPECT_EQ(FieldPositionFactor(p, 40000, 50), 1) << "start reference 1: no field correction";
    p.FieldStart = 40000.0L * 86400;
    p.Field = 50000;
    p.FieldRate = 2;
    // With FieldStart set, an elapsed 50 gives (50 · 2 + 50000) / 52379.
    EXPECT_NEAR(FieldPositionFactor(p, 40000, 50), (50 * 2 + 50000) / 52379.0L, 1e-15);
}

} // namespace
} // namespace pelagon
