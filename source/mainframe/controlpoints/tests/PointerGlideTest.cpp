// The pointer glide's path: start, eased middle, exactly the target from 500 ms on, and a
// restart from wherever the pointer is.
#include "TorxPointerGlide.h"

#include <gtest/gtest.h>

namespace
{
TEST(PointerGlideTest, EasesFromStartToTargetInHalfASecond)
{
    struct Case
    {
        std::int64_t now;
        double x;
        double y;
        bool ended;
    };
    // From (100, 300) to (300, 200), started at 1000 ms: 1 - cos(pi/4) over 2 = 0.1464466.
    const Case cases[] = {
        {1000, 100, 300, false},  {1125, 129.2893219, 285.3553391, false}, {1250, 200, 250, false},
        {1500, 300, 200, false},  {1501, 300, 200, true},                  {999, 300, 200, true},
    };
    TorxPointerGlide glide;
    glide.Start({100, 300}, {300, 200}, 1000);
    for (const Case& c : cases)
    {
        bool ended = !c.ended;
        const wxRealPoint at = glide.PositionAt(c.now, ended);
        EXPECT_NEAR(c.x, at.x, 1e-6) << c.now;
        EXPECT_NEAR(c.y, at.y, 1e-6) << c.now;
        EXPECT_EQ(c.ended, ended) << c.now;
    }
    // A new glide starts over from the given point.
    glide.Start({200, 250}, {0, 0}, 1250);
    bool ended = true;
    const wxRealPoint at = glide.PositionAt(1250, ended);
    EXPECT_EQ(200.0, at.x);
    EXPECT_FALSE(ended);
}
} // namespace
