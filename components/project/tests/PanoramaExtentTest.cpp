// The panorama's extent: yaw and pitch limits, the fitted field of view, centring and the
// images' rectangles in the output panorama.
#include "ProjectTestSupport.h"
#include "RecordTestSupport.h"
#include "TorxProject.h"

#include "TvkPointMapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace
{
// Fills projects from short tables of image shapes and checks the angles and rectangles that the
// project works out from them. AddImages turns each ImageShape into a project image; the tests
// then ask for the yaw and pitch limits, fit the field of view, centre the panorama or request the
// images' rectangles. The expected limits are plain arithmetic on yaw, pitch and half the field of
// view, with special cases at the seam and the poles. The rectangles are checked differently, by
// mapping a grid of points from each image into the panorama. NaN serves both as bad input and as
// a start value that a result must overwrite.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// 2 atan(0.75 tan 20°) in degrees (numpy): the vertical field of view of a 1200 x 900
// rectilinear image 40 degrees wide.
constexpr double kRowVfov = 30.53694326276509;

// The tables fill these fields by position, so their order matters: {0, 0, 90} is a roll of 90
// degrees, and {0, 0, 0, kNaN} spoils only the field of view. What a table leaves out falls back
// to a level rowA image.
struct ImageShape
{
    double yaw;
    double pitch = 0;
    double roll = 0;
    double hfov = 40;
    int width = 1200;
    int height = 900;
    int lensType = 0;
};

// The four images of the rowA test set: 1200 x 900, 40 degrees wide, in a row.
const std::vector<ImageShape> kRowA = {{-30}, {-10}, {10}, {30}};

// Images are appended, so a project that already has some keeps them in front.
void AddImages(TorxProject& p, const std::vector<ImageShape>& shapes)
{
    for (const ImageShape& shape : shapes)
    {
        TorxImage* image = p.AppendImage();
        image->yaw = shape.yaw;
        image->pitch = shape.pitch;
        image->roll = shape.roll;
        image->lens.hfov = shape.hfov;
        image->lens.lensType = shape.lensType;
        image->width = shape.width;
        image->height = shape.height;
    }
}

// Expected limits in degrees. yawMax may pass 180 when the images cross the seam, so that yawMin
// stays below yawMax.
struct BoundsCase
{
    const char* name;
    std::vector<ImageShape> images;
    double yawMin;
    double yawMax;
    double pitchMin;
    double pitchMax;
};

// Twelve images from -180 to 150 in steps of 30; at 40 degrees wide, neighbours overlap by 10 and
// no gap is left.
std::vector<ImageShape> FullRing()
{
    std::vector<ImageShape> ring;
    for (int yaw = -180; yaw < 180; yaw += 30)
        ring.push_back({static_cast<double>(yaw)});
    return ring;
}

// The extra image goes after a good row, so if it is ignored the limits must be those of the row
// alone.
std::vector<ImageShape> RowAWith(const ImageShape& extra)
{
    std::vector<ImageShape> images = kRowA;
    images.push_back(extra);
    return images;
}

// Across the seam, 170 - 45 = 125 and -170 + 360 + 45 = 235. A yaw of -620 is 100 after two turns.
// A roll of 90 swaps the image's two fields of view, a roll of 180 does not. Pitch stops at the
// poles: 80 + 15.27 = 95.27 becomes 90. The image with zero field of view sits at yaw 100, where
// it would stretch the row if it were counted. Without a usable image the yaw limits are the full
// turn and both pitch limits are 0.
const BoundsCase kBoundsCases[] = {
    {"NoImages", {}, -180, 180, 0, 0},
    {"RowA", kRowA, -50, 50, -kRowVfov / 2, kRowVfov / 2},
    {"AcrossTheSeam", {{-170, 0, 0, 90, 1000, 1000}, {170, 0, 0, 90, 1000, 1000}}, 125, 235, -45, 45},
    {"SingleNarrowImage", {{100, 0, 0, 10, 1000, 1000}}, 95, 105, -5, 5},
    {"YawOutsideOneTurn", {{-620, 0, 0, 10, 1000, 1000}}, 95, 105, -5, 5},
    {"FullRing", FullRing(), -180, 180, -kRowVfov / 2, kRowVfov / 2},
    {"OnItsSide", {{0, 0, 90}}, -kRowVfov / 2, kRowVfov / 2, -20, 20},
    {"UpsideDownIsNotOnItsSide", {{0, 0, 180}}, -20, 20, -kRowVfov / 2, kRowVfov / 2},
    {"PitchClampedUp", {{0, 80}}, -20, 20, 80 - kRowVfov / 2, 90},
    {"PitchClampedDown", {{0, -85}}, -20, 20, -90, -85 + kRowVfov / 2},
    {"NaNYawIgnored", RowAWith({kNaN}), -50, 50, -kRowVfov / 2, kRowVfov / 2},
    {"NaNFieldOfViewIgnored", RowAWith({0, 0, 0, kNaN}), -50, 50, -kRowVfov / 2, kRowVfov / 2},
    {"InfiniteRollIgnored", RowAWith({0, 0, std::numeric_limits<double>::infinity()}), -50, 50, -kRowVfov / 2,
     kRowVfov / 2},
    {"ZeroFieldOfViewIgnored", RowAWith({100, 0, 0, 0}), -50, 50, -kRowVfov / 2, kRowVfov / 2},
    {"OnlyIgnoredImages", {{kNaN}}, -180, 180, 0, 0},
};

class PanoramaBounds : public testing::TestWithParam<BoundsCase>
{
};

TEST_P(PanoramaBounds, YawAndPitchLimits)
{
    const BoundsCase& c = GetParam();
    TorxProject p(false);
    AddImages(p, c.images);
    // NaN fails every EXPECT_NEAR, so a limit that GetPanoramaBounds leaves unwritten cannot pass.
    double yawMin = kNaN, yawMax = kNaN, pitchMin = kNaN, pitchMax = kNaN;
    p.GetPanoramaBounds(yawMin, yawMax, pitchMin, pitchMax);
    EXPECT_NEAR(yawMin, c.yawMin, 1e-9);
    EXPECT_NEAR(yawMax, c.yawMax, 1e-9);
    EXPECT_NEAR(pitchMin, c.pitchMin, 1e-9);
    EXPECT_NEAR(pitchMax, c.pitchMax, 1e-9);
    // The call must have given back its read lock on the project.
    EXPECT_EQ(p.GetLockCounts().activeReaders, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, PanoramaBounds, testing::ValuesIn(kBoundsCases), CaseName());

TEST(FitFieldOfView, RowAFitsTheReferencePanorama)
{
    TorxProject p(false);
    AddImages(p, kRowA);
    p.outputSettings.projection = 2;
    // The return value tells whether a setting changed. The row spans -50 to 50, so hfov comes out
    // at 100; repeating the fit finds nothing left to change and gives false.
    EXPECT_TRUE(p.FitFieldOfView(true, true));
    EXPECT_NEAR(p.outputSettings.hfov, 100, 1e-9);
    EXPECT_NEAR(p.outputSettings.vfov, kRowVfov, 1e-9);
    EXPECT_FALSE(p.FitFieldOfView(true, true));
}

TEST(FitFieldOfView, OnlyTheChosenDirection)
{
    TorxProject p(false);
    AddImages(p, kRowA);
    p.outputSettings.projection = 2;
    // The first flag is for the horizontal direction, the second for the vertical one.
    EXPECT_TRUE(p.FitFieldOfView(false, true));
    EXPECT_EQ(p.outputSettings.hfov, 100);
    EXPECT_NEAR(p.outputSettings.vfov, kRowVfov, 1e-9);
}

TEST(FitFieldOfView, NothingWithoutImages)
{
    TorxProject p(false);
    // The spy is attached before the calls, so a change reported by either of them would show up
    // in its keys.
    KeySpy spy(p);
    EXPECT_FALSE(p.FitFieldOfView(true, true));
    p.CenterPanorama(true, true);
    EXPECT_TRUE(spy.keys.empty());
    EXPECT_EQ(p.outputSettings.hfov, 100);
}

TEST(FitFieldOfView, NearlyAllTheWayRoundIsAFullTurnCappedByTheProjection)
{
    // An equirectangular source 342 degrees wide: a half-width of 171.
    const struct
    {
        // The projection sets the cap: the same full turn is kept at 360, or cut to 160 or 180.
        // The height stays at 10 degrees in each case, since 342 * 100 / 3420 = 10.
        int projection;
        double hfov;
        double vfov;
    } cases[] = {{2, 360, 10}, {0, 160, 10}, {9, 180, 10}};
    for (const auto& c : cases)
    {
        TorxProject p(false);
        AddImages(p, {{0, 0, 0, 342, 3420, 100, 4}});
        p.outputSettings.projection = c.projection;
        p.FitFieldOfView(true, true);
        EXPECT_NEAR(p.outputSettings.hfov, c.hfov, 1e-9) << c.projection;
        EXPECT_NEAR(p.outputSettings.vfov, c.vfov, 1e-9) << c.projection;
    }
}

TEST(FitFieldOfView, NearlyPoleToPoleIsHalfATurn)
{
    TorxProject p(false);
    // The square source is 172 degrees high as well as wide, so it reaches 86 degrees up and down
    // and is rounded out to the poles.
    AddImages(p, {{0, 0, 0, 172, 1720, 1720, 4}});
    p.outputSettings.projection = 2;
    p.FitFieldOfView(true, true);
    EXPECT_NEAR(p.outputSettings.vfov, 180, 1e-9);
}

TEST(CenterPanorama, MovesTheMiddleToTheCentre)
{
    // Yaws 20 and 60 have their middle at 40, which gives -20 and 20. Pitches 10 and 30 have
    // theirs at 20. Yaw -150 counts as 210 next to 170, so the middle is 190 and not 10, and the
    // pair again ends at -20 and 20.
    const struct
    {
        std::vector<ImageShape> images;
        std::vector<std::pair<double, double>> centred; // yaw, pitch
    } cases[] = {
        {{{20}, {60}}, {{-20, 0}, {20, 0}}},
        {{{0, 10}, {0, 30}}, {{0, -10}, {0, 10}}},
        {{{170}, {-150}}, {{-20, 0}, {20, 0}}},
    };
    for (const auto& c : cases)
    {
        TorxProject p(true);
        AddImages(p, c.images);
        // The flag has to be set beforehand, or the check after centring would show nothing.
        EXPECT_TRUE(p.hasBeenOptimized);
        p.CenterPanorama(true, true);
        for (size_t i = 0; i < c.centred.size(); ++i)
        {
            EXPECT_NEAR(p.images[i]->yaw, c.centred[i].first, 1e-9) << i;
            EXPECT_NEAR(p.images[i]->pitch, c.centred[i].second, 1e-9) << i;
        }
        // Turning the whole panorama keeps the alignment.
        EXPECT_TRUE(p.hasBeenOptimized);
    }
}

TEST(CenterPanorama, OnlyTheChosenDirection)
{
    TorxProject p(false);
    AddImages(p, {{20, 10}, {60, 10}});
    // Both images have pitch 10, so centring vertically as well would have moved them to 0.
    p.CenterPanorama(true, false);
    EXPECT_NEAR(p.images[0]->yaw, -20, 1e-6);
    EXPECT_NEAR(p.images[0]->pitch, 10, 1e-6);
}

struct ImageBoundsCase
{
    const char* name;
    std::vector<ImageShape> images;
};

// Pitch and roll tilt the image borders in the panorama, so the extremes need not lie at the
// corners; the fisheye cases add lenses whose picture edge is curved or whose view reaches 180
// degrees.
const ImageBoundsCase kImageBoundsCases[] = {
    {"RowA", kRowA},
    {"Turned", {{15, 20, 30}, {-25, -10, -80}}},
    {"FullFrameFisheye", {{0, 0, 0, 150, 1200, 900, 3}, {40, 30, 10, 180, 900, 1200, 3}}},
    {"CircularFisheye", {{-20, -5, 0, 180, 1000, 1000, 2}}},
};

class ImageBounds : public testing::TestWithParam<ImageBoundsCase>
{
};

// Every border point of each image that lands in the panorama lies inside its rectangle.
TEST_P(ImageBounds, HoldEveryMappedBorderPoint)
{
    TorxProject p(false);
    AddImages(p, GetParam().images);
    // 2400 pixels for 100 degrees and 1200 for 50 make 24 pixels per degree in both directions.
    SetEquirectangularOutput(p, 100, 50, 2400, 1200);
    std::vector<int> indices;
    for (size_t i = 0; i < p.images.size(); ++i)
        indices.push_back(static_cast<int>(i));
    // GetImageBounds appends to the list: the entry already there must survive, and the rectangle
    // of image i is found at i + 1.
    std::vector<TvkRect> rects{{1, 2, 3, 4}};
    p.GetImageBounds(indices, rects);
    ASSERT_EQ(rects.size(), p.images.size() + 1);
    EXPECT_EQ(rects[0], (TvkRect{1, 2, 3, 4}));

    TvkWarpImageParams panorama;
    p.GetPanoramaGeometry(panorama, false);
    int checked = 0;
    for (size_t i = 0; i < p.images.size(); ++i)
    {
        const TvkRect& rect = rects[i + 1];
        TvkWarpImageParams image;
        p.images[i]->GetWarpParams(image);
        const double w = p.images[i]->width;
        const double h = p.images[i]->height;
        // A grid over the whole image, its border included.
        constexpr int kSteps = 40;
        for (int row = 0; row <= kSteps; ++row)
            for (int column = 0; column <= kSteps; ++column)
            {
                const double x = w * column / kSteps;
                const double y = h * row / kSteps;
                double px, py;
                // The last grid column lies at x = w, just past the last pixel, so the crop test
                // gets w - 0.5 while the true border point is mapped. px and py are read only
                // after MapPoint has succeeded, because they have no value before that. Points
                // that land outside the panorama are skipped.
                if (!image.IsInsideCrop(std::min(x, w - 0.5), std::min(y, h - 0.5)) ||
                    !MapPoint(image, panorama, x, y, px, py) || px < 0 || py < 0 || px >= 2400 || py >= 1200)
                    continue;
                ++checked;
                EXPECT_GE(px, rect.x) << i << " " << x << " " << y;
                EXPECT_LE(px, rect.x + rect.width) << i << " " << x << " " << y;
                EXPECT_GE(py, rect.y) << i << " " << x << " " << y;
                EXPECT_LE(py, rect.y + rect.height) << i << " " << x << " " << y;
            }
    }
    // Guards against a pass in which nearly every point was skipped.
    EXPECT_GT(checked, 100);
}

INSTANTIATE_TEST_SUITE_P(Cases, ImageBounds, testing::ValuesIn(kImageBoundsCases), CaseName());

TEST(ImageBounds, InvalidIndexIsAnAssertion)
{
    TorxProject p(false);
    AddImages(p, kRowA);
    std::vector<TvkRect> rects;
    // The row has images 0 to 3, so 4 is the first index out of range.
    EXPECT_TRUE(ThrownMessage([&] { p.GetImageBounds({4}, rects); }).StartsWith(U("声明失败")));
    // The read lock must be released even when the call ends with an exception.
    EXPECT_EQ(p.GetLockCounts().activeReaders, 0);
}

TEST(ImageVerticalFov, OfTheCrop)
{
    TorxProject p(false);
    AddImages(p, {{0}});
    TorxImage& image = *p.images[0];
    EXPECT_NEAR(image.GetVerticalFov(), kRowVfov, 1e-9);
    image.crop.enabled = true;
    image.crop.left = 0;
    image.crop.right = 1;
    image.crop.top = 0;
    // Crop values are fractions of the 1200 pixel width here, not of the height: 0.375 * 1200 =
    // 450.
    image.crop.bottom = 0.375; // 450 of 900 pixels
    // Only the height of the crop counts, not that it sits at the top: 450 / 1200 = 0.375 takes
    // the place of 0.75, giving about 15.5 degrees.
    EXPECT_NEAR(image.GetVerticalFov(), 2 * std::atan(0.375 * std::tan(20 * std::numbers::pi / 180)) * 180 / std::numbers::pi, 1e-9);
    // An image of zero width has no scale from pixels to angles, and the result must be 0 rather
    // than NaN.
    image.width = 0;
    image.crop.enabled = false;
    EXPECT_EQ(image.GetVerticalFov(), 0);
}
}
