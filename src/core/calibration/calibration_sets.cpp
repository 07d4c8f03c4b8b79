/*
 * Evaluates integer powers and calibration polynomials. The polynomial functions hold the degree
 * to the set's range and add the terms through SumOfPowers, starting from c0.
 */
#include "core/calibration/calibration_sets.h"

#include "core/calibration/power_series.h"

#include <algorithm>
#include <cstdlib>

namespace pelagon {

long double IntPower(long double x, int n)
{
    long double result = 1.0L;
    unsigned remaining = static_cast<unsigned>(std::abs(n));
    while (remaining > 0) {
        // For n = 6: x becomes x², remaining 3; result x², remaining 2; x becomes x⁴, remaining 1;
        // result x⁶, remaining 0.
        while ((remaining & 1u) == 0) {
            remaining >>= 1;
            x *= x;
        }
        --remaining;
        result *= x;
    }
    return n < 0 ? 1.0L / result : result;
}

long double CalcPolynomialOfDegree(const TCoefficientSet &c, int degree, long double x)
{
    return SumOfPowers(c, std::clamp(degree, 0, static_cast<int>(CoefficientCount) - 1), c[0], x);
}

long double CalcPolynomialDouble(const TDoubleCoefficientSet &c, int degree, long double x)
{
    return SumOfPowers(c, std::clamp(degree, 0, static_cast<int>(c.size()) - 1), static_cast<long double>(c[0]), x);
}

} // namespace pelagon
