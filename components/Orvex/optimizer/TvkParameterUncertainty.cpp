// How firmly a panorama's control points pin its optimised values: the standard error of each
// value from the normal matrix of the points' residuals at the current values.
#include "TvkParameterUncertainty.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace
{
// What the alignment must reach: the field of view within 1 %, every angle within 0.2 degrees.
constexpr double kFovTolerancePercent = 1.0;
constexpr double kAngleTolerance = 0.2;
// How many standard errors of an alignment's values its points must pin within the tolerance.
constexpr double kTrustedStandardErrors = 2;
// The central-difference step, in each value's unit; the residuals are smooth far beyond it.
constexpr double kStep = 1e-4;
// A pivot of the normalised normal matrix below this leaves a combination of values free.
constexpr double kSingularPivot = 1e-12;

constexpr double kInfinite = std::numeric_limits<double>::infinity();
// The three angles of a turn of the whole panorama.
constexpr int kTurns = 3;

bool IsAngle(int value)
{
    return value == ovYaw || value == ovPitch || value == ovRoll;
}

// Whether an image's value moves in the optimisation, as its own value or as the shared one.
bool IsOptimised(const TvkOptimizerModel& model, size_t image, int value)
{
    return model.m_OwnFlags[image][value] ? model.m_ImageFlags[image][value] : model.m_SharedFlags[value];
}

// The image whose orientation the estimate turns the panorama about: the first one whose
// orientation is held, else the first image, whose own angles are then held for the estimate.
int ReferenceImage(const TvkOptimizerModel& model)
{
    for (size_t i = 0; i < model.m_Images.size(); ++i)
        if (!IsOptimised(model, i, ovYaw) && !IsOptimised(model, i, ovPitch) && !IsOptimised(model, i, ovRoll))
            return static_cast<int>(i);
    return 0;
}

// Whether every image but the reference can follow a turn of the whole panorama: then the
// turn changes no residual, and only errors beyond it count.
bool TurnsFreely(const TvkOptimizerModel& model, int reference)
{
    for (int value : {ovYaw, ovPitch, ovRoll})
    {
        if (model.m_SharedFlags[value])
            return false;
        for (size_t i = 0; i < model.m_Images.size(); ++i)
            if (static_cast<int>(i) != reference && !(model.m_OwnFlags[i][value] && model.m_ImageFlags[i][value]))
                return false;
    }
    return true;
}

struct PointResiduals
{
    int point = 0;
    double dx = 0, dy = 0;
};

// The point's two residuals in one direction, with transforms over the model's images as
// they are now; false when a mapping fails.
bool Residuals(const TvkOptimizerModel& model, TvkImageTransforms& transforms, const TvkOptimizerControlPoint& point,
               double& dx, double& dy)
{
    double values[2];
    int position = 0;
    if (model.ComputeControlPointResiduals(point, rmOneDirection, transforms, values, position))
        return false;
    dx = values[0];
    dy = values[1];
    return true;
}

double Dot(const std::vector<double>& a, const std::vector<double>& b)
{
    double sum = 0;
    for (size_t r = 0; r < a.size(); ++r)
        sum += a[r] * b[r];
    return sum;
}

// Every residual's derivative by each variable, by central differences: a row is nonzero only
// for the values of the point's two images and the shared ones.
std::vector<std::vector<double>> Derivatives(TvkOptimizerModel& model, const std::vector<TvkOptimizerVariable>& variables,
                                             const std::vector<PointResiduals>& base)
{
    std::vector<std::vector<double>> columns(variables.size(), std::vector<double>(2 * base.size(), 0.0));
    for (size_t j = 0; j < variables.size(); ++j)
    {
        const TvkOptimizerVariable& v = variables[j];
        double& value = OptimizerValue(v.image < 0 ? model.m_Shared : model.m_Images[v.image], v.value);
        const double start = value;
        auto moves = [&](const PointResiduals& r) {
            const TvkOptimizerControlPoint& point = model.m_ControlPoints[r.point];
            return v.image < 0 || point.m_Image1 == v.image || point.m_Image2 == v.image;
        };
        // Every point's residuals above the value, then below it, each side with the
        // transforms of the images as they are on that side.
        std::vector<PointResiduals> plus(base.size());
        std::vector<bool> upper(base.size(), false);
        value = start + kStep;
        model.PropagateSharedValues();
        {
            TvkImageTransforms transforms(model.m_Images);
            for (size_t r = 0; r < base.size(); ++r)
                if (moves(base[r]))
                    upper[r] = Residuals(model, transforms, model.m_ControlPoints[base[r].point], plus[r].dx,
                                         plus[r].dy);
        }
        value = start - kStep;
        model.PropagateSharedValues();
        TvkImageTransforms transforms(model.m_Images);
        for (size_t r = 0; r < base.size(); ++r)
        {
            if (!moves(base[r]))
                continue;
            PointResiduals minus;
            const bool lower = Residuals(model, transforms, model.m_ControlPoints[base[r].point], minus.dx, minus.dy);
            if (upper[r] && lower)
            {
                columns[j][2 * r] = (plus[r].dx - minus.dx) / (2 * kStep);
                columns[j][2 * r + 1] = (plus[r].dy - minus.dy) / (2 * kStep);
            }
        }
        value = start;
        model.PropagateSharedValues();
    }
    return columns;
}

// Cholesky factor of the symmetric matrix in place (lower triangle); false when not positive.
bool Factor(std::vector<double>& a, int n)
{
    for (int j = 0; j < n; ++j)
    {
        double pivot = a[j * n + j];
        for (int k = 0; k < j; ++k)
            pivot -= a[j * n + k] * a[j * n + k];
        if (!(pivot > kSingularPivot))
            return false;
        const double root = std::sqrt(pivot);
        a[j * n + j] = root;
        for (int i = j + 1; i < n; ++i)
        {
            double sum = a[i * n + j];
            for (int k = 0; k < j; ++k)
                sum -= a[i * n + k] * a[j * n + k];
            a[i * n + j] = sum / root;
        }
    }
    return true;
}

// The inverse of L L^T: L^-T L^-1.
std::vector<double> Inverse(const std::vector<double>& l, int n)
{
    std::vector<double> y(static_cast<size_t>(n) * n, 0.0); // L^-1, column by column
    for (int j = 0; j < n; ++j)
        for (int i = j; i < n; ++i)
        {
            double sum = i == j ? 1.0 : 0.0;
            for (int k = j; k < i; ++k)
                sum -= l[i * n + k] * y[k * n + j];
            y[i * n + j] = sum / l[i * n + i];
        }
    std::vector<double> inverse(static_cast<size_t>(n) * n, 0.0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j)
        {
            double sum = 0;
            for (int k = i; k < n; ++k)
                sum += y[k * n + i] * y[k * n + j];
            inverse[i * n + j] = inverse[j * n + i] = sum;
        }
    return inverse;
}

std::array<double, 9> Inverse3(const std::array<double, 9>& a)
{
    const double c00 = a[4] * a[8] - a[5] * a[7], c01 = a[5] * a[6] - a[3] * a[8], c02 = a[3] * a[7] - a[4] * a[6];
    const double det = a[0] * c00 + a[1] * c01 + a[2] * c02;
    return {c00 / det,
            (a[2] * a[7] - a[1] * a[8]) / det,
            (a[1] * a[5] - a[2] * a[4]) / det,
            c01 / det,
            (a[0] * a[8] - a[2] * a[6]) / det,
            (a[2] * a[3] - a[0] * a[5]) / det,
            c02 / det,
            (a[1] * a[6] - a[0] * a[7]) / det,
            (a[0] * a[4] - a[1] * a[3]) / det};
}

// The variances of every value (the reference's angles first, at zero) once the turn of the
// whole panorama that best fits the angles' errors is taken out: C' = Q C Q^T with
// Q = I - G (G^T W G)^-1 G^T W, G the turns and W selecting the angles. covariance is that
// of the n values after the reference's angles.
std::vector<double> ErrorsAfterCommonTurn(const std::vector<double>& covariance, const std::vector<double>& turn,
                                          const std::vector<TvkOptimizerVariable>& variables, int n)
{
    const int total = n + kTurns;
    auto c = [&](int i, int j) { return i < kTurns || j < kTurns ? 0.0 : covariance[(i - kTurns) * n + j - kTurns]; };
    auto g = [&](int i, int t) { return turn[i * kTurns + t]; };
    std::vector<double> w(total);
    for (int i = 0; i < total; ++i)
        w[i] = IsAngle(variables[i].value) ? 1.0 : 0.0;
    std::array<double, 9> a{};
    std::vector<double> m(static_cast<size_t>(kTurns) * total, 0.0); // G^T W C
    for (int t = 0; t < kTurns; ++t)
    {
        for (int u = 0; u < kTurns; ++u)
            for (int i = 0; i < total; ++i)
                a[t * kTurns + u] += g(i, t) * w[i] * g(i, u);
        for (int k = 0; k < total; ++k)
            for (int i = 0; i < total; ++i)
                m[t * total + k] += g(i, t) * w[i] * c(i, k);
    }
    const std::array<double, 9> ai = Inverse3(a);
    std::array<double, 9> b{}; // M W G
    for (int t = 0; t < kTurns; ++t)
        for (int u = 0; u < kTurns; ++u)
            for (int k = 0; k < total; ++k)
                b[t * kTurns + u] += m[t * total + k] * w[k] * g(k, u);
    std::array<double, 9> middle{}; // A^-1 B A^-1
    for (int t = 0; t < kTurns; ++t)
        for (int u = 0; u < kTurns; ++u)
            for (int p = 0; p < kTurns; ++p)
                for (int q = 0; q < kTurns; ++q)
                    middle[t * kTurns + u] += ai[t * kTurns + p] * b[p * kTurns + q] * ai[q * kTurns + u];
    std::vector<double> errors(total);
    for (int k = 0; k < total; ++k)
    {
        double cross = 0, square = 0;
        for (int t = 0; t < kTurns; ++t)
            for (int u = 0; u < kTurns; ++u)
            {
                cross += g(k, t) * ai[t * kTurns + u] * m[u * total + k];
                square += g(k, t) * middle[t * kTurns + u] * g(k, u);
            }
        errors[k] = c(k, k) - 2 * cross + square;
    }
    return errors;
}
} // namespace

std::vector<TvkValueUncertainty> EstimateStandardErrors(const TvkOptimizerModel& source)
{
    TvkOptimizerModel model = source;
    model.PropagateSharedValues();
    if (model.m_Images.empty())
        return {};
    // The reference image's three angles come first, then every other optimised value.
    const int reference = ReferenceImage(model);
    std::vector<TvkOptimizerVariable> variables{{reference, ovYaw}, {reference, ovPitch}, {reference, ovRoll}};
    std::array<bool, kTurns> referenceOptimised{};
    for (const TvkOptimizerVariable& v : model.Variables())
        if (v.image == reference && IsAngle(v.value))
            referenceOptimised[v.value == ovYaw ? 0 : v.value == ovPitch ? 1 : 2] = true;
        else
            variables.push_back(v);
    const int total = static_cast<int>(variables.size());
    // Holding the reference's angles takes out the turn of the whole panorama only where that
    // turn is free; otherwise they would add holds the panorama does not have, and its
    // optimised angles are estimated as any other value.
    const bool turnsFreely = TurnsFreely(model, reference);
    std::vector<int> estimated;
    for (int j = 0; j < total; ++j)
        if (j >= kTurns || (!turnsFreely && referenceOptimised[j]))
            estimated.push_back(j);
    const int n = static_cast<int>(estimated.size());
    std::vector<TvkValueUncertainty> result(total);
    for (int j = 0; j < total; ++j)
    {
        const TvkOptimizerVariable& v = variables[j];
        result[j].variable = v;
        result[j].value = OptimizerValue(v.image < 0 ? model.m_Shared : model.m_Images[v.image], v.value);
        result[j].standardError = kInfinite;
    }

    std::vector<PointResiduals> base;
    double squares = 0;
    {
        // Derivatives below changes the images.
        TvkImageTransforms transforms(model.m_Images);
        for (size_t p = 0; p < model.m_ControlPoints.size(); ++p)
        {
            const TvkOptimizerControlPoint& point = model.m_ControlPoints[p];
            PointResiduals r{static_cast<int>(p)};
            if (point.m_Active && !point.IsLine() && Residuals(model, transforms, point, r.dx, r.dy))
            {
                base.push_back(r);
                squares += r.dx * r.dx + r.dy * r.dy;
            }
        }
    }
    const int freedom = 2 * static_cast<int>(base.size()) - n;
    if (n == 0 || freedom <= 0)
        return result;
    const std::vector<std::vector<double>> columns = Derivatives(model, variables, base);

    // The normal matrix of the estimated values (J^T J, the reference's angles held), and its
    // products with the reference's angles.
    std::vector<double> normal(static_cast<size_t>(n) * n, 0.0), turns(static_cast<size_t>(n) * kTurns, 0.0);
    for (int i = 0; i < n; ++i)
    {
        for (int j = 0; j <= i; ++j)
            normal[i * n + j] = normal[j * n + i] = Dot(columns[estimated[i]], columns[estimated[j]]);
        for (int t = 0; t < kTurns; ++t)
            turns[i * kTurns + t] = Dot(columns[estimated[i]], columns[t]);
    }
    // Normalised to a unit diagonal, so that the pivot test does not depend on the units.
    std::vector<double> scale(n);
    for (int j = 0; j < n; ++j)
    {
        scale[j] = std::sqrt(normal[j * n + j]);
        if (!(scale[j] > 0))
            return result;
    }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            normal[i * n + j] /= scale[i] * scale[j];
    if (!Factor(normal, n))
        return result;
    // The covariance with the reference held: variance times the inverse normal matrix.
    const double variance = squares / freedom;
    std::vector<double> covariance = Inverse(normal, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            covariance[i * n + j] *= variance / (scale[i] * scale[j]);
    std::vector<double> errors(total, 0.0);
    if (!turnsFreely)
        for (int i = 0; i < n; ++i)
            errors[estimated[i]] = covariance[i * n + i];
    else
    {
        // A turn of the reference by one unit about each of its angles, with every other value
        // refitted: -N^-1 times its products; the whole panorama turns, no residual changes.
        std::vector<double> turn(static_cast<size_t>(total) * kTurns, 0.0);
        for (int t = 0; t < kTurns; ++t)
        {
            turn[t * kTurns + t] = 1;
            for (int i = 0; i < n; ++i)
            {
                double sum = 0;
                for (int j = 0; j < n; ++j)
                    sum += covariance[i * n + j] * turns[j * kTurns + t];
                turn[(kTurns + i) * kTurns + t] = -sum / variance;
            }
        }
        errors = ErrorsAfterCommonTurn(covariance, turn, variables, n);
    }
    for (int j = 0; j < total; ++j)
        result[j].standardError = std::sqrt(std::max(0.0, errors[j]));
    return result;
}

bool ArePinnedWithinTolerance(const std::vector<TvkValueUncertainty>& errors, double standardErrors)
{
    for (const TvkValueUncertainty& e : errors)
    {
        const double bound = standardErrors * e.standardError;
        if (e.variable.value == ovHfov && !(bound <= kFovTolerancePercent / 100 * e.value))
            return false;
        if (IsAngle(e.variable.value) && !(bound <= kAngleTolerance))
            return false;
    }
    return true;
}

bool IsTrustedAlignment(const std::vector<TvkValueUncertainty>& errors)
{
    return ArePinnedWithinTolerance(errors, kTrustedStandardErrors);
}
