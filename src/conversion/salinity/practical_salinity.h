#pragma once

namespace pelagon {

// Conductivity of standard seawater (S = 35, 15 °C, 0 dbar), mS/cm.
inline constexpr long double StandardSeawaterConductivity = 42.914L;

long double ConductivityRatio(long double c);

// Practical salinity (PSS-78) of conductivity ratio r at temperature t (°C)
// and pressure p (dbar, its sign ignored); t15 is the reference temperature
// of the temperature term. Any arithmetic failure (a negative ratio, a
// division by zero, an overflow) gives 0.
long double PracticalSalinity(bool withPressure, long double p, long double t15, long double t, long double r);

// The parts of the formula: the temperature factor rT of the ratio (a zero
// factor counts as 0.0001), the salinity of a ratio Rt already divided by it
// (0 on any arithmetic failure, as above) and its slope dS/dRt (0 where it has
// none: Rt not above 0).
long double RatioTemperatureFactor(long double t);
long double SalinityFromRt(long double t15, long double t, long double rt);
long double SalinityDerivative(long double t15, long double t, long double rt);

} // namespace pelagon
