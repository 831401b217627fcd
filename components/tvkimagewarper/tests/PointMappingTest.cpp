// Point mapping between pictures, directions and panoramas, and the rectangle an image
// covers in a panorama, including records with extreme values.
#include "TvkPointMapping.h"

#include "WarpTestPictures.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>

namespace
{
// The tests carry points between pixels, angles and panoramas, then check the rectangle that a
// source image is said to cover in a panorama. That rectangle may be larger than needed but must
// not miss a mapped pixel inside the panorama. It is compared with exact values first, then with a
// dense grid of points sent through the mapping functions, and finally computed from records with
// extreme values. Records hold their angles in degrees, while longitude and latitude are in
// radians.
constexpr double pi = std::numbers::pi;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(PointMapping, PixelsAndAngles)
{
    // The value 7 marks outputs that were not written; no expected result equals it.
    double longitude = 7, latitude = 7;
    ASSERT_TRUE(PixelToAngles(Picture(vkwpRectilinear, 60, 400, 300), 200, 150, longitude, latitude));
    EXPECT_NEAR(longitude, 0, 1e-15);
    EXPECT_NEAR(latitude, 0, 1e-15);

    // Straight up: the direction has no horizontal part, and its longitude is 0.
    TvkWarpImageParams up = Picture(vkwpCircularFisheye, 90, 400, 400);
    up.pitch = 90;
    ASSERT_TRUE(PixelToAngles(up, 200, 200, longitude, latitude));
    EXPECT_EQ(longitude, 0);
    EXPECT_NEAR(latitude, pi / 2, 1e-15);

    // A rejected pixel leaves the outputs alone.
    longitude = latitude = 7;
    // A width of 0 leaves an empty crop, so no pixel has a direction.
    EXPECT_FALSE(PixelToAngles(Picture(vkwpRectilinear, 60, 0, 300), 0, 0, longitude, latitude));
    EXPECT_EQ(longitude, 7);
    EXPECT_EQ(latitude, 7);

    double x, y;
    EXPECT_FALSE(AnglesToPixel(Picture(vkwpRectilinear, 60, 400, 300), pi, 0, x, y));
    // Just past 90 degrees the forward part of the direction is about -1e-9. Its sign alone
    // decides, however small it is and whatever the latitude.
    EXPECT_FALSE(AnglesToPixel(Picture(vkwpRectilinear, 60, 400, 300), pi / 2 + 1e-9, 0.2, x, y));
    // The panorama has 10 pixels per degree. 90 degrees right of the centre is 1800 + 900 = 2700,
    // and 45 degrees up is 900 - 450 = 450.
    ASSERT_TRUE(AnglesToPixel(Picture(vkwpEquirectangular, 360, 3600, 1800), pi / 2, pi / 4, x, y));
    EXPECT_NEAR(x, 2700, 1e-9);
    EXPECT_NEAR(y, 450, 1e-9);

    // Angles and pixels invert each other.
    TvkWarpImageParams image = Picture(vkwpFullFrameFisheye, 150, 600, 400);
    image.yaw = -35;
    image.pitch = 12;
    image.roll = 4;
    // The steps give 7 columns and 6 rows, 42 points spread over the whole picture and not placed
    // evenly about its centre.
    for (double px = 10; px < 600; px += 97)
        for (double py = 10; py < 400; py += 71)
        {
            ASSERT_TRUE(PixelToAngles(image, px, py, longitude, latitude));
            ASSERT_TRUE(AnglesToPixel(image, longitude, latitude, x, y));
            EXPECT_NEAR(x, px, 1e-9);
            EXPECT_NEAR(y, py, 1e-9);
        }
}

TEST(PointMapping, BetweenPictures)
{
    TvkWarpImageParams left = Picture(vkwpRectilinear, 60, 400, 300);
    left.yaw = -20;
    TvkWarpImageParams right = left;
    right.yaw = 20;
    // The centre of the left image, 40 degrees left of the right one's axis.
    double x, y;
    ASSERT_TRUE(MapPoint(left, right, 200, 150, x, y));
    // This is about 200 - 290.7 = -90.7, left of the picture. MapPoint still succeeds, so callers
    // must check the frame themselves.
    EXPECT_NEAR(x, 200 - 200 * std::tan(40 * pi / 180) / std::tan(30 * pi / 180), 1e-9);
    EXPECT_NEAR(y, 150, 1e-9);

    TvkWarpImageParams behind = right;
    // The left image's axis is 160 degrees away from this one, behind a rectilinear picture, which
    // has no pixel for it.
    behind.yaw = 180;
    EXPECT_FALSE(MapPoint(left, behind, 200, 150, x, y));

    // A rejected source pixel leaves the outputs alone.
    TvkPixelToSphere<double> from;
    TvkSphereToPixel<double> to;
    to.Init(right);
    x = y = 7;
    EXPECT_FALSE(MapPixelBetween(from, to, 1, 1, x, y));
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 7);
}

TEST(ImageBounds, DocumentedCases)
{
    TvkWarpImageParams source = Picture(vkwpRectilinear, 40, 400, 300);

    // Any viewpoint value: the whole panorama, truncated.
    TvkWarpImageParams shifted = source;
    shifted.viewpointYaw = 0.1;
    // The fractional size comes back as 1000 x 500 on this path, while the fisheye group below
    // expects 641 for a width of 640.5. The two ways of returning the whole panorama do not treat
    // fractions alike.
    TvkWarpImageParams odd = Picture(vkwpRectilinear, 90, 1000.7, 500.9);
    EXPECT_EQ(GetImageBoundsInPanorama(shifted, odd), (TvkRect{0, 0, 1000, 500}));

    // Beyond the panorama's field of view: empty. Touching its edge: not empty.
    TvkWarpImageParams narrow = Picture(vkwpCylindrical, 90, 900, 600);
    TvkWarpImageParams far = source;
    // The panorama shows -45 to 45 degrees, and the source spans about 100 to 140.
    far.yaw = 120;
    EXPECT_EQ(GetImageBoundsInPanorama(far, narrow), (TvkRect{}));
    // The largest yaw whose box still reaches the panorama's edge at 45 degrees.
    TvkWarpImageParams touching = Picture(vkwpEquirectangular, 20, 200, 200);
    // Returns the left longitude of the source's angular box, in degrees, for a given yaw. The
    // search below needs it to grow with the yaw.
    auto lonMin = [&](double yaw)
    {
        double yawMin, pitchMin, yawMax, pitchMax;
        GetImageAngularExtent(yaw, 0, 20, touching.GetVerticalFov(), 200, 200, 0, 0, yawMin, pitchMin, yawMax, pitchMax);
        return yawMin;
    };
    // A first guess by shifting: if the box began at 35 degrees for yaw 45, it would have to turn
    // 10 degrees further, to 55.
    touching.yaw = 45 + (45 - lonMin(45));
    // Rounding can leave the guess on either side. This loop steps down until the box reaches 45
    // degrees, and the next one climbs to the last yaw that still does.
    while (lonMin(touching.yaw) > 45)
        touching.yaw = std::nextafter(touching.yaw, 0.0);
    while (lonMin(std::nextafter(touching.yaw, 90.0)) <= 45)
        touching.yaw = std::nextafter(touching.yaw, 90.0);
    EXPECT_NEAR(lonMin(touching.yaw), 45, 1e-13);
    EXPECT_FALSE(GetImageBoundsInPanorama(touching, narrow).IsEmpty());
    // One floating-point step further the box misses the edge, which pins the comparison as
    // inclusive at exactly 45 degrees.
    touching.yaw = std::nextafter(touching.yaw, 90.0);
    EXPECT_TRUE(GetImageBoundsInPanorama(touching, narrow).IsEmpty());

    // The margin: a source covering every longitude maps onto columns 10.0 to 20.0 of a
    // panorama whose full frame is 10 pixels wide at x = 10.
    TvkWarpImageParams panorama = Picture(vkwpEquirectangular, 360, 100, 100);
    panorama.cropLeft = 10;
    panorama.cropRight = 20;
    panorama.cropTop = 0;
    panorama.cropBottom = 5;
    TvkWarpImageParams everywhere = Picture(vkwpEquirectangular, 360, 200, 100);
    // The rectangle reaches one pixel beyond the frame: 10 - 1 = 9 to 20 + 1 = 21, a width of 12.
    // Vertically the 5 rows gain one below, while the margin above would be at -1 and is cut at 0.
    EXPECT_EQ(GetImageBoundsInPanorama(everywhere, panorama), (TvkRect{9, 0, 12, 6}));

    // The fisheyes, stereographic and Vedutismo panoramas: the whole panorama.
    for (TvkWarpProjection code : {vkwpCircularFisheye, vkwpStereographic, vkwpVedutismo, vkwpTransverseVedutismo,
                                   vkwpRectiFisheye})
        EXPECT_EQ(GetImageBoundsInPanorama(source, Picture(code, 120, 640.5, 480)), (TvkRect{0, 0, 641, 480})) << code;

    // Probes behind a rectilinear panorama, or without a finite pixel: the whole panorama.
    EXPECT_EQ(GetImageBoundsInPanorama(source, Picture(vkwpRectilinear, 400, 800, 600)), (TvkRect{0, 0, 800, 600}));
    TvkWarpImageParams lost = source;
    // A pitch that is not a number spoils every probe, and the answer is then the largest
    // rectangle, not an empty one.
    lost.pitch = nan;
    EXPECT_EQ(GetImageBoundsInPanorama(lost, Picture(vkwpRectilinear, 100, 800, 600)), (TvkRect{0, 0, 800, 600}));
    // Wider than 180 degrees the vertical field turns negative and nothing is inside.
    EXPECT_EQ(GetImageBoundsInPanorama(source, Picture(vkwpRectilinear, 200, 800, 600)), (TvkRect{}));
    // A small source ahead of a rectilinear panorama lies around its centre.
    const TvkRect centred = GetImageBoundsInPanorama(source, Picture(vkwpRectilinear, 100, 1000, 800));
    EXPECT_FALSE(centred.IsEmpty());
    EXPECT_NEAR(centred.x + centred.width / 2.0, 500, 1.5);
    EXPECT_NEAR(centred.y + centred.height / 2.0, 400, 1.5);
    // The whole panorama is centred on (500, 400) as well, so only this check tells a computed
    // rectangle from the fallback.
    EXPECT_LT(centred.width, 1000);
}

// In transverse cylinders every source reaches the panorama's whole crop.
TEST(ImageBounds, TransverseCylindersGiveTheWholeCrop)
{
    std::mt19937 generator(17);
    std::uniform_real_distribution<double> yaw(-180, 180), pitch(-90, 90);
    for (TvkWarpProjection code : {vkwpTransverseEquirectangular, vkwpTransverseCylindrical, vkwpTransverseMercator})
    {
        TvkWarpImageParams panorama = Picture(code, 120, 900, 1200);
        // The crop is now 1000 pixels wide, from -100 to 900, and the part left of 0 is cut off,
        // which leaves the expected width of 900.
        panorama.cropLeft = -100; // the frame reaches beyond the output on the left
        for (int i = 0; i < 20; ++i)
        {
            // A small source pointing anywhere, even away from the panorama's centre, must still
            // give the full rectangle.
            TvkWarpImageParams source = Picture(vkwpRectilinear, 30, 400, 300);
            source.yaw = yaw(generator);
            source.pitch = pitch(generator);
            const TvkRect rect = GetImageBoundsInPanorama(source, panorama);
            EXPECT_EQ(rect.x, 0) << code;
            EXPECT_EQ(rect.y, 0) << code;
            EXPECT_EQ(rect.width, 900) << code;
            EXPECT_EQ(rect.height, 1200) << code;
        }
    }
}

// The rectangle holds every pixel a dense sample of the source crop maps to.
TEST(ImageBounds, ContainsEveryMappedPixel)
{
    std::mt19937 generator(2024);
    std::uniform_real_distribution<double> unit(0, 1);
    // Circular fisheye, stereographic and Vedutismo panoramas are left out: DocumentedCases
    // expects the whole panorama for them, so containment would show nothing new.
    const struct
    {
        TvkWarpProjection code;
        double hfov, width, height;
    } panoramas[] = {
        {vkwpRectilinear, 100, 1200, 900},   {vkwpRectilinear, 160, 1600, 800}, {vkwpCylindrical, 360, 2000, 700},
        {vkwpEquirectangular, 360, 2000, 1000}, {vkwpEquirectangular, 200, 1000, 800},
        {vkwpTransverseEquirectangular, 180, 1000, 2000}, {vkwpTransverseCylindrical, 120, 1000, 1500},
        {vkwpMercator, 360, 2000, 1200},     {vkwpTransverseMercator, 120, 1000, 1500},
    };
    int checked = 0;
    for (const auto& p : panoramas)
    {
        TvkWarpImageParams panorama = Picture(p.code, p.hfov, p.width, p.height);
        for (int i = 0; i < 40; ++i)
        {
            // Source codes 0 to 4 take turns, eight times each per panorama. C++ does not fix the
            // order of the draws inside this call, so another compiler may test different sources
            // with the same seed.
            TvkWarpImageParams source =
                Picture(static_cast<TvkWarpProjection>(i % 5), 10 + 110 * unit(generator), 300 + 300 * unit(generator),
                        200 + 300 * unit(generator));
            // The full ranges bring in sources that contain a pole or cross the seam at 180
            // degrees, where a plain minimum and maximum of longitudes would go wrong.
            source.yaw = -180 + 360 * unit(generator);
            source.pitch = -90 + 180 * unit(generator);
            source.roll = -180 + 360 * unit(generator);
            // Only the left and top edges move, so the crop's centre leaves the middle of the
            // picture, and the shifts move the optical centre further.
            source.cropLeft = 20 * unit(generator);
            source.cropTop = 20 * unit(generator);
            source.shiftD = -15 + 30 * unit(generator);
            source.shiftE = -15 + 30 * unit(generator);
            const TvkRect rect = GetImageBoundsInPanorama(source, panorama);
            TvkPixelToSphere<double> from;
            from.Init(source);
            TvkSphereToPixel<double> to;
            to.Init(panorama);
            // 41 x 41 points including both ends, so the crop's edges and corners, where the
            // extremes often lie, are sampled exactly.
            for (int gx = 0; gx <= 40; ++gx)
                for (int gy = 0; gy <= 40; ++gy)
                {
                    const double sx = source.cropLeft + (source.cropRight - source.cropLeft) * gx / 40;
                    const double sy = source.cropTop + (source.cropBottom - source.cropTop) * gy / 40;
                    // Points on the right and bottom edges are asked about 1e-9 further in but
                    // mapped from the edge itself, so the rectangle has to hold the edge as well.
                    if (!source.IsInsideCrop(std::min(sx, source.cropRight - 1e-9), std::min(sy, source.cropBottom - 1e-9)))
                        continue;
                    double x, y;
                    // The range check is written as a negated "inside", so a NaN coordinate is
                    // skipped too. Pixels outside the panorama are no concern of the rectangle.
                    if (!MapPixelBetween(from, to, sx, sy, x, y) || !(x >= 0 && x < p.width && y >= 0 && y < p.height))
                        continue;
                    ++checked;
                    // The right and bottom limits are inclusive because x and y are positions, not
                    // pixel indices. The casts make the sums in double instead of int.
                    ASSERT_TRUE(x >= rect.x && x <= double(rect.x) + rect.width && y >= rect.y &&
                                y <= double(rect.y) + rect.height)
                        << "panorama code " << p.code << " source code " << source.projection << " yaw " << source.yaw
                        << " pitch " << source.pitch << " hfov " << source.hfov << ": " << x << "," << y
                        << " outside {" << rect.x << ", " << rect.y << ", " << rect.width << ", " << rect.height << "}";
                }
        }
    }
    // Up to 9 * 40 * 1681 = 605160 points are possible. The limit makes sure that enough of them
    // passed the filters for the test to mean something.
    EXPECT_GT(checked, 50000);
}

// Records with NaN, huge or infinite values give defined results: a rectangle inside the
// panorama or an empty one, never a crash or an undefined conversion.
TEST(ImageBounds, ExtremeValuesStayDefined)
{
    // Pointers to members let one loop overwrite a different field each time; a new field joins
    // the test by being listed here.
    double TvkWarpImageParams::*fields[] = {
        &TvkWarpImageParams::width,        &TvkWarpImageParams::height,     &TvkWarpImageParams::yaw,
        &TvkWarpImageParams::roll,         &TvkWarpImageParams::pitch,      &TvkWarpImageParams::lensA,
        &TvkWarpImageParams::lensB,        &TvkWarpImageParams::lensC,      &TvkWarpImageParams::shiftD,
        &TvkWarpImageParams::shiftE,       &TvkWarpImageParams::shearG,     &TvkWarpImageParams::shearT,
        &TvkWarpImageParams::hfov,         &TvkWarpImageParams::cropLeft,   &TvkWarpImageParams::cropTop,
        &TvkWarpImageParams::cropRight,    &TvkWarpImageParams::cropBottom, &TvkWarpImageParams::compression1,
        &TvkWarpImageParams::compression2, &TvkWarpImageParams::viewpointLogDistance,
    };
    // Squaring 1e300 already overflows to infinity, and 0 leaves sizes and fields of view that
    // cannot be divided by.
    const double values[] = {nan, 1e300, -1e300, INFINITY, -INFINITY, 0};
    const TvkWarpProjection panoramaCodes[] = {vkwpRectilinear, vkwpCylindrical, vkwpEquirectangular,
                                               vkwpTransverseEquirectangular, vkwpMercator, vkwpStereographic,
                                               vkwpRectiFisheye};
    for (TvkWarpProjection code : panoramaCodes)
        for (double hfov : {90.0, 200.0})
            for (auto field : fields)
                for (double value : values)
                    for (bool inPanorama : {false, true})
                    {
                        // Both records are built anew in each round, so exactly one field is
                        // extreme at a time.
                        TvkWarpImageParams source = Picture(vkwpRectilinear, 50, 400, 300);
                        TvkWarpImageParams panorama = Picture(code, hfov, 1000, 600);
                        (inPanorama ? panorama : source).*field = value;
                        const TvkRect rect = GetImageBoundsInPanorama(source, panorama);
                        // An empty rectangle is an accepted answer; one with content must not
                        // start left of or above the panorama.
                        if (!rect.IsEmpty())
                        {
                            EXPECT_GE(rect.x, 0);
                            EXPECT_GE(rect.y, 0);
                        }
                        (void)source.GetCropRect();
                        (void)panorama.GetCropRect();
                        // The outputs are not read, since the mapping may fail or give no finite
                        // pixel. What counts is that the calls return.
                        double x, y;
                        (void)MapPoint(source, panorama, 10, 10, x, y);
                        // Single precision is the harder case, because 1e300 is far beyond the
                        // largest float, about 3.4e38.
                        TvkPixelToSphere<float> toSphere;
                        toSphere.Init(source);
                        float X, Y, Z;
                        (void)toSphere.Map(10, 10, X, Y, Z);
                    }
}
}
