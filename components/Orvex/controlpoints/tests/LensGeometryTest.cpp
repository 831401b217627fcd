// Lens mathematics of the corner finder: vertical fields of view, pixels and directions, turning about the horizontal axis.
#include "BitmapTestSupport.h"
#include "TacpLensGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

// Checks the lens formulas from three sides: fixed expected values, refusal of lenses without a
// formula, and inverse pairs that must cancel. For a 300 by 200 image the rectilinear lens scales
// the tangent of the half angle by 2/3, while the other accepted lenses scale the angle itself, so
// 180 gives 120. AnglesToImagePixel and ImagePixelToAngles undo each other, as does RotatePitch
// with the negated angle. Results come back through reference arguments, which the tests preset
// before the call.
TEST(LensGeometry, VerticalFieldOfViewPerLens)
{
    struct Case
    {
        int lens;
        double hfov;
        double expected;
    };
    const Case cases[] = {
        {vkwpRectilinear, 90, 2 * std::atan(2.0 / 3) * 180 / M_PI}, // 67.38
        {vkwpCircularFisheye, 180, 120},
        {vkwpFullFrameFisheye, 150, 100},
        {vkwpEquirectangular, 360, 240},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(GetVerticalFov(c.hfov, 300, 200, c.lens), c.expected, 1e-12) << "lens " << c.lens;
    EXPECT_NEAR(GetVerticalFov(90, 300, 200, vkwpRectilinear), 67.38, 0.005);
    EXPECT_EQ(MessageOf([] { GetVerticalFov(90, 300, 200, vkwpCylindrical); }), "镜头类型不被支持");
}

TEST(LensGeometry, OnlyRectilinearAndFisheyeLensesProject)
{
    double x = 0;
    double y = 0;
    // Equirectangular is accepted by GetVerticalFov above but refused here: having a vertical
    // field of view does not imply having a projection.
    for (int lens : {vkwpCylindrical, vkwpEquirectangular, vkwpMercator})
    {
        EXPECT_EQ(MessageOf([&] { AnglesToImagePixel(lens, 1, 2, 90, 300, 200, x, y); }), "不被支持的镜头类型");
        EXPECT_EQ(MessageOf([&] { ImagePixelToAngles(lens, 1, 2, 90, 300, 200, x, y); }), "不被支持的镜头类型");
    }
}

TEST(LensGeometry, CropCentreIsStraightAhead)
{
    for (int lens : {vkwpRectilinear, vkwpCircularFisheye, vkwpFullFrameFisheye})
    {
        double x = 0;
        double y = 0;
        AnglesToImagePixel(lens, 0, 0, 100, 300, 200, x, y);
        // Whole numbers are pixel centres, so the middle of 300 columns is (0 + 299) / 2 = 149.5,
        // and of 200 rows 99.5.
        EXPECT_EQ(x, 149.5);
        EXPECT_EQ(y, 99.5);
        double yaw = 1;
        double pitch = 1;
        ImagePixelToAngles(lens, 149.5, 99.5, 100, 300, 200, yaw, pitch);
        EXPECT_EQ(yaw, 0);
        EXPECT_EQ(pitch, 0);
    }
}

TEST(LensGeometry, PixelsAndDirectionsRoundTrip)
{
    // The grid starts 20 pixels outside the image and runs past the far edges, so the formulas
    // must also invert beyond the frame.
    for (int lens : {vkwpRectilinear, vkwpCircularFisheye, vkwpFullFrameFisheye})
        for (double x = -20; x <= 320; x += 17.3)
            for (double y = -20; y <= 220; y += 13.1)
            {
                double yaw = 0;
                double pitch = 0;
                ImagePixelToAngles(lens, x, y, 120, 300, 200, yaw, pitch);
                double backX = 0;
                double backY = 0;
                AnglesToImagePixel(lens, yaw, pitch, 120, 300, 200, backX, backY);
                EXPECT_NEAR(backX, x, 1e-9) << "lens " << lens << " at " << x << ", " << y;
                EXPECT_NEAR(backY, y, 1e-9) << "lens " << lens << " at " << x << ", " << y;
            }
}

TEST(LensGeometry, RotatePitchRaisesTheCentreMeridianAndTurnsBack)
{
    double yaw = 0;
    double pitch = 10;
    RotatePitch(yaw, pitch, 25);
    EXPECT_NEAR(yaw, 0, 1e-12);
    EXPECT_NEAR(pitch, 35, 1e-12);
    // The starts stay clear of pitch 90 and yaw 180, where one direction has several angle pairs
    // and a correct turn could fail the comparison.
    for (double startYaw = -170; startYaw <= 170; startYaw += 23)
        for (double startPitch = -85; startPitch <= 85; startPitch += 17)
            for (double angle : {-60.0, -7.5, 12.0, 44.0})
            {
                yaw = startYaw;
                pitch = startPitch;
                RotatePitch(yaw, pitch, angle);
                RotatePitch(yaw, pitch, -angle);
                EXPECT_NEAR(yaw, startYaw, 1e-9) << startYaw << ", " << startPitch << " by " << angle;
                EXPECT_NEAR(pitch, startPitch, 1e-9) << startYaw << ", " << startPitch << " by " << angle;
            }
}
