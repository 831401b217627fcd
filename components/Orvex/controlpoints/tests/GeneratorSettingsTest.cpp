// The control-point generator's settings as a fresh generator holds them, and its pixel budget.
#include "TacpGenerator.h"

#include <gtest/gtest.h>

#include <cstdint>

// Pins the settings of a newly made generator and the pixel budget that GetPixelBudget derives
// from m_BudgetFactor and the field of view. The other generator tests mostly run with these
// defaults, so a changed value here also changes what they exercise.
TEST(GeneratorSettings, FreshGeneratorHoldsTheDefaults)
{
    const TacpGenerator generator;
    EXPECT_EQ(generator.m_MaxStripAngle, 65.0);
    EXPECT_EQ(generator.m_UnusedReal, 0.5);
    EXPECT_EQ(generator.m_UnusedInteger, 2);
    EXPECT_EQ(generator.m_CornerThreshold, 0.00004);
    EXPECT_EQ(generator.m_MinResponse, 0.001);
    EXPECT_EQ(generator.m_MaximaRadius, 8.0);
    EXPECT_EQ(generator.m_MaximaRadiusMany, 16.0);
    EXPECT_EQ(generator.m_DescriptorRadius, 16.0);
    EXPECT_EQ(generator.m_MatchDistance, 0.3);
    EXPECT_EQ(generator.m_AmbiguityDistance, 0.3);
    EXPECT_EQ(generator.m_MinContrast, 0.02);
    EXPECT_EQ(generator.m_CandidateFactor, 5.0);
    EXPECT_EQ(generator.m_NumCPsPerImagePair, 15);
    EXPECT_EQ(generator.m_MaxCornersPerImage, 0);
    EXPECT_EQ(generator.m_ScaleFactor, 1.0);
    EXPECT_FALSE(generator.m_IsScaled);
    EXPECT_EQ(generator.m_Progress, nullptr);
    EXPECT_FALSE(generator.m_LensAccepted);
    // -1 means no limit for the project.
    EXPECT_EQ(generator.m_NumCPsPerProject, -1);
    EXPECT_EQ(generator.m_MinCPsPerImagePair, 4);
    EXPECT_EQ(generator.m_BudgetFactor, 0.8);
    EXPECT_EQ(generator.m_NumThreads, -1);
}

TEST(GeneratorSettings, PixelBudgetGrowsAbove120DegreesUpTo180)
{
    struct Case
    {
        double factor;
        double hfov;
        int budget;
    };
    // The budget is 1,000,000 divided by the factor squared, rising linearly from 120 degrees to
    // 2.5 times that at 180 and constant beyond. For 0.8 and 150 degrees that is 1,562,500 * 1.75
    // = 2,734,375. Fractions are cut off: 179 degrees gives 3,867,187.5 and returns 3867187.
    const Case cases[] = {
        {0.8, 40, 1562500},  {0.8, 120, 1562500}, {0.8, 120.5, 1582031}, {0.8, 150, 2734375},
        {0.8, 179, 3867187}, {0.8, 180, 3906250}, {0.8, 360, 3906250},   {1.0, 90, 1000000},
        {1.0, 120, 1000000}, {1.0, 150, 1750000}, {1.0, 180, 2500000},   {1.0, 270, 2500000},
        // Factors too small for an int32 budget keep every pixel instead of wrapping negative.
        {0.01, 180, INT32_MAX}, {1e-6, 90, INT32_MAX}, {0.0, 90, INT32_MAX},
    };
    for (const Case& c : cases)
    {
        TacpGenerator generator;
        generator.m_BudgetFactor = c.factor;
        EXPECT_EQ(generator.GetPixelBudget(c.hfov), c.budget) << "factor " << c.factor << " hfov " << c.hfov;
    }
}
