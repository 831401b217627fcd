// 3 x 3 rotation matrices of the pixel-sphere transforms and their composition.
#include "TvkRotationMatrix.h"

#include <cmath>
#include <numbers>

namespace
{
// Builds rotation matrices by multiplying single-axis turns onto an identity from the left, so the
// turn listed first acts first on a vector. The four builders hold just a table of axes and signs
// beside angles in degrees; Compose pairs the two by position, converts to radians and calls the
// rotate functions, which pass their matrix to MultiplyFromLeft. When Compose returns false it has
// written nothing, so a caller must test the result before reading m.
template <typename Real>
constexpr Real degreesToRadians = static_cast<Real>(std::numbers::pi / 180);

// m becomes r m.
template <typename Real>
void MultiplyFromLeft(const TvkMatrix3x3<Real>& r, TvkMatrix3x3<Real>& m)
{
    // Each row of the product reads all three rows of m, so the result is collected apart; writing
    // straight into m would feed new values into the later rows.
    Real product[3][3];
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            product[row][column] = r[row][0] * m[0][column] + r[row][1] * m[1][column] + r[row][2] * m[2][column];
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            m[row][column] = product[row][column];
}

enum class Axis
{
    x,
    y,
    z
};

struct Turn
{
    Axis axis;
    int sign; // of the angle in degrees
};

// Applies the turns in order to the identity; turns of exactly 0 are skipped.
template <typename Real, int Count>
bool Compose(const Turn (&turns)[Count], const Real (&degrees)[Count], TvkMatrix3x3<Real>& m)
{
    // A NaN angle compares unequal to 0, so it counts as a turn and spreads into the matrix.
    bool any = false;
    for (Real angle : degrees)
        any = any || angle != 0;
    if (!any)
        return false;
    SetIdentity3x3(m);
    for (int i = 0; i < Count; ++i)
    {
        if (degrees[i] == 0)
            continue;
        const Real radians = static_cast<Real>(turns[i].sign) * degrees[i] * degreesToRadians<Real>;
        switch (turns[i].axis)
        {
        case Axis::x: RotateMatrixX(m, radians); break;
        case Axis::y: RotateMatrixY(m, radians); break;
        case Axis::z: RotateMatrixZ(m, radians); break;
        }
    }
    return true;
}
}

template <typename Real>
void SetIdentity3x3(TvkMatrix3x3<Real>& m)
{
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            m[row][column] = row == column ? Real(1) : Real(0);
}

// A positive angle dips the forward axis: (0, 1, 0) becomes (0, cos, -sin), which is why pitch
// enters BuildCameraToWorld with sign -1.
template <typename Real>
void RotateMatrixX(TvkMatrix3x3<Real>& m, Real angle)
{
    const Real c = std::cos(angle), s = std::sin(angle);
    const Real r[3][3] = {{1, 0, 0}, {0, c, s}, {0, -s, c}};
    MultiplyFromLeft(r, m);
}

// A positive angle lifts the right axis: (1, 0, 0) becomes (cos, 0, sin).
template <typename Real>
void RotateMatrixY(TvkMatrix3x3<Real>& m, Real angle)
{
    const Real c = std::cos(angle), s = std::sin(angle);
    const Real r[3][3] = {{c, 0, -s}, {0, 1, 0}, {s, 0, c}};
    MultiplyFromLeft(r, m);
}

// A positive angle swings forward to the right: at 90 degrees (0, 1, 0) becomes (1, 0, 0) up to
// rounding.
template <typename Real>
void RotateMatrixZ(TvkMatrix3x3<Real>& m, Real angle)
{
    const Real c = std::cos(angle), s = std::sin(angle);
    const Real r[3][3] = {{c, s, 0}, {-s, c, 0}, {0, 0, 1}};
    MultiplyFromLeft(r, m);
}

template <typename Real>
void TransformVector3(const TvkMatrix3x3<Real>& m, Real& x, Real& y, Real& z)
{
    // x, y and z are input and output at once, so all three results exist before the first is
    // stored.
    const Real nx = m[0][0] * x + m[0][1] * y + m[0][2] * z;
    const Real ny = m[1][0] * x + m[1][1] * y + m[1][2] * z;
    const Real nz = m[2][0] * x + m[2][1] * y + m[2][2] * z;
    x = nx;
    y = ny;
    z = nz;
}

template <typename Real>
bool BuildCameraToWorld(Real yaw, Real pitch, Real roll, TvkMatrix3x3<Real>& m)
{
    return Compose<Real, 3>({{Axis::y, -1}, {Axis::x, -1}, {Axis::z, +1}}, {roll, pitch, yaw}, m);
}

template <typename Real>
bool BuildWorldToCamera(Real yaw, Real pitch, Real roll, TvkMatrix3x3<Real>& m)
{
    // The table of BuildCameraToWorld in reverse order with opposite signs, which is what inverts
    // a product of rotations; a change to one table must be mirrored in the other.
    return Compose<Real, 3>({{Axis::z, -1}, {Axis::x, +1}, {Axis::y, +1}}, {yaw, pitch, roll}, m);
}

template <typename Real>
bool BuildViewpointToPlane(Real yaw, Real pitch, TvkMatrix3x3<Real>& m)
{
    return Compose<Real, 2>({{Axis::x, -1}, {Axis::z, +1}}, {pitch, yaw}, m);
}

template <typename Real>
bool BuildPlaneToViewpoint(Real yaw, Real pitch, TvkMatrix3x3<Real>& m)
{
    return Compose<Real, 2>({{Axis::z, -1}, {Axis::x, +1}}, {yaw, pitch}, m);
}

// The templates are defined in a source file, so other files can link only to the instantiations
// listed here; a new function template needs its own line.
#define TVK_INSTANTIATE_ROTATIONS(Real)                                                                         \
    template void SetIdentity3x3(TvkMatrix3x3<Real>&);                                                           \
    template void RotateMatrixX(TvkMatrix3x3<Real>&, Real);                                                      \
    template void RotateMatrixY(TvkMatrix3x3<Real>&, Real);                                                      \
    template void RotateMatrixZ(TvkMatrix3x3<Real>&, Real);                                                      \
    template void TransformVector3(const TvkMatrix3x3<Real>&, Real&, Real&, Real&);                              \
    template bool BuildCameraToWorld(Real, Real, Real, TvkMatrix3x3<Real>&);                                     \
    template bool BuildWorldToCamera(Real, Real, Real, TvkMatrix3x3<Real>&);                                     \
    template bool BuildViewpointToPlane(Real, Real, TvkMatrix3x3<Real>&);                                        \
    template bool BuildPlaneToViewpoint(Real, Real, TvkMatrix3x3<Real>&);

TVK_INSTANTIATE_ROTATIONS(float)
TVK_INSTANTIATE_ROTATIONS(double)
