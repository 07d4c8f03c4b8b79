#include "platform/extended_codec.h"

#include <cmath>
#include <limits>

namespace pelagon {

namespace {

constexpr int ExponentBias = 16383;
constexpr unsigned MaxBiasedExponent = 0x7FFF;
constexpr std::uint64_t IntegerBit = std::uint64_t{1} << 63;
constexpr std::uint64_t QuietBit = std::uint64_t{1} << 62;
// Value of a finite encoding: mantissa x 2^(max(exponent, 1) - MantissaShift).
constexpr int MantissaShift = ExponentBias + 63;

// Rounds a non-negative value to the nearest integer, ties to even. When long
// double is the 80-bit format itself the value is already whole; only a wider
// long double ever brings a fraction here.
long double RoundHalfEven(long double x)
{
    const long double whole = std::floor(x);
    const long double fraction = x - whole;
    if (fraction > 0.5L)
        return whole + 1.0L;
    if (fraction == 0.5L && std::fmod(whole, 2.0L) != 0.0L)
        return whole + 1.0L;
    return whole;
}

void Store(std::uint8_t out[ExtendedSize], bool negative, unsigned biasedExponent, std::uint64_t mantissa)
{
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<std::uint8_t>(mantissa >> (8 * i));
    const unsigned top = (negative ? 0x8000u : 0u) | (biasedExponent & MaxBiasedExponent);
    out[8] = static_cast<std::uint8_t>(top);
    out[9] = static_cast<std::uint8_t>(top >> 8);
}

std::uint64_t LoadMantissa(const std::uint8_t *in)
{
    std::uint64_t mantissa = 0;
    for (int i = 7; i >= 0; --i)
        mantissa = (mantissa << 8) | in[i];
    return mantissa;
}

unsigned LoadBiasedExponent(const std::uint8_t *in)
{
    return (static_cast<unsigned>(in[9] & 0x7F) << 8) | in[8];
}

bool LoadNegative(const std::uint8_t *in)
{
    return (in[9] & 0x80) != 0;
}

} // namespace

void EncodeExtended(long double v, std::uint8_t out[ExtendedSize])
{
    const bool negative = std::signbit(v);
    if (std::isnan(v)) {
        Store(out, negative, MaxBiasedExponent, IntegerBit | QuietBit);
        return;
    }
    if (std::isinf(v)) {
        Store(out, negative, MaxBiasedExponent, IntegerBit);
        return;
    }
    if (v == 0.0L) {
        Store(out, negative, 0, 0);
        return;
    }

    // |v| = fraction x 2^exponent with fraction in [0.5, 1), so a normal
    // encoding holds fraction x 2^64 as its mantissa.
    int exponent = 0;
    const long double fraction = std::frexp(std::fabs(v), &exponent);
    int biased = exponent + MantissaShift - 64;

    long double scaled = 0.0L;
    if (biased >= 1) {
        scaled = RoundHalfEven(std::ldexp(fraction, 64));
        if (scaled == std::ldexp(1.0L, 64)) { // rounding carried into the next binade
            scaled = std::ldexp(1.0L, 63);
            ++biased;
        }
    } else {
        // Below the normal range the scale is fixed at 2^(1 - MantissaShift).
        scaled = RoundHalfEven(std::ldexp(fraction, exponent + MantissaShift - 1));
        // A subnormal that rounds up to 2^63 is the smallest normal number.
        biased = scaled >= std::ldexp(1.0L, 63) ? 1 : 0;
    }

    if (biased >= static_cast<int>(MaxBiasedExponent)) {
        Store(out, negative, MaxBiasedExponent, IntegerBit);
        return;
    }
    Store(out, negative, static_cast<unsigned>(biased), static_cast<std::uint64_t>(scaled));
}

std::array<std::uint8_t, ExtendedSize> EncodeExtended(long double v)
{
    std::array<std::uint8_t, ExtendedSize> bytes{};
    EncodeExtended(v, bytes.data());
    return bytes;
}

long double DecodeExtended(const std::uint8_t *in)
{
    const bool negative = LoadNegative(in);
    const unsigned biased = LoadBiasedExponent(in);
    const std::uint64_t mantissa = LoadMantissa(in);

    long double magnitude = 0.0L;
    if (biased == MaxBiasedExponent) {
        const bool infinity = mantissa == IntegerBit;
        magnitude = infinity ? std::numeric_limits<long double>::infinity()
                             : std::numeric_limits<long double>::quiet_NaN();
    } else {
        // Converting the 64-bit mantissa is exact, and so is the scaling,
        // because every finite encoding is a multiple of the smallest
        // subnormal; pseudo-denormals and unnormals simply land on their value.
        const int scale = static_cast<int>(biased == 0 ? 1 : biased) - MantissaShift;
        magnitude = std::ldexp(static_cast<long double>(mantissa), scale);
    }
    return negative ? -magnitude : magnitude;
}

ExtendedKind ClassifyExtended(const std::uint8_t *in)
{
    const unsigned biased = LoadBiasedExponent(in);
    const std::uint64_t mantissa = LoadMantissa(in);
    const bool integerBit = (mantissa & IntegerBit) != 0;

    if (biased == MaxBiasedExponent) {
        if (!integerBit)
            return ExtendedKind::Unsupported;
        return mantissa == IntegerBit ? ExtendedKind::Infinity : ExtendedKind::NaN;
    }
    if (biased == 0) {
        // A set integer bit here is a pseudo-denormal, which the x87 still
        // accepts and reads like a subnormal.
        return mantissa == 0 ? ExtendedKind::Zero : ExtendedKind::Subnormal;
    }
    return integerBit ? ExtendedKind::Normal : ExtendedKind::Unsupported;
}

} // namespace pelagon
