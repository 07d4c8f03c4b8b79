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

} // namespace pelagon
