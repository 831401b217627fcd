// HSV colours and grey averages.
#include "TbqColourUtilities.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
TEST(ColourUtilities, HSVToColourRoundsTiesToEvenAndClamps)
{
    EXPECT_EQ(HSVToColour(0, 1, 1), wxColour(255, 0, 0, 255));
    EXPECT_EQ(HSVToColour(0.5f, 1, 1), wxColour(0, 255, 255, 255));
    // 0.5 / 255 * 255 lands on a tie in single precision: 0.5 rounds to 0.
    EXPECT_EQ(HSVToColour(0, 0, 0.5f / 255).Red(), 0);
    EXPECT_EQ(HSVToColour(0, 0, 1.5f / 255).Red(), 2);
    EXPECT_EQ(HSVToColour(0, 0, 2.0f), wxColour(255, 255, 255, 255));
    EXPECT_EQ(HSVToColour(0, 0, NAN), wxColour(0, 0, 0, 255));
}

TEST(ColourUtilities, AverageGreyRoundsDownAndKeepsAlpha)
{
    EXPECT_EQ(AverageGrey(wxColour(10, 20, 31, 7)), wxColour(20, 20, 20, 7));
    EXPECT_EQ(AverageGrey(wxColour(255, 255, 254, 255)), wxColour(254, 254, 254, 255));
}
}
