// Crop rectangles: text form, comparison and the conversion to and from pixel rectangles.
#include "RecordTestSupport.h"
#include "TorxCropRect.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace
{
// Distinct values show the order in the text: flag, left, top, right, bottom, centre x, centre y,
// radius. Top comes before right there, while the aggregate order that Crop() fills in below has
// right before top.
TEST(CropText, DefaultAndFieldOrder)
{
    EXPECT_EQ(TorxCropRect().Format(), "0 0 0 0 0 0 0 0.5");
    TorxCropRect crop;
    crop.enabled = true;
    crop.left = 0.1;
    crop.right = 0.9;
    crop.top = 0.05;
    crop.bottom = 0.6;
    crop.centerX = -0.25;
    crop.centerY = 0.125;
    crop.radius = 0.375;
    EXPECT_EQ(crop.Format(), "1 0.1 0.05 0.9 0.6 -0.25 0.125 0.375");
}

class CropTextRoundTrip : public LocaleTest
{
};

// EXPECT_EQ compares exact doubles, so Format has to write enough digits for Parse to recover the
// same value; rounding in either direction fails the test.
TEST_P(CropTextRoundTrip, RandomRecordsReadBackExactly)
{
    RandomValues random(7);
    for (int i = 0; i < 200; ++i)
    {
        TorxCropRect crop;
        crop.enabled = random.Bool();
        for (double* field : {&crop.left, &crop.right, &crop.top, &crop.bottom, &crop.centerX, &crop.centerY,
                              &crop.radius})
            *field = random.Double();
        TorxCropRect read;
        read.Parse(crop.Format());
        EXPECT_EQ(read, crop) << crop.Format();
    }
}

INSTANTIATE_LOCALE_TEST(CropTextRoundTrip);

class CropTextMalformed : public testing::TestWithParam<MalformedCase>
{
};

// The record starts with two non-default fields, so a Parse that resets the record or stores words
// before it fails would show up as a change.
TEST_P(CropTextMalformed, ThrowsAndKeepsTheRecord)
{
    TorxCropRect crop;
    crop.enabled = true;
    crop.left = 0.25;
    ExpectFailedParseKeepsRecord(crop, GetParam());
}

// SevenWords is one word short of the eight a record needs. BadEdge fails at its third word, after
// a readable flag and left edge, so it also catches a Parse that stores as it goes. The messages
// for bad words quote the word itself.
INSTANTIATE_TEST_SUITE_P(Texts, CropTextMalformed,
                         testing::Values(MalformedCase{"Empty", "", "缺少数值"},
                                         MalformedCase{"SevenWords", "1 0 0 0 0 0 0", "缺少数值"},
                                         MalformedCase{"BadFlag", "yes 0 0 0 0 0 0 0.5", "yes 是不正确的整数值"},
                                         MalformedCase{"BadEdge", "1 0.1 x 0 0 0 0 0.5", "x 是不正确的浮点值"}),
                         CaseName());

struct EqualsCase
{
    const char* name;
    TorxCropRect a, b;
    // The expected results of Equals with its second argument false and true, in that order.
    bool rectangleEqual, circleEqual;
};

TorxCropRect Crop(bool enabled, double left, double right, double top, double bottom, double cx = 0, double cy = 0,
                  double radius = 0.5)
{
    return TorxCropRect{enabled, left, right, top, bottom, cx, cy, radius};
}

class CropEquals : public testing::TestWithParam<EqualsCase>
{
};

// Unlike operator==, Equals ignores the fields that the chosen shape does not use, so one pair can
// be equal as rectangles and different as circles.
TEST_P(CropEquals, ComparesWhatTheLensUses)
{
    const EqualsCase& c = GetParam();
    EXPECT_EQ(c.a.Equals(c.b, false), c.rectangleEqual);
    EXPECT_EQ(c.a.Equals(c.b, true), c.circleEqual);
}

// As rectangles, two disabled crops match whatever their edges are, and the centre does not count:
// enabled_same_edges has centre x 1 against 0 and still matches. As circles, only centre and
// radius count, so neither the flag nor an edge makes a difference.
INSTANTIATE_TEST_SUITE_P(
    Pairs, CropEquals,
    testing::Values(EqualsCase{"disabled_with_other_edges", Crop(false, 0.1, 0.2, 0, 0), Crop(false, 0, 0, 0, 0), true, true},
                    EqualsCase{"one_enabled", Crop(true, 0, 0, 0, 0), Crop(false, 0, 0, 0, 0), false, true},
                    EqualsCase{"enabled_same_edges", Crop(true, 0.1, 0.2, 0.3, 0.4, 1), Crop(true, 0.1, 0.2, 0.3, 0.4), true, false},
                    EqualsCase{"enabled_other_edge", Crop(true, 0.1, 0.2, 0.3, 0.4), Crop(true, 0.1, 0.2, 0.3, 0.5), false, true},
                    EqualsCase{"other_radius", Crop(false, 0, 0, 0, 0, 0, 0, 0.4), Crop(false, 0, 0, 0, 0), true, false}),
    CaseName());

struct PixelCase
{
    const char* name;
    TorxCropRect crop;
    bool circular;
    int width, height;
    TvkRect expected;
};

class CropPixels : public testing::TestWithParam<PixelCase>
{
};

TEST_P(CropPixels, GivesTheRectangle)
{
    const PixelCase& c = GetParam();
    EXPECT_EQ(c.crop.GetPixelRect(c.circular, c.width, c.height), c.expected);
}

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Fractions are of the longer side on both axes: landscape has y = 0.05 * 3000 = 150 and height
// 0.55 * 3000 = 1650. In portrait, top and bottom run along x, and left and right run backwards
// along y: y = 3000 - 2800 = 200. A circle is placed from the image middle: circle_offset has
// centre (1500 - 900, 1000 - 350) = (600, 650) and radius 500, which gives (100, 150). Circles may
// reach outside the image, as circle_default does.
INSTANTIATE_TEST_SUITE_P(
    Crops, CropPixels,
    testing::Values(
        PixelCase{"disabled_is_whole", Crop(false, 0.1, 0.9, 0.1, 0.9), false, 3000, 2000, {0, 0, 3000, 2000}},
        PixelCase{"landscape", Crop(true, 0.1, 0.9, 0.05, 0.6), false, 3000, 2000, {300, 150, 2400, 1650}},
        PixelCase{"portrait", Crop(true, 800.0 / 3000, 2800.0 / 3000, 100.0 / 3000, 1100.0 / 3000), false, 2000,
                  3000, {100, 200, 1000, 2000}},
        PixelCase{"circle_default", Crop(false, 0, 0, 0, 0), true, 3000, 2000, {0, -500, 3000, 3000}},
        PixelCase{"circle_offset", Crop(false, 0, 0, 0, 0, -0.3, -0.35 / 3, 1.0 / 6), true, 3000, 2000,
                  {100, 150, 1000, 1000}},
        PixelCase{"no_size", Crop(true, 0.5, 1, 0, 1), false, 0, 0, {0, 0, 1, 1}},
        PixelCase{"not_finite_counts_as_zero", Crop(true, kNaN, kInf, -kInf, 0.5), false, 100, 50, {0, 0, 0, 50}},
        PixelCase{"huge_stays_inside_int", Crop(true, -1e300, 1e300, 0, 1e15), false, 100, 50,
                  {INT_MIN, 0, INT_MAX, 2147483520}},
        PixelCase{"circle_not_finite", Crop(false, 0, 0, 0, 0, kNaN, kInf, kNaN), true, 100, 50, {50, 25, 0, 0}}),
    CaseName());

// The inverse of the portrait case above: left = (3000 - 200 - 2000) / 3000, right = (3000 - 200)
// / 3000, top = 100 / 3000 and bottom = (100 + 1000) / 3000. The last check turns the fractions
// back into the same pixels.
TEST(CropFromPixels, PortraitStoresLandscapeFractions)
{
    TorxCropRect crop;
    crop.SetFromPixelRect(false, {100, 200, 1000, 2000}, 2000, 3000, nullptr);
    EXPECT_TRUE(crop.enabled);
    EXPECT_DOUBLE_EQ(crop.left, 800.0 / 3000);
    EXPECT_DOUBLE_EQ(crop.right, 2800.0 / 3000);
    EXPECT_DOUBLE_EQ(crop.top, 100.0 / 3000);
    EXPECT_DOUBLE_EQ(crop.bottom, 1100.0 / 3000);
    EXPECT_EQ(crop.GetPixelRect(false, 2000, 3000), (TvkRect{100, 200, 1000, 2000}));
}

// A rectangle that covers the image clears the flag and zeroes the edges but leaves the circle's
// centre at 0.2. The first call reports the crop's own address once; the second changes nothing
// and so reports nothing.
TEST(CropFromPixels, TheWholeImageDisablesAndAgainNotifiesNobody)
{
    OwnerRecord owner;
    KeySpy spy(owner);
    TorxCropRect crop = Crop(true, 0.1, 0.9, 0.1, 0.5, 0.2);
    crop.SetFromPixelRect(false, {0, 0, 3000, 2000}, 3000, 2000, &owner);
    EXPECT_EQ(crop, Crop(false, 0, 0, 0, 0, 0.2));
    EXPECT_EQ(spy.keys, (std::vector<const void*>{&crop}));
    spy.Clear();
    crop.SetFromPixelRect(false, {0, 0, 3000, 2000}, 3000, 2000, &owner);
    EXPECT_TRUE(spy.keys.empty());
    // Both calls, with and without a change, must leave the owner's write lock released.
    EXPECT_EQ(owner.GetLockCounts().writeDepth, 0);
}

// The width 1000 becomes the diameter. The height 1200 is 200 too tall, so the top moves down by
// half of that, from 50 to 150. Setting that squared rectangle again is no change, hence no second
// notification.
TEST(CropFromPixels, ACircleTakesTheWidthAndTheVerticalMiddle)
{
    OwnerRecord owner;
    KeySpy spy(owner);
    TorxCropRect crop;
    crop.SetFromPixelRect(true, {100, 50, 1000, 1200}, 3000, 2000, &owner);
    EXPECT_FALSE(crop.enabled);
    EXPECT_EQ(crop.GetPixelRect(true, 3000, 2000), (TvkRect{100, 150, 1000, 1000}));
    EXPECT_EQ(spy.keys.size(), 1u);
    spy.Clear();
    crop.SetFromPixelRect(true, {100, 150, 1000, 1000}, 3000, 2000, &owner);
    EXPECT_TRUE(spy.keys.empty());
}

TEST(CropFromPixels, RandomRectanglesSurviveTheRoundTrip)
{
    std::mt19937 random(11);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int i = 0; i < 3000; ++i)
    {
        const int kind = i % 3;
        int width = pick(1, 9000);
        int height = kind == 2 ? width : pick(1, 9000);
        // Swaps when the shape is wrong for its kind: 0 becomes landscape, 1 portrait, and 2 is
        // square, where a swap has no effect.
        if ((kind == 0) != (width >= height))
            std::swap(width, height);
        const int x = pick(0, width - 1), y = pick(0, height - 1);
        // x is at most width - 1 and y at most height - 1, so both ranges hold at least 1 and the
        // rectangle stays inside the image.
        const TvkRect rect{x, y, pick(1, width - x), pick(1, height - y)};
        TorxCropRect crop;
        crop.SetFromPixelRect(false, rect, width, height, nullptr);
        ASSERT_EQ(crop.GetPixelRect(false, width, height), rect) << width << "x" << height;

        const int side = std::min(rect.width, rect.height);
        const TvkRect circle{rect.x, rect.y, side, side + pick(0, 7)};
        TorxCropRect round;
        round.SetFromPixelRect(true, circle, width, height, nullptr);
        // The surplus height is halved with integer division: a surplus of 5 moves the top down by
        // 2.
        const TvkRect squared{circle.x, circle.y + (circle.height - circle.width) / 2, side, side};
        ASSERT_EQ(round.GetPixelRect(true, width, height), squared) << width << "x" << height;
    }
}
}
