/*
 * Computes practical salinity from a conductivity ratio. PracticalSalinity corrects the ratio r
 * for pressure and temperature into Rt. SalinityFromRt then sums the formula's half powers of Rt,
 * and SalinityDerivative gives the slope of that sum with respect to Rt. All three share the
 * coefficient tables, and failing arithmetic ends in 0 rather than a NaN or an infinity.
 */
#include "conversion/salinity/practical_salinity.h"

#include "core/calibration/calibration_sets.h"

#include <array>
#include <cmath>

namespace pelagon {

namespace {

// Coefficients of the two sums in SalinityFromRt: entry i of A and of B multiplies Rt^(i/2). A
// alone gives the salinity when t equals t15; B scales the temperature term.
constexpr std::array<long double, 6> A{0.0080L, -0.1692L, 25.3851L, 14.0941L, -7.0261L, 2.7081L};
constexpr std::array<long double, 6> B{0.0005L, -0.0056L, -0.0066L, -0.0375L, 0.0636L, -0.0144L};
constexpr long double K = 0.0162L;
// C is the quartic in t of RatioTemperatureFactor, constant term first; D forms the divisor of the
// pressure correction and E its polynomial in p.
constexpr std::array<long double, 5> C{0.6766097L, 2.00564e-2L, 1.104259e-4L, -6.9698e-7L, 1.0031e-9L};
constexpr std::array<long double, 4> D{3.426e-2L, 4.464e-4L, 4.215e-1L, -3.107e-3L};
constexpr std::array<long double, 3> E{2.070e-5L, -6.370e-10L, 3.989e-15L};

// Rt^(i/2): whole powers by repeated multiplication, half powers through the
// logarithm; a negative Rt has no half powers and fails the whole formula.
long double HalfPower(long double rt, int i)
{
    if (i % 2 == 0)
        return IntPower(rt, i / 2);
    // Returning 0 here keeps log(0), which is minus infinity, out of the sum.
    if (rt == 0)
        return 0;
    // Odd i goes through the logarithm, e.g. rt 4, i 3: exp(1.5 · ln 4) = 8.
    return std::exp(static_cast<long double>(i) / 2 * std::log(rt));
}

} // namespace

long double ConductivityRatio(long double c)
{
    // Standard seawater conductivity gives exactly 1, so c must be in mS/cm.
    return c / StandardSeawaterConductivity;
}

long double PracticalSalinity(bool withPressure, long double p, long double t15, long double t, long double r)
{
    const long double pressure = std::fabs(p);
    // Each division by zero, root of a negative number or overflow ends in 0,
    // the way a floating-point exception ended the formula on the recorders'
    // original platform.
    const long double rpDivisor = 1 + D[0] * t + D[1] * t * t + (D[2] + D[3] * t) * r;
    if (rpDivisor == 0)
        return 0;
    // At p = 0 the fraction vanishes and rp is exactly 1.
    long double rp = 1 + pressure * (E[0] + E[1] * pressure + E[2] * pressure * pressure) / rpDivisor;
    if (rp == 0)
        rp = 0.0001L;
    const long double rT = RatioTemperatureFactor(t);
    // Without pressure, rp is worked out but not used.
    const long double rt = withPressure ? r / (rp * rT) : r / rT;
    return SalinityFromRt(t15, t, rt);
}

long double RatioTemperatureFactor(long double t)
{
    const long double rT = C[0] + C[1] * t + C[2] * t * t + C[3] * t * t * t + C[4] * t * t * t * t;
    return rT == 0 ? 0.0001L : rT;
}

long double SalinityFromRt(long double t15, long double t, long double rt)
{
    // Written with ! so that a NaN, for which every comparison is false, also gives 0.
    if (!(rt >= 0) || !std::isfinite(rt))
        return 0;
    const long double dt = t - t15;
    if (1 + K * dt == 0)
        return 0;
    long double sumA = 0;
    long double sumB = 0;
    for (int i = 0; i < 6; ++i) {
        const long double power = HalfPower(rt, i);
        sumA += A[static_cast<std::size_t>(i)] * power;
        sumB += B[static_cast<std::size_t>(i)] * power;
    }
    // At t = t15, dt is 0 and only the A sum remains.
    const long double s = sumA + dt / (1 + K * dt) * sumB;
    return std::isfinite(s) ? s : 0;
}

long double SalinityDerivative(long double t15, long double t, long double rt)
{
    // Strictly above 0: the i = 1 term uses Rt^(-1/2), which is infinite at 0.
    if (!(rt > 0) || !std::isfinite(rt))
        return 0;
    const long double dt = t - t15;
    if (1 + K * dt == 0)
        return 0;
    const long double f = dt / (1 + K * dt);
    long double sum = 0;
    // Starts at 1 because the constant term has no slope.
    for (int i = 1; i < 6; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // The slope of Rt^(i/2) is (i/2)·Rt^(i/2 - 1), and each power carries A + f·B. For i = 2
        // the power is Rt^0, so the term is just A[2] + f·B[2].
        sum += static_cast<long double>(i) / 2 * (A[k] + f * B[k]) * std::exp((static_cast<long double>(i) / 2 - 1) * std::log(rt));
    }
    return std::isfinite(sum) ? sum : 0;
}

} // namespace pelagon
