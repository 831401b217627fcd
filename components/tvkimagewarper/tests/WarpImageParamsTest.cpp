// The warper's picture description: defaults, crop rectangles, rescaling, the projection
// code table and the angle helpers.
#include "TvkWarpImageParams.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <numbers>
#include <tuple>
#include <type_traits>

namespace
{
// Checks the picture record and its angle helpers mostly through tables of inputs and expected
// results worked out by hand. Whole records are compared through a tuple of references to their
// fields, which also serves to fill a record with distinct values. The crop is stored as four
// edges in double, while the rectangles compared with it hold a corner and a size in int. Units
// differ between helpers: normalizing and the angular extent work in degrees, vector conversion in
// radians, and the tilt takes its angle in degrees but the direction in radians.
constexpr double pi = std::numbers::pi;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Every field, for comparing whole records: their bytes cannot be compared, since the padding
// after the projection code holds whatever the memory held before.
template <class Params>
auto Fields(Params& p)
{
    // A field added to the record changes its size and must join the list.
    static_assert(sizeof(TvkWarpImageParams) == 25 * sizeof(double));
    // The tuple refers to the fields of p instead of copying them, so assigning through it changes
    // the record, and it must not outlive p.
    return std::tie(p.width, p.height, p.projection, p.yaw, p.roll, p.pitch, p.lensA, p.lensB, p.lensC, p.shiftD,
                    p.shiftE, p.shearG, p.shearT, p.viewpointOffsetX, p.viewpointOffsetZ, p.viewpointLogDistance,
                    p.viewpointYaw, p.viewpointPitch, p.hfov, p.cropLeft, p.cropTop, p.cropRight, p.cropBottom,
                    p.compression1, p.compression2);
}

// Every field away from its default and from every other field, so that a copy that misses
// one of them shows.
TvkWarpImageParams Distinct()
{
    TvkWarpImageParams params;
    int value = 1;
    // The fold over the comma operator runs from left to right in tuple order: width becomes 1,
    // height 2, the projection code 3, and so on up to compression2 with 25. The cast is needed
    // because an int does not convert to the projection enum by itself.
    std::apply([&](auto&... field) { ((field = static_cast<std::remove_cvref_t<decltype(field)>>(value++)), ...); },
               Fields(params));
    return params;
}

// The arguments are edge coordinates, not sizes: Cropped(1, 2, 3, 4) is a crop of 2 by 2 pixels
// inside a picture of 1000 by 500.
TvkWarpImageParams Cropped(double left, double top, double right, double bottom)
{
    TvkWarpImageParams params;
    params.width = 1000;
    params.height = 500;
    params.cropLeft = left;
    params.cropTop = top;
    params.cropRight = right;
    params.cropBottom = bottom;
    return params;
}

TEST(WarpImageParams, NewRecordHasDefaults)
{
    const TvkWarpImageParams params;
    EXPECT_EQ(params.projection, vkwpRectilinear);
    EXPECT_EQ(params.hfov, 90);
    EXPECT_EQ(params.width, 0);
    EXPECT_EQ(params.height, 0);
    EXPECT_EQ(params.GetCropRect(), (TvkRect{0, 0, 0, 0}));
    EXPECT_FALSE(params.IsCropped());
    EXPECT_FALSE(params.HasViewpointCorrection());

    // Fields of several groups are moved off their defaults before the reset, and comparing all
    // fields then shows that nothing of them remains.
    TvkWarpImageParams changed = Cropped(1, 2, 3, 4);
    changed.yaw = changed.compression2 = changed.viewpointPitch = 7;
    changed.projection = vkwpMercator;
    changed.Reset();
    EXPECT_TRUE(Fields(changed) == Fields(params));
}

TEST(WarpImageParams, CropRectangles)
{
    // Edges are rounded first and subtracted afterwards. In the first case 9.5 becomes 10 and
    // 100.49 becomes 100, so the width is 90, whereas rounding the difference 90.99 would give 91.
    // In the last case the edges are clamped to the int range, and their distance, which no int
    // can hold, is clamped to INT_MAX as well.
    const struct
    {
        double left, top, right, bottom;
        TvkRect expected;
    } cases[] = {
        {9.5, 0.4, 100.49, 50.5, {10, 0, 90, 51}},
        {-0.7, -1.7, 10, 10, {0, -1, 10, 11}}, // toward zero: -0.2 gives 0, -1.2 gives -1
        {nan, 0, 5, 5, {0, 0, 5, 5}},           // NaN counts as 0
        {-1e300, 0, 1e300, 1e300, {INT_MIN, 0, INT_MAX, INT_MAX}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Cropped(c.left, c.top, c.right, c.bottom).GetCropRect(), c.expected) << c.left;

    TvkWarpImageParams params;
    params.SetCropRect({-5, 7, 20, 30});
    EXPECT_EQ(params.cropLeft, -5);
    EXPECT_EQ(params.cropTop, 7);
    // The far edges are corner plus size: -5 + 20 = 15 and 7 + 30 = 37.
    EXPECT_EQ(params.cropRight, 15);
    EXPECT_EQ(params.cropBottom, 37);
    params.SetCropRect({INT_MAX, 0, INT_MAX, 1});
    EXPECT_EQ(params.cropRight, 2.0 * INT_MAX); // no int overflow on the way
}

TEST(WarpImageParams, CropAndCopies)
{
    TvkWarpImageParams params = Cropped(0, 0, 1000, 500);
    EXPECT_FALSE(params.IsCropped());
    // One edge at a time is moved and then put back, so each edge has to count as a crop without
    // help from the others.
    for (double* edge : {&params.cropLeft, &params.cropTop, &params.cropRight, &params.cropBottom})
    {
        const double kept = *edge;
        *edge += 1;
        EXPECT_TRUE(params.IsCropped());
        *edge = kept;
    }
    params.cropLeft = 3;
    params.ResetCrop();
    EXPECT_FALSE(params.IsCropped());

    TvkWarpImageParams other = Cropped(1, 2, 3, 4);
    other.hfov = 33;
    params.CopySizeAndCrop(other);
    // The edges 1, 2, 3, 4 read back as corner (1, 2) and size 2 by 2. The field of view stays at
    // its default 90 although the other record has 33, because only size and crop are copied.
    EXPECT_EQ(params.GetCropRect(), (TvkRect{1, 2, 2, 2}));
    EXPECT_EQ(params.hfov, 90);
    const TvkWarpImageParams distinct = Distinct();
    TvkWarpImageParams copy;
    copy.Assign(distinct);
    EXPECT_TRUE(Fields(copy) == Fields(distinct));
}

TEST(WarpImageParams, InsideCrop)
{
    // The left and top edges belong to the crop, the right and bottom ones do not. For the
    // circular fisheye a circle around the centre (200, 250) applies as well: (101, 250) lies 99
    // away and is inside, (100, 299) lies about 111 away and is outside. The rectangle still cuts
    // the circle at the top and bottom. A NaN coordinate counts as outside.
    TvkWarpImageParams params = Cropped(100, 200, 300, 300); // 200 x 100
    const struct
    {
        TvkWarpProjection code;
        double x, y;
        bool inside;
    } cases[] = {
        {vkwpRectilinear, 100, 200, true},      {vkwpRectilinear, 300, 250, false},
        {vkwpRectilinear, 299.9, 299.9, true},  {vkwpRectilinear, 200, 300, false},
        {vkwpRectilinear, 100, 299, true},      {vkwpCircularFisheye, 100, 299, false}, // corner outside the circle
        {vkwpCircularFisheye, 200, 250, true},  {vkwpCircularFisheye, 101, 250, true},
        {vkwpCircularFisheye, 200, 199, false}, // inside the circle, above the crop rectangle
        {vkwpFullFrameFisheye, 100, 299, true}, {vkwpRectilinear, nan, 250, false},
    };
    for (const auto& c : cases)
    {
        params.projection = c.code;
        EXPECT_EQ(params.IsInsideCrop(c.x, c.y), c.inside) << c.code << " " << c.x << "," << c.y;
    }
}

TEST(WarpImageParams, RescaleFollowsEachAxis)
{
    // Non-uniform: horizontal values follow the width ratio, vertical ones the height ratio.
    TvkWarpImageParams params = Cropped(100, 50, 900, 450);
    params.shiftD = 10;
    params.shiftE = 20;
    params.shearG = 30;
    params.shearT = 40;
    params.yaw = 5;
    params.lensA = 0.1;
    params.hfov = 70;
    params.compression1 = 0.3;
    // The width halves and the height stays, so cropLeft, cropRight, shiftD and shearG halve while
    // cropTop, cropBottom, shiftE and shearT keep their values. Angles, lens coefficients and
    // compression do not depend on the pixel size and must not change.
    params.Rescale(500, 500);
    EXPECT_EQ(params.width, 500);
    EXPECT_EQ(params.height, 500);
    EXPECT_EQ(params.cropLeft, 50);
    EXPECT_EQ(params.cropRight, 450);
    EXPECT_EQ(params.cropTop, 50);
    EXPECT_EQ(params.cropBottom, 450);
    EXPECT_EQ(params.shiftD, 5);
    EXPECT_EQ(params.shiftE, 20);
    EXPECT_EQ(params.shearG, 15);
    EXPECT_EQ(params.shearT, 40);
    EXPECT_EQ(params.yaw, 5);
    EXPECT_EQ(params.lensA, 0.1);
    EXPECT_EQ(params.hfov, 70);
    EXPECT_EQ(params.compression1, 0.3);

    // Ratios are taken from the current size of 500 by 500, not the first one: shearG goes from 15
    // to 30 and shearT from 40 to 20. Factors of two are exact in double, which is why plain
    // equality works.
    params.Rescale(1000, 250);
    EXPECT_EQ(params.shearT, 20);
    EXPECT_EQ(params.shearG, 30);
}

TEST(WarpImageParams, ViewpointAndClearTransform)
{
    // Pointers to members let the loop set a single field of a fresh record, so each of the five
    // must switch the correction on alone.
    double TvkWarpImageParams::*viewpoint[] = {&TvkWarpImageParams::viewpointOffsetX, &TvkWarpImageParams::viewpointOffsetZ,
                                               &TvkWarpImageParams::viewpointLogDistance, &TvkWarpImageParams::viewpointYaw,
                                               &TvkWarpImageParams::viewpointPitch};
    for (auto field : viewpoint)
    {
        TvkWarpImageParams params;
        params.*field = 0.5;
        EXPECT_TRUE(params.HasViewpointCorrection());
    }

    TvkWarpImageParams params = Cropped(1, 2, 3, 4);
    params.projection = vkwpVedutismo;
    params.hfov = 120;
    params.compression1 = 0.2;
    params.compression2 = 0.4;
    // Copied before the transform fields are set, so the final comparison demands both that those
    // fields return to their defaults and that projection, field of view, compression, size and
    // crop survive.
    TvkWarpImageParams expected = params;
    params.yaw = params.roll = params.pitch = 1;
    params.lensA = params.lensB = params.lensC = 1;
    params.shiftD = params.shiftE = params.shearG = params.shearT = 1;
    for (auto field : viewpoint)
        params.*field = 1;
    params.ClearTransform();
    EXPECT_TRUE(Fields(params) == Fields(expected));
}

TEST(WarpImageParams, TransversePartners)
{
    // Each row is a code and its partner. Partners point at each other, as 1 and 6 do, a code
    // without a partner returns itself, and so does the out-of-range -1.
    const int partners[][2] = {{0, 0}, {1, 6}, {2, 2}, {3, 3}, {4, 5}, {5, 4}, {6, 1}, {7, 8},
                               {8, 7}, {9, 9}, {10, 11}, {11, 10}, {12, 12}, {13, 13}, {-1, -1}};
    for (const auto& pair : partners)
        EXPECT_EQ(TransversePartner(static_cast<TvkWarpProjection>(pair[0])), pair[1]) << pair[0];
}

TEST(WarpImageParams, NormalizeAngles)
{
    // Yaw and roll end up in the range from -180 up to but not including 180. A pitch beyond the
    // pole is folded back, which turns yaw and roll by half a circle: pitch 100 becomes 80, yaw 10
    // becomes 190 and wraps to -170, and roll 0 becomes -180. A pitch of 570 first wraps to -150
    // and then folds to -30.
    const struct
    {
        double yaw, pitch, roll;
        double expectedYaw, expectedPitch, expectedRoll;
    } cases[] = {
        {10, 100, 0, -170, 80, -180},   {0, -180, 0, -180, 0, -180},  {0, 180, 0, -180, 0, -180},
        {370, 45, -190, 10, 45, 170},   {0, -100, 30, -180, -80, -150}, {-180, 90, 0, -180, 90, 0},
        {0, 540 + 30, 0, -180, -30, -180}, {725, -725, 0, 5, -5, 0},
    };
    for (const auto& c : cases)
    {
        // The function changes its arguments in place, so it works on copies and the messages can
        // still show the input.
        double yaw = c.yaw, pitch = c.pitch, roll = c.roll;
        NormalizeAngles(yaw, pitch, roll);
        EXPECT_NEAR(yaw, c.expectedYaw, 1e-12) << c.yaw << " " << c.pitch << " " << c.roll;
        EXPECT_NEAR(pitch, c.expectedPitch, 1e-12) << c.yaw << " " << c.pitch << " " << c.roll;
        EXPECT_NEAR(roll, c.expectedRoll, 1e-12) << c.yaw << " " << c.pitch << " " << c.roll;
    }
}

TEST(WarpImageParams, VectorToAngles)
{
    // Longitude is measured from the y axis towards x, so (1, 0, 0) gives pi / 2. Vectors need not
    // have unit length. At the poles the longitude is 0, also for negative zeros, where a bare
    // atan2(-0.0, -0.0) would return -pi.
    const struct
    {
        double x, y, z, longitude, latitude;
    } cases[] = {
        {0, 0, 1, 0, pi / 2}, {0, 0, -2, 0, -pi / 2},      {-0.0, -0.0, 1, 0, pi / 2}, {1, 0, 0, pi / 2, 0},
        {0, 1, 1, 0, pi / 4}, {-1, -1, 0, -3 * pi / 4, 0}, {0, -1, 0, pi, 0},
    };
    for (const auto& c : cases)
    {
        double longitude, latitude;
        VectorToAngles(c.x, c.y, c.z, longitude, latitude);
        EXPECT_NEAR(longitude, c.longitude, 1e-15) << c.x << " " << c.y << " " << c.z;
        EXPECT_NEAR(latitude, c.latitude, 1e-15) << c.x << " " << c.y << " " << c.z;
    }
}

// The tilt keeps the direction's x and turns it about the x axis by the angle.
TEST(WarpImageParams, TiltDirectionTurnsAboutHorizontalAxis)
{
    for (double angle : {-60.0, -10.0, 0.0, 25.0, 80.0})
        for (double longitude : {-1.0, -0.2, 0.0, 0.7, 1.4})
            for (double latitude : {-0.8, 0.0, 0.3, 1.2})
            {
                double lon = longitude, lat = latitude;
                TiltDirection(angle, lon, lat);
                const double a = angle * pi / 180;
                const double x = std::sin(longitude) * std::cos(latitude);
                const double y = std::cos(longitude) * std::cos(latitude);
                const double z = std::sin(latitude);
                const double expectedY = y * std::cos(a) + z * std::sin(a);
                const double expectedZ = z * std::cos(a) - y * std::sin(a);
                // Compares the direction vectors and not the angles, since longitudes that differ
                // by a full circle mean the same direction.
                EXPECT_NEAR(std::sin(lon) * std::cos(lat), x, 1e-12);
                EXPECT_NEAR(std::cos(lon) * std::cos(lat), expectedY, 1e-12);
                EXPECT_NEAR(std::sin(lat), expectedZ, 1e-12);
            }
    double lon = 0.5, lat = pi / 2; // straight up: y and z both 0 after the turn
    // The direction (0, 0, 1) turns onto the forward axis by the formulas above, with expectedY =
    // 1 and expectedZ = 0, so the latitude becomes 0.
    TiltDirection(90, lon, lat);
    EXPECT_NEAR(lat, 0, 1e-12);
}

TEST(WarpImageParams, AngularExtent)
{
    // The margin is a tenth of the half diagonal: 40 by 30 degrees has a diagonal of 50, so the
    // box reaches 1.1 * 25 = 27.5 degrees each way. At yaw 170 this passes 180, and at pitch 80
    // the 15.6 degrees of a 20 by 20 image pass the pole, so in both cases the longitude range
    // becomes the full circle.
    const struct
    {
        double yaw, pitch, hfov, vfov, width, height, d, e;
        double yawMin, pitchMin, yawMax, pitchMax;
    } cases[] = {
        {0, 0, 360, 180, 1000, 500, 0, 0, -180, -90, 180, 90},
        {30, 90, 10, 10, 100, 100, 0, 0, -180, 90 - 1.1 * std::sqrt(200) / 2, 180, 90},
        {30, -90, 10, 10, 100, 100, 0, 0, -180, -90, 180, -90 + 1.1 * std::sqrt(200) / 2},
        // A shift larger than the crop makes the image count as the whole sphere.
        {0, 0, 10, 10, 100, 50, 0, 101, -180, -90, 180, 90},
        {0, 0, 10, 10, 100, 50, 51, 0, -180, -90, 180, 90},
        // Level and small: the box is the half diagonal with its margin, both ways.
        {20, 0, 40, 30, 400, 300, 0, 0, 20 - 27.5, -27.5, 20 + 27.5, 27.5},
        // Wrapping across the back gives the full longitude range.
        {170, 0, 40, 30, 400, 300, 0, 0, -180, -27.5, 180, 27.5},
        // Near the pole the latitude range folds over it.
        {0, 80, 20, 20, 100, 100, 0, 0, -180, 80 - 1.1 * std::sqrt(800) / 2, 180, 90},
    };
    for (const auto& c : cases)
    {
        double yawMin, pitchMin, yawMax, pitchMax;
        GetImageAngularExtent(c.yaw, c.pitch, c.hfov, c.vfov, c.width, c.height, c.d, c.e, yawMin, pitchMin, yawMax,
                              pitchMax);
        EXPECT_NEAR(yawMin, c.yawMin, 1e-9) << c.yaw << " " << c.pitch;
        EXPECT_NEAR(pitchMin, c.pitchMin, 1e-9) << c.yaw << " " << c.pitch;
        EXPECT_NEAR(yawMax, c.yawMax, 1e-9) << c.yaw << " " << c.pitch;
        EXPECT_NEAR(pitchMax, c.pitchMax, 1e-9) << c.yaw << " " << c.pitch;
    }
}

// Tilted images: every direction within half the diagonal (with its margin) of the
// image's centre lies inside the box.
TEST(WarpImageParams, AngularExtentContainsTiltedImage)
{
    // Half the diagonal with its margin is about 19.8 degrees, so even pitch -60 stays clear of
    // the pole and the box keeps plain limits.
    for (double pitch : {-60.0, -30.0, 15.0, 45.0})
    {
        double yawMin, pitchMin, yawMax, pitchMax;
        GetImageAngularExtent(0, pitch, 30, 20, 300, 200, 0, 0, yawMin, pitchMin, yawMax, pitchMax);
        const double half = 1.1 * std::sqrt(30.0 * 30 + 20 * 20) / 2;
        for (double lon = -half; lon <= half; lon += half / 8)
            for (double lat = -half; lat <= half; lat += half / 8)
            {
                double l = lon * pi / 180, b = lat * pi / 180;
                // The product of the cosines is the cosine of the angle between the direction and
                // the centre (0, 0). A smaller cosine means a larger angle, so this drops the
                // corners of the square grid that lie outside the circle.
                if (std::cos(l) * std::cos(b) < std::cos(half * pi / 180))
                    continue;
                // A positive tilt lowers the forward direction, so the sign is reversed to move
                // the centre up to latitude pitch.
                TiltDirection(-pitch, l, b);
                // The image is centred on yaw 0, so the absolute value compares both sides with
                // yawMax.
                EXPECT_LE(std::fabs(l * 180 / pi), yawMax + 1e-9) << pitch;
                EXPECT_GE(b * 180 / pi, pitchMin - 1e-9) << pitch;
                EXPECT_LE(b * 180 / pi, pitchMax + 1e-9) << pitch;
            }
    }
}
}
