// HSV colours, grey averages and the integer form of colours.
#include "TbqColourUtilities.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Checks the conversions between HSV, wxColour and a plain integer, including ties, out-of-range
// input and the unset colour. Hue is a fraction of the full circle, so 0.5 is cyan, and a value
// that isn't a number comes out as black.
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

// The sum is divided as integers: 10 + 20 + 31 = 61 gives 20, and 764 gives 254, not 255.
TEST(ColourUtilities, AverageGreyRoundsDownAndKeepsAlpha)
{
    EXPECT_EQ(AverageGrey(wxColour(10, 20, 31, 7)), wxColour(20, 20, 20, 7));
    EXPECT_EQ(AverageGrey(wxColour(255, 255, 254, 255)), wxColour(254, 254, 254, 255));
}

TEST(ColourUtilities, IntegerFormPutsRedInTheLowByteAndRoundTrips)
{
    EXPECT_EQ(ColourToInt(wxColour(255, 0, 0)), 255);
    EXPECT_EQ(ColourToInt(wxColour(0, 0, 255)), 16711680);
    // Alpha 0x78 has no place in the integer, so a colour read back is opaque whatever it was
    // before.
    EXPECT_EQ(ColourToInt(wxColour(0x12, 0x34, 0x56, 0x78)), 0x563412);
    for (const int value : {0, 255, 0x00ff00, 0x563412, 0xffffff})
    {
        const wxColour colour = ColourFromInt(value);
        EXPECT_EQ(colour.Alpha(), wxALPHA_OPAQUE) << value;
        EXPECT_EQ(ColourToInt(colour), value);
    }
}

// Real colours are never negative in this form, which leaves -1 free to mean unset.
TEST(ColourUtilities, UnsetColourIsMinusOneBothWays)
{
    EXPECT_EQ(ColourToInt(wxColour()), -1);
    EXPECT_FALSE(ColourFromInt(-1).IsOk());
    EXPECT_FALSE(ColourFromInt(-5).IsOk());
    EXPECT_EQ(ColourToInt(ColourFromInt(-1)), -1);
}
}
