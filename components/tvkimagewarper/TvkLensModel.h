// The radial lens polynomial with its limit and inversion, and the small polynomial root
// finders they need. Every function exists for float (the warp grid) and double (point
// mapping); both forms take the same steps with constants of their own precision.
//
// P(r) = a r^4 + b r^3 + c r^2 + d r with d = 1 - a - b - c maps the radius of an ideal point
// to its radius in the image (r = 1 is half the smaller crop side, a fixed point). P is used
// on [0, L) and continued beyond L by its tangent.
#pragma once

// Defined and instantiated for float and double in TvkLensModel.cpp.

template <typename Real>
Real EvaluateQuartic(Real a4, Real a3, Real a2, Real a1, Real a0, Real r);
// Newton's method from start; true with root once |value| < tolerance. False, leaving root
// untouched, when iterations run out or the derivative is exactly 0 at an iterate.
template <typename Real>
bool NewtonSolveQuartic(Real a4, Real a3, Real a2, Real a1, Real a0, Real start, int iterations, Real tolerance,
                        Real& root);
// The root of a x^2 + b x + c nearest to start (on a tie, (sqrt(disc) - b) / 2a).
template <typename Real>
bool SolveQuadraticNearest(Real a, Real b, Real c, Real start, Real& root);
// Newton's method when a4 or a3 is non-zero, else the quadratic formula.
template <typename Real>
bool SolveQuartic(Real a4, Real a3, Real a2, Real a1, Real a0, Real start, int iterations, Real tolerance,
                  Real& root);
// The first root on [0, (1 + upper)^0.9 - 1]: ten geometric samples find the first sign
// change, which is polished by SolveQuartic and, when that leaves the bracket, by bisection.
template <typename Real>
bool FindFirstRoot(Real a4, Real a3, Real a2, Real a1, Real a0, Real upper, Real& root);
// The limit triple: L = 0.99 times the first zero of P' (1.98 when none is found), P(L) and
// the slope there, at least 1e-10.
template <typename Real>
void LensDistortionLimit(Real a, Real b, Real c, Real& limit, Real& valueAtLimit, Real& slopeAtLimit);
// The ideal radius r with P(r) = imageRadius: on [0, L] by Newton's method, or by bisection
// where that fails or leaves [0, L]; the tangent continuation beyond P(L).
template <typename Real>
Real InvertLensDistortion(Real imageRadius, Real a, Real b, Real c, Real limit, Real valueAtLimit,
                          Real slopeAtLimit);

