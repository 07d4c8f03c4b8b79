/*
 * Tests of the least-squares routines. GaussJordan must solve A·X = B in place, leaving the
 * solutions in b and the inverse of a in a, and must raise EMathError with a singular-matrix
 * message for a zero pivot or NaN entries instead of dividing. PolyFit must return its
 * coefficients constant first and recover exact lines and quadratics. It must refuse too few terms
 * or points, repeated or NaN abscissas, and overflowing powers. MessageOf turns a thrown
 * EMathError into its message, so each failure case compares one string.
 */
#include "conversion/production/least_squares.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pelagon {
namespace {

// Returns the message of an EMathError thrown by f, or "no error" when f returns normally; any
// other exception propagates and fails the test.
QString MessageOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EMathError &error) {
        return error.Message();
    }
    return QStringLiteral("no error");
}

TEST(GaussJordan, SolvesAndInvertsInPlace)
{
    // 2x + y = 3, x + y = 2; the inverse of [[2, 1], [1, 1]] is [[1, -1], [-1, 2]].
    TMatrix a{{2, 1}, {1, 1}};
    // Each column of b is one right-hand side: (3, 2) solves to x = 1, y = 1, and (5, 3) to x = 2,
    // y = 1, since 2·2 + 1 = 5 and 2 + 1 = 3.
    TMatrix b{{3, 5}, {2, 3}};
    GaussJordan(a, 2, b, 2);
    EXPECT_DOUBLE_EQ(static_cast<double>(b[0][0]), 1);
    EXPECT_DOUBLE_EQ(static_cast<double>(b[1][0]), 1);
    EXPECT_DOUBLE_EQ(static_cast<double>(b[0][1]), 2);
    EXPECT_DOUBLE_EQ(static_cast<double>(b[1][1]), 1);
    EXPECT_DOUBLE_EQ(static_cast<double>(a[0][0]), 1);
    EXPECT_DOUBLE_EQ(static_cast<double>(a[0][1]), -1);
    EXPECT_DOUBLE_EQ(static_cast<double>(a[1][0]), -1);
    EXPECT_DOUBLE_EQ(static_cast<double>(a[1][1]), 2);
}

TEST(GaussJordan, PivotsAcrossRowsAndColumns)
{
    // The first column is zero on the diagonal: only full pivoting solves it.
    TMatrix a{{0, 2, 1}, {1, 0, 0}, {3, 1, 4}};
    // The solution (1, 1, 3) checks out row by row: 0 + 2 + 3 = 5, 1 = 1, and 3 + 1 + 12 = 16.
    TMatrix b{{5}, {1}, {16}};
    GaussJordan(a, 3, b, 1);
    EXPECT_NEAR(static_cast<double>(b[0][0]), 1, 1e-15);
    EXPECT_NEAR(static_cast<double>(b[1][0]), 1, 1e-15);
    EXPECT_NEAR(static_cast<double>(b[2][0]), 3, 1e-15);
}

TEST(GaussJordan, ZeroPivotIsSingularInsteadOfDividingByZero)
{
    // The second row is twice the first, so after one column is eliminated the only remaining
    // pivot is zero.
    TMatrix a{{1, 2}, {2, 4}};
    TMatrix b{{1}, {2}};
    EXPECT_EQ(MessageOf([&] { GaussJordan(a, 2, b, 1); }), QStringLiteral("Error in GaussJordan: matrix is singular"));
}

TEST(GaussJordan, MatrixOfNumbersThatAreNoneIsSingular)
{
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    TMatrix a{{nan, nan}, {nan, nan}};
    TMatrix b{{1}, {2}};
    EXPECT_EQ(MessageOf([&] { GaussJordan(a, 2, b, 1); }), QStringLiteral("Error in GaussJordan: matrix is singular"));
}

TEST(PolyFit, TwoPointsGiveTheLineThroughThem)
{
    // Through (1, 3) and (3, 7) the slope is (7 − 3) / (3 − 1) = 2 and the intercept is 3 − 2 = 1,
    // so c[0] is the constant and c[1] the slope.
    const std::vector<long double> c = PolyFit({1, 3}, {3, 7}, 2, 2);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_NEAR(static_cast<double>(c[0]), 1, 1e-15);
    EXPECT_NEAR(static_cast<double>(c[1]), 2, 1e-15);
}

TEST(PolyFit, RecoversAQuadraticFromMorePoints)
{
    std::vector<long double> x;
    std::vector<long double> y;
    for (int i = 0; i < 6; ++i) {
        x.push_back(i * 10);
        // Samples y = 2 − 0.5x + 0.01x² at x = 0, 10, …, 50; for example x = 20 gives 2 − 10 + 4 =
        // −4. Six exact points for three terms.
        y.push_back(2 - 0.5L * i * 10 + 0.01L * i * 10 * i * 10);
    }
    const std::vector<long double> c = PolyFit(x, y, 3, 6);
    EXPECT_NEAR(static_cast<double>(c[0]), 2, 1e-12);
    EXPECT_NEAR(static_cast<double>(c[1]), -0.5, 1e-12);
    EXPECT_NEAR(static_cast<double>(c[2]), 0.01, 1e-12);
}

TEST(PolyFit, RefusesWhatCannotBeFitted)
{
    struct Case {
        const char *Name;
        std::vector<long double> X;
        int Terms;
        int Points;
        const char *Message;
    };
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    const Case cases[] = {
        {"no term", {1, 2}, 0, 2, "PolyFit called with less than one term"},
        {"one point", {1, 2}, 2, 1, "PolyFit called with less than two points"},
        // Every point at one count: the normal matrix has no inverse.
        {"same x", {2, 2, 2, 2}, 2, 4, "Error in GaussJordan: matrix is singular"},
        {"same x, degree 7", {2, 2, 2, 2}, 8, 4, "Error in GaussJordan: matrix is singular"},
        {"not a number", {1, nan}, 2, 2, "Error in GaussJordan: matrix is singular"},
    };
    for (const Case &c : cases) {
        const std::vector<long double> y(c.X.size(), 1);
        EXPECT_EQ(MessageOf([&] { PolyFit(c.X, y, c.Terms, c.Points); }), QString::fromLatin1(c.Message)) << c.Name;
    }
}

TEST(PolyFit, OverflowingConstantsAreRefused)
{
    // The powers of x overflow to infinity: no constant may come out of that.
    const QString message = MessageOf([] { PolyFit({1e2000L, 2e2000L, 3e2000L}, {1, 2, 3}, 3, 3); });
    EXPECT_NE(message, QStringLiteral("no error"));
}

} // namespace
} // namespace pelagon
