#pragma once

#include <array>
#include <cstddef>

namespace pelagon {

// sum + c[i]·IntPower(x, i) for i = 1..last (at most 11), added in that order.
// The powers are built with exactly the multiplications IntPower makes (the
// squares of x, multiplied from the lowest set bit up), each one reusing the
// product of its lower bits, so the result is the same to the last bit at a
// fraction of the cost: this runs several times for every value of a download.
template <class Set>
long double SumOfPowers(const Set &c, int last, long double sum, long double x)
{
    long double squares[4]{x, 0, 0, 0};
    long double powers[12]{1.0L, x};
    int top = 0;
    for (int i = 2; i <= last; ++i) {
        if ((i & (i - 1)) == 0) {
            ++top;
            squares[top] = squares[top - 1] * squares[top - 1];
            powers[i] = squares[top];
        } else {
            powers[i] = powers[i - (1 << top)] * squares[top];
        }
    }
    for (int i = 1; i <= last; ++i)
        sum += static_cast<long double>(c[static_cast<std::size_t>(i)]) * powers[i];
    return sum;
}

// SumOfPowers for a long double set, remembering recent results. A
// conversion evaluates the same few polynomials at counts that repeat from
// one measurement to the next; an entry is used only when the coefficients,
// the start and x are the same to the bit, so the result is always the one
// SumOfPowers would give. Kept per thread.
long double CachedSumOfPowers(const std::array<long double, 12> &c, int last, long double sum, long double x);

} // namespace pelagon
