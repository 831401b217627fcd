// One-dimensional Gaussian kernels: explicit weights for small sigmas, box cascades for larger ones.
#pragma once

#include <vector>

// Either size explicit weights (passes 0) or a box of width size applied passes times, each
// pass widened on average by fraction (see BoxCascadeRow). The default kernel, one box of
// width 1, leaves a row unchanged.
class TvkGaussKernel
{
public:
    TvkGaussKernel() = default;
    // Copies size, passes and the weights; the copy's fraction is 0.
    TvkGaussKernel(const TvkGaussKernel& other);
    TvkGaussKernel& operator=(const TvkGaussKernel& other);

    void SetBox(int size, int passes, float fraction);
    // n explicit weights; passes and fraction 0.
    void SetWeights(int n, const float* values);
    // The kernel for sigma: explicit normalised weights below 1.7 (size > 0 fixes their count,
    // otherwise 2 floor(2 sigma + 0.5) + 1, at least 3), boxes of width 3 with 5, 6 or 7
    // passes below 1.97, 2.14 and 2.3935, then the best of three odd-width cascades below 10
    // and odd widths with 3 passes beyond. A sigma that is NaN or not above 0 gives the
    // default kernel.
    void Create(double sigma, int size = 0);

    int GetSize() const { return m_Size; }
    int GetPasses() const { return m_Passes; }
    // The explicit weights; null for a box kernel.
    const float* GetWeights() const { return m_Weights.empty() ? nullptr : m_Weights.data(); }
    float GetFraction() const { return m_Fraction; }

private:
    void CreateExplicit(double sigma, int size);
    void CreateBoxes(double sigma);

    int m_Size = 1;
    int m_Passes = 1;
    std::vector<float> m_Weights;
    float m_Fraction = 0.0f;
};

// The normal density exp(-x^2 / (2 sigma^2)) / (sigma sqrt(2 pi)).
double Gaussian(double x, double sigma);
