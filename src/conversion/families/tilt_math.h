#pragma once

#include "conversion/families/tilt_settings.h"
#include "core/calibration/calibration_sets.h"

#include <array>
#include <cstdint>

namespace pelagon {

// Local gravity the acceleration texts are given in, m/s² per g.
inline constexpr long double LocalGravity = 9.8222812L;
// The field a magnetic recorder is scaled to without a reference of its own, nT.
inline constexpr long double FieldReference = 52379.0L;
// The heading that could not be formed by the oldest compass firmware.
inline constexpr std::int64_t InvalidHeading = 1000;

// Nearest integer, a half to the even neighbour.
std::int64_t RoundEven(long double x);
long double Degrees(long double radians);

// x held to [-1, 1], so that ArcSin is always defined.
long double ClampUnit(long double x);

// Spreads 90 − (|a| + |b| + |c|) over the three angles in proportion to each
// and returns their new magnitude sum.
long double NormaliseAngleSum(long double &a, long double &b, long double &c);

// The three acceleration angles corrected so that their magnitudes sum to
// 90°: up to four spreads, then what rounding still leaves goes to the
// largest angle. Returns the corrected sum.
long double CorrectAngleSum(std::array<long double, 3> &angles);

// Wraps heading once into 0..360 and, within width degrees of north, snaps
// it to 0 or 360 by the side the previous heading lay on; previous becomes
// the result.
std::int64_t SnapHeadingNorth(std::int64_t heading, int width, std::int64_t &previous);

// Wraps a heading once into 0..360 (above 360 −360, below 0 +360).
std::int64_t WrapHeading(std::int64_t heading);

// The compass heading of a horizontal field (x, y) whose vertical part
// points up (the two-axis compass's rule) and, for the magnetometer, down.
long double HeadingUp(long double x, long double y);
long double HeadingDown(long double x, long double y);

// The raw count of a magnetic axis regulated for the record's temperature
// against the reference temperature, 0..65535; useRaw keeps the raw count
// (an out-of-range temperature that may not correct).
std::uint16_t RegulateMagneticAxis(std::uint16_t raw, const TCoefficientSet &coefficients, long double temperature,
                                   long double reference, bool useRaw = false);

// The magnetic recorders' two's complement field count as offset binary
// around 2048; 0xF000 marks no reading and gives 0.
std::uint16_t MagRawToOffsetBinary(std::uint16_t x);

// Factors of the position correction at elapsed seconds of the measurement:
// local gravity over standard gravity for the acceleration spans, the local
// field over the reference field for the field values. sequenceStartDays:
// the sequence start as days since 1899-12-30.
long double AccelerationPositionFactor(const TPositionCorrection &position, long double elapsed);
long double FieldPositionFactor(const TPositionCorrection &position, long double sequenceStartDays,
                                long double elapsed);

// One axis of the pitch-and-roll recorder: −ArcSin of the count centred on
// zero and scaled by 2 / span (a span of 0 counts as 1), in degrees.
long double PitchRollAngle(long double count, long double zero, long double span);

// One axis of the Vostrel 3D from firmware 4: the centred count in mV and
// the angle 0..180°.
struct TTilt3DAxis {
    long double Millivolts = 0;
    long double Angle = 0;
};
TTilt3DAxis Tilt3DAngle(long double count, long double zero, long double minimum, long double maximum);

// The three-axis acceleration of one sample, before offsets.
struct TAccelerationMath {
    std::array<long double, 3> Centred{};
    std::array<long double, 3> G{};
    std::array<long double, 3> RawAngle{};
    std::array<long double, 3> Angle{}; // after the sum correction when on
    long double Magnitude = 0;            // |g|
    long double Sum = 0;
    long double CorrectedSum = 0;
    std::int64_t CountMagnitude = 0;      // round |c|
};
// counts, zeros and spans per axis X, Y, Z; factor multiplies each 2 / span.
TAccelerationMath Acceleration3D(const std::array<long double, 3> &counts, const std::array<long double, 3> &zeros,
                                 const std::array<long double, 3> &spans, long double factor, bool sumCorrection);

// The two-axis compass heading of centred counts cX, cY; the firmware below
// 2 gives InvalidHeading for a zero field. Pitch and roll (degrees) tilt the
// reading back when compensate is set.
std::int64_t Compass2DHeading(long double cX, long double cY, long double spanX, long double spanY,
                              std::uint8_t firmware, bool compensate, int pitch, int roll);

} // namespace pelagon
