// The geometry of one image: its description for the warper and back, the project values it
// takes, its resolution and its upright rotation.
#include "ProjectTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace
{
// NaN compares unequal even to itself, so tests that store it check the field with std::isnan
// rather than EXPECT_EQ.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

TEST(ImageWarpParams, DescribeTheImage)
{
    TorxProject p(false);
    AddImages(p, 1);
    TorxImage& image = *p.images[0];
    image.yaw = 10, image.pitch = -20, image.roll = 30;
    image.lens.hfov = 75;
    image.lens.a = 0.01, image.lens.b = -0.02, image.lens.c = 0.03;
    image.lens.lensType = 3;
    image.shift = {4, -5};
    image.shear = {0.001, -0.002};
    image.viewpoint = {1, 2, 3, 4, 5};
    // The crop is set here as x, y, width and height but is expected below as edges: 300 + 2400 =
    // 2700 on the right and 150 + 1650 = 1800 at the bottom.
    image.SetCropPixelRect({300, 150, 2400, 1650});
    TvkWarpImageParams params;
    // A value that GetWarpParams has to overwrite: the check for 0 below would fail if the call
    // left this field as it found it.
    params.compression1 = 7;
    image.GetWarpParams(params);
    EXPECT_EQ(params.projection, vkwpFullFrameFisheye);
    EXPECT_EQ(std::tie(params.width, params.height), std::make_tuple(4000.0, 3000.0));
    EXPECT_EQ(std::tie(params.yaw, params.pitch, params.roll), std::make_tuple(10.0, -20.0, 30.0));
    EXPECT_EQ(std::tie(params.hfov, params.lensA, params.lensB, params.lensC), std::make_tuple(75.0, 0.01, -0.02, 0.03));
    EXPECT_EQ(std::tie(params.shiftD, params.shiftE, params.shearG, params.shearT),
              std::make_tuple(4.0, -5.0, 0.001, -0.002));
    EXPECT_EQ(std::tie(params.viewpointOffsetX, params.viewpointOffsetZ, params.viewpointLogDistance,
                       params.viewpointYaw, params.viewpointPitch),
              std::make_tuple(1.0, 2.0, 3.0, 4.0, 5.0));
    EXPECT_EQ(std::tie(params.cropLeft, params.cropTop, params.cropRight, params.cropBottom),
              std::make_tuple(300.0, 150.0, 2700.0, 1800.0));
    EXPECT_EQ(params.compression1, 0.0);
    // Type 9 lies outside the 0 to 4 used elsewhere in these tests. The same params object is
    // filled again, so the fisheye projection from the first call must be replaced.
    image.lens.lensType = 9;
    image.GetWarpParams(params);
    EXPECT_EQ(params.projection, vkwpEquirectangular);
}

TEST(ImageWarpParams, ReadBackChangesNothing)
{
    // A fixed seed makes the sequence the same on each run with one standard library, so the case
    // number in a failure message can be reproduced.
    std::mt19937 random(5);
    const auto real = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    TorxProject p(false);
    AddImages(p, 1);
    TorxImage& image = *p.images[0];
    for (int i = 0; i < 300; ++i)
    {
        image.width = pick(1, 8000);
        // Cases 2, 5, 8 and so on are square, which independent random sizes would hardly ever
        // produce.
        image.height = i % 3 == 2 ? image.width : pick(1, 8000);
        image.lens.lensType = pick(0, 4);
        for (double* field : {&image.yaw, &image.pitch, &image.roll, &image.lens.a, &image.lens.b, &image.lens.c,
                              &image.shift.first, &image.shift.second, &image.shear.first, &image.shear.second})
            *field = real(-100, 100);
        image.lens.hfov = real(1, 360);
        for (double& value : image.viewpoint)
            value = real(-1, 1);
        // The corner is at most width - 1 and height - 1, and the size at most what remains, so
        // the crop holds at least one pixel and stays inside the image. With a width of 1, x can
        // only be 0 and the crop width 1.
        const int x = pick(0, image.width - 1), y = pick(0, image.height - 1);
        image.SetCropPixelRect({x, y, pick(1, image.width - x), pick(1, image.height - y)});
        TvkWarpImageParams params;
        image.GetWarpParams(params);
        // Created after the random values are written, so that its keys come from
        // SetFromWarpParams alone. A value altered by the trip to doubles and back would appear
        // here as a changed field.
        KeySpy spy(image);
        image.SetFromWarpParams(params);
        ASSERT_TRUE(spy.keys.empty()) << "case " << i << ", " << spy.keys.size() << " fields changed";
    }
}

TEST(ImageWarpParams, SetTakesEveryValueAndAnyOtherCodeIsEquirectangular)
{
    TorxProject p(false);
    AddImages(p, 1);
    TorxImage& image = *p.images[0];
    TvkWarpImageParams params;
    // Fractional sizes show how the integer fields are filled: 1999.5 becomes 2000 and 1000.4
    // becomes 1000.
    params.width = 1999.5;
    params.height = 1000.4;
    // A projection code that the image has no lens type for; it is expected to end as lens type 4.
    params.projection = static_cast<TvkWarpProjection>(11);
    params.yaw = 1, params.pitch = 2, params.roll = 3, params.hfov = 40;
    params.cropLeft = 10.4, params.cropTop = 20.6, params.cropRight = 100.5, params.cropBottom = 200;
    image.SetFromWarpParams(params);
    EXPECT_EQ(std::tie(image.width, image.height, image.lens.lensType), std::make_tuple(2000, 1000, 4));
    EXPECT_EQ(std::tie(image.yaw, image.pitch, image.roll, image.lens.hfov), std::make_tuple(1.0, 2.0, 3.0, 40.0));
    // The edges come back as a position and size: 20.6 becomes 21, and 200 - 21 gives the height
    // 179. The width 90 agrees with 100.5 - 10.4 = 90.1 rounded; taking the right edge up to 101
    // would make it 91.
    EXPECT_EQ(image.GetCropPixelRect(), (TvkRect{10, 21, 90, 179}));
}

TEST(ImageGlobalValues, TakeTheGroupsTheImageDoesNotOwn)
{
    // A live project's image writes under the project's write lock as well.
    for (const bool live : {false, true})
    {
        SCOPED_TRACE(live ? "live project" : "working copy");
        TorxProject p(live);
        AddImages(p, 1);
        TorxImage& image = *p.images[0];
        p.lens.hfov = 33;
        p.lens.theoreticalHfov = 31;
        p.shift = {1, 2};
        p.shear = {3, 4};
        p.crop = TorxCropRect{true, 0.1, 0.9, 0.1, 0.5, 0, 0, 0.5};
        // With its own shift, the image must keep {9, 9} although the project holds {1, 2}. The
        // crop, lens and shear are not marked as its own, so they follow the project.
        image.ownShift = true;
        image.shift = {9, 9};
        KeySpy spy(image);
        image.CopyGlobalValues(p);
        EXPECT_EQ(image.crop, p.crop);
        EXPECT_EQ(image.shift, (TorxParamPair{9, 9}));
        EXPECT_EQ(image.lens.hfov, 33);
        EXPECT_EQ(image.lens.theoreticalHfov, 31);
        EXPECT_EQ(image.shear, p.shear);
        // The comparison is exact, including the order: crop, lens, then shear. A key for the
        // shift would mean that the image's own group had been touched.
        EXPECT_EQ(spy.keys, (std::vector<const void*>{&image.crop, &image.lens.hfov, &image.lens.theoreticalHfov,
                                                      &image.shear.first, &image.shear.second}));
        // Whatever write lock the copy takes must be given back by the time it returns.
        EXPECT_EQ(p.GetLockCounts().writeDepth, 0);
    }
}

TEST(ImageGlobalValues, ANaNCopiedOnceIsNotCopiedAgain)
{
    TorxProject p(false);
    AddImages(p, 2);
    p.lens.hfov = kNaN;
    p.crop.left = kNaN;
    p.shift.first = kNaN;
    // This first pass puts the NaN values into the images. The second copy below then meets NaN on
    // both sides, where a plain != would report a change every time and notify listeners for
    // nothing.
    p.SyncLinkedImageValues();
    for (auto& image : p.images)
    {
        EXPECT_TRUE(std::isnan(image->lens.hfov));
        EXPECT_TRUE(std::isnan(image->crop.left));
        KeySpy spy(*image);
        image->CopyGlobalValues(p);
        EXPECT_TRUE(spy.keys.empty());
    }
}

struct ResolutionCase
{
    const char* name;
    int lensType;
    double hfov;
    int width;
    double expected;
};

class ImageResolution : public testing::TestWithParam<ResolutionCase>
{
};

TEST_P(ImageResolution, AtTheCentre)
{
    const ResolutionCase& c = GetParam();
    TorxProject p(false);
    AddImages(p, 1);
    TorxImage& image = *p.images[0];
    image.width = c.width;
    image.lens.lensType = c.lensType;
    image.lens.hfov = c.hfov;
    // The tolerance is relative for results above 1 and absolute below, so the cases that expect 0
    // still have a usable bound.
    EXPECT_NEAR(image.GetPixelsPerDegree(), c.expected, 1e-9 * std::max(1.0, c.expected));
}

const double kPi = 3.14159265358979323846;

INSTANTIATE_TEST_SUITE_P(
    Lenses, ImageResolution,
    testing::Values(ResolutionCase{"rectilinear", 0, 90, 4000, 2000 * kPi / 180},
                    ResolutionCase{"fisheye", 2, 180, 3600, 20}, ResolutionCase{"equirectangular", 4, 360, 7200, 20},
                    ResolutionCase{"no_fov", 0, 0, 4000, 0}, ResolutionCase{"nan_fov", 0, kNaN, 4000, 0},
                    ResolutionCase{"infinite_fov", 2, kInf, 4000, 0}, ResolutionCase{"no_width", 0, 90, 0, 0}),
    CaseName());

struct UprightCase
{
    double roll;
    int expected;
};

class UprightRotation : public testing::TestWithParam<UprightCase>
{
};

TEST_P(UprightRotation, OfALevelImageFollowsItsRoll)
{
    TorxProject p(false);
    AddImages(p, 1);
    p.images[0]->roll = GetParam().roll;
    EXPECT_EQ(p.images[0]->GetUprightRotation(), GetParam().expected) << GetParam().roll;
}

// Rolls of 44 and 46 lie on either side of the change from 0 to 90. Negative rolls are wrapped, so
// -90 gives 270, and -400 + 360 = -40 is still nearest to 0. A roll that is not finite gives 0.
INSTANTIATE_TEST_SUITE_P(Rolls, UprightRotation,
                         testing::Values(UprightCase{0, 0}, UprightCase{44, 0}, UprightCase{46, 90},
                                         UprightCase{90, 90}, UprightCase{180, 180}, UprightCase{-90, 270},
                                         UprightCase{-44, 0}, UprightCase{-400, 0}, UprightCase{-500, 270},
                                         UprightCase{1e300, 0}, UprightCase{kNaN, 0}, UprightCase{kInf, 0},
                                         UprightCase{-kInf, 0}));

TEST(UprightRotation, OfASteepImageIsWhatTheLevelImagesAgreeOn)
{
    TorxProject p(false);
    AddImages(p, 4);
    TorxImage& steep = *p.images[0];
    steep.pitch = -75;
    steep.roll = 180;
    p.images[1]->roll = 90;
    p.images[2]->roll = 95;
    // A pitch of 60 already counts as steep, so this image's roll of 0 has no vote. Images 1 and
    // 2, with rolls of 90 and 95, both stand for 90, which overrides the steep image's own 180.
    p.images[3]->pitch = 60;
    p.images[3]->roll = 0;
    EXPECT_EQ(steep.GetUprightRotation(), 90);
    // Now the level images disagree, one for 90 and one for 0, so the steep image falls back on
    // its own roll of 180.
    p.images[2]->roll = 0;
    EXPECT_EQ(steep.GetUprightRotation(), 180);
    // No level image is left, since -60 is as steep as 60, and the image's own roll decides again.
    p.images[1]->pitch = 89;
    p.images[2]->pitch = -60;
    EXPECT_EQ(steep.GetUprightRotation(), 180);
}
}
