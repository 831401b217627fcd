// The luminance weights: the other two share what the changed one leaves, in proportion.
#include "TorxToneMapWeights.h"

#include <gtest/gtest.h>

namespace
{
struct WeightCase
{
    double value, a, b;
    double expectedA, expectedB;
};

TEST(ToneMapWeights, TheOtherTwoShareTheRestInTheirProportion)
{
    const WeightCase cases[] = {
        {0.5, 0.67, 0.06, 0.4589, 0.0411}, // rounded to four decimals, the second takes the remainder
        {1.0, 0.67, 0.06, 0.0, 0.0},       // nothing left
        {1.5, 0.67, 0.06, 0.0, 0.0},       // less than nothing left
        {0.4, 0.0, 0.0, 0.3, 0.3},         // neither had any: equal halves
        {0.0, 0.2, 0.2, 0.5, 0.5},
        {0.27, 0.67, 0.06, 0.67, 0.06},    // already a partition: unchanged
        {0.2, 1.0, 0.0, 0.8, 0.0},
        {0.9, 0.00001, 0.3, 0.0, 0.1},     // a share below the last decimal rounds to 0
    };
    for (const WeightCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.value << " " << c.a << " " << c.b);
        double a = c.a;
        double b = c.b;
        NormalizeOtherWeights(c.value, a, b);
        EXPECT_NEAR(a, c.expectedA, 1e-12);
        EXPECT_NEAR(b, c.expectedB, 1e-12);
        EXPECT_GE(a, 0.0);
        EXPECT_GE(b, 0.0);
    }
}
}
