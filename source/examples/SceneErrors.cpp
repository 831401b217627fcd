// Alignment errors against a generated scene's truth.
#include "SceneErrors.h"

#include "TorxProject.h"
#include "TvkEmorResponse.h"
#include "TvkMatrix4.h"

#include <algorithm>
#include <cmath>

namespace scenes
{
namespace
{
using Matrix3 = std::array<std::array<double, 3>, 3>;

Matrix3 Product(const Matrix3& a, const Matrix3& b)
{
    Matrix3 c{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                c[i][j] += a[i][k] * b[k][j];
    return c;
}

Matrix3 Transposed(const Matrix3& m)
{
    Matrix3 t{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            t[i][j] = m[j][i];
    return t;
}

// The project's own orientation matrix (row vectors: world = camera x matrix).
Matrix3 MatrixOf(const Orientation& o)
{
    TvkMatrix4 m;
    RotationMatrixFromYawPitchRoll(o.yaw, o.pitch, o.roll, 0, 0, 0, m);
    Matrix3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = m.m[i][j];
    return r;
}

// The inverse of MatrixOf, with the angle signs that RotateYawPitchRoll gives.
Orientation OrientationOf(const Matrix3& r)
{
    TvkMatrix4 m{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m.m[i][j] = r[i][j];
    m.m[3][3] = 1;
    TvkMatrixComponents c;
    DecomposeMatrix4(m, c);
    const double degrees = 180 / M_PI;
    return {WrapAngle(c.rotationZ) * degrees, -WrapAngle(c.rotationY) * degrees, -WrapAngle(c.rotationX) * degrees};
}

// The rotation nearest to m (its orthogonal polar factor), by Newton's iteration
// X <- (X + X^-T) / 2, which converges for any non-singular start.
Matrix3 NearestRotation(Matrix3 x)
{
    for (int step = 0; step < 100; ++step)
    {
        const double determinant = x[0][0] * (x[1][1] * x[2][2] - x[1][2] * x[2][1]) -
                                   x[0][1] * (x[1][0] * x[2][2] - x[1][2] * x[2][0]) +
                                   x[0][2] * (x[1][0] * x[2][1] - x[1][1] * x[2][0]);
        // The inverse transposed is the cofactor matrix over the determinant.
        Matrix3 next{};
        double change = 0;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
            {
                const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
                const double cofactor = x[i1][j1] * x[i2][j2] - x[i1][j2] * x[i2][j1];
                next[i][j] = (x[i][j] + cofactor / determinant) / 2;
                change = std::max(change, std::fabs(next[i][j] - x[i][j]));
            }
        x = next;
        if (change < 1e-15)
            break;
    }
    return x;
}

double AngleDifference(double a, double b)
{
    return std::fabs(WrapAngle((a - b) * M_PI / 180) * 180 / M_PI);
}
}

double AngleErrors::Worst() const
{
    return std::max({yaw, pitch, roll});
}

AngleErrors WorstAfterCommonRotation(const std::vector<Orientation>& truth, const std::vector<Orientation>& found)
{
    // found_i = truth_i x G for the common rotation G; the least-squares G is the rotation
    // nearest to the sum of truth_i^T x found_i.
    Matrix3 sum{};
    for (std::size_t i = 0; i < truth.size(); ++i)
    {
        const Matrix3 g = Product(Transposed(MatrixOf(truth[i])), MatrixOf(found[i]));
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                sum[r][c] += g[r][c];
    }
    const Matrix3 undo = Transposed(NearestRotation(sum));
    AngleErrors errors;
    for (std::size_t i = 0; i < truth.size(); ++i)
    {
        const Orientation corrected = OrientationOf(Product(MatrixOf(found[i]), undo));
        errors.yaw = std::max(errors.yaw, AngleDifference(corrected.yaw, truth[i].yaw));
        errors.pitch = std::max(errors.pitch, AngleDifference(corrected.pitch, truth[i].pitch));
        errors.roll = std::max(errors.roll, AngleDifference(corrected.roll, truth[i].roll));
    }
    return errors;
}

Orientation FromCameraRotation(const std::array<double, 9>& rotation)
{
    // The project's camera axes are forward, right and up, a frame of the other hand than
    // right, down, forward: P takes the camera's coordinates to the project's, and the same
    // P read on the world side makes the product a rotation again. The project's row-vector
    // matrix is then (P R P^T)^T.
    const Matrix3 p{{{0, 0, 1}, {1, 0, 0}, {0, -1, 0}}};
    Matrix3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = rotation[3 * i + j];
    return OrientationOf(Transposed(Product(Product(p, r), Transposed(p))));
}

double PercentError(double found, double truth)
{
    return std::fabs(found / truth - 1) * 100;
}

double StoredValueRatio(TorxProject& project, int image, double v)
{
    std::vector<double> exposureValues;
    project.GetImageExposureValues(exposureValues, true);
    // An image's exposure value and its correction, as the photometric fit reads them: the
    // light it gathered is 2^-(value + correction), so a lower value is a brighter shot.
    const auto ev = [&](int i) {
        return (static_cast<std::size_t>(i) < exposureValues.size() ? exposureValues[i] : 0.0) +
               project.images[i]->exposureParams[3];
    };
    TvkEmorResponse curve;
    curve.SetCoefficients(project.cameraCurveParams);
    // Linear light of image relative to image 0's at the same scene radiance, then back
    // through the curve.
    const double target = std::exp2(ev(0) - ev(image)) * curve.Evaluate(v, true);
    double low = 0, high = 1;
    for (int step = 0; step < 60; ++step)
    {
        const double middle = (low + high) / 2;
        (curve.Evaluate(middle, true) < target ? low : high) = middle;
    }
    return (low + high) / 2 / v;
}
}
