#include "core/calibration/calibration_sets.h"

#include "core/calibration/power_series.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace pelagon {

long double IntPower(long double x, int n)
{
    long double result = 1.0L;
    unsigned remaining = static_cast<unsigned>(std::abs(n));
    while (remaining > 0) {
        while ((remaining & 1u) == 0) {
            remaining >>= 1;
            x *= x;
        }
        --remaining;
        result *= x;
    }
    return n < 0 ? 1.0L / result : result;
}

namespace {

// The bytes of an x87 extended value that carry it; the rest is padding.
constexpr std::size_t ExtendedBytes = 10;

bool SameBits(const long double &a, const long double &b)
{
    return std::memcmp(&a, &b, ExtendedBytes) == 0;
}

std::uint64_t Mantissa(const long double &x)
{
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

struct TPowerSumEntry {
    int last = -1; // matches no call until filled
    long double sum = 0;
    long double x = 0;
    long double result = 0;
    std::array<long double, CoefficientCount> c{};
};

template <class Set>
long double Evaluate(const Set &c, int degree, long double x)
{
    const int last = std::clamp(degree, 0, static_cast<int>(c.size()) - 1);
    return SumOfPowers(c, last, static_cast<long double>(c[0]), x);
}

} // namespace

long double CachedSumOfPowers(const std::array<long double, 12> &c, int last, long double sum, long double x)
{
    static_assert(sizeof(long double) >= ExtendedBytes);
    constexpr std::size_t Entries = 1024;
    thread_local std::array<TPowerSumEntry, Entries> entries;
    last = std::clamp(last, 0, static_cast<int>(CoefficientCount) - 1);
    // Counts leave the low bits of the significand zero: mix every bit in.
    std::uint64_t key = Mantissa(x) ^ std::rotl(Mantissa(sum), 32) ^ reinterpret_cast<std::uintptr_t>(&c);
    key = (key ^ (key >> 30)) * 0xBF58476D1CE4E5B9ULL;
    key = (key ^ (key >> 27)) * 0x94D049BB133111EBULL;
    TPowerSumEntry &e = entries[(key ^ (key >> 31)) % Entries];
    bool same = e.last == last && SameBits(e.x, x) && SameBits(e.sum, sum);
    for (int i = 1; same && i <= last; ++i)
        same = SameBits(e.c[static_cast<std::size_t>(i)], c[static_cast<std::size_t>(i)]);
    if (same)
        return e.result;
    // Copied as bytes: a load and store through the FPU would quiet a
    // signalling NaN and so change the key.
    const long double result = SumOfPowers(c, last, sum, x);
    std::memcpy(&e.result, &result, sizeof result);
    e.last = last;
    std::memcpy(&e.x, &x, sizeof x);
    std::memcpy(&e.sum, &sum, sizeof sum);
    std::memcpy(e.c.data(), c.data(), sizeof c);
    return result;
}

long double CalcPolynomial(const TCoefficientSet &c, int degree, long double x)
{
    const int last = std::clamp(degree, 0, static_cast<int>(c.size()) - 1);
    return CachedSumOfPowers(c, last, c[0], x);
}

long double CalcPolynomialDouble(const TDoubleCoefficientSet &c, int degree, long double x)
{
    return Evaluate(c, degree, x);
}

} // namespace pelagon
