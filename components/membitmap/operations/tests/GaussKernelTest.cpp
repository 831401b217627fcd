// Gaussian kernels: sigma to weights or box cascades on both sides of every bound, copies and the normal density.
#include "TvkGaussKernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
struct BoxCase
{
    double sigma;
    int size;
    int passes;
};

// Every bound and its neighbours one unit in the last place away; the bound written 2.3935
// lies one unit above the double nearest 2.3935.
std::vector<BoxCase> BoxCases()
{
    const double below = -std::numeric_limits<double>::infinity();
    const double above = std::numeric_limits<double>::infinity();
    const double bound2_3935 = std::nextafter(2.3935, above);
    return {
        {1.7, 3, 5},
        {std::nextafter(1.97, below), 3, 5},
        {1.97, 3, 6},
        {std::nextafter(2.14, below), 3, 6},
        {2.14, 3, 7},
        {2.3935, 3, 7},
        {std::nextafter(2.3935, below), 3, 7},
        {bound2_3935, 5, 3},
        {std::nextafter(10.0, below), 17, 4},
        {10.0, 19, 3},
        {1.8, 3, 5},
        {2.0, 3, 6},
        {2.2, 3, 7},
        {2.5, 5, 3},
        {3.0, 5, 4},
        {4.0, 7, 4},
        {5.0, 9, 3},
        {12.0, 23, 3},
        // Beyond any image: the width stops at 2^29 - 1 instead of overflowing.
        {1e300, 536870911, 3},
        {std::numeric_limits<double>::infinity(), 536870911, 3},
        // No Gaussian at all: the default kernel, which leaves a row unchanged.
        {0.0, 1, 1},
        {-1.0, 1, 1},
        {std::numeric_limits<double>::quiet_NaN(), 1, 1},
    };
}

class GaussKernelBoxes : public testing::TestWithParam<BoxCase>
{
};

TEST_P(GaussKernelBoxes, TakeTheirWidthAndPassesFromSigma)
{
    TvkGaussKernel kernel;
    kernel.SetWeights(2, std::vector<float>{0.5f, 0.5f}.data());
    kernel.Create(GetParam().sigma, 0);
    EXPECT_EQ(kernel.GetSize(), GetParam().size);
    EXPECT_EQ(kernel.GetPasses(), GetParam().passes);
    EXPECT_EQ(kernel.GetWeights(), nullptr);
    EXPECT_EQ(kernel.GetFraction(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Bounds, GaussKernelBoxes, testing::ValuesIn(BoxCases()), [](const auto& info) {
    return "case" + std::to_string(info.index);
});

TEST(GaussKernel, BelowTheFirstBoundGetsNormalisedWeights)
{
    TvkGaussKernel kernel;
    kernel.Create(1.0, 0);
    ASSERT_EQ(kernel.GetSize(), 5);
    EXPECT_EQ(kernel.GetPasses(), 0);
    const float expected[] = {0.0545f, 0.2442f, 0.4026f, 0.2442f, 0.0545f};
    double sum = 0;
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_NEAR(kernel.GetWeights()[i], expected[i], 1e-4) << i;
        sum += kernel.GetWeights()[i];
    }
    EXPECT_NEAR(sum, 1.0, 1e-6);

    kernel.Create(std::nextafter(1.7, 0.0), 0);
    EXPECT_EQ(kernel.GetPasses(), 0);
    EXPECT_EQ(kernel.GetSize(), 7);

    // The computed size 1 is raised to 3; the outer weights practically vanish.
    kernel.Create(0.2, 0);
    ASSERT_EQ(kernel.GetSize(), 3);
    EXPECT_LT(kernel.GetWeights()[0], 1e-5f);
    EXPECT_NEAR(kernel.GetWeights()[1], 1.0f, 1e-5f);

    kernel.Create(1.0, 9);
    EXPECT_EQ(kernel.GetSize(), 9);
    // An even size puts the centre between the two middle weights.
    kernel.Create(1.0, 4);
    ASSERT_EQ(kernel.GetSize(), 4);
    EXPECT_EQ(kernel.GetWeights()[0], kernel.GetWeights()[3]);
    EXPECT_EQ(kernel.GetWeights()[1], kernel.GetWeights()[2]);
}

// So small a sigma that 2 sigma^2 underflows to 0: the centre's exponent would be 0 / 0.
// The weights must still be finite, sum to 1 and sit on the centre (split between the two
// middle weights of an even size).
TEST(GaussKernel, TinySigmaKeepsFiniteWeights)
{
    struct TinyCase
    {
        double sigma;
        int size;
    };
    const TinyCase cases[] = {{1e-200, 0}, {1e-200, 4}, {std::numeric_limits<double>::denorm_min(), 0},
                              {std::numeric_limits<double>::denorm_min(), 6}};
    for (const TinyCase& c : cases)
    {
        TvkGaussKernel kernel;
        kernel.Create(c.sigma, c.size);
        const int n = kernel.GetSize();
        ASSERT_GE(n, 3);
        double sum = 0;
        for (int i = 0; i < n; ++i)
        {
            const float w = kernel.GetWeights()[i];
            ASSERT_TRUE(std::isfinite(w)) << c.sigma << " weight " << i;
            sum += w;
            const bool middle = n % 2 != 0 ? i == n / 2 : i == n / 2 - 1 || i == n / 2;
            if (!middle)
            {
                EXPECT_EQ(w, 0.0f) << c.sigma << " weight " << i;
            }
        }
        EXPECT_NEAR(sum, 1.0, 1e-6) << c.sigma;
    }
}

TEST(GaussKernel, CopiesOwnTheirWeightsAndDropTheFraction)
{
    auto* source = new TvkGaussKernel;
    source->Create(1.0, 0);
    TvkGaussKernel copy(*source);
    TvkGaussKernel assigned;
    assigned = *source;
    const std::vector<float> weights(source->GetWeights(), source->GetWeights() + 5);
    delete source;
    for (const TvkGaussKernel* kernel : {&copy, &assigned})
    {
        ASSERT_EQ(kernel->GetSize(), 5);
        EXPECT_EQ(std::vector<float>(kernel->GetWeights(), kernel->GetWeights() + 5), weights);
    }

    TvkGaussKernel box;
    box.SetBox(7, 3, 0.25f);
    EXPECT_EQ(box.GetFraction(), 0.25f);
    const TvkGaussKernel boxCopy(box);
    EXPECT_EQ(boxCopy.GetSize(), 7);
    EXPECT_EQ(boxCopy.GetPasses(), 3);
    EXPECT_EQ(boxCopy.GetFraction(), 0.0f);

    const TvkGaussKernel standard;
    EXPECT_EQ(standard.GetSize(), 1);
    EXPECT_EQ(standard.GetPasses(), 1);
    EXPECT_EQ(standard.GetWeights(), nullptr);
}

TEST(GaussKernel, NormalDensity)
{
    EXPECT_EQ(Gaussian(0, 1), 1 / 2.5066282746310007);
    EXPECT_NEAR(Gaussian(0, 1), 0.398942280401433, 1e-15);
    EXPECT_NEAR(Gaussian(2, 2), std::exp(-0.5) / (2 * 2.5066282746310007), 1e-16);
}
}
