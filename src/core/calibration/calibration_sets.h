#pragma once

#include "core/calibration/power_series.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace pelagon {

// One set of calibration coefficients: c0..c11, a polynomial of degree n
// using c0..cn. Most sets hold six (degree 5).
inline constexpr std::size_t CoefficientCount = 12;
using TCoefficientSet = std::array<long double, CoefficientCount>;
// The few sets the recorders store as 8-byte doubles.
using TDoubleCoefficientSet = std::array<double, 6>;

// The program-wide calibration constants, filled from the chosen register
// image by the identification and the calibration loaders, read by the
// conversion, the out-of-range limits and the reports. The twelve
// conductivity coefficients are CoreState::Coefficients12.
struct TCalibrationSets {
    // Main temperature; Pt1000 (ohms to °C) on the Paine recorders.
    TCoefficientSet Temperature{};
    // Pressure polynomial; the degree-2 raw-count linearisation of the freeze
    // variant; the nine "Paine" coefficients on the Paine recorders.
    TCoefficientSet Pressure{};
    // c0: raw temperature count at the pressure calibration's reference
    // point; c1..c5: temperature compensation of the raw pressure count.
    TCoefficientSet PressureReference{};
    // Inner temperature Ti (the "second temperature set" of types 1, 25, 31).
    TCoefficientSet InnerTemperature{};
    // Compensation of the raw temperature count by the inner temperature ("Ttic").
    TCoefficientSet TemperatureCountCompensation{};
    // Compensation of the raw pressure count by the correction temperature ("Ptic").
    TCoefficientSet PressureCountCompensation{};
    // Paine recorders: compensated counts to ohms and to volts, and a linear
    // pressure correction.
    TCoefficientSet T2ohm{};
    TCoefficientSet P2volt{};
    TDoubleCoefficientSet Pcor{};
    // Conductivity compensation at the first and second raw reference point
    // (c0 is the reference's raw count).
    TCoefficientSet ConductivityCompensation1{};
    TCoefficientSet ConductivityCompensation2{};
    // Light and its reference temperature, with the copy the light reference
    // computation keeps.
    TCoefficientSet Light{};
    TCoefficientSet LightReference{};
    TCoefficientSet LightCopy{};
    // Angles of the 3D recorder before firmware 4: polynomial, reference
    // temperature and kept copy per axis.
    TCoefficientSet XAngle{};
    TCoefficientSet YAngle{};
    TCoefficientSet ZAngle{};
    TCoefficientSet XAngleReference{};
    TCoefficientSet YAngleReference{};
    TCoefficientSet ZAngleReference{};
    TCoefficientSet XAngleCopy{};
    TCoefficientSet YAngleCopy{};
    TCoefficientSet ZAngleCopy{};
    // Magnetic field sensor sets U, V, W.
    TCoefficientSet GeoMagU{};
    TCoefficientSet GeoMagV{};
    TCoefficientSet GeoMagW{};
    // Load cell ("LCCC").
    TCoefficientSet LoadCell{};

    bool operator==(const TCalibrationSets &) const = default;
};

// x^n by repeated squaring in extended precision, the way the recorders'
// calibration software evaluates its polynomials; a negative n gives 1/x^-n.
long double IntPower(long double x, int n);

// CalcPolynomial of any degree, out of line.
long double CalcPolynomialOfDegree(const TCoefficientSet &c, int degree, long double x);

// c0 + sum of c[i]·x^i for i = 1..degree, summed in that order so that
// values near a rounding boundary come out the same everywhere. A degree
// outside 0..11 is held to that range.
// The calibration sets' own degree, 5, is evaluated where it is asked for,
// with no call and no choice of degree: it runs several times for every
// value of a download.
[[gnu::always_inline]] inline long double CalcPolynomial(const TCoefficientSet &c, int degree, long double x)
{
    if (degree == 5)
        return SumOfPowersTo<5>(c, c[0], x);
    return CalcPolynomialOfDegree(c, degree, x);
}
long double CalcPolynomialDouble(const TDoubleCoefficientSet &c, int degree, long double x);

} // namespace pelagon
