// The camera response in the EMoR model and the radial vignetting falloff.
#include "TvkEmorResponse.h"

#include "TvkEmorBasis.h"
#include "TvkException.h"
#include "TvkLookupTable.h"

#include <algorithm>
#include <cmath>

namespace
{
// Computes camera response curves from weighted basis rows, and vignetting falloff from a
// polynomial. All response values come from GetTableValue: Evaluate interpolates between its
// samples, BuildLut samples Evaluate, and FillTable and GetMinimumSlope read the samples directly.
// The coefficients must be set before a table is built, as changing them does not refresh m_Table.
constexpr int kMaxCoefficients = kEmorCurveCount - 1;
}

double TvkEmorResponse::GetTableValue(int index, bool inverse) const
{
    const auto& basis = inverse ? kEmorInverseBasis : kEmorForwardBasis;
    index = std::clamp(index, 0, kEmorSampleCount - 1);
    // Coefficient j - 1 weights row j, while row 0 always has weight 1; with no coefficients the
    // result is the mean curve.
    const int count = std::min(static_cast<int>(m_Coefficients.size()), kMaxCoefficients);
    double value = basis[0][index];
    for (int j = 1; j <= count; ++j)
        value += m_Coefficients[j - 1] * basis[j][index];
    return value;
}

double TvkEmorResponse::Evaluate(double x, bool inverse) const
{
    // NaN fails both tests below and reads as 0, the value of the first sample.
    if (!(x > 0.0))
        return 0.0;
    if (x >= 1.0)
        return 1.0;
    // x = 0.5 gives t = 511.5, so samples 511 and 512 each get weight 0.5.
    const double t = x * (kEmorSampleCount - 1);
    const double d = std::floor(t);
    const int lower = static_cast<int>(d);
    const int upper = lower + 1 < kEmorSampleCount ? lower + 1 : lower;
    const double w = t - d;
    return GetTableValue(upper, inverse) * w + (1.0 - w) * GetTableValue(lower, inverse);
}

void TvkEmorResponse::BuildLut(int count, bool inverse)
{
    // With one sample the divisor count - 1 would be 0.
    TVK_ASSERT(count >= 2);
    m_Table.Resize(count);
    float* values = m_Table.GetValues();
    const float s = static_cast<float>(count - 1);
    for (int i = 0; i < count; ++i)
        values[i] = static_cast<float>(Evaluate(static_cast<float>(i) / s, inverse));
}

void TvkEmorResponse::FillTable(TvkLookupTable& table, bool inverse) const
{
    // The table has one entry per basis sample, so no interpolation is needed. Its ends are the
    // samples themselves, not the fixed 0 and 1 of Evaluate.
    table.SetSize(kEmorSampleCount);
    for (int i = 0; i < kEmorSampleCount; ++i)
        table[i] = GetTableValue(i, inverse);
}

double TvkEmorResponse::GetMinimumSlope() const
{
    // Starts at infinity so that the first difference replaces it. The differences are per sample
    // and are not divided by the spacing 1 / 1023.
    double minimum = HUGE_VAL;
    double previous = GetTableValue(0, true);
    for (int i = 1; i < kEmorSampleCount; ++i)
    {
        const double value = GetTableValue(i, true);
        minimum = std::min(minimum, value - previous);
        previous = value;
    }
    return minimum;
}

void SetDefaultEmorCoefficients(std::vector<double>& coefficients, int count)
{
    if (count < 5)
        coefficients = {3.05038, -0.291482, 0.11809};
    else
        coefficients = {3.441228, -0.551975, 0.294423, -0.095632, 0.072139};
}

double EvaluateVignettingPolynomial(const std::vector<double>& coefficients, double x)
{
    double result = 1.0;
    double power = 1.0;
    for (double c : coefficients)
    {
        // Multiplied before use, so the first coefficient goes with x itself: coefficients -0.2
        // and 0.1 at x = 0.5 give 1 - 0.1 + 0.025 = 0.925.
        power *= x;
        result += c * power;
    }
    return result;
}

void BuildVignettingLut(const std::vector<double>& coefficients, TorxCurve& table, int count)
{
    table.Resize(count);
    float* values = table.GetValues();
    // A one-sample table has no spacing: its sample lies at the centre.
    const double spacing = count > 1 ? count - 1 : 1;
    for (int i = 0; i < count; ++i)
    {
        const double v = EvaluateVignettingPolynomial(coefficients, i / spacing);
        values[i] = v > 0.00001 ? static_cast<float>(1.0 / v) : 1.0f;
    }
}

double GetVignettingPenalty(const std::vector<double>& coefficients)
{
    constexpr int kSteps = 19;
    double largestRise = -HUGE_VAL;
    double previous = EvaluateVignettingPolynomial(coefficients, 0.0);
    for (int i = 1; i <= kSteps; ++i)
    {
        // Steps are even in the radius, so it is squared for the polynomial. With the single
        // coefficient 0.361 the value is 1 + 0.001 i^2; the largest rise is the last, 0.037, and
        // the result 0.00074.
        const double rho = static_cast<double>(i) / kSteps;
        const double value = EvaluateVignettingPolynomial(coefficients, rho * rho);
        largestRise = std::max(largestRise, value - previous);
        previous = value;
    }
    return largestRise / 50.0;
}
