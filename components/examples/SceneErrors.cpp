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
// A rotation as the project holds it: the 3x3 part of a 4x4 matrix whose last row and
// column are those of the identity, so that products and inverses keep it that shape.
TvkMatrix4 Product(const TvkMatrix4& a, const TvkMatrix4& b)
{
    TvkMatrix4 c;
    MultiplyMatrix4(a, b, c);
    return c;
}

TvkMatrix4 Transposed(const TvkMatrix4& m)
{
    TvkMatrix4 t;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            t.m[i][j] = m.m[j][i];
    return t;
}

// The project's own orientation matrix (row vectors: world = camera x matrix).
TvkMatrix4 MatrixOf(const Orientation& o)
{
    TvkMatrix4 m;
    RotationMatrixFromYawPitchRoll(o.yaw, o.pitch, o.roll, 0, 0, 0, m);
    return m;
}

// The inverse of MatrixOf, with the angle signs that RotateYawPitchRoll gives.
Orientation OrientationOf(const TvkMatrix4& m)
{
    TvkMatrixComponents c;
    DecomposeMatrix4(m, c);
    const double degrees = 180 / M_PI;
    return {WrapAngle(c.rotationZ) * degrees, -WrapAngle(c.rotationY) * degrees, -WrapAngle(c.rotationX) * degrees};
}

// The rotation nearest to m (its orthogonal polar factor), by Newton's iteration
// X <- (X + X^-T) / 2, which converges for any non-singular start.
TvkMatrix4 NearestRotation(TvkMatrix4 x)
{
    for (int step = 0; step < 100; ++step)
    {
        TvkMatrix4 inverse;
        InvertMatrix4(x, inverse);
        double change = 0;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
            {
                const double next = (x.m[i][j] + inverse.m[j][i]) / 2;
                change = std::max(change, std::fabs(next - x.m[i][j]));
                x.m[i][j] = next;
            }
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
    TvkMatrix4 sum{};
    sum.m[3][3] = 1;
    for (std::size_t i = 0; i < truth.size(); ++i)
    {
        const TvkMatrix4 g = Product(Transposed(MatrixOf(truth[i])), MatrixOf(found[i]));
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                sum.m[r][c] += g.m[r][c];
    }
    const TvkMatrix4 undo = Transposed(NearestRotation(sum));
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
    const TvkMatrix4 p{{{0, 0, 1, 0}, {1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 0, 1}}};
    TvkMatrix4 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = rotation[3 * i + j];
    r.m[3][3] = 1;
    return OrientationOf(Transposed(Product(Product(p, r), Transposed(p))));
}

double CameraDataFov(double fov)
{
    const double focal = std::round(18 / std::tan(fov * M_PI / 360));
    return 360 / M_PI * std::atan(18 / focal);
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
