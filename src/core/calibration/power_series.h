#pragma once

#include <array>
#include <bit>
#include <cstddef>

namespace pelagon {

// SumOfPowers with last fixed, so that the powers and the sum stay in
// registers instead of an array in memory.
template <int Last, class Set>
long double SumOfPowersTo(const Set &c, long double sum, long double x)
{
    long double powers[Last + 1];
    powers[0] = 1.0L;
    if constexpr (Last >= 1)
        powers[1] = x;
    for (int i = 2; i <= Last; ++i) {
        // A power of two is the square of its half; any other power is the
        // highest power of two below it times the power of the rest.
        const int high = static_cast<int>(std::bit_floor(static_cast<unsigned>(i)));
        powers[i] = high == i ? powers[i / 2] * powers[i / 2] : powers[i - high] * powers[high];
    }
    for (int i = 1; i <= Last; ++i)
        sum += static_cast<long double>(c[static_cast<std::size_t>(i)]) * powers[i];
    return sum;
}

// sum + c[i]·IntPower(x, i) for i = 1..last (at most 11), added in that order.
// The powers are built with exactly the multiplications IntPower makes (the
// squares of x, multiplied from the lowest set bit up), each one reusing the
// product of its lower bits, so the result is the same to the last bit at a
// fraction of the cost: this runs several times for every value of a download.
// Evaluated each time: looking up a remembered result costs more than the
// few multiplications it saves. Always inline, so that where last is known
// (the conversion's degree-5 polynomials) only its own case is left and the
// values stay in registers instead of passing through memory in a call.
template <class Set>
[[gnu::always_inline]] inline long double SumOfPowers(const Set &c, int last, long double sum, long double x)
{
    if (last <= 0)
        return sum;
    switch (last) {
    case 1:
        return SumOfPowersTo<1>(c, sum, x);
    case 2:
        return SumOfPowersTo<2>(c, sum, x);
    case 3:
        return SumOfPowersTo<3>(c, sum, x);
    case 4:
        return SumOfPowersTo<4>(c, sum, x);
    case 5:
        return SumOfPowersTo<5>(c, sum, x);
    case 6:
        return SumOfPowersTo<6>(c, sum, x);
    case 7:
        return SumOfPowersTo<7>(c, sum, x);
    case 8:
        return SumOfPowersTo<8>(c, sum, x);
    case 9:
        return SumOfPowersTo<9>(c, sum, x);
    case 10:
        return SumOfPowersTo<10>(c, sum, x);
    default:
        return SumOfPowersTo<11>(c, sum, x);
    }
}

} // namespace pelagon
