#pragma once

#include "core/util/kelvara_utils.h"

#include <vector>

namespace pelagon {

// A failed fit or solve; the text says which.
class EMathError : public EKelvaraError {
public:
    using EKelvaraError::EKelvaraError;
};

// Rows of columns.
using TMatrix = std::vector<std::vector<long double>>;

// Solves a·x = b in place by Gauss-Jordan elimination with full pivoting: a
// becomes its inverse and each of the m columns of b its solution. Throws
// EMathError when a is singular, which includes a pivot of zero or one that
// is not a finite number, so no NaN or infinity comes out as a solution.
void GaussJordan(TMatrix &a, int n, TMatrix &b, int m);

// The normal equations of a least-squares fit: Σ φi·φj over the points and
// Σ y·φi, one basis row φ per point.
struct TNormalEquations {
    TMatrix Matrix;
    std::vector<long double> RightSide;
};
TNormalEquations BuildNormalEquations(const TMatrix &basisRows, const std::vector<long double> &y, int n,
                                      int points);

// c[0..terms-1] of the least-squares polynomial Σ ci·x^i through the first
// points of x and y. Throws EMathError for fewer than one term or two points,
// a singular system, or coefficients that are not finite numbers.
std::vector<long double> PolyFit(const std::vector<long double> &x, const std::vector<long double> &y, int terms,
                                 int points);

} // namespace pelagon
