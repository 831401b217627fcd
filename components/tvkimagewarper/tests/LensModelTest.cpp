// The lens polynomial, its limit and inversion, and the root finders, in both precisions;
// the limit is checked against numpy's polynomial roots.
#include "OutsideProgram.h"
#include "TvkLensModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <vector>

namespace
{
template <typename Real>
class LensModel : public testing::Test
{
};
using Precisions = testing::Types<float, double>;
TYPED_TEST_SUITE(LensModel, Precisions);

template <typename Real>
Real Polynomial(Real a, Real b, Real c, Real r)
{
    return EvaluateQuartic(a, b, c, 1 - a - b - c, Real(0), r);
}

TYPED_TEST(LensModel, IdentityLens)
{
    using Real = TypeParam;
    Real limit, value, slope;
    LensDistortionLimit(Real(0), Real(0), Real(0), limit, value, slope);
    EXPECT_FLOAT_EQ(limit, Real(1.98));
    EXPECT_FLOAT_EQ(value, Real(1.98));
    EXPECT_EQ(slope, 1);
    for (Real r : {Real(0), Real(0.5), Real(1.97), Real(1.98), Real(3), Real(100)})
        EXPECT_NEAR(InvertLensDistortion(r, Real(0), Real(0), Real(0), limit, value, slope), r, 1e-6 * r) << r;
}

TYPED_TEST(LensModel, NewtonSolveQuartic)
{
    using Real = TypeParam;
    const struct
    {
        Real a4, a3, a2, a1, a0, start;
        int iterations;
        bool solved;
        Real root;
    } cases[] = {
        {0, 0, 1, 0, -2, 1, 20, true, Real(std::sqrt(2.0))},
        {1, 0, 0, 0, -16, 3, 30, true, 2},
        {0, 0, 1, 0, 1, 0, 20, false, -99},  // derivative exactly 0 at the start, value 1
        {0, 0, 1, 0, 1, 0.5, 5, false, -99}, // no real root: iterations run out
        {0, 0, 1, 0, -4, 2, 0, false, -99},  // no iterations at all, even on a root
        {0, 0, 1, 0, -4, 2, 1, true, 2},
    };
    for (const auto& c : cases)
    {
        Real root = -99;
        EXPECT_EQ(NewtonSolveQuartic(c.a4, c.a3, c.a2, c.a1, c.a0, c.start, c.iterations, Real(1e-5), root), c.solved)
            << c.a4 << " " << c.a0 << " " << c.start;
        EXPECT_NEAR(root, c.root, 1e-5) << c.a4 << " " << c.a0 << " " << c.start;
    }
}

TYPED_TEST(LensModel, SolveQuadraticNearest)
{
    using Real = TypeParam;
    const struct
    {
        Real a, b, c, start;
        bool solved;
        Real root;
    } cases[] = {
        {1, 0, -1, 0, true, 1},    // a tie takes (sqrt(disc) - b) / 2a
        {-1, 0, 1, 0, true, -1},   // the same rule with a negative a
        {1, 0, -1, -0.1, true, -1}, {1, -3, 2, 1.4, true, 1}, {1, -3, 2, 1.6, true, 2},
        {0, 2, -3, 100, true, 1.5}, {0, 0, 1, 0, false, -99}, {1, 0, 1, 0, false, -99},
    };
    for (const auto& c : cases)
    {
        Real root = -99;
        EXPECT_EQ(SolveQuadraticNearest(c.a, c.b, c.c, c.start, root), c.solved) << c.a << " " << c.b << " " << c.c;
        EXPECT_NEAR(root, c.root, 1e-6) << c.a << " " << c.b << " " << c.c;
    }
    // SolveQuartic takes the quadratic formula only when both higher coefficients are 0.
    Real root = -99;
    EXPECT_TRUE(SolveQuartic(Real(0), Real(0), Real(1), Real(0), Real(-1), Real(0), 0, Real(1e-5), root));
    EXPECT_EQ(root, 1);
    EXPECT_FALSE(SolveQuartic(Real(0), Real(1e-30), Real(1), Real(0), Real(-1), Real(0), 0, Real(1e-5), root));
}

TYPED_TEST(LensModel, FindFirstRootStaysInItsBracket)
{
    using Real = TypeParam;
    // The cubic has roots 0.95399, 1.17586 and 1.24715; the first sign change lies between
    // the samples 0.93318 and 1.15767, and Newton's method from their middle runs to 1.24715.
    Real root = -99;
    ASSERT_TRUE(FindFirstRoot(Real(0), Real(1), Real(-3.377), Real(3.778), Real(-1.399), Real(2), root));
    EXPECT_NEAR(root, 0.95398567, 2e-5);

    // A root Newton's method finds inside the bracket is kept.
    ASSERT_TRUE(FindFirstRoot(Real(0), Real(0), Real(1), Real(0), Real(-0.25), Real(2), root));
    EXPECT_NEAR(root, 0.5, 1e-5);
    // No sign change up to (1 + upper)^0.9 - 1.
    root = -99;
    EXPECT_FALSE(FindFirstRoot(Real(0), Real(0), Real(1), Real(0), Real(-3), Real(2), root));
    EXPECT_FALSE(FindFirstRoot(Real(0), Real(0), Real(0), Real(0), Real(NAN), Real(2), root));
    EXPECT_EQ(root, -99);
}

TYPED_TEST(LensModel, LimitEdgeCases)
{
    using Real = TypeParam;
    const struct
    {
        Real a, b, c;
        Real limit, slope;
    } cases[] = {
        // P' = 2.5 - 3 r crosses 0 at 5/6.
        {0, 0, Real(-1.5), Real(0.99 * 5 / 6), Real(2.5 - 3 * 0.99 * 5 / 6)},
        // P' = 1.1 - 0.6 r, root 1.8333: beyond the last sample 1.688, so not found.
        {0, 0, Real(-0.3), Real(1.98), Real(1.3 - 0.6 * 1.98)},
        // P' = 4 r - 1 is negative at 0.99 times its root: the slope is replaced by 1e-10.
        {0, 0, 2, Real(0.99 * 0.25), Real(1e-10)},
    };
    for (const auto& c : cases)
    {
        Real limit, value, slope;
        LensDistortionLimit(c.a, c.b, c.c, limit, value, slope);
        EXPECT_NEAR(limit, c.limit, 2e-5) << c.c;
        EXPECT_NEAR(slope, c.slope, 1e-4) << c.c;
        EXPECT_NEAR(value, Polynomial(c.a, c.b, c.c, limit), 1e-6) << c.c;
        // Beyond P(L) the continuation is linear and finite.
        const Real beyond = InvertLensDistortion(value + 1, c.a, c.b, c.c, limit, value, slope);
        EXPECT_NEAR(beyond, limit + 1 / slope, 1e-3 / slope) << c.c;
        EXPECT_TRUE(std::isfinite(beyond));
    }
}

// A barrel lens P = 1.5 r - 0.5 r^3 peaks at r = 1 and falls behind it. Radii below P(L)
// come back from [0, L], radii beyond it follow the tangent: never the second root behind
// the peak.
TYPED_TEST(LensModel, BarrelLensInvertsOnBothSidesOfTheLimit)
{
    using Real = TypeParam;
    const Real b = Real(-0.5), c = Real(0);
    Real limit, value, slope;
    LensDistortionLimit(Real(0), b, c, limit, value, slope);
    EXPECT_NEAR(limit, 0.99, 1e-5);
    for (Real r = 0; r < 3 * limit; r += limit / 37)
    {
        const Real image = r < limit ? Polynomial(Real(0), b, c, r) : value + (r - limit) * slope;
        const double derivative = 1.5 - 1.5 * double(r) * double(r);
        const double tolerance = r < limit ? 1e-5 / std::min(1.0, derivative) + 1e-6 : 1e-5 * r;
        EXPECT_NEAR(InvertLensDistortion(image, Real(0), b, c, limit, value, slope), r, tolerance) << r;
    }
    // Newton's method from this radius runs past the peak at 0.736 to 1.09, where P takes
    // the same value again; the radius belongs on [0, L].
    const double a3 = -0.311962697527527, b3 = -0.783270365690845, c3 = -0.683497974498727;
    double limit3, value3, slope3;
    LensDistortionLimit(a3, b3, c3, limit3, value3, slope3);
    EXPECT_NEAR(InvertLensDistortion(Polynomial(a3, b3, c3, 0.306164376254181), a3, b3, c3, limit3, value3, slope3),
                0.306164376254181, 1e-5);
    // A derivative without a real zero: the polynomial holds up to 1.98.
    LensDistortionLimit(Real(0), Real(0.5), Real(-1.5), limit, value, slope);
    EXPECT_FLOAT_EQ(limit, Real(1.98));
}

struct RootCase
{
    double a, b, c;
    double firstRoot; // of P', 0 when it has none below 2
};

// Random coefficient sets whose derivative has either no positive root below 2 or a first
// positive root that is the only one within 0.3 of it, from numpy.
std::vector<RootCase> RootCasesFromNumpy(int count)
{
    std::mt19937 generator(20240517);
    std::uniform_real_distribution<double> coefficient(-1.5, 1.5);
    std::ostringstream input;
    input.precision(17);
    std::vector<RootCase> cases;
    for (int i = 0; i < count; ++i)
    {
        RootCase c{coefficient(generator), coefficient(generator), coefficient(generator), 0};
        input << c.a << " " << c.b << " " << c.c << "\n";
        cases.push_back(c);
    }
    const char* program = R"(
import sys
import numpy as np
for line in sys.stdin:
    a, b, c = map(float, line.split())
    d = 1 - a - b - c
    roots = np.roots([4 * a, 3 * b, 2 * c, d])
    real = sorted(r.real for r in roots if abs(r.imag) < 1e-12 and r.real > 0)
    if d <= 0.05 or (real and real[0] < 0.05):
        print('skip')
    elif not real or real[0] >= 2:
        print(0)
    elif real[0] < 1.6 and (len(real) == 1 or real[1] > real[0] + 0.3):
        print(repr(real[0]))
    else:
        print('skip')
)";
    const auto output = oracle::RunPython(program, input.str());
    if (!output)
        return {};
    std::istringstream lines(*output);
    std::vector<RootCase> usable;
    for (RootCase& c : cases)
    {
        std::string word;
        lines >> word;
        if (word == "skip" || word.empty())
            continue;
        c.firstRoot = std::stod(word);
        usable.push_back(c);
    }
    return usable;
}

TEST(LensModelOracle, LimitAndInversionMatchNumpyRoots)
{
    const std::string missing = oracle::PythonMissingReason();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    const std::vector<RootCase> cases = RootCasesFromNumpy(400);
    ASSERT_GT(cases.size(), 100u);
    int withRoot = 0;
    for (const RootCase& c : cases)
    {
        const double expected = c.firstRoot == 0 ? 1.98 : 0.99 * c.firstRoot;
        withRoot += c.firstRoot != 0;
        double limit, value, slope;
        LensDistortionLimit(c.a, c.b, c.c, limit, value, slope);
        ASSERT_NEAR(limit, expected, 1e-5) << c.a << " " << c.b << " " << c.c;
        float limitF, valueF, slopeF;
        LensDistortionLimit(float(c.a), float(c.b), float(c.c), limitF, valueF, slopeF);
        EXPECT_NEAR(limitF, expected, 1e-4) << c.a << " " << c.b << " " << c.c;

        for (int i = 0; i <= 50; ++i)
        {
            const double r = 3 * limit * i / 50;
            const double image = r < limit ? Polynomial(c.a, c.b, c.c, r) : value + (r - limit) * slope;
            // Newton's method stops when |P(r) - image| < 1e-5, which leaves r within
            // 1e-5 / P'(r); the continuation beyond the limit is exact.
            const double derivative = EvaluateQuartic(0.0, 4 * c.a, 3 * c.b, 2 * c.c, 1 - c.a - c.b - c.c, r);
            const double tolerance = r < limit ? 1e-5 / std::min(1.0, derivative) : 1e-12;
            ASSERT_NEAR(InvertLensDistortion(image, c.a, c.b, c.c, limit, value, slope), r, tolerance)
                << c.a << " " << c.b << " " << c.c << " r " << r << " of limit " << limit;
        }
    }
    EXPECT_GT(withRoot, 20);
}
}
