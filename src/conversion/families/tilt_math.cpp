/*
 * Numeric helpers for turning tilt and compass counts into angles and headings. Three-axis
 * accelerations are turned into angles whose magnitudes are corrected toward a sum of 90 degrees.
 * Headings are wrapped into the 0–360 range and can be snapped to north. Magnetic words are
 * regulated or re-based, and scale factors drift with elapsed time. Only SnapHeadingNorth keeps
 * state, through the previous heading the caller passes by reference.
 */
#include "conversion/families/tilt_math.h"

#include "conversion/formulas/util_conv.h"

#include <cmath>
#include <numbers>

namespace pelagon {

namespace {

constexpr long double Pi = std::numbers::pi_v<long double>;

// A zero span becomes 1, so the divisions below stay finite.
long double NonZero(long double span)
{
    return span == 0 ? 1 : span;
}

long double MagnitudeSum(const std::array<long double, 3> &a)
{
    return std::fabs(a[0]) + std::fabs(a[1]) + std::fabs(a[2]);
}

} // namespace

std::int64_t RoundEven(long double x)
{
    // nearbyint follows the current rounding mode, by default to nearest with ties to even: 2.5
    // gives 2 and 3.5 gives 4.
    return static_cast<std::int64_t>(std::nearbyint(x));
}

long double Degrees(long double radians)
{
    return radians / Pi * 180;
}

long double ClampUnit(long double x)
{
    return x > 1 ? 1 : x < -1 ? -1 : x;
}

// Scales each angle by the shortfall from 90: for 30, 30 and 20 (sum 80, d = 10) it gives 33.33,
// 33.33 and 22.22, which sum to 88.89.
long double NormaliseAngleSum(long double &a, long double &b, long double &c)
{
    const long double d = 90 - (std::fabs(a) + std::fabs(b) + std::fabs(c));
    a += d * a / 90;
    b += d * b / 90;
    c += d * c / 90;
    return std::fabs(a) + std::fabs(b) + std::fabs(c);
}

long double CorrectAngleSum(std::array<long double, 3> &angles)
{
    long double sum = NormaliseAngleSum(angles[0], angles[1], angles[2]);
    // Up to three more passes, stopping as soon as the sum is exactly 90.
    for (int i = 0; i < 3 && sum != 90; ++i)
        sum = NormaliseAngleSum(angles[0], angles[1], angles[2]);
    // If the rounded sum is still off, the remainder goes to the angle of largest magnitude,
    // pushed along its own sign.
    if (RoundEven(sum) != 90) {
        std::size_t largest = 0;
        for (std::size_t i = 1; i < 3; ++i)
            if (std::fabs(angles[i]) > std::fabs(angles[largest]))
                largest = i;
        const long double r = 90 - sum;
        angles[largest] += angles[largest] >= 0 ? r : -r;
        sum = MagnitudeSum(angles);
    }
    return sum;
}

// Wraps only once, and 360 itself is kept: 370 gives 10 and -20 gives 340.
std::int64_t WrapHeading(std::int64_t heading)
{
    if (heading > 360)
        return heading - 360;
    if (heading < 0)
        return heading + 360;
    return heading;
}

std::int64_t SnapHeadingNorth(std::int64_t heading, int width, std::int64_t &previous)
{
    heading = WrapHeading(heading);
    // With width 5, a heading of 358 and a previous heading of 200 give 360; with a previous
    // heading of 100 they give 0. The result becomes the next previous heading.
    if (heading >= 360 - width || heading <= width)
        heading = previous < 180 ? 0 : 360;
    previous = heading;
    return heading;
}

// With x = 1 and y = 1 the result is 315; with x = 1 and y = -1 it is 45. Both at zero gives 0.
long double HeadingUp(long double x, long double y)
{
    if (x == 0 && y > 0)
        return 270;
    if (x == 0 && y < 0)
        return 90;
    if (x < 0)
        return 180 - Degrees(std::atan(y / x));
    if (x > 0 && y > 0)
        return 360 - Degrees(std::atan(y / x));
    if (x > 0 && y < 0)
        return -Degrees(std::atan(y / x));
    return 0;
}

// The mirror of HeadingUp: with x = 1 and y = 1 the result is 45.
long double HeadingDown(long double x, long double y)
{
    if (x == 0 && y < 0)
        return 270;
    if (x == 0 && y > 0)
        return 90;
    if (x < 0)
        return Degrees(std::atan(y / x)) + 180;
    if (x > 0 && y < 0)
        return Degrees(std::atan(y / x)) + 360;
    if (x > 0 && y > 0)
        return Degrees(std::atan(y / x));
    return 0;
}

std::uint16_t RegulateMagneticAxis(std::uint16_t raw, const TCoefficientSet &coefficients, long double temperature,
                                   long double reference, bool useRaw)
{
    long double value = useRaw ? raw : TUtilConv::PolyDifference(coefficients, 5, 0, temperature, raw, reference);
    // The value is clamped into 0..65535 before rounding.
    if (!(value > 0)) // NaN too
        value = 0;
    if (value > 65535)
        value = 65535;
    return static_cast<std::uint16_t>(RoundEven(value));
}

// 0xF000 reads as 0. Words below 0x8000 move up by 2048, so 0x0100 gives 0x0900. Higher words are
// read as negative: 0xFF00 gives |65280 + 2048 - 65536| = 1792.
std::uint16_t MagRawToOffsetBinary(std::uint16_t x)
{
    if (x == 0xF000)
        return 0;
    if (x < 0x8000)
        return static_cast<std::uint16_t>(x + 2048);
    return static_cast<std::uint16_t>(std::abs(static_cast<int>(x) + 2048 - 65536));
}

long double AccelerationPositionFactor(const TPositionCorrection &p, long double elapsed)
{
    // Before GravityStart the factor is 1; after it, the gravity drifts linearly and is divided by
    // StandardGravity.
    if (elapsed < p.GravityStart)
        return 1;
    return ((elapsed - p.GravityStart) * p.GravityRate + p.Gravity) / StandardGravity;
}

long double FieldPositionFactor(const TPositionCorrection &p, long double sequenceStartDays, long double elapsed)
{
    // A FieldStart of 1 turns the field correction off; otherwise the time in seconds counts from
    // the sequence start (days × 86400).
    if (p.FieldStart == 1)
        return 1;
    return ((sequenceStartDays * 86400 + elapsed - p.FieldStart) * p.FieldRate + p.Field) / FieldReference;
}

long double PitchRollAngle(long double count, long double zero, long double span)
{
    // Maps the count to ±1 over half the span: count = zero + span/2 gives x = 1 and an angle of
    // -90.
    const long double x = ClampUnit((count - zero) * (2 / NonZero(span)));
    // Level reads 0, not -0.
    return 0 - Degrees(std::asin(x));
}

TTilt3DAxis Tilt3DAngle(long double count, long double zero, long double minimum, long double maximum)
{
    // The half range in millivolts, on the 2500/4095 scale; the +90 below makes a zero reading
    // come out as 90.
    long double half = (maximum - minimum) * 2500 / 4095 / 2;
    if (half == 0)
        half = 1;
    TTilt3DAxis r;
    r.Millivolts = (count - zero) * 2500 / 4095;
    r.Angle = Degrees(std::asin(ClampUnit(r.Millivolts / half))) + 90;
    return r;
}

TAccelerationMath Acceleration3D(const std::array<long double, 3> &counts, const std::array<long double, 3> &zeros,
                                 const std::array<long double, 3> &spans, long double factor, bool sumCorrection)
{
    TAccelerationMath m;
    for (std::size_t i = 0; i < 3; ++i) {
        m.Centred[i] = counts[i] - zeros[i];
        m.G[i] = m.Centred[i] * (2 / NonZero(spans[i]) * factor);
    }
    const auto &c = m.Centred;
    const auto &g = m.G;
    m.CountMagnitude = RoundEven(std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]));
    m.Magnitude = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);

    // Each angle against the plane of the other two axes; X and Y count
    // positive the other way round from Z.
    const std::array<long double, 3> sign{-1, -1, 1};
    for (std::size_t i = 0; i < 3; ++i) {
        const long double a = g[(i + 1) % 3];
        const long double b = g[(i + 2) % 3];
        // When both other axes read zero, the angle falls back to the asin of the clamped axis
        // value.
        const long double denominator = std::sqrt(a * a + b * b);
        m.RawAngle[i] = 0 + sign[i] * (denominator == 0 ? Degrees(std::asin(ClampUnit(g[i])))
                                                    : Degrees(std::atan(g[i] / denominator)));
    }
    m.Sum = MagnitudeSum(m.RawAngle);
    m.Angle = m.RawAngle;
    m.CorrectedSum = sumCorrection ? CorrectAngleSum(m.Angle) : m.Sum;
    return m;
}

std::int64_t Compass2DHeading(long double cX, long double cY, long double spanX, long double spanY,
                              std::uint8_t firmware, bool compensate, int pitch, int roll)
{
    spanX = NonZero(spanX);
    spanY = NonZero(spanY);
    // Older firmware takes the heading from the span-weighted count ratio; cX = 0 gives 0 or 180,
    // or InvalidHeading when cY is zero too.
    if (firmware < 2) {
        if (cX == 0)
            return cY == 0 ? InvalidHeading : cY > 0 ? 0 : 180;
        const long double theta = Degrees(std::atan(spanX / spanY * cY / cX));
        return WrapHeading(cX > 0 ? RoundEven(90 - theta) + 90 : RoundEven(270 - theta) + 90);
    }
    long double nX = 2 / spanX * cX;
    long double nY = 2 / spanY * cY;
    // Tilt compensation: nZ is inferred from the horizontal magnitude (0 once that reaches 1), and
    // pitch and roll are given in whole degrees.
    if (compensate) {
        const long double horizontal = nX * nX + nY * nY;
        const long double nZ = horizontal < 1 ? std::sqrt(1 - horizontal) : 0;
        const long double p = pitch * Pi / 180;
        const long double r = roll * Pi / 180;
        const long double x = nX * std::cos(p) - nY * std::sin(p) * std::sin(r) - nZ * std::cos(r) * std::sin(p);
        const long double y = nY * std::cos(r) - nZ * std::sin(r);
        nX = x;
        nY = y;
    }
    return WrapHeading(RoundEven(HeadingUp(nX, nY)));
}

} // namespace pelagon
