// Where a balloon's body and tail lie for every side and end, and its mask colour.
#include "TbqBalloon.h"

#include <gtest/gtest.h>

#include <ostream>

namespace
{
// Checks the geometry of a balloon and the choice of its mask colour, both computed without
// creating a window. The parameterised test feeds one row per side and end to ComputeShape and
// compares the body rectangle and the tail's three corners. A plain test then varies the tail's
// measures, and the last one walks through the mask candidates.
struct ShapeCase
{
    const char* name;
    int side;
    int end;
    wxRect body;
    wxPoint tip;
    wxPoint base1;
    wxPoint base2;
};

// GoogleTest calls this to describe a parameter in its output; otherwise it would print the
// struct's raw bytes.
void PrintTo(const ShapeCase& c, std::ostream* out)
{
    *out << c.name;
}

// Ties the test body to its rows. The instantiation's prefix makes this suite
// SidesAndEnds/BalloonShape, which keeps it apart from the plain BalloonShape test below.
class BalloonShape : public testing::TestWithParam<ShapeCase>
{
};

// A 100 x 60 balloon with the default tail: 15 long, 7 wide, 10 from the end.
TEST_P(BalloonShape, BodyAndTailOfA100By60Balloon)
{
    const ShapeCase& c = GetParam();
    TbqBalloonTail tail;
    tail.side = c.side;
    tail.end = c.end;
    const TbqBalloonShape shape = TbqBalloon::ComputeShape(wxSize(100, 60), tail);
    EXPECT_EQ(shape.body, c.body);
    EXPECT_EQ(shape.tip, c.tip);
    EXPECT_EQ(shape.base1, c.base1);
    EXPECT_EQ(shape.base2, c.base2);
}

// The tail's 15 pixels come off the body on its side, and the tip lies on the balloon's outer
// edge, 10 from the chosen end. The base runs 7 from there towards the other end: near the right,
// from 100 - 10 = 90 to 83. At the bottom and right it sits on the body's last pixel row or
// column, 44 or 84, so it touches the body.
INSTANTIATE_TEST_SUITE_P(
    SidesAndEnds, BalloonShape,
    testing::Values(
        ShapeCase{"TopNearLeft", bqBalloonTop, bqBalloonLeft, {0, 15, 100, 45}, {10, 0}, {10, 15}, {17, 15}},
        ShapeCase{"TopNearRight", bqBalloonTop, bqBalloonRight, {0, 15, 100, 45}, {90, 0}, {90, 15}, {83, 15}},
        ShapeCase{"TopAnyOtherEndIsRight", bqBalloonTop, bqBalloonBottom, {0, 15, 100, 45}, {90, 0}, {90, 15},
                  {83, 15}},
        ShapeCase{"BottomNearLeft", bqBalloonBottom, bqBalloonLeft, {0, 0, 100, 45}, {10, 60}, {10, 44}, {17, 44}},
        ShapeCase{"BottomNearRight", bqBalloonBottom, bqBalloonRight, {0, 0, 100, 45}, {90, 60}, {90, 44}, {83, 44}},
        ShapeCase{"LeftNearTop", bqBalloonLeft, bqBalloonTop, {15, 0, 85, 60}, {0, 10}, {15, 10}, {15, 17}},
        ShapeCase{"LeftNearBottom", bqBalloonLeft, bqBalloonBottom, {15, 0, 85, 60}, {0, 50}, {15, 50}, {15, 43}},
        ShapeCase{"LeftAnyOtherEndIsBottom", bqBalloonLeft, bqBalloonLeft, {15, 0, 85, 60}, {0, 50}, {15, 50},
                  {15, 43}},
        ShapeCase{"RightNearTop", bqBalloonRight, bqBalloonTop, {0, 0, 85, 60}, {100, 10}, {84, 10}, {84, 17}},
        ShapeCase{"RightNearBottom", bqBalloonRight, bqBalloonBottom, {0, 0, 85, 60}, {100, 50}, {84, 50},
                  {84, 43}}),
    [](const testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

// The end is left at its default, which measures from the left here: the tip is at x = 30 and the
// base reaches 30 + 12 = 42. The body keeps 80 - 20 = 60 rows, so the base is on row 59.
TEST(BalloonShape, TailMeasuresFollowTheirFields)
{
    TbqBalloonTail tail;
    tail.side = bqBalloonBottom;
    tail.length = 20;
    tail.width = 12;
    tail.offset = 30;
    const TbqBalloonShape shape = TbqBalloon::ComputeShape(wxSize(200, 80), tail);
    EXPECT_EQ(shape.body, wxRect(0, 0, 200, 60));
    EXPECT_EQ(shape.tip, wxPoint(30, 80));
    EXPECT_EQ(shape.base1, wxPoint(30, 59));
    EXPECT_EQ(shape.base2, wxPoint(42, 59));
}

TEST(BalloonMaskColour, FirstCandidateThatIsNeitherBorderNorBackground)
{
    struct Case
    {
        wxColour border;
        wxColour background;
        wxColour mask;
    };
    // Two colours can rule out at most two of the three candidates, so one is left for every pair.
    const Case cases[] = {
        {*wxBLACK, wxColour(255, 254, 225), wxColour(1, 2, 3)},
        {*wxBLACK, wxColour(1, 2, 3), wxColour(3, 2, 1)},
        {wxColour(1, 2, 3), *wxBLACK, wxColour(3, 2, 1)},
        {wxColour(1, 2, 3), wxColour(3, 2, 1), wxColour(2, 2, 2)},
        {wxColour(3, 2, 1), wxColour(1, 2, 3), wxColour(2, 2, 2)},
        {wxColour(3, 2, 1), wxColour(2, 2, 2), wxColour(1, 2, 3)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.border.GetAsString(wxC2S_CSS_SYNTAX) + " " + c.background.GetAsString(wxC2S_CSS_SYNTAX));
        EXPECT_EQ(TbqBalloon::ChooseMaskColour(c.border, c.background), c.mask);
    }
}
}
