#pragma once

#include <cstdint>
#include <vector>

namespace pelagon {

// The arithmetic of a conductivity calibration in a bath, all at zero
// pressure with the PSS-78 reference temperature 15 °C.

// Salinity of a salinometer reading at temperature t: the salinometer shows
// twice the conductivity ratio. Held to 0..100.
long double SalinityFrom2Rt(long double t, long double reading);
// Salinity of ratio r at temperature t; with temperatureStep the ratio is
// first divided by the temperature factor rT(t).
long double SalinityFromRatio(bool temperatureStep, long double t15, long double t, long double r);
// The conductivity (mS/cm) of salinity s at temperature t, found by Newton
// steps on the ratio.
long double ConductivityFromSalinity(long double t15, long double t, long double s);

struct TMeanAndDeviation {
    long double Mean = 0;
    long double Deviation = 0; // of the whole population
};
TMeanAndDeviation MeanAndDeviation(const std::vector<std::int32_t> &counts);
// The mean of the counts within one deviation of the mean: a stray reading
// in the bath does not pull the point. Empty counts give 0.
long double MeanWithinDeviation(const std::vector<std::int32_t> &counts);
long double Interpolate(long double x0, long double y0, long double x1, long double y1, long double x);

// A curve through the points, with linearly interpolated points inserted
// between neighbours so that no step in x exceeds maxStep.
struct TCurve {
    std::vector<long double> X;
    std::vector<long double> Y;
};
TCurve DensifyCurve(const TCurve &points, long double maxStep);

} // namespace pelagon
