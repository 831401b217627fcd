// Field of view and compression: factors, limits, scales, vertical fields of view checked
// against the transforms, aspect ratios, limits and angular extents.
#include "TvkFieldOfView.h"
#include "TvkPointMapping.h"

#include "WarpTestPictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace
{
constexpr double pi = std::numbers::pi;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Lets the tables list projections as plain integers, values such as -1 and -7 among them, so that
// codes without a projection are tested too.
TvkWarpProjection Code(int code)
{
    return static_cast<TvkWarpProjection>(code);
}

TEST(FieldOfView, CompressionFactors)
{
    // Between 0 and 0.99999 the factor is 1 - ln(1 - c), so 0.5 gives 1 + ln 2, about 1.693. Zero,
    // negative and NaN compressions give 1, and anything above 0.99999 jumps to 1e10, which stands
    // for full compression.
    const struct
    {
        double c, h;
    } cases[] = {
        {0, 1}, {-0.5, 1}, {nan, 1}, {0.5, 1 + std::log(2.0)}, {0.99999, 1 - std::log(1e-5)}, {0.999991, 1e10}, {2, 1e10},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(CompressionToTanFactor(c.c), c.h, 1e-9) << c.c;
    // The same end value as a literal, 1 + 11.513, so that this check does not lean on the
    // logarithm used in the table.
    EXPECT_NEAR(CompressionToTanFactor(0.99999), 12.513, 1e-3);

    // The inverse stays within 0 to 1: factors of 1 or less give no compression, and the 1e10 of
    // full compression comes back as exactly 1.
    EXPECT_EQ(TanFactorToCompression(1), 0);
    EXPECT_EQ(TanFactorToCompression(0.5), 0);
    EXPECT_EQ(TanFactorToCompression(1e10), 1);
    for (double c = 0.00001; c <= 0.99999; c += 0.0370369)
        EXPECT_NEAR(TanFactorToCompression(CompressionToTanFactor(c)), c, 1e-12) << c;
    // The loop above ends near 0.963, because one more step would pass 0.99999, so the last
    // compression that still follows the logarithm is checked on its own.
    EXPECT_NEAR(TanFactorToCompression(CompressionToTanFactor(0.99999)), 0.99999, 1e-12);
}

TEST(FieldOfView, LimitCompressionForFov)
{
    // The compression whose factor is 1 - ln(exp(-0.1)) = 1.1. At 180 degrees it turns the half
    // angle of 90 degrees into 90 / 1.1, about 81.8, where the tangent is finite.
    const double tangentLimitAt180 = 1 - std::exp(-0.1);
    // The limit only raises a compression: at 200 degrees code 9 needs 0.1 - cos(100 degrees),
    // about 0.274, so 0 is lifted to that while 0.9 stays. At 360 degrees the same formula gives
    // 1.1, which is capped at 1. Where no limit applies even -0.3 passes unchanged, but NaN
    // becomes the limit, or 0 where there is none.
    const struct
    {
        int code;
        double fov, c, expected;
    } cases[] = {
        {9, 360, 0, 1},     {9, 360, 0.5, 1},       {9, 90, 0, 0},        {9, 90, -0.3, -0.3},
        {9, 200, 0, 0.1 - std::cos(100 * pi / 180)}, {9, 200, 0.9, 0.9},
        {12, 180, 0, tangentLimitAt180},             {12, 180, 0.5, 0.5}, {10, 180, 0, tangentLimitAt180},
        {11, 180, 0.01, tangentLimitAt180},          {12, 150, 0, 0},     {0, 360, 0, 0},
        {1, 360, 0.2, 0.2}, {13, 360, 0, 0},        {12, 180, nan, tangentLimitAt180}, {0, 90, nan, 0},
    };
    for (const auto& c : cases)
    {
        // The function changes its argument in place, so each case works on a copy and the message
        // can still print the input.
        double compression = c.c;
        LimitCompressionForFov(Code(c.code), c.fov, compression);
        EXPECT_NEAR(compression, c.expected, 1e-12) << c.code << " " << c.fov << " " << c.c;
    }
}

TEST(FieldOfView, ProjectionScaleLaws)
{
    // About 1.357, the factor for the compression of 0.3 used in several rows.
    const double h = CompressionToTanFactor(0.3);
    const struct
    {
        int code;
        // The field of view is in degrees, but the angle at which the scale is taken is in
        // radians.
        double fov, size, compression, angle, expected;
    } cases[] = {
        {0, 90, 2, 0, 0, 1},
        {0, 90, 4000, 0, 0, 1.0 / 2000},
        {0, 90, 2, 0.3, 0, h * std::tan(pi / 4 / h)},
        {0, 90, 2, 0.3, 0.5, h * std::tan(pi / 4 / h) * std::pow(std::cos(0.5 / h), 2)},
        {0, 90, 2, 0.999995, 0.5, pi / 4},
        {6, 120, 2, 0, 0.3, std::tan(pi / 3) * std::pow(std::cos(0.3), 2)},
        {8, 90, 2, 0, 0, std::log(std::tan(pi / 4 + pi / 8))},
        {9, 90, 2, 1, 0, 2 * std::tan(pi / 8)},
        {9, 90, 2, 0, 0, 1},
        {10, 120, 2, 0.3, 0, h * std::tan(pi / 3 / h)},
        {12, 120, 2, 0.999995, 0, pi / 3},
        {11, 120, 2, 0.3, 0, std::tan(pi / 3)},
        {1, 360, 2, 0.5, 0, pi},
        {4, 360, 1000, 0, 0, pi / 500},
        {13, 90, 2, 0, 0, pi / 4},
        {12, 180, 2, 0, 0, 1.1 * std::tan(pi / 2 / 1.1)}, // the limited compression
    };
    // The scale is the projection's half extent divided by half the size, so a size of 2 leaves
    // the bare half extent: tan(45 degrees) = 1 for code 0 at 90 degrees, and 1 / 2000 at a size
    // of 4000. Away from the centre the tangent laws shrink by the squared cosine of angle / h. At
    // 0.999995 the law is linear in the angle, so the angle of 0.5 no longer matters.
    for (const auto& c : cases)
        EXPECT_NEAR(ProjectionScale(Code(c.code), c.fov, c.size, c.compression, c.angle), c.expected, 1e-12)
            << c.code << " " << c.fov << " " << c.compression;

    // A size of 0 gives a scale of 0 instead of a division by zero, for unknown codes as well.
    for (int code = -1; code <= 13; ++code)
        EXPECT_EQ(ProjectionScale(Code(code), 123, 0, 0.2, 0.1), 0) << code;
    // The vertical scale is the horizontal scale of the transverse partner, and the forward scale
    // is the one at angle 0. Exact equality holds them to the same arithmetic.
    EXPECT_EQ(ProjectionScaleVertical(vkwpCylindrical, 120, 2, 0, 0.3), ProjectionScale(vkwpTransverseCylindrical, 120, 2, 0, 0.3));
    EXPECT_EQ(ProjectionScaleVertical(vkwpTransverseMercator, 120, 2), ProjectionScale(vkwpMercator, 120, 2));
    EXPECT_EQ(ProjectionScaleForward(vkwpRectilinear, 120, 2, 0.3), ProjectionScale(vkwpRectilinear, 120, 2, 0.3, 0));
}

TEST(FieldOfView, HfovToVfovValues)
{
    const struct
    {
        int code;
        // c1 compresses horizontally and c2 vertically. In the last row c1 = 0 makes the half
        // width tan(45 degrees) = 1 and the half height 0.5, which the linear law of c2 reads as
        // 0.5 radians, about 57.3 degrees in all.
        double hfov, width, height, c1, c2, expected;
    } cases[] = {
        {0, 90, 4000, 3000, 0, 0, 2 * std::atan(0.75) * 180 / pi},
        {4, 360, 2000, 1000, 0, 0, 180},
        {2, 180, 1000, 500, 0, 0, 90},
        {1, 360, 1000, 0, 0, 0, 0},
        {1, 360, 0, 100, 0, 0, 0},
        {1, 360, -5, 100, 0, 0, 0},
        {1, 360, nan, 100, 0, 0, 0},
        {10, 90, 200, 100, 0, 0, 2 * std::atan(0.5) * 180 / pi},
        {11, 90, 200, 100, 0, 0, 2 * std::atan(0.5) * 180 / pi}, // h2 = 1
        {7, 360, 1000, 1000, 0, 0, (2 * std::atan(std::exp(pi)) - pi / 2) * 360 / pi},
        {0, 90, 200, 100, 0, 0.999995, 0.5 * 180 / pi * 2},
    };
    // A width that is zero, negative or NaN gives 0, as does a height of 0, so callers get a
    // number and not NaN.
    for (const auto& c : cases)
        EXPECT_NEAR(HfovToVfov(Code(c.code), c.hfov, c.width, c.height, c.c1, c.c2), c.expected, 1e-9)
            << c.code << " " << c.hfov;
    EXPECT_NEAR(HfovToVfov(vkwpRectilinear, 90, 4000, 3000, 0, 0), 73.74, 0.005);

    // Cropping 1000 columns leaves 3000 by 3000 pixels, so the vertical field of view equals the
    // horizontal 90 degrees; the full width would give 73.74 again.
    TvkWarpImageParams params = Picture(vkwpRectilinear, 90, 4000, 3000);
    params.cropLeft = 1000; // the crop, not the image, decides
    EXPECT_NEAR(params.GetVerticalFov(), 2 * std::atan(1.0) * 180 / pi, 1e-9);
}

// A vertical field of view turned back into a horizontal one goes through the partner's
// formulas, e.g. the tangent law of the transverse cylinder for a cylindrical panorama.
TEST(FieldOfView, VfovToHfovInvertsHfovToVfov)
{
    // Fields of view stay below 180 degrees, where the tangent projections among these codes still
    // have a finite extent. One size is wide and one tall, so the vertical angle is tested both
    // below and above the horizontal one.
    for (int code : {0, 1, 4, 5, 6, 7, 8, 10, 11})
        for (double hfov : {30.0, 75.0, 120.0, 150.0})
            for (auto size : {std::pair{3000.0, 2000.0}, std::pair{1000.0, 1500.0}})
            {
                const double vfov = HfovToVfov(Code(code), hfov, size.first, size.second, 0, 0);
                EXPECT_NEAR(VfovToHfov(Code(code), vfov, size.first, size.second, 0, 0), hfov, 1e-9)
                    << code << " " << hfov << " " << size.first;
            }
    // Cylindrical: half the height spans tan(45 degrees) = 1 radius, and the width four.
    EXPECT_NEAR(VfovToHfov(vkwpCylindrical, 90, 2000, 1000, 0, 0), 4 * 180 / pi, 1e-9);
}

TEST(FieldOfView, AspectRatios)
{
    // The ratio is horizontal extent over vertical extent, not one angle over the other: code 1 at
    // 360 by 90 degrees gives pi / tan(45 degrees) = pi. A vertical field of view of 0 gives 0
    // rather than infinity.
    const struct
    {
        int code;
        double hfov, vfov, c1, c2, expected;
    } cases[] = {
        {4, 360, 180, 0, 0, 2},
        {0, 90, 90, 0, 0, 1},
        {0, 90, 2 * std::atan(0.75) * 180 / pi, 0, 0, 4.0 / 3},
        {1, 360, 90, 0, 0, pi},
        {7, 360, 2 * (2 * std::atan(std::exp(pi / 2)) - pi / 2) * 180 / pi, 0, 0, 2},
        {4, 360, 0, 0, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(ProjectionAspectRatio(Code(c.code), c.hfov, c.vfov, c.c1, c.c2), c.expected, 1e-9) << c.code;
}

TEST(FieldOfView, FovLimitsTable)
{
    struct Limits
    {
        double maximum;
        // Whether the maximum itself may be used, or only values below it.
        bool allowed;
        double soft, reset;
    };
    // Where the maximum is excluded, the soft limit is 8/9 of it and the reset value 2/3: 160 and
    // 120 for 180, 320 and 240 for 360. Where it is included, all three are the same.
    constexpr Limits upTo180{180, false, 160, 120}, upTo180Inclusive{180, true, 180, 180},
        upTo360{360, false, 320, 240}, upTo360Inclusive{360, true, 360, 360};
    // Codes 1 and 6, 4 and 5, 7 and 8, and 10 and 11 have each other's limits with horizontal and
    // vertical exchanged. The unknown code -7 gets the widest limits both ways.
    const struct
    {
        int code;
        Limits horizontal, vertical;
    } cases[] = {
        {0, upTo180, upTo180},          {1, upTo360Inclusive, upTo180},          {2, upTo360Inclusive, upTo360Inclusive},
        {3, upTo360Inclusive, upTo360Inclusive}, {4, upTo360Inclusive, upTo180Inclusive},
        {5, upTo180Inclusive, upTo360Inclusive}, {6, upTo180, upTo360Inclusive}, {7, upTo360Inclusive, upTo180},
        {8, upTo180, upTo360Inclusive}, {9, upTo360, upTo360},                  {10, upTo360Inclusive, upTo180},
        {11, upTo180, upTo360Inclusive}, {12, upTo360Inclusive, upTo360Inclusive},
        {13, upTo360Inclusive, upTo360Inclusive}, {-7, upTo360Inclusive, upTo360Inclusive},
    };
    for (const auto& c : cases)
        for (bool vertical : {false, true})
        {
            const Limits& expected = vertical ? c.vertical : c.horizontal;
            double maximum = 0, soft = 0, reset = 0;
            // Starts as the opposite of the expected value, so the check fails if the function
            // leaves it unwritten.
            bool allowed = !expected.allowed;
            GetFovLimits(Code(c.code), vertical, maximum, allowed, soft, reset);
            EXPECT_EQ(maximum, expected.maximum) << c.code << " " << vertical;
            EXPECT_EQ(allowed, expected.allowed) << c.code << " " << vertical;
            EXPECT_EQ(soft, expected.soft) << c.code << " " << vertical;
            EXPECT_EQ(reset, expected.reset) << c.code << " " << vertical;
        }
}

TEST(FieldOfView, AngularRangeToPanoramaExtent)
{
    // No row expects this number from a calculation, so finding it afterwards shows that an output
    // was left alone, as the vertical ones must be at the poles.
    const double untouched = -777;
    // Extents are in units of half the panorama's width, so angles in radians are divided by this:
    // longitude -45 gives -0.5, and a scale of 2 makes it -1.
    const double hf = pi / 2; // fov 180
    const struct
    {
        int kind;
        double lonMin, latMin, lonMax, latMax, scale;
        double xMin, yMin, xMax, yMax;
    } cases[] = {
        {0, -45, -30, 90, 45, 1, -0.5, std::tan(-pi / 6) / hf, 1, 1 / hf},
        {0, -45, -90, 90, 90, 2, -1, untouched, 2, untouched}, // the poles lie at infinity
        {1, 0, -45, 10, 30, 1, 0, std::log(std::tan(pi / 8)) / hf, 10.0 / 90, std::log(std::tan(pi / 3)) / hf},
        {1, 0, -90, 10, 90, 1, 0, untouched, 10.0 / 90, untouched},
        {2, -90, -90, 90, 90, 1, -1, -1, 1, 1},
        {5, -90, -45, 90, 90, 0.5, -0.5, -0.25, 0.5, 0.5},
    };
    for (const auto& c : cases)
    {
        double xMin = untouched, yMin = untouched, xMax = untouched, yMax = untouched;
        AngularRangeToPanoramaExtent(180, c.kind, c.lonMin, c.latMin, c.lonMax, c.latMax, xMin, yMin, xMax, yMax,
                                     c.scale);
        EXPECT_NEAR(xMin, c.xMin, 1e-12) << c.kind;
        EXPECT_NEAR(yMin, c.yMin, 1e-12) << c.kind;
        EXPECT_NEAR(xMax, c.xMax, 1e-12) << c.kind;
        EXPECT_NEAR(yMax, c.yMax, 1e-12) << c.kind;

        // The transverse form exchanges longitude with latitude and x with y.
        double p = untouched, q = untouched, r = untouched, s = untouched;
        // Latitudes go in where longitudes are expected, and q and s take the x outputs while p
        // and r take the y outputs. After both exchanges p, q, r and s must equal the plain form's
        // results exactly, untouched values included.
        AngularRangeToPanoramaExtentTransverse(180, c.kind, c.latMin, c.lonMin, c.latMax, c.lonMax, q, p, s, r,
                                               c.scale);
        EXPECT_EQ(p, xMin);
        EXPECT_EQ(q, yMin);
        EXPECT_EQ(r, xMax);
        EXPECT_EQ(s, yMax);
    }
}

// HfovToVfov is twice the latitude of the top of the centre column, as the transform sees it.
TEST(FieldOfView, HfovToVfovMatchesTransformAtTopCentre)
{
    struct Case
    {
        int code;
        double c1, c2;
    };
    const Case cases[] = {
        {0, 0, 0},   {0, 0.3, 0.6}, {0, 0, 0.999995}, {1, 0, 0},   {1, 0, 0.4},    {1, 0, 0.999995}, {2, 0, 0},
        {4, 0, 0},   {7, 0, 0},     {9, 0, 0},        {9, 1, 1},   {9, 0.5, 0.5},  {10, 0, 0},       {10, 0.5, 0},
        {12, 0, 0},  {12, 0.4, 0.4}, {12, 0.999995, 0.999995},
    };
    // Wide, tall and very flat pictures, so that the top edge lies at very different latitudes for
    // one horizontal field of view.
    const double sizes[][2] = {{400, 300}, {300, 400}, {1000, 250}};
    for (const Case& c : cases)
        for (double hfov : {20.0, 60.0, 100.0, 150.0})
            for (const auto& size : sizes)
            {
                TvkWarpImageParams params = Picture(Code(c.code), hfov, size[0], size[1]);
                params.compression1 = c.c1;
                params.compression2 = c.c2;
                double limited = c.c1;
                LimitCompressionForFov(params.projection, hfov, limited);
                if (c.code == vkwpStereographic && limited != c.c1)
                    continue; // the exact formula takes the compression as given
                const double vfov = params.GetVerticalFov();
                // Code 4 at 150 degrees on 300 by 400 pixels would span 200 degrees, for example,
                // while a latitude ends at 90.
                if (vfov >= 180)
                    continue; // the top lies beyond the pole; no latitude says so
                double longitude, latitude;
                // The middle of the top edge. The picture is symmetric about its centre, so twice
                // this latitude, converted from radians, is the whole vertical angle. A failed
                // mapping ends the test, since the angles would then hold nothing to compare.
                ASSERT_TRUE(PixelToAngles(params, size[0] / 2, 0, longitude, latitude));
                EXPECT_NEAR(vfov, 2 * latitude * 180 / pi, 1e-9)
                    << "code " << c.code << " hfov " << hfov << " size " << size[0] << "x" << size[1] << " c "
                    << c.c1 << "," << c.c2;
            }
}
}
