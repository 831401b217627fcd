// The radial lens polynomial with its limit and inversion, and the small polynomial root finders.
#include "TvkLensModel.h"

#include <cmath>

namespace
{
// Bisection stops at a bracket this narrow; enough steps to get there from any start.
constexpr int bisectionSteps = 64;

template <typename Real>
Real EvaluateQuarticDerivative(Real a4, Real a3, Real a2, Real a1, Real r)
{
    return ((4 * a4 * r + 3 * a3) * r + 2 * a2) * r + a1;
}

// Narrows a bracket [low, high] whose ends have values of opposite sign (or a zero) to the
// root tolerance.
template <typename Real>
Real BisectRoot(Real a4, Real a3, Real a2, Real a1, Real a0, Real low, Real high, Real tolerance)
{
    Real lowValue = EvaluateQuartic(a4, a3, a2, a1, a0, low);
    for (int step = 0; step < bisectionSteps && high - low > tolerance; ++step)
    {
        const Real middle = (low + high) / 2;
        const Real middleValue = EvaluateQuartic(a4, a3, a2, a1, a0, middle);
        if (lowValue * middleValue <= 0)
            high = middle;
        else
        {
            low = middle;
            lowValue = middleValue;
        }
    }
    return (low + high) / 2;
}
}

template <typename Real>
Real EvaluateQuartic(Real a4, Real a3, Real a2, Real a1, Real a0, Real r)
{
    return (((a4 * r + a3) * r + a2) * r + a1) * r + a0;
}

template <typename Real>
bool NewtonSolveQuartic(Real a4, Real a3, Real a2, Real a1, Real a0, Real start, int iterations, Real tolerance,
                        Real& root)
{
    Real t = start;
    for (int i = 0; i < iterations; ++i)
    {
        const Real value = EvaluateQuartic(a4, a3, a2, a1, a0, t);
        if (std::fabs(value) < tolerance)
        {
            root = t;
            return true;
        }
        const Real slope = EvaluateQuarticDerivative(a4, a3, a2, a1, t);
        if (slope == 0)
            return false;
        t -= value / slope;
    }
    return false;
}

template <typename Real>
bool SolveQuadraticNearest(Real a, Real b, Real c, Real start, Real& root)
{
    if (a == 0)
    {
        if (b == 0)
            return false;
        root = -(c / b);
        return true;
    }
    const Real discriminant = b * b - 4 * a * c;
    if (discriminant < 0)
        return false;
    const Real q = std::sqrt(discriminant);
    const Real k = Real(0.5) / a;
    const Real r1 = k * (q - b);
    const Real r2 = k * (-b - q);
    root = (start - r1) * (start - r1) <= (start - r2) * (start - r2) ? r1 : r2;
    return true;
}

template <typename Real>
bool SolveQuartic(Real a4, Real a3, Real a2, Real a1, Real a0, Real start, int iterations, Real tolerance,
                  Real& root)
{
    if (a4 != 0 || a3 != 0)
        return NewtonSolveQuartic(a4, a3, a2, a1, a0, start, iterations, tolerance, root);
    return SolveQuadraticNearest(a2, a1, a0, start, root);
}

template <typename Real>
bool FindFirstRoot(Real a4, Real a3, Real a2, Real a1, Real a0, Real upper, Real& root)
{
    const Real tolerance = Real(1e-5);
    const Real growth = std::pow(1 + upper, Real(0.1));
    Real previous = 0;
    Real previousValue = EvaluateQuartic(a4, a3, a2, a1, a0, previous);
    for (int k = 1; k <= 9; ++k)
    {
        const Real sample = std::pow(growth, Real(k)) - 1;
        const Real value = EvaluateQuartic(a4, a3, a2, a1, a0, sample);
        if (previousValue * value <= 0)
        {
            // Only a root inside the bracket is the first one; Newton or the quadratic
            // formula may land on another, and then bisection finds the bracketed one.
            Real polished;
            const Real start = (previous + sample) / 2;
            if (SolveQuartic(a4, a3, a2, a1, a0, start, 100, tolerance, polished) && polished >= previous &&
                polished <= sample)
                root = polished;
            else
                root = BisectRoot(a4, a3, a2, a1, a0, previous, sample, tolerance);
            return true;
        }
        previous = sample;
        previousValue = value;
    }
    return false;
}

template <typename Real>
void LensDistortionLimit(Real a, Real b, Real c, Real& limit, Real& valueAtLimit, Real& slopeAtLimit)
{
    const Real d = 1 - a - b - c;
    if (!FindFirstRoot(Real(0), 4 * a, 3 * b, 2 * c, d, Real(2), limit))
        limit = 2;
    limit *= Real(0.99);
    valueAtLimit = EvaluateQuartic(a, b, c, d, Real(0), limit);
    slopeAtLimit = EvaluateQuarticDerivative(a, b, c, d, limit);
    if (slopeAtLimit < Real(1e-10))
        slopeAtLimit = Real(1e-10);
}

template <typename Real>
Real InvertLensDistortion(Real imageRadius, Real a, Real b, Real c, Real limit, Real valueAtLimit,
                          Real slopeAtLimit)
{
    if (imageRadius >= valueAtLimit)
        return limit + (imageRadius - valueAtLimit) / slopeAtLimit;
    // P rises from P(0) = 0 to P(L) > imageRadius, so [0, L] holds the root that belongs to the
    // radius. Newton's method may run past the limit to the falling branch, or not converge;
    // then bisection finds the root inside.
    const Real d = 1 - a - b - c;
    const Real tolerance = Real(1e-5);
    Real root;
    if (SolveQuartic(a, b, c, d, -imageRadius, imageRadius, 10, tolerance, root) && root >= 0 && root <= limit)
        return root;
    if (!(imageRadius > 0))
        return imageRadius;
    return BisectRoot(a, b, c, d, -imageRadius, Real(0), limit, tolerance);
}

#define TVK_INSTANTIATE_LENS_MODEL(Real)                                                                        \
    template Real EvaluateQuartic(Real, Real, Real, Real, Real, Real);                                          \
    template bool NewtonSolveQuartic(Real, Real, Real, Real, Real, Real, int, Real, Real&);                     \
    template bool SolveQuadraticNearest(Real, Real, Real, Real, Real&);                                         \
    template bool SolveQuartic(Real, Real, Real, Real, Real, Real, int, Real, Real&);                           \
    template bool FindFirstRoot(Real, Real, Real, Real, Real, Real, Real&);                                     \
    template void LensDistortionLimit(Real, Real, Real, Real&, Real&, Real&);                                   \
    template Real InvertLensDistortion(Real, Real, Real, Real, Real, Real, Real);

TVK_INSTANTIATE_LENS_MODEL(float)
TVK_INSTANTIATE_LENS_MODEL(double)
