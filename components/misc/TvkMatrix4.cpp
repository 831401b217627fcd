// 4x4 matrices and 3-vectors for image orientations: product, inverse, decomposition,
// the yaw/pitch/roll rotations and their composition.
#include "TvkMatrix4.h"
#include "TvkException.h"
#include "TvkTranslation.h"

#include <algorithm>
#include <cmath>

namespace
{
// Below this |cos(pitch)| the pitch is taken as exactly +-90 degrees: roll and yaw
// then turn about the same axis and only their combination is known.
constexpr double kGimbalCosine = 1e-8;

double Determinant3(double a1, double a2, double a3, double b1, double b2, double b3, double c1, double c2,
                    double c3)
{
    return a1 * (b2 * c3 - b3 * c2) - b1 * (a2 * c3 - a3 * c2) + c1 * (a2 * b3 - a3 * b2);
}

// Determinant of m without the given row and column.
double Minor(const TvkMatrix4& m, int row, int column)
{
    double rest[9];
    int n = 0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (i != row && j != column)
                rest[n++] = m.m[i][j];
    // Determinant3 takes its arguments column by column.
    return Determinant3(rest[0], rest[3], rest[6], rest[1], rest[4], rest[7], rest[2], rest[5], rest[8]);
}

TvkVector3 Row3(const TvkMatrix4& m, int row)
{
    return {m.m[row][0], m.m[row][1], m.m[row][2]};
}

// Row vector h times m.
void MultiplyRowVector(const double h[4], const TvkMatrix4& m, double result[4])
{
    for (int j = 0; j < 4; ++j)
        result[j] = h[0] * m.m[0][j] + h[1] * m.m[1][j] + h[2] * m.m[2][j] + h[3] * m.m[3][j];
}

// The perspective partition of a normalised matrix l, whose copy p without it is invertible.
void DecomposePerspective(const TvkMatrix4& l, const TvkMatrix4& p, TvkMatrixComponents& c)
{
    double solution[4] = {0, 0, 0, 0};
    if (l.m[0][3] != 0 || l.m[1][3] != 0 || l.m[2][3] != 0)
    {
        const double rightHandSide[4] = {l.m[0][3], l.m[1][3], l.m[2][3], l.m[3][3]};
        TvkMatrix4 inverse, transposed;
        InvertMatrix4(p, inverse);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                transposed.m[i][j] = inverse.m[j][i];
        MultiplyRowVector(rightHandSide, transposed, solution);
    }
    c.perspectiveX = solution[0];
    c.perspectiveY = solution[1];
    c.perspectiveZ = solution[2];
    c.perspectiveW = solution[3];
}

// Gram-Schmidt on the three upper rows: scales and shears out, rows left orthonormal.
void DecomposeScaleAndShear(TvkVector3 row[3], TvkMatrixComponents& c)
{
    c.scaleX = Vector3Length(row[0]);
    Vector3SetLength(row[0], 1.0);

    c.shearXY = Vector3Dot(row[0], row[1]);
    Vector3Combine(row[1], row[0], row[1], 1.0, -c.shearXY);
    c.scaleY = Vector3Length(row[1]);
    Vector3SetLength(row[1], 1.0);
    c.shearXY /= c.scaleY;

    c.shearXZ = Vector3Dot(row[0], row[2]);
    Vector3Combine(row[2], row[0], row[2], 1.0, -c.shearXZ);
    c.shearYZ = Vector3Dot(row[1], row[2]);
    Vector3Combine(row[2], row[1], row[2], 1.0, -c.shearYZ);
    c.scaleZ = Vector3Length(row[2]);
    Vector3SetLength(row[2], 1.0);
    c.shearXZ /= c.scaleZ;
    c.shearYZ /= c.scaleZ;

    TvkVector3 cross;
    Vector3Cross(row[1], row[2], cross);
    if (Vector3Dot(row[0], cross) < 0)
    {
        c.scaleX = -c.scaleX;
        c.scaleY = -c.scaleY;
        c.scaleZ = -c.scaleZ;
        for (int i = 0; i < 3; ++i)
            row[i] = {-row[i].x, -row[i].y, -row[i].z};
    }
}

// Rotation angles of the orthonormal rows of X(rx) x Y(ry) x Z(rz).
void DecomposeRotation(const TvkVector3 row[3], TvkMatrixComponents& c)
{
    // Rounding may carry a unit row's component a hair beyond 1.
    const double sinY = std::clamp(-row[0].z, -1.0, 1.0);
    c.rotationY = std::asin(sinY);
    c.rotationZ = std::atan2(row[0].y, row[0].x);
    if (std::fabs(std::cos(c.rotationY)) >= kGimbalCosine)
    {
        c.rotationX = std::atan2(row[1].z, row[2].z);
        return;
    }
    // With sin(ry) = s = +-1, row 1 is (s sin(rx - s rz), cos(rx - s rz), 0): only
    // rx - s rz is known, so rx is chosen to go with the rz already taken from row 0.
    const double s = sinY > 0 ? 1.0 : -1.0;
    c.rotationX = std::atan2(s * row[1].x, row[1].y) + s * c.rotationZ;
}

double DegreesToRadians(double degrees)
{
    return degrees * M_PI / 180.0;
}

// The conversion written for the first two factors; it rounds differently from
// DegreesToRadians of the negated angle, and results must match bit for bit.
double NegatedDegreesToRadians(double degrees)
{
    return degrees / -180.0 * M_PI;
}

double RadiansToDegrees(double radians)
{
    return radians / M_PI * 180.0;
}
} // namespace

double Vector3Length(const TvkVector3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

void Vector3SetLength(TvkVector3& v, double length)
{
    const double current = Vector3Length(v);
    if (current == 0)
        return;
    const double factor = length / current;
    v.x *= factor;
    v.y *= factor;
    v.z *= factor;
}

double Vector3Dot(const TvkVector3& a, const TvkVector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

void Vector3Cross(const TvkVector3& a, const TvkVector3& b, TvkVector3& result)
{
    result = {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

void Vector3Combine(const TvkVector3& a, const TvkVector3& b, TvkVector3& result, double sa, double sb)
{
    result = {sa * a.x + sb * b.x, sa * a.y + sb * b.y, sa * a.z + sb * b.z};
}

void MultiplyMatrix4(const TvkMatrix4& a, const TvkMatrix4& b, TvkMatrix4& c)
{
    TvkMatrix4 product;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            product.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                              a.m[i][3] * b.m[3][j];
    c = product;
}

void AdjointMatrix4(const TvkMatrix4& m, TvkMatrix4& result)
{
    TvkMatrix4 adjoint;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            adjoint.m[j][i] = ((i + j) % 2 == 0 ? 1.0 : -1.0) * Minor(m, i, j);
    result = adjoint;
}

double DeterminantMatrix4(const TvkMatrix4& m)
{
    double determinant = 0;
    for (int j = 0; j < 4; ++j)
        determinant += (j % 2 == 0 ? 1.0 : -1.0) * m.m[0][j] * Minor(m, 0, j);
    return determinant;
}

void InvertMatrix4(const TvkMatrix4& m, TvkMatrix4& result)
{
    const double determinant = DeterminantMatrix4(m);
    if (std::fabs(determinant) < 1e-8)
        throw TvkException(TranslateText(wxString::FromUTF8("不可逆")));
    AdjointMatrix4(m, result);
    for (auto& row : result.m)
        for (double& element : row)
            element /= determinant;
}

bool DecomposeMatrix4(const TvkMatrix4& m, TvkMatrixComponents& components)
{
    TvkMatrix4 l = m;
    if (l.m[3][3] == 0)
        return false;
    const double w = l.m[3][3];
    for (auto& row : l.m)
        for (double& element : row)
            element /= w;

    TvkMatrix4 p = l;
    for (int i = 0; i < 3; ++i)
        p.m[i][3] = 0;
    p.m[3][3] = 1;
    if (DeterminantMatrix4(p) == 0)
        return false;

    DecomposePerspective(l, p, components);
    components.translationX = l.m[3][0];
    components.translationY = l.m[3][1];
    components.translationZ = l.m[3][2];

    TvkVector3 row[3] = {Row3(l, 0), Row3(l, 1), Row3(l, 2)};
    DecomposeScaleAndShear(row, components);
    DecomposeRotation(row, components);
    return true;
}

TvkMatrix4 RotationX(double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    return {{{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 0, 0, 1}}};
}

TvkMatrix4 RotationY(double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    return {{{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1}}};
}

TvkMatrix4 RotationZ(double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    return {{{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}

double WrapAngle(double angle)
{
    double a = std::fmod(angle, 2 * M_PI);
    if (a < -M_PI)
        a += 2 * M_PI;
    if (a >= M_PI)
        a -= 2 * M_PI;
    return a;
}

void RotationMatrixFromYawPitchRoll(double yaw, double pitch, double roll, double yaw2, double pitch2,
                                    double roll2, TvkMatrix4& result)
{
    const TvkMatrix4 factors[] = {
        RotationX(NegatedDegreesToRadians(roll)), RotationY(NegatedDegreesToRadians(pitch)),
        RotationZ(DegreesToRadians(yaw - yaw2)),  RotationY(DegreesToRadians(pitch2)),
        RotationX(DegreesToRadians(roll2)),
    };
    result = factors[0];
    for (int i = 1; i < 5; ++i)
        MultiplyMatrix4(result, factors[i], result);
}

void RotateYawPitchRoll(double yaw, double pitch, double roll, double yaw2, double pitch2, double roll2,
                        double& newYaw, double& newPitch, double& newRoll)
{
    TvkMatrix4 m;
    RotationMatrixFromYawPitchRoll(yaw, pitch, roll, yaw2, pitch2, roll2, m);
    TvkMatrixComponents c;
    // A product of rotations has m[3][3] = 1 and determinant 1, so this cannot fail.
    TVK_ASSERT(DecomposeMatrix4(m, c));
    newYaw = RadiansToDegrees(WrapAngle(c.rotationZ));
    newPitch = RadiansToDegrees(-WrapAngle(c.rotationY));
    newRoll = RadiansToDegrees(-WrapAngle(c.rotationX));
}
