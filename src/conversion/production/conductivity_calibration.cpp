/*
 * Turns bath readings into reference conductivities and condenses raw counts into curve points.
 * Salinometer readings become salinity through SalinityFromRt, and ConductivityFromSalinity
 * inverts SalinityFromRatio by Newton steps to recover a ratio, which it scales by
 * StandardSeawaterConductivity. MeanWithinDeviation builds on MeanAndDeviation to drop stray
 * counts, and DensifyCurve uses Interpolate to fill the gaps between neighbouring points.
 */
#include "conversion/production/conductivity_calibration.h"

#include "conversion/salinity/practical_salinity.h"

#include <algorithm>
#include <cmath>

namespace pelagon {
namespace {

constexpr int MaxNewtonSteps = 1000;
constexpr long double SalinityTolerance = 1e-7L;

} // namespace

long double SalinityFrom2Rt(long double t, long double reading)
{
    // Halving turns the salinometer's doubled ratio into Rt; the reference temperature is passed
    // as 15 directly.
    return std::clamp(SalinityFromRt(15, t, reading / 2), 0.0L, 100.0L);
}

long double SalinityFromRatio(bool temperatureStep, long double t15, long double t, long double r)
{
    return SalinityFromRt(t15, t, temperatureStep ? r / RatioTemperatureFactor(t) : r);
}

long double ConductivityFromSalinity(long double t15, long double t, long double s)
{
    const long double rT = RatioTemperatureFactor(t);
    // The starting guess is ratio 1 at salinity 35, scaled linearly: s = 17.5 starts at r = 0.5.
    long double r = s / 35;
    for (int step = 0; step < MaxNewtonSteps; ++step) {
        const long double difference = s - SalinityFromRatio(true, t15, t, r);
        if (std::fabs(difference) < SalinityTolerance)
            break;
        // Chain rule: SalinityDerivative is taken at r/rT, so its value is divided by rT once more
        // to get the slope in r.
        const long double slope = SalinityDerivative(t15, t, r / rT) / rT;
        // A flat or broken slope would only throw the ratio away.
        if (slope == 0 || !std::isfinite(slope))
            break;
        r += difference / slope;
    }
    // Reaching MaxNewtonSteps without meeting SalinityTolerance still returns the last ratio
    // rather than throwing.
    return r * StandardSeawaterConductivity;
}

TMeanAndDeviation MeanAndDeviation(const std::vector<std::int32_t> &counts)
{
    if (counts.empty())
        return {};
    long double sum = 0;
    for (const std::int32_t c : counts)
        sum += c;
    const long double mean = sum / static_cast<long double>(counts.size());
    long double squares = 0;
    for (const std::int32_t c : counts)
        squares += (c - mean) * (c - mean);
    // Population deviation, dividing by n: counts {1, 3} give mean 2 and deviation 1.
    return {mean, std::sqrt(squares / static_cast<long double>(counts.size()))};
}

long double MeanWithinDeviation(const std::vector<std::int32_t> &counts)
{
    const TMeanAndDeviation all = MeanAndDeviation(counts);
    long double sum = 0;
    int n = 0;
    for (const std::int32_t c : counts) {
        // The <= keeps values lying exactly one deviation away: with {1, 3} both are kept.
        if (std::fabs(c - all.Mean) <= all.Deviation) {
            sum += c;
            ++n;
        }
    }
    // Empty counts leave n at 0 and fall back to the mean, which is then 0.
    return n > 0 ? sum / n : all.Mean;
}

long double Interpolate(long double x0, long double y0, long double x1, long double y1, long double x)
{
    // Equal x would divide by zero, so the left y is returned.
    if (x1 == x0)
        return y0;
    return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
}

TCurve DensifyCurve(const TCurve &points, long double maxStep)
{
    TCurve curve;
    // Only pairs present in both vectors are used; any extra X or Y values are ignored.
    const std::size_t n = std::min(points.X.size(), points.Y.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) {
            const long double x0 = points.X[i - 1];
            const long double x1 = points.X[i];
            // From x = 0 to 120 with maxStep 50, steps = 3 and x = 40 and 80 are inserted; a step
            // count of 1 or 0, as with duplicate x, inserts nothing.
            const long double steps = std::ceil(std::fabs(x1 - x0) / maxStep);
            for (long double k = 1; k < steps; ++k) {
                const long double x = x0 + (x1 - x0) * k / steps;
                curve.X.push_back(x);
                curve.Y.push_back(Interpolate(x0, points.Y[i - 1], x1, points.Y[i], x));
            }
        }
        // The input points themselves are always kept, so the curve passes through each of them.
        curve.X.push_back(points.X[i]);
        curve.Y.push_back(points.Y[i]);
    }
    return curve;
}

} // namespace pelagon
