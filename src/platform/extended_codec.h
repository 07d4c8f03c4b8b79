#pragma once

#include <array>
#include <cstdint>

namespace pelagon {

// The recorders store calibration coefficients as the 10-byte x87 extended
// format, little-endian: bits 0-63 the mantissa with its integer bit (63)
// stored explicitly, bits 64-78 the exponent biased by 16383, bit 79 the sign.
// The codec works on the value, never on the in-memory layout of long double,
// so it gives the same bytes wherever long double is at least as wide.
inline constexpr std::size_t ExtendedSize = 10;

// How the x87 unit would see the ten bytes. Unsupported covers the encodings
// the 80387 and later reject as operands: pseudo-infinities, pseudo-NaNs and
// unnormals (a non-zero exponent with the integer bit clear).
enum class ExtendedKind { Zero, Subnormal, Normal, Infinity, NaN, Unsupported };

// Writes v into out[0..9]. A NaN becomes the quiet NaN with v's sign (the
// payload is not kept). Where long double has more precision or range than
// the format, the value is rounded to nearest-even, overflowing to infinity.
void EncodeExtended(long double v, std::uint8_t out[ExtendedSize]);
std::array<std::uint8_t, ExtendedSize> EncodeExtended(long double v);

// Reads in[0..9]. Every finite encoding, including pseudo-denormals and
// unnormals, gives its arithmetic value, mantissa x 2^(exponent - 16446) with
// exponent 0 read as 1; infinity gives infinity, and every NaN, pseudo-NaN
// and pseudo-infinity gives a quiet NaN with the stored sign.
long double DecodeExtended(const std::uint8_t *in);

ExtendedKind ClassifyExtended(const std::uint8_t *in);

} // namespace pelagon
