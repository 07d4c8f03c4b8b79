/*
 * Fits least-squares polynomials. PolyFit builds one row of powers of x per point,
 * BuildNormalEquations sums these rows into the normal equations, and GaussJordan solves them with
 * full pivoting, the right side carried as a one-column matrix. Singular turns each failed solve
 * into an EMathError, and PolyFit also refuses bad arguments and non-finite coefficients.
 */
#include "conversion/production/least_squares.h"

#include <cmath>
#include <stdexcept>
#include <utility>

namespace pelagon {
namespace {

[[noreturn]] void Singular(const char *which)
{
    // The tag names the check that fired.
    throw EMathError(QStringLiteral("Error in %1: matrix is singular").arg(QLatin1String(which)));
}

} // namespace

void GaussJordan(TMatrix &a, int n, TMatrix &b, int m)
{
    const auto size = static_cast<std::size_t>(n);
    // used counts how often each column has been the pivot; rowOf and columnOf record each step's
    // interchange so the inverse's columns can be put back at the end.
    std::vector<int> used(size, 0);
    std::vector<std::size_t> rowOf(size);
    std::vector<std::size_t> columnOf(size);
    for (std::size_t i = 0; i < size; ++i) {
        long double largest = 0;
        bool found = false;
        std::size_t row = 0;
        std::size_t column = 0;
        // Full pivoting searches the rows and columns not yet pivoted for the largest magnitude;
        // with >=, a later equal entry wins, and a column chosen twice means the matrix is
        // singular.
        for (std::size_t j = 0; j < size; ++j) {
            if (used[j] == 1)
                continue;
            for (std::size_t k = 0; k < size; ++k) {
                if (used[k] == 0) {
                    if (std::fabs(a[j][k]) >= largest) {
                        largest = std::fabs(a[j][k]);
                        row = j;
                        column = k;
                        found = true;
                    }
                } else if (used[k] > 1) {
                    Singular("GaussJordan2");
                }
            }
        }
        // Nothing comparable left (every candidate not a number) is as
        // singular as a zero pivot.
        if (!found)
            Singular("GaussJordan");
        ++used[column];
        if (row != column) {
            // Swapping whole rows puts the pivot on the diagonal at (column, column); b's rows
            // follow so the system is unchanged.
            std::swap(a[row], a[column]);
            std::swap(b[row], b[column]);
        }
        rowOf[i] = row;
        columnOf[i] = column;
        const long double pivot = a[column][column];
        // A zero pivot would divide the row into infinities and NaNs.
        if (pivot == 0 || !std::isfinite(pivot))
            Singular("GaussJordan");
        const long double inverse = 1 / pivot;
        // Setting the pivot to 1 before scaling leaves the inverse's entry, 1·inverse, in its
        // place, building the inverse inside a.
        a[column][column] = 1;
        for (long double &v : a[column])
            v *= inverse;
        for (int l = 0; l < m; ++l)
            b[column][static_cast<std::size_t>(l)] *= inverse;
        for (std::size_t r = 0; r < size; ++r) {
            if (r == column)
                continue;
            const long double factor = a[r][column];
            // Zeroing first makes the subtraction below leave -factor·inverse here, again the
            // inverse's entry rather than 0.
            a[r][column] = 0;
            for (std::size_t l = 0; l < size; ++l)
                a[r][l] -= a[column][l] * factor;
            for (int l = 0; l < m; ++l)
                b[r][static_cast<std::size_t>(l)] -= b[column][static_cast<std::size_t>(l)] * factor;
        }
    }
    // Every column must have been the pivot exactly once.
    for (std::size_t j = 0; j < size; ++j)
        if (used[j] != 1)
            Singular("GaussJordan");
    // Undoing the row interchanges as column swaps, in reverse order, turns a into the inverse of
    // the original matrix.
    for (std::size_t l = size; l-- > 0;) {
        if (rowOf[l] == columnOf[l])
            continue;
        for (std::size_t k = 0; k < size; ++k)
            std::swap(a[k][rowOf[l]], a[k][columnOf[l]]);
    }
}

TNormalEquations BuildNormalEquations(const TMatrix &basisRows, const std::vector<long double> &y, int n, int points)
{
    const auto size = static_cast<std::size_t>(n);
    TNormalEquations equations{TMatrix(size, std::vector<long double>(size, 0)),
                               std::vector<long double>(size, 0)};
    // One point with basis row (1, 2) and y = 3 adds [[1, 2], [2, 4]] to the matrix and (3, 6) to
    // the right side.
    for (std::size_t p = 0; p < static_cast<std::size_t>(points); ++p) {
        const std::vector<long double> &phi = basisRows[p];
        for (std::size_t i = 0; i < size; ++i) {
            for (std::size_t j = 0; j < size; ++j)
                equations.Matrix[i][j] += phi[i] * phi[j];
            equations.RightSide[i] += y[p] * phi[i];
        }
    }
    return equations;
}

std::vector<long double> PolyFit(const std::vector<long double> &x, const std::vector<long double> &y, int terms,
                                 int points)
{
    if (terms < 1)
        throw EMathError(QStringLiteral("PolyFit called with less than one term"));
    if (points < 2)
        throw EMathError(QStringLiteral("PolyFit called with less than two points"));
    // Too few values is reported as std::invalid_argument rather than EMathError.
    if (static_cast<std::size_t>(points) > x.size() || static_cast<std::size_t>(points) > y.size())
        throw std::invalid_argument("PolyFit: fewer values than points");
    const auto size = static_cast<std::size_t>(terms);
    TMatrix basis(static_cast<std::size_t>(points), std::vector<long double>(size));
    for (std::size_t p = 0; p < basis.size(); ++p) {
        // Row p is 1, x, x², … up to x^(terms-1); x = 2 with three terms gives (1, 2, 4).
        long double power = 1;
        for (std::size_t i = 0; i < size; ++i) {
            basis[p][i] = power;
            power *= x[p];
        }
    }
    TNormalEquations equations = BuildNormalEquations(basis, y, terms, points);
    TMatrix rightSide(size, std::vector<long double>(1));
    for (std::size_t i = 0; i < size; ++i)
        rightSide[i][0] = equations.RightSide[i];
    // Afterwards rightSide's single column holds c0 to c(terms-1), and equations.Matrix holds the
    // inverse.
    GaussJordan(equations.Matrix, terms, rightSide, 1);
    std::vector<long double> coefficients(size);
    for (std::size_t i = 0; i < size; ++i) {
        coefficients[i] = rightSide[i][0];
        if (!std::isfinite(coefficients[i]))
            throw EMathError(QStringLiteral("PolyFit: the fitted constants are not finite numbers"));
    }
    return coefficients;
}

} // namespace pelagon
