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

// The memo is kept small, so that what a conversion uses stays in the
// nearest cache: an entry holds no coefficients, only the id of the set
// content it was computed from. A set is known by its address; its content
// is checked against the copy kept of it on every call, and any difference
// gives it a new id, so that entries of what it held before never match.
constexpr std::size_t SetSlots = 16;
constexpr std::size_t Entries = 1024;

struct TSetSlot {
    std::uint64_t id = 0;
    std::array<long double, CoefficientCount> c{};
};

struct alignas(64) TPowerSumEntry {
    long double x = 0;
    long double sum = 0;
    long double result = 0;
    std::uint64_t id = 0; // matches no set until filled
    int last = -1;
};

struct TPowerSumMemo {
    std::array<const void *, SetSlots> where{};
    std::array<TSetSlot, SetSlots> sets{};
    std::array<TPowerSumEntry, Entries> entries{};
    std::uint64_t lastId = 0;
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
    thread_local TPowerSumMemo memo;
    last = std::clamp(last, 0, static_cast<int>(CoefficientCount) - 1);

    // The set's slot, looked for from the one its address suggests (the
    // calibration sets lie side by side, 192 bytes apart, and so suggest
    // different slots), and whether it still holds what was kept of it.
    const std::size_t hint = (reinterpret_cast<std::uintptr_t>(&c) >> 6) % SetSlots;
    std::size_t slot = hint;
    std::size_t probes = 0;
    while (memo.where[slot] != &c && memo.where[slot] != nullptr && ++probes < SetSlots)
        slot = (slot + 1) % SetSlots;
    bool changed = memo.where[slot] != &c;
    if (changed) {
        if (memo.where[slot] != nullptr)
            slot = hint;
        memo.where[slot] = &c;
    }
    TSetSlot &set = memo.sets[slot];
    for (int i = 1; !changed && i <= last; ++i)
        changed = !SameBits(set.c[static_cast<std::size_t>(i)], c[static_cast<std::size_t>(i)]);
    if (changed) {
        std::memcpy(set.c.data(), c.data(), sizeof c);
        set.id = ++memo.lastId;
    }

    // Counts leave the low bits of the significand zero: mix every bit in.
    std::uint64_t key = Mantissa(x) ^ std::rotl(Mantissa(sum), 32) ^ (set.id * 0x9E3779B97F4A7C15ULL) ^
        static_cast<std::uint64_t>(last);
    key = (key ^ (key >> 29)) * 0xBF58476D1CE4E5B9ULL;
    TPowerSumEntry &e = memo.entries[(key ^ (key >> 32)) % Entries];
    if (e.id == set.id && e.last == last && SameBits(e.x, x) && SameBits(e.sum, sum))
        return e.result;
    // Copied as bytes: a load and store through the FPU would quiet a
    // signalling NaN and so change the key.
    const long double result = SumOfPowers(c, last, sum, x);
    std::memcpy(&e.result, &result, sizeof result);
    std::memcpy(&e.x, &x, sizeof x);
    std::memcpy(&e.sum, &sum, sizeof sum);
    e.id = set.id;
    e.last = last;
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
