// The corner finder's strips: how many, their geometry against the warper's point mapping, and refused descriptions.
#include "BitmapTestSupport.h"
#include "CornerTestSupport.h"
#include "RowATestSupport.h"
#include "TacpImageCornerFinder.h"
#include "TvkPointMapping.h"

#include <gtest/gtest.h>

#include <cmath>

using cornertest::Description;

namespace
{
// Builds finders from blank bitmaps and checks the strips that cover the image in bands of pitch.
// A finder takes a bitmap and its description, GenerateStrips makes the strips or throws, and only
// then do the strip queries have something to answer from. StripDescription rebuilds the view of
// one strip, so that MapPoint can serve as an independent reference for StripToImage. Each test
// declares its warps object before any finder, so it outlives them.
TvkMemBitmap Bitmap(int width, int height)
{
    TvkMemBitmap bitmap;
    bitmap.SetSizeAndFormat(width, height, 3, vkpf8BitInt, false);
    return bitmap;
}

// The equirectangular description that strip i was rendered with.
TvkWarpImageParams StripDescription(TacpImageCornerFinder& finder, int strip)
{
    const TvkMemBitmap& bitmap = finder.GetStrip(strip);
    TvkWarpImageParams description = Description(vkwpEquirectangular, 0, bitmap.GetWidth(), bitmap.GetHeight());
    // Width in pixels over pixels per degree is the angle the strip spans, so 720 pixels at 2 per
    // degree are 360 degrees.
    description.hfov = bitmap.GetWidth() / finder.GetStripPixelsPerDegree();
    description.pitch = finder.GetStripPitch(strip);
    return description;
}
}

// The count is the vertical field of view divided by the largest strip angle, rounded down, plus
// one; the step is that field of view divided by the count.
TEST(ImageCornerFinder, StripCountFollowsTheVerticalFieldOfView)
{
    const cornertest::CoverageOnlyWarps warps;
    struct Case
    {
        const char* name;
        TvkWarpProjection lens;
        double hfov;
        int strips;
        double step;
    };
    // Rectilinear 90 degrees at 3:2 is 67.4 degrees high, giving two strips 33.7 apart. A
    // fisheye's angle grows linearly with the pixels, so 97.5 * 200 / 300 = 65, which already
    // makes two strips, while 96 gives 64 and one.
    const Case cases[] = {
        {"rectilinear 90, 3:2", vkwpRectilinear, 90, 2, 2 * std::atan(2.0 / 3) * 90 / M_PI},
        {"exactly 65 high", vkwpFullFrameFisheye, 97.5, 2, 32.5},
        {"below 65", vkwpCircularFisheye, 96, 1, 64},
    };
    for (const Case& c : cases)
    {
        TacpImageCornerFinder finder(Bitmap(300, 200), Description(c.lens, c.hfov, 300, 200));
        finder.GenerateStrips(65, 16, 1);
        EXPECT_EQ(finder.GetStripCount(), c.strips) << c.name;
        EXPECT_NEAR(finder.GetStripStep(), c.step, 1e-9) << c.name;
        for (int i = 1; i < finder.GetStripCount(); ++i)
            EXPECT_EQ(finder.GetStrip(i).GetHeight(), finder.GetStrip(0).GetHeight()) << c.name;
        // Clearing must bring the count back to 0, the state before any strips were made.
        finder.ClearStrips();
        EXPECT_EQ(finder.GetStripCount(), 0);
    }
}

TEST(ImageCornerFinder, FisheyeStripsAtThePolesSpanTheCircle)
{
    const cornertest::CoverageOnlyWarps warps;
    // A vertical field of view of 360 degrees gives six strips 60 degrees apart, two of them
    // centred on the poles.
    TacpImageCornerFinder finder(Bitmap(300, 200), Description(vkwpFullFrameFisheye, 540, 300, 200));
    finder.GenerateStrips(65, 16, 1);
    ASSERT_EQ(finder.GetStripCount(), 6);
    for (int i : {1, 4})
    {
        EXPECT_NEAR(std::fabs(finder.GetStripPitch(i)), 90, 1e-9);
        // Around a pole every yaw occurs, so the strip must be a full 360 degrees wide, rounded to
        // whole pixels.
        EXPECT_EQ(finder.GetStrip(i).GetWidth(), static_cast<int>(360 * finder.GetStripPixelsPerDegree() + 0.5));
    }
}

TEST(ImageCornerFinder, BestStripIsTheNearestCentreLine)
{
    const cornertest::CoverageOnlyWarps warps;
    TacpImageCornerFinder finder(Bitmap(300, 200), Description(vkwpRectilinear, 90, 300, 200));
    // Before any strips exist there is no best one, and the answer is -1.
    EXPECT_EQ(finder.FindBestStrip(0, 0), -1);
    finder.GenerateStrips(65, 16, 1);
    ASSERT_EQ(finder.GetStripCount(), 2);
    // The two centre lines lie about 16.8 degrees below and above the horizon, strip 0 being the
    // lower. The second argument is the pitch and decides alone: a yaw of 10 or -10 changes
    // nothing.
    EXPECT_EQ(finder.FindBestStrip(0, 0), 0) << "equally near: the lower index";
    EXPECT_EQ(finder.FindBestStrip(10, -1), 0);
    EXPECT_EQ(finder.FindBestStrip(-10, 1), 1);
    // Pixel rows count downwards while pitch counts upwards, so a small y belongs to the upper
    // strip, index 1.
    EXPECT_EQ(finder.FindBestStripForPixel(150, 20), 1) << "the top of the image";
    EXPECT_EQ(finder.FindBestStripForPixel(150, 180), 0);
}

// Strip pixel (c, r) is the direction the warper renders at the centre of that pixel, so the
// strip position itself lies 0.5 before the warper's continuous coordinate; the source
// position is a pixel index, 0.5 before the continuous one.
TEST(ImageCornerFinder, StripPixelsMapLikeTheWarper)
{
    const cornertest::CoverageOnlyWarps warps;
    for (TvkWarpProjection lens : {vkwpRectilinear, vkwpCircularFisheye, vkwpFullFrameFisheye})
    {
        const rowa::Shot shot = rowa::ReadTruth().at(0);
        TvkWarpImageParams source = rowa::ShotParams(shot);
        source.projection = lens;
        // Strip directions are relative to the image's own centre, and StripDescription sets only
        // a pitch, so the shot's yaw must be removed before the two mappings can agree.
        source.yaw = 0;
        TacpImageCornerFinder finder(Bitmap(1200, 900), source);
        // A limit of 15 degrees forces several strips on a narrow shot, so strips off the horizon
        // are compared too. The uneven reduction keeps strip pixels from falling on source pixels.
        finder.GenerateStrips(15, 16, 1.7);
        ASSERT_GE(finder.GetStripCount(), 2) << "lens " << lens;
        int compared = 0;
        int invalid = 0;
        for (int strip = 0; strip < finder.GetStripCount(); ++strip)
        {
            const TvkWarpImageParams stripDescription = StripDescription(finder, strip);
            // Sampling every 7th row and 11th column keeps the run short while still reaching all
            // parts of a strip.
            for (int r = 0; r < finder.GetStrip(strip).GetHeight(); r += 7)
                for (int c = 0; c < finder.GetStrip(strip).GetWidth(); c += 11)
                {
                    double x = 0;
                    double y = 0;
                    const bool valid = finder.StripToImage(c, r, strip, x, y);
                    double warpedX = 0;
                    double warpedY = 0;
                    ASSERT_TRUE(MapPoint(stripDescription, source, c, r, warpedX, warpedY));
                    EXPECT_NEAR(x + 0.5, warpedX, 0.01) << "lens " << lens << " strip " << strip << " at " << c << ", " << r;
                    EXPECT_NEAR(y + 0.5, warpedY, 0.01) << "lens " << lens << " strip " << strip << " at " << c << ", " << r;
                    // Valid means exactly that the position lies inside the bitmap. The
                    // coordinates are filled in for invalid positions too, which is why the
                    // comparison above can cover them.
                    EXPECT_EQ(valid, x >= 0 && x < 1200 && y >= 0 && y < 900);
                    ++compared;
                    invalid += !valid;
                }
        }
        EXPECT_GT(compared, 1000);
        // Makes sure both answers occurred; otherwise the check of the flag would have tested one
        // side only.
        EXPECT_GT(invalid, 0) << "the strip corners lie outside the image";
    }
}

TEST(ImageCornerFinder, PixelsOutsideTheCropOrBitmapAreInvalid)
{
    const cornertest::CoverageOnlyWarps warps;
    TvkWarpImageParams description = Description(vkwpRectilinear, 60, 300, 200);
    // The crop from 50 to 250 leaves 200 by 200 pixels, so the image is 60 degrees high and one
    // strip is enough.
    description.cropLeft = 50;
    description.cropRight = 250;
    TacpImageCornerFinder finder(Bitmap(300, 200), description);
    finder.GenerateStrips(65, 4, 1);
    ASSERT_EQ(finder.GetStripCount(), 1);
    double x = 0;
    double y = 0;
    const TvkMemBitmap& strip = finder.GetStrip(0);
    EXPECT_TRUE(finder.StripToImage(strip.GetWidth() / 2, strip.GetHeight() / 2, 0, x, y));
    // The crop's centre is 150 in continuous coordinates, which is pixel index 149.5. A strip of
    // even width has no pixel right on its centre, hence the tolerance of half a pixel.
    EXPECT_NEAR(x, 149.5, 0.501) << "half a strip pixel from the crop centre at most";
    EXPECT_FALSE(finder.StripToImage(strip.GetWidth() / 2, 0, 0, x, y)) << "above the crop";
    EXPECT_LT(y, 0);

    TvkWarpImageParams wider = Description(vkwpRectilinear, 60, 300, 200);
    // The description speaks of 300 columns but the bitmap has 200, so a position can be inside
    // the crop and still have no pixel behind it.
    TacpImageCornerFinder beyondBitmap(Bitmap(200, 200), wider);
    beyondBitmap.GenerateStrips(65, 4, 1);
    EXPECT_FALSE(beyondBitmap.StripToImage(beyondBitmap.GetStrip(0).GetWidth() - 20,
                                           beyondBitmap.GetStrip(0).GetHeight() / 2, 0, x, y));
    EXPECT_GT(x, 200);
    EXPECT_LT(x, 300) << "inside the crop, outside the bitmap";
}

TEST(ImageCornerFinder, RefusesDescriptionsWithoutAUsableFieldOfView)
{
    const cornertest::CoverageOnlyWarps warps;
    struct Case
    {
        TvkWarpProjection lens;
        double hfov;
        double cropRight;
        const char* message;
    };
    // A rectilinear image cannot reach 180 degrees, as the tangent of half the angle has no finite
    // value there. The cases with a bad crop still report the field of view, so a message naming
    // 90 can come from a crop that is empty, not a number or absurdly wide.
    const Case cases[] = {
        {vkwpRectilinear, NAN, 300, "无效的视场: nan"},
        {vkwpRectilinear, INFINITY, 300, "无效的视场: inf"},
        {vkwpFullFrameFisheye, 0, 300, "无效的视场: 0"},
        {vkwpCircularFisheye, -30, 300, "无效的视场: -30"},
        {vkwpRectilinear, 180, 300, "无效的视场: 180"},
        {vkwpRectilinear, 90, 0.5, "无效的视场: 90"},
        {vkwpRectilinear, 90, NAN, "无效的视场: 90"},
        {vkwpRectilinear, 90, 1e300, "无效的视场: 90"},
        {vkwpFullFrameFisheye, 1e300, 300, "无效的视场: 1e+300"},
        {vkwpCylindrical, 90, 300, "镜头类型不被支持"},
    };
    for (const Case& c : cases)
    {
        TvkWarpImageParams description = Description(c.lens, c.hfov, 300, 200);
        description.cropRight = c.cropRight;
        TacpImageCornerFinder finder(Bitmap(300, 200), description);
        EXPECT_EQ(MessageOf([&] { finder.GenerateStrips(65, 16, 1); }), c.message) << c.hfov << ", " << c.cropRight;
        // A refusal must leave no strips behind.
        EXPECT_EQ(finder.GetStripCount(), 0);
    }
    TacpImageCornerFinder tooFine(Bitmap(300, 200), Description(vkwpRectilinear, 90, 300, 200));
    // The reduction divides the strips' resolution, so a tiny value asks for enormous bitmaps.
    // Both must end in the size message, not in an overflow or a huge allocation.
    for (double reduction : {1e-300, 1e-7})
        EXPECT_EQ(MessageOf([&] { tooFine.GenerateStrips(65, 16, reduction); }), "位图尺寸太大") << reduction;
}

// A crop far beyond its bitmap would give strips of many gigapixels that show nothing but the
// few source pixels; such a description is refused before any strip exists. A fisheye circle
// somewhat larger than its frame still gets its strips.
TEST(ImageCornerFinder, RefusesCropsFarBeyondTheBitmap)
{
    const cornertest::CoverageOnlyWarps warps;
    struct Case
    {
        TvkWarpProjection lens;
        double cropLeft;
        double cropRight;
        double cropBottom;
    };
    // The bitmap is 30 by 20. The first crop alone would be 7 gigapixels. The second is only 20
    // rows high, but 10,000,000 columns over 50 degrees are 200,000 pixels per degree, which is
    // too fine for any strip.
    const Case cases[] = {
        {vkwpRectilinear, 0, 1e5, 7e4},
        {vkwpFullFrameFisheye, 0, 1e7, 20},
        {vkwpCircularFisheye, -1e9, 30, 1e5},
        {vkwpRectilinear, 0, 1e9, 1e9},
    };
    for (const Case& c : cases)
    {
        TvkWarpImageParams description = Description(c.lens, 50, 30, 20);
        description.cropLeft = c.cropLeft;
        description.cropRight = c.cropRight;
        description.cropBottom = c.cropBottom;
        TacpImageCornerFinder finder(Bitmap(30, 20), description);
        EXPECT_EQ(MessageOf([&] { finder.GenerateStrips(65, 16, 1); }), "位图尺寸太大")
            << c.cropLeft << ".." << c.cropRight;
        EXPECT_EQ(finder.GetStripCount(), 0);
    }
    // The circle is 400 by 400 around a 300 by 200 frame, so 180 degrees across are also 180
    // degrees high. Divided by 65 that is 2.8, which gives three strips.
    TvkWarpImageParams circle = Description(vkwpCircularFisheye, 180, 300, 200);
    circle.cropLeft = -50;
    circle.cropRight = 350;
    circle.cropTop = -100;
    circle.cropBottom = 300;
    TacpImageCornerFinder fisheye(Bitmap(300, 200), circle);
    fisheye.GenerateStrips(65, 16, 1);
    EXPECT_EQ(fisheye.GetStripCount(), 3);
}
