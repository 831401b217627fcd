// The values the main window gives its image viewers: display multipliers from the exposure
// settings and the quarter turns of the rotation tools.
#include "TorxImagePanes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The exposure is filled by position: project exposure, red and blue, then preview, then image
// red, blue and exposure. Reordering the struct's members would silently change the cases.
struct MultiplierCase
{
    const char* name;
    TorxDisplayExposure exposure;
    TorxDisplayMultipliers expected;
};
} // namespace

TEST(ImagePanesTest, DisplayMultipliersMoveColourByBalanceAndBrightnessByExposure)
{
    // Whole stops give exact powers of two, so the results can be compared without a tolerance.
    // With 1 everywhere, red and blue add up to 5 stops, 32; green is 1-1-1+1-1-1+1 = -1 stop,
    // 0.5.
    const MultiplierCase cases[] = {
        {"neutral", {}, {1, 1, 1}},
        {"project exposure", {1, 0, 0, 0, 0, 0, 0}, {2, 2, 2}},
        {"preview exposure", {0, 0, 0, -1, 0, 0, 0}, {0.5f, 0.5f, 0.5f}},
        {"image exposure", {0, 0, 0, 0, 0, 0, 2}, {4, 4, 4}},
        {"project red", {0, 1, 0, 0, 0, 0, 0}, {2, 0.5f, 1}},
        {"project blue", {0, 0, 1, 0, 0, 0, 0}, {1, 0.5f, 2}},
        {"image red", {0, 0, 0, 0, -1, 0, 0}, {0.5f, 2, 1}},
        {"image blue", {0, 0, 0, 0, 0, 1, 0}, {1, 0.5f, 2}},
        {"all together", {1, 1, 1, 1, 1, 1, 1}, {32, 0.5f, 32}},
    };
    for (const MultiplierCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const TorxDisplayMultipliers m = ComputeDisplayMultipliers(c.exposure);
        EXPECT_EQ(m.red, c.expected.red);
        EXPECT_EQ(m.green, c.expected.green);
        EXPECT_EQ(m.blue, c.expected.blue);
    }
    // The exponent is rounded to single precision before the power.
    const TorxDisplayMultipliers m = ComputeDisplayMultipliers({0.1, 0, 0, 0, 0, 0, 0});
    // 0.1 has no exact binary form, so single and double precision hold different exponents for
    // it.
    EXPECT_EQ(m.red, std::exp2(0.1f));
}

TEST(ImagePanesTest, RotationToolsTurnFromWhatTheImageShows)
{
    struct Case
    {
        int code;
        int upright;
        int direction;
        int expected;
    };
    // Code 4 first becomes the turn shown: upright 270 is 3 turns, so clockwise gives (3+1) % 4 =
    // 0 and counter-clockwise (3+3) % 4 = 2. Direction 0 gives 4 whatever came before.
    const Case cases[] = {
        {2, 0, 0, 4},    {0, 90, 0, 4},   {0, 0, 1, 1},    {3, 0, 1, 0},    {0, 0, -1, 3},
        {1, 0, -1, 0},   {4, 270, 1, 0},  {4, 270, -1, 2}, {4, 90, 1, 2},   {4, 0, -1, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " upright " << c.upright << " direction "
                                        << c.direction);
        EXPECT_EQ(RotatedCode(c.code, c.upright, c.direction), c.expected);
    }
    // The upright angle counts for code 4 alone: 180 / 90 = 2, while code 1 stays 1.
    EXPECT_EQ(ShownQuarterTurns(4, 180), 2);
    EXPECT_EQ(ShownQuarterTurns(1, 180), 1);
}
