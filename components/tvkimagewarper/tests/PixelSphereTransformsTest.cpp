// The pixel-sphere transforms: documented directions and pixels, failure cases, and the
// inverse pair for every projection, every combination of optional steps and both precisions.
#include "TvkException.h"
#include "TvkFieldOfView.h"
#include "TvkPixelSphereTransforms.h"

#include "WarpTestPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <ostream>
#include <random>

namespace
{
// The tests drive two transforms, one from a pixel to a direction and one back, each prepared by
// Init from an image record and then asked through Map, which returns false when there is no
// answer. The axes run X to the right, Y ahead and Z up, while pixel y grows downwards. Worked
// directions and failures come first. The round trips then send random pixels through both
// transforms and measure in pixels how far they land from the start. The generators have fixed
// seeds, so a failing run can be repeated.
constexpr double pi = std::numbers::pi;

// Scales the vector in place, because the tests compare directions and do not rely on the length
// that Map returns. A zero vector would give NaN, which fails the comparisons that follow.
void Normalise(double& x, double& y, double& z)
{
    const double length = std::sqrt(x * x + y * y + z * z);
    x /= length;
    y /= length;
    z /= length;
}

// The optical centre looks along the camera's forward axis, turned into the world.
TEST(PixelSphereTransforms, OpticalCentreLooksForward)
{
    // Codes 0 to 12 are the known projections; 13 is the first one UnknownCodeFailsInMap expects
    // to be rejected.
    for (int code = 0; code < 13; ++code)
    {
        TvkWarpImageParams params = Picture(static_cast<TvkWarpProjection>(code), 80, 600, 400);
        params.cropLeft = 30;
        params.cropTop = 10;
        params.cropRight = 530;
        params.cropBottom = 390;
        params.shiftD = 12;
        params.shiftE = -7;
        params.lensA = 0.02;
        params.lensC = -0.05;
        params.yaw = 40;
        params.pitch = 25;
        params.roll = -15;
        params.compression1 = params.compression2 = 0.3;
        TvkPixelToSphere<double> toSphere;
        toSphere.Init(params);
        double X, Y, Z;
        // The crop is 500 x 380, so its centre is (280, 200), and the shifts move the optical
        // centre to (292, 193). The lens terms may stay on, since a point at radius zero has
        // nothing to be scaled.
        ASSERT_TRUE(toSphere.Map(30 + 250 + 12, 10 + 190 - 7, X, Y, Z)) << code;
        Normalise(X, Y, Z);
        // For yaw 40 and pitch 25 the direction is about (0.583, 0.694, 0.423). Roll is missing
        // from the expected values because it turns the picture about this very axis.
        const double yaw = 40 * pi / 180, pitch = 25 * pi / 180;
        EXPECT_NEAR(X, std::sin(yaw) * std::cos(pitch), 1e-12) << code;
        EXPECT_NEAR(Y, std::cos(yaw) * std::cos(pitch), 1e-12) << code;
        EXPECT_NEAR(Z, std::sin(pitch), 1e-12) << code;
    }
}

// One row of the table: a direction of any length and the pixel it should reach. The record is
// held by value, so rows can share a projection without affecting each other.
struct DirectionCase
{
    const char* what;
    TvkWarpImageParams params;
    double X, Y, Z;
    // Tells whether the projection has a pixel for the direction, not whether that pixel lies
    // inside the picture. The 400 pixel wide fisheye puts the point behind it at x = 600 and still
    // counts as shown.
    bool shown;
    double x, y; // expected pixel when shown
};

TEST(PixelSphereTransforms, DocumentedDirections)
{
    TvkWarpImageParams equirectangular = Picture(vkwpEquirectangular, 360, 2000, 1000);
    TvkWarpImageParams rectilinear = Picture(vkwpRectilinear, 90, 400, 300);
    TvkWarpImageParams fisheye = Picture(vkwpCircularFisheye, 180, 400, 400);
    // Half the width, 300 pixels, covers 60 degrees, so the direction 180 degrees off the axis
    // lies 3 * 300 pixels from the centre.
    TvkWarpImageParams fullFrame = Picture(vkwpFullFrameFisheye, 120, 600, 400);
    TvkWarpImageParams stereographic = Picture(vkwpStereographic, 90, 400, 400);
    stereographic.compression1 = 1;
    TvkWarpImageParams perspectiveAsRectilinear = stereographic;
    // The same projection code turns from stereographic at compression 1 into rectilinear at 0.
    // Direction (1, 1, 0.5) then gives x = 200 + 200 * 1 = 400 and y = 200 - 200 * 0.5 = 100.
    perspectiveAsRectilinear.compression1 = 0;
    TvkWarpImageParams vedutismo = Picture(vkwpVedutismo, 90, 400, 300);
    TvkWarpImageParams transverseVedutismo = Picture(vkwpTransverseVedutismo, 90, 400, 300);
    // Stereographic: r = 2 tan(theta / 2), with the edge of the 45 degree half field at u = 1.
    const double stereoX = 200 + 200 * std::tan(pi / 12) / std::tan(pi / 8);
    // Vedutismo: e1 = tan(45 degrees) = 1, so qn = Z / Y.
    const DirectionCase cases[] = {
        {"equirectangular ahead", equirectangular, 0, 1, 0, true, 1000, 500},
        {"equirectangular up", equirectangular, 0, 0, 1, true, 1000, 0},
        {"equirectangular behind is the left edge", equirectangular, 0, -1, 0, true, 0, 500},
        {"equirectangular right", equirectangular, 1, 0, 0, true, 1500, 500},
        {"rectilinear ahead", rectilinear, 0, 2, 0, true, 200, 150},
        {"rectilinear edge", rectilinear, 1, 1, 0, true, 400, 150},
        {"rectilinear at 90 degrees", rectilinear, 1, 0, 0, false, 0, 0},
        {"rectilinear behind", rectilinear, 0.1, -1, 0.2, false, 0, 0},
        {"fisheye behind lies right of the centre", fisheye, 0, -1, 0, true, 200 + 200 * 2, 200},
        {"full-frame fisheye behind", fullFrame, 0, -1, 0, true, 300 + 300 * 3, 200},
        {"fisheye edge", fisheye, -1, 0, 0, true, 0, 200},
        {"stereographic", stereographic, std::sin(pi / 6), std::cos(pi / 6), 0, true, stereoX, 200},
        {"perspective with s = 0 is rectilinear", perspectiveAsRectilinear, 1, 1, 0.5, true, 400, 100},
        {"perspective beyond the centre", perspectiveAsRectilinear, 0, -1, 0, false, 0, 0},
        {"vedutismo in the vertical plane", vedutismo, 0, 2, 1, true, 200, 150 - 200 * 0.5},
        {"vedutismo straight up", vedutismo, 0, 0, 1, false, 0, 0},
        {"vedutismo behind", vedutismo, 0, -1, 0.3, false, 0, 0},
        {"transverse vedutismo behind", transverseVedutismo, 0.3, -1, 0, false, 0, 0},
    };
    for (const DirectionCase& c : cases)
    {
        TvkSphereToPixel<double> toPixel;
        toPixel.Init(c.params);
        // No row expects -1, so a Map that reports success without writing its outputs fails the
        // comparison.
        double x = -1, y = -1;
        ASSERT_EQ(toPixel.Map(c.X, c.Y, c.Z, x, y), c.shown) << c.what;
        if (!c.shown)
            continue;
        EXPECT_NEAR(x, c.x, 1e-9) << c.what;
        EXPECT_NEAR(y, c.y, 1e-9) << c.what;
    }
}

// Code 5 with hfov 180 and a 1:2 frame has an effective field of 360 degrees: it shows the
// whole sphere inside its crop.
TEST(PixelSphereTransforms, TransverseEquirectangularShowsWholeSphere)
{
    const TvkWarpImageParams params = Picture(vkwpTransverseEquirectangular, 180, 500, 1000);
    // The degrees per pixel are equal both ways here: 180 * 1000 / 500 = 360.
    EXPECT_NEAR(HfovToVfov(params.projection, 180, 500, 1000, 0, 0), 360, 1e-9);
    TvkSphereToPixel<double> toPixel;
    toPixel.Init(params);
    std::mt19937 generator(99);
    // Three normal components give directions spread evenly over the sphere, with varying lengths.
    // C++ does not fix the order in which the three draws in the call are made, but they are
    // alike, so the spread stays the same.
    std::normal_distribution<double> component;
    for (int i = 0; i < 2000; ++i)
    {
        double x, y;
        ASSERT_TRUE(toPixel.Map(component(generator), component(generator), component(generator), x, y));
        // The slack lets directions at the very edge of the crop land outside by rounding alone.
        EXPECT_GE(x, -1e-9);
        EXPECT_LE(x, 500 + 1e-9);
        EXPECT_GE(y, -1e-9);
        EXPECT_LE(y, 1000 + 1e-9);
    }
}

TEST(PixelSphereTransforms, FailureCases)
{
    double X, Y, Z, x, y;
    TvkPixelToSphere<double> toSphere; // not prepared: an empty crop
    EXPECT_FALSE(toSphere.Map(0.5, 0.5, X, Y, Z));
    TvkWarpImageParams empty = Picture(vkwpEquirectangular, 90, 100, 0);
    // The same object is prepared again and again, so each Init has to replace the earlier state
    // completely. The last one must make Map succeed after three failures.
    toSphere.Init(empty);
    EXPECT_FALSE(toSphere.Map(0.5, 0.5, X, Y, Z));
    // Comparisons with NaN are false, so an emptiness check written the wrong way round would let
    // this crop through.
    empty.cropBottom = std::numeric_limits<double>::quiet_NaN();
    toSphere.Init(empty);
    EXPECT_FALSE(toSphere.Map(0.5, 0.5, X, Y, Z));

    // A viewpoint-corrected ray that turns away from the plane never reaches it.
    TvkWarpImageParams wide = Picture(vkwpCircularFisheye, 200, 400, 400);
    // A viewpoint value other than 0 switches the plane correction on. The field is 200 degrees
    // over 400 pixels, or half a degree per pixel, so x = 0 lies 200 * 0.5 = 100 degrees from the
    // axis.
    wide.viewpointLogDistance = 0.1;
    toSphere.Init(wide);
    EXPECT_FALSE(toSphere.Map(0, 200, X, Y, Z)); // 100 degrees off the axis
    EXPECT_TRUE(toSphere.Map(200, 200, X, Y, Z));
    TvkSphereToPixel<double> toPixel;
    toPixel.Init(wide);
    // The way back has the same limit: a direction behind the camera does not come through the
    // plane.
    EXPECT_FALSE(toPixel.Map(0, -1, 0, x, y));
    EXPECT_TRUE(toPixel.Map(0, 1, 0, x, y));
}

// Init never fails; Map fails the assertion "false" for a code outside the table.
TEST(PixelSphereTransforms, UnknownCodeFailsInMap)
{
    // The two neighbours of the valid range and one value far beyond it.
    for (int code : {-1, 13, 1000})
    {
        const TvkWarpImageParams params = Picture(static_cast<TvkWarpProjection>(code), 90, 100, 100);
        TvkPixelToSphere<float> toSphere;
        TvkSphereToPixel<double> toPixel;
        ASSERT_NO_THROW(toSphere.Init(params));
        ASSERT_NO_THROW(toPixel.Init(params));
        float X, Y, Z;
        double x, y;
        // The exception is caught by hand because its text is checked too: the failed condition
        // must stand alone on the last line. FAIL leaves the whole test, so the remaining codes
        // are not tried after it.
        try
        {
            toSphere.Map(1, 1, X, Y, Z);
            FAIL() << code;
        }
        catch (const TvkException& e)
        {
            EXPECT_TRUE(e.GetMessage().EndsWith(":\nfalse")) << e.GetMessage();
        }
        EXPECT_THROW(toPixel.Map(0, 1, 0, x, y), TvkException);
    }
}

// The projections of the round trips with fields of view and compressions inside the
// range where their formulas are defined.
struct ProjectionSetup
{
    TvkWarpProjection code;
    double hfov, compression1, compression2;
};

const ProjectionSetup setups[] = {
    {vkwpRectilinear, 100, 0.2, 0.3},
    {vkwpCylindrical, 120, 0, 0.2},
    {vkwpCircularFisheye, 150, 0, 0},
    {vkwpFullFrameFisheye, 150, 0, 0},
    {vkwpEquirectangular, 120, 0, 0},
    {vkwpTransverseEquirectangular, 60, 0, 0},
    {vkwpTransverseCylindrical, 60, 0.2, 0},
    {vkwpMercator, 120, 0, 0},
    {vkwpTransverseMercator, 60, 0, 0},
    {vkwpStereographic, 120, 0.7, 0.7},
    {vkwpVedutismo, 120, 0.3, 0},
    {vkwpTransverseVedutismo, 60, 0, 0.3},
    {vkwpRectiFisheye, 150, 0.4, 0.4},
};

// googletest finds this through the argument's namespace, so it must stay beside ProjectionSetup.
// Without it, a failing parameter would be printed as raw bytes.
void PrintTo(const ProjectionSetup& setup, std::ostream* os)
{
    *os << "code " << setup.code << ", hfov " << setup.hfov;
}

// Single bits that RoundTripPicture tests one by one, so mask 5 means shift and shear. allSteps is
// one past the full mask of 63 and serves as the loop bound, not as a mask; a new step takes the
// value 64 and doubles allSteps.
enum Step
{
    shiftStep = 1,
    lensStep = 2,
    shearStep = 4,
    orientationStep = 8,
    viewpointTranslationStep = 16,
    viewpointRotationStep = 32,
    allSteps = 64,
};

// A 400 x 300 crop with the steps of the mask switched on.
TvkWarpImageParams RoundTripPicture(const ProjectionSetup& setup, int steps)
{
    TvkWarpImageParams params = Picture(setup.code, setup.hfov, 400, 300);
    params.compression1 = setup.compression1;
    params.compression2 = setup.compression2;
    if (steps & shiftStep)
    {
        // The frame grows and the crop moves to (10, 20), but it keeps its 400 x 300 size. The
        // round trip samples with those two numbers, so they must stay equal here.
        params.width = 420;
        params.height = 330;
        params.cropLeft = 10;
        params.cropTop = 20;
        params.cropRight = 410;
        params.cropBottom = 320;
        params.shiftD = 7.5;
        params.shiftE = -4.25;
    }
    if (steps & lensStep)
    {
        params.lensA = 0.01;
        params.lensB = -0.03;
        params.lensC = 0.02;
    }
    if (steps & shearStep)
    {
        params.shearG = 3.5;
        params.shearT = -2;
    }
    if (steps & orientationStep)
    {
        params.yaw = 30;
        params.pitch = -20;
        params.roll = 10;
    }
    if (steps & viewpointTranslationStep)
    {
        params.viewpointLogDistance = 0.2;
        params.viewpointOffsetX = 0.05;
        params.viewpointOffsetZ = -0.03;
    }
    if (steps & viewpointRotationStep)
    {
        // Set without regard to the translation bit, so the rotation is also tried with distance
        // and offsets left at their defaults.
        params.viewpointYaw = 8;
        params.viewpointPitch = -5;
    }
    return params;
}

// Carries nothing but the parameter; each entry of setups becomes a test of its own.
class PixelSphereRoundTrip : public testing::TestWithParam<ProjectionSetup>
{
};

// The lens solver stops within 1e-5 of the image radius, in units of half the smaller crop side.
constexpr double lensSolverPixels = 1e-5 * 150;
// Both tolerances are distances in pixels.
constexpr double doubleTolerance = 1e-6;
constexpr double floatTolerance = 2e-3;

double Distance(double x1, double y1, double x2, double y2)
{
    return std::hypot(x1 - x2, y1 - y2);
}

// Every pixel with a direction comes back to itself, in both precisions, and the two
// precisions agree within the single-precision bound.
TEST_P(PixelSphereRoundTrip, EveryStepCombinationInBothPrecisions)
{
    const ProjectionSetup& setup = GetParam();
    // Each projection gets its own point sequence, the same on every run.
    std::mt19937 generator(1000 + setup.code);
    std::uniform_real_distribution<double> unit(0, 1);
    int mapped = 0;
    for (int steps = 0; steps < allSteps; ++steps)
    {
        const TvkWarpImageParams params = RoundTripPicture(setup, steps);
        // With the lens on, the solver's 0.0015 pixels are added to each bound, so the
        // single-precision limit becomes 0.0035.
        const double lensSlack = (steps & lensStep) ? lensSolverPixels : 0;
        TvkPixelToSphere<double> toSphere;
        TvkSphereToPixel<double> toPixel;
        TvkPixelToSphere<float> toSphereF;
        TvkSphereToPixel<float> toPixelF;
        toSphere.Init(params);
        toPixel.Init(params);
        toSphereF.Init(params);
        toPixelF.Init(params);
        // Only the worst distance of each kind is kept, so a bad combination reports a few lines
        // instead of one for each pixel.
        double worstDouble = 0, worstFloat = 0, worstFloatToSphere = 0, worstFloatToPixel = 0;
        for (int i = 0; i < 150; ++i)
        {
            const double x = params.cropLeft + 400 * unit(generator);
            const double y = params.cropTop + 300 * unit(generator);
            double X, Y, Z, backX, backY;
            if (!toSphere.Map(x, y, X, Y, Z))
                continue; // the ray misses the viewpoint plane
            ++mapped;
            ASSERT_TRUE(toPixel.Map(X, Y, Z, backX, backY)) << x << "," << y << " steps " << steps;
            worstDouble = std::max(worstDouble, Distance(x, y, backX, backY));

            float XF, YF, ZF, backXF, backYF;
            ASSERT_TRUE(toSphereF.Map(float(x), float(y), XF, YF, ZF)) << x << "," << y << " steps " << steps;
            ASSERT_TRUE(toPixelF.Map(XF, YF, ZF, backXF, backYF)) << x << "," << y << " steps " << steps;
            // Measured from the rounded inputs, so the loss from storing x and y as float is not
            // charged to the transforms.
            worstFloat = std::max(worstFloat, Distance(float(x), float(y), backXF, backYF));
            // Each single-precision half against the double one.
            double fromFloatX, fromFloatY;
            // The double inverse adds almost no error, so what remains comes from the
            // single-precision direction. The next pair of lines does the reverse and tests the
            // single-precision inverse alone.
            ASSERT_TRUE(toPixel.Map(XF, YF, ZF, fromFloatX, fromFloatY));
            worstFloatToSphere = std::max(worstFloatToSphere, Distance(x, y, fromFloatX, fromFloatY));
            ASSERT_TRUE(toPixelF.Map(float(X), float(Y), float(Z), backXF, backYF));
            worstFloatToPixel = std::max(worstFloatToPixel, Distance(x, y, backXF, backYF));
        }
        EXPECT_LE(worstDouble, doubleTolerance + lensSlack) << "steps " << steps;
        EXPECT_LE(worstFloat, floatTolerance + lensSlack) << "steps " << steps;
        EXPECT_LE(worstFloatToSphere, floatTolerance + lensSlack) << "steps " << steps;
        EXPECT_LE(worstFloatToPixel, floatTolerance + lensSlack) << "steps " << steps;
    }
    // Skipped pixels prove nothing, so at least three quarters of the 64 * 150 = 9600 samples,
    // more than 7200, must have had a direction.
    EXPECT_GT(mapped, allSteps * 150 * 3 / 4);
}

// Test names must be unique and made of letters, digits and underscores, so the plain code number
// is used and a second setup with the same code would clash.
INSTANTIATE_TEST_SUITE_P(AllProjections, PixelSphereRoundTrip, testing::ValuesIn(setups),
                         [](const testing::TestParamInfo<ProjectionSetup>& info)
                         { return "Code" + std::to_string(info.param.code); });
}
