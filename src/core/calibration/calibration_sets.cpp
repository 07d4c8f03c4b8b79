#include "core/calibration/calibration_sets.h"

#include <algorithm>
#include <cstdlib>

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

template <class Set>
long double Evaluate(const Set &c, int degree, long double x)
{
    const int last = std::clamp(degree, 0, static_cast<int>(c.size()) - 1);
    long double sum = c[0];
    for (int i = 1; i <= last; ++i)
        sum += static_cast<long double>(c[static_cast<std::size_t>(i)]) * IntPower(x, i);
    return sum;
}

} // namespace

long double CalcPolynomial(const TCoefficientSet &c, int degree, long double x)
{
    return Evaluate(c, degree, x);
}

long double CalcPolynomialDouble(const TDoubleCoefficientSet &c, int degree, long double x)
{
    return Evaluate(c, degree, x);
}

} // namespace pelagon
