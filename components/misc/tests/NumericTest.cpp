// Significant-digit rounding, byte order and HSV conversion.
#include "TbqNumeric.h"
#include "TvkException.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
// Checks three numeric helpers with fixed inputs: a table of rounding cases, byte swaps made in
// place on small buffers, and a table of colour conversions. The swap steps share one buffer, so
// their order matters.
TEST(Numeric, RoundToSignificantDigits)
{
    struct Case
    {
        double value;
        int digits;
        // With keep set, whole digits survive: 1234.567 at 2 digits gives 1235, not 1200.
        bool keep;
        double expected;
    } cases[] = {
        {1234.567, 2, false, 1200}, {1234.567, 2, true, 1235},  {0.012345, 3, false, 0.0123},
        {-0.0456, 1, false, -0.05}, {0, 3, false, 0},           {99.96, 3, false, 100},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(RoundToSignificantDigits(c.value, c.digits, c.keep), c.expected) << c.value;
}

TEST(Numeric, SwapByteOrder)
{
    std::uint8_t four[] = {1, 2, 3, 4};
    SwapByteOrder(four, 4, 1);
    EXPECT_EQ((std::vector<std::uint8_t>(four, four + 4)), (std::vector<std::uint8_t>{4, 3, 2, 1}));
    std::uint8_t two[] = {1, 2, 3, 4};
    // Arguments are element size, then count: each byte pair is reversed on its own.
    SwapByteOrder(two, 2, 2);
    EXPECT_EQ((std::vector<std::uint8_t>(two, two + 4)), (std::vector<std::uint8_t>{2, 1, 4, 3}));
    // A negative count changes nothing, so the 2 from the previous swap stays in front.
    SwapByteOrder(two, 2, -1);
    EXPECT_EQ(two[0], 2);
    try
    {
        SwapByteOrder(two, 8, 1);
        FAIL();
    }
    catch (const TvkException& e)
    {
        EXPECT_EQ(e.GetMessage(), "Unsupported data type");
        EXPECT_EQ(two[0], 2);
    }
}

TEST(Numeric, HSVToRGB)
{
    struct Case
    {
        // Hue runs from 0 to 1 without wrapping: 0 is red, 1.0 is magenta.
        double h, s, v, r, g, b;
    } cases[] = {
        {0, 1, 1, 1, 0, 0}, {0.5, 1, 1, 0, 1, 1}, {0.3, 0, 0.25, 0.25, 0.25, 0.25}, {1.0, 1, 1, 1, 0, 1},
    };
    for (const Case& c : cases)
    {
        double r, g, b;
        HSVToRGB(c.h, c.s, c.v, r, g, b);
        EXPECT_DOUBLE_EQ(r, c.r);
        EXPECT_DOUBLE_EQ(g, c.g);
        EXPECT_DOUBLE_EQ(b, c.b);
    }
}
}
