// Gaussian kernels: sigma to explicit weights or box cascades, and the normal density.
#include "TvkGaussKernel.h"

#include <algorithm>
#include <cmath>

namespace
{
// One unit in the last place above the double nearest sqrt(2 pi), as the weights have always used.
constexpr double kSqrtTwoPi = 2.5066282746310007;

// The odd box width 2 floor((sigma / k - 1) x 0.5 + 0.5) + 1, formed in double and kept below
// 2^29, so that no sigma overflows an int and a row pass stays affordable.
int OddWidth(double sigma, double k)
{
    constexpr double kLargestWidth = 536870911.0; // 2^29 - 1
    const double width = 2.0 * std::floor((sigma / k - 1.0) * 0.5 + 0.5) + 1.0;
    return static_cast<int>(std::min(width, kLargestWidth));
}

struct Cascade
{
    int width;
    int passes;
    double error;
};

Cascade CascadeFor(double sigma, double k, int passes)
{
    const int width = OddWidth(sigma, k);
    return {width, passes, std::abs(sigma - width * k)};
}
}

TvkGaussKernel::TvkGaussKernel(const TvkGaussKernel& other)
    : m_Size(other.m_Size), m_Passes(other.m_Passes), m_Weights(other.m_Weights)
{
}

TvkGaussKernel& TvkGaussKernel::operator=(const TvkGaussKernel& other)
{
    m_Size = other.m_Size;
    m_Passes = other.m_Passes;
    m_Weights = other.m_Weights;
    m_Fraction = 0.0f;
    return *this;
}

void TvkGaussKernel::SetBox(int size, int passes, float fraction)
{
    m_Weights.clear();
    m_Size = size;
    m_Passes = passes;
    m_Fraction = fraction;
}

void TvkGaussKernel::SetWeights(int n, const float* values)
{
    m_Weights.assign(values, values + std::max(n, 0));
    m_Size = n;
    m_Passes = 0;
    m_Fraction = 0.0f;
}

void TvkGaussKernel::Create(double sigma, int size)
{
    if (!(sigma > 0.0))
        SetBox(1, 1, 0.0f);
    else if (sigma < 1.7)
        CreateExplicit(sigma, size);
    else if (sigma < 1.97)
        SetBox(3, 5, 0.0f);
    else if (sigma < 2.14)
        SetBox(3, 6, 0.0f);
    // The bound lies one unit in the last place above the double nearest 2.3935, so that
    // sigma 2.3935 itself still takes seven passes.
    else if (sigma < 2.3935000000000004)
        SetBox(3, 7, 0.0f);
    else
        CreateBoxes(sigma);
}

void TvkGaussKernel::CreateExplicit(double sigma, int size)
{
    int n = 2 * static_cast<int>(std::floor(2.0 * sigma + 0.5)) + 1;
    if (size > 0)
        n = size;
    n = std::max(n, 3);
    // With an even count the centre lies halfway between two weights.
    const double centre = (n - 1) * 0.5;
    std::vector<float> weights(static_cast<std::size_t>(n));
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double w = Gaussian(i - centre, sigma);
        weights[i] = static_cast<float>(w);
        sum += w;
    }
    // A sigma so small that 2 sigma^2 underflows gives 0 / 0 at the centre (NaN) or only zeros
    // between two middle weights; its limit puts all the weight on the middle.
    if (!(sum > 0.0 && std::isfinite(sum)))
    {
        for (int i = 0; i < n; ++i)
            weights[i] = std::abs(i - centre) <= 0.5 ? 1.0f : 0.0f;
        sum = n % 2 != 0 ? 1.0 : 2.0;
    }
    for (float& w : weights)
        w = static_cast<float>(w / sum);
    SetWeights(n, weights.data());
}

void TvkGaussKernel::CreateBoxes(double sigma)
{
    if (sigma >= 10.0)
    {
        SetBox(OddWidth(sigma, 0.52), 3, 0.0f);
        return;
    }
    // Ties keep fewer passes.
    Cascade best = CascadeFor(sigma, 0.52, 3);
    for (const Cascade& candidate : {CascadeFor(sigma, 0.593, 4), CascadeFor(sigma, 0.66, 5)})
        if (candidate.error < best.error)
            best = candidate;
    SetBox(best.width, best.passes, 0.0f);
}

double Gaussian(double x, double sigma)
{
    return std::exp(-x * x / (2.0 * sigma * sigma)) / (sigma * kSqrtTwoPi);
}
