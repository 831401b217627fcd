// Projection tables, lens formulas (against numpy), the panorama's sizes and fields of view,
// its warper description and the conversions between panorama pixels and directions.
#include "OutsideProgram.h"
#include "ProjectTestSupport.h"
#include "TbqNumeric.h"
#include "TestPaths.h"
#include "TorxLensFormulas.h"
#include "TorxPanoramaCoordinates.h"
#include "TorxProjectionTable.h"
#include "TvkFieldOfView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

namespace
{
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
const double kPi = 3.14159265358979323846;

TEST(ProjectionTable, WordsNamesAndWarperCodes)
{
    EXPECT_EQ(ParseProjectionName("1"), 1);
    EXPECT_EQ(ParseProjectionName("15"), 2);
    EXPECT_EQ(ParseProjectionName(U("圆形")), 3);
    EXPECT_EQ(FormatProjectionName(13), "");
    const TvkWarpProjection warper[] = {vkwpRectilinear,        vkwpCylindrical,   vkwpEquirectangular,
                                        vkwpCircularFisheye,    vkwpRectiFisheye,  vkwpStereographic,
                                        vkwpStereographic,      vkwpMercator,      vkwpVedutismo,
                                        vkwpTransverseEquirectangular, vkwpTransverseCylindrical,
                                        vkwpTransverseMercator, vkwpTransverseVedutismo};
    for (int code = 0; code <= 12; ++code)
    {
        EXPECT_EQ(ToWarperProjection(code), warper[code]) << code;
        EXPECT_EQ(ParseProjectionName(FormatProjectionName(code)), code) << code;
        EXPECT_FALSE(GetProjectionDisplayName(code, false).empty()) << code;
    }
    for (int code : {-1, 13, 1000})
    {
        EXPECT_EQ(ToWarperProjection(code), vkwpEquirectangular) << code;
        EXPECT_EQ(GetProjectionDisplayName(code, true), "") << code;
        EXPECT_EQ(WrapModeForProjection(code), 0) << code;
    }
    EXPECT_EQ(GetProjectionDisplayName(2, true), U("等距圆柱 (适用球面全景图)"));
    EXPECT_EQ(GetProjectionDisplayName(0, true), U("直线 ('平面')"));
    EXPECT_EQ(GetProjectionDisplayName(10, false), U("横向柱面"));
    EXPECT_EQ(GetProjectionDisplayName(6, true), U("立体摄影 Down"));
}

TEST(ProjectionTable, LensTypesAndWrapModes)
{
    const char* names[] = {"直线", "柱面", "圆形", "全画幅", "等距圆柱"};
    for (int type = 0; type <= 4; ++type)
    {
        EXPECT_EQ(GetLensTypeDisplayName(type), U(names[type]));
        EXPECT_EQ(ToWarperLensType(type), type);
    }
    EXPECT_EQ(GetLensTypeDisplayName(5), "");
    EXPECT_EQ(ToWarperLensType(-1), vkwpEquirectangular);
    EXPECT_EQ(ToWarperLensType(7), vkwpEquirectangular);
    for (int code = 0; code <= 12; ++code)
        EXPECT_EQ(WrapModeForProjection(code), code == 1 ? 2 : code == 2 ? 1 : code == 7 ? 3 : 0) << code;
    for (int code = 0; code <= 13; ++code)
        EXPECT_EQ(WrapModeForPanoramaToolsFormat(code), code == 1 ? 2 : code == 4 ? 1 : code == 7 ? 3 : 0) << code;
}

TEST(LensFormulas, EdgeCases)
{
    EXPECT_NEAR(FocalLengthPixelsFromHfov(false, 90, 36), 18, 1e-12);
    EXPECT_EQ(FocalLengthPixelsFromHfov(false, 180, 36), -1);
    EXPECT_NEAR(FocalLengthPixelsFromHfov(true, 180, 36), 36 / (4 * std::sin(kPi / 4)), 1e-12);
    EXPECT_NEAR(FocalLengthPixelsFromHfov(true, 180, 36), 12.73, 0.005);
    EXPECT_EQ(FocalLengthPixelsFromHfov(true, 720, 36), -1);
    EXPECT_EQ(FocalLengthPixelsFromHfov(false, 90, 0), -1);
    EXPECT_EQ(HfovFromFocalLength(true, 10, 45), -1);
    EXPECT_EQ(HfovFromFocalLength(true, 10, 40), -1);
    EXPECT_EQ(HfovFromFocalLength(false, 0, 40), -1);
    double w = 0, h = 0;
    ASSERT_TRUE(SensorSizeFromMultiplier(1, 3000, 2000, w, h));
    EXPECT_NEAR(w, 36.0, 1e-12);
    EXPECT_NEAR(h, 24.0, 1e-12);
    w = h = 5;
    EXPECT_FALSE(SensorSizeFromMultiplier(0, 3000, 2000, w, h));
    EXPECT_FALSE(SensorSizeFromMultiplier(1, 3000, -1, w, h));
    EXPECT_EQ(std::tie(w, h), std::make_tuple(5.0, 5.0));
}

struct FitCase
{
    double maxWidth, maxHeight, aspect, width, height;
};

class FitAspect : public testing::TestWithParam<FitCase>
{
};

TEST_P(FitAspect, FillsOneSideOfTheBox)
{
    const FitCase& c = GetParam();
    double w = -1, h = -1;
    FitToAspect(w, h, c.maxWidth, c.maxHeight, c.aspect);
    EXPECT_DOUBLE_EQ(w, c.width);
    EXPECT_DOUBLE_EQ(h, c.height);
}

INSTANTIATE_TEST_SUITE_P(Boxes, FitAspect,
                         testing::Values(FitCase{400, 300, 2, 400, 200}, FitCase{400, 300, 1, 300, 300},
                                         FitCase{400, 300, 4.0 / 3, 400, 300}, FitCase{0, 300, 1, 0, 0},
                                         FitCase{400, 300, 0, 0, 0}, FitCase{400, 300, kNaN, 0, 0},
                                         FitCase{400, 300, kInf, 400, 0}));

struct DigitsCase
{
    double value;
    int digits;
    double expected;
};

class SignificantDigits : public testing::TestWithParam<DigitsCase>
{
};

TEST_P(SignificantDigits, CountFromTheRoundedLogarithm)
{
    const DigitsCase& c = GetParam();
    const double rounded = RoundToSignificantDigits(c.value, c.digits);
    if (std::isnan(c.expected))
        EXPECT_TRUE(std::isnan(rounded));
    else
        EXPECT_DOUBLE_EQ(rounded, c.expected) << c.value;
}

INSTANTIATE_TEST_SUITE_P(Values, SignificantDigits,
                         testing::Values(DigitsCase{123.456, 4, 123.46}, DigitsCase{123.456, 5, 123.456},
                                         DigitsCase{0.000123456, 2, 0.00012}, DigitsCase{123456, 3, 123456},
                                         DigitsCase{-123.456, 4, -123.46}, DigitsCase{0, 3, 0},
                                         DigitsCase{kNaN, 3, kNaN}, DigitsCase{kInf, 3, kInf},
                                         DigitsCase{-kInf, 3, -kInf}, DigitsCase{1e-320, 5, 1e-320},
                                         DigitsCase{1e308, 5, 1e308}, DigitsCase{53.13010235415598, 5, 53.13}));

TEST(LensFormulas, MatchNumpyOnAGridAndInvertEachOther)
{
    const std::string missing = oracle::NumpyMissingReason();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    std::ostringstream input;
    input.precision(17);
    std::vector<double> ours;
    for (bool fisheye : {false, true})
        for (double width : {0.5, 36.0, 4000.0})
            for (double fov = -10; fov <= 730; fov += 7.25)
            {
                input << "focal " << fisheye << " " << fov << " " << width << "\n";
                ours.push_back(FocalLengthPixelsFromHfov(fisheye, fov, width));
                input << "hfov " << fisheye << " " << fov << " " << width << "\n";
                ours.push_back(HfovFromFocalLength(fisheye, fov, width));
            }
    for (double m : {0.5, 1.0, 1.6, 5.6})
        for (double w : {1.0, 3000.0, 4000.0})
            for (double h : {2.0, 2000.0, 6000.0})
            {
                input << "sensor " << m << " " << w << " " << h << "\n";
                double sw, sh;
                ASSERT_TRUE(SensorSizeFromMultiplier(m, w, h, sw, sh));
                ours.push_back(sw);
                ours.push_back(sh);
            }
    TorxProject p(false);
    AddImages(p, 1);
    TorxImage& image = *p.images[0];
    for (int lensType : {0, 2})
        for (double fov : {10.0, 45.0, 90.0, 150.0, 179.0})
            for (int width : {100, 4000})
            {
                image.lens.lensType = lensType;
                image.lens.hfov = fov;
                image.width = width;
                image.height = width / 2;
                input << "ppd " << (lensType != 0) << " " << fov << " " << (lensType == 2 ? width : width) << "\n";
                ours.push_back(image.GetPixelsPerDegree());
            }

    const auto folder = std::filesystem::path(ORVEX_TEST_BINARY_DIR);
    const auto in = folder / "lens_formulas.in";
    const auto out = folder / "lens_formulas.out";
    std::ofstream(in) << input.str();
    ASSERT_EQ(oracle::RunPython({oracle::SourcePath("components/project/tests/oracles/lens_formulas.py"), in.string(), out.string()}), 0);
    std::ifstream results(out);
    for (size_t i = 0; i < ours.size(); ++i)
    {
        double expected;
        ASSERT_TRUE(results >> expected) << i;
        ASSERT_NEAR(ours[i], expected, 1e-12 * std::max(1.0, std::fabs(expected))) << "value " << i;
    }

    // Each formula undoes the other wherever both are defined.
    for (bool fisheye : {false, true})
        // The fisheye formula folds beyond 360 degrees.
        for (double fov = 0.5; fov < (fisheye ? 360 : 180); fov += 3.5)
        {
            const double f = FocalLengthPixelsFromHfov(fisheye, fov, 36);
            const double back = HfovFromFocalLength(fisheye, f, 36);
            if (!(back > 0))
                continue;
            ASSERT_NEAR(back, fov, 1e-12 * fov) << fisheye << " " << fov;
        }
}

// A project whose panorama is a full equirectangular sphere, 2:1.
void MakeSphere(TorxProject& p)
{
    p.outputSettings.projection = 2;
    p.outputSettings.hfov = 360;
    p.outputSettings.vfov = 180;
}

TEST(ProjectGeometry, SensorWidthAndFocalLength)
{
    TorxProject p(false);
    EXPECT_EQ(p.GetSensorWidth(1.6), 36.0);
    AddImages(p, 1);
    p.images[0]->width = 3000;
    p.images[0]->height = 2000;
    EXPECT_NEAR(p.GetSensorWidth(1.6), std::sqrt(1872.0) / 1.6 * 3000 / std::sqrt(3000.0 * 3000 + 2000 * 2000), 1e-12);
    EXPECT_NEAR(p.GetSensorWidth(1.6), 22.5, 1e-12);
    EXPECT_NEAR(p.GetSensorWidth(0), 36.0, 1e-12);
    // A crop of half the width halves the sensor the lens covers.
    p.crop = TorxCropRect{true, 0.25, 0.75, 0, 2.0 / 3, 0, 0, 0.5};
    EXPECT_NEAR(p.GetSensorWidth(1), 18.0, 1e-12);
    p.crop = TorxCropRect();
    p.images[0]->width = 0;
    EXPECT_NEAR(p.GetSensorWidth(1), 36.0, 1e-12);
    p.images[0]->width = 3000;

    p.SetFocalLength(18);
    EXPECT_NEAR(p.lens.hfov, 90, 1e-12);
    EXPECT_NEAR(p.GetFocalLength(), 18, 1e-12);
    KeySpy spy(p);
    p.SetFocalLengthMultiplier(1.5);
    EXPECT_EQ(p.lens.focalLengthMultiplier, 1.5);
    EXPECT_NEAR(p.lens.hfov, 2 * std::atan(24.0 / 36) * 180 / kPi, 1e-9);
    EXPECT_NEAR(p.GetFocalLength(), 18, 1e-9);
    EXPECT_EQ(spy.keys, (std::vector<const void*>{&p.lens.hfov, &p.lens.focalLengthMultiplier}));

    for (int type : {1, 4})
    {
        p.lens.lensType = type;
        EXPECT_EQ(p.GetFocalLength(), -1);
        const TorxLensParams before = p.lens;
        p.SetFocalLength(50);
        p.SetFocalLengthMultiplier(2);
        EXPECT_TRUE(p.lens.EqualsLens(before));
    }
}

TEST(ProjectGeometry, SizeForPixelCount)
{
    TorxProject p(false);
    MakeSphere(p);
    int w = 0, h = 0;
    p.GetSizeForPixelCount(2000000, w, h);
    EXPECT_EQ(std::tie(w, h), std::make_tuple(2000, 1000));
    // Taller than wide.
    p.outputSettings.cropLeft = 0.25;
    p.outputSettings.cropRight = 0.5;
    p.GetSizeForPixelCount(1000000, w, h);
    EXPECT_EQ(std::tie(w, h), std::make_tuple(707, 1414));
    // Each side is at least 1 before the other follows it.
    for (double n : {0.0, -5.0, kNaN})
    {
        p.GetSizeForPixelCount(n, w, h);
        EXPECT_EQ(std::tie(w, h), std::make_tuple(1, 2)) << n;
    }
    for (double hfov : {kNaN, kInf, 0.0})
    {
        p.outputSettings.hfov = hfov;
        p.GetSizeForPixelCount(2000000, w, h);
        EXPECT_EQ(std::tie(w, h), std::make_tuple(1, 1)) << hfov;
    }
    MakeSphere(p);
    p.outputSettings.cropBottom = p.outputSettings.cropTop;
    p.GetSizeForPixelCount(2000000, w, h);
    EXPECT_EQ(std::tie(w, h), std::make_tuple(1, 1));
    p.GetSizeForPixelCount(1e300, w, h);
    EXPECT_EQ(std::tie(w, h), std::make_tuple(1, 1));
}

TEST(ProjectGeometry, HugeCountsStayInsideInt)
{
    TorxProject p(false);
    MakeSphere(p);
    int w = 0, h = 0;
    p.GetSizeForPixelCount(1e300, w, h);
    EXPECT_GE(w, 1);
    EXPECT_GE(h, 1);
    EXPECT_EQ(h, 2147483520);
}

TEST(ProjectGeometry, FieldsOfViewFollowTheSize)
{
    TorxProject p(false);
    p.outputSettings.projection = 0;
    p.outputSettings.hfov = 90;
    p.outputWidth = 2000;
    p.outputHeight = 1000;
    p.UpdateVfovFromHfov();
    EXPECT_DOUBLE_EQ(p.outputSettings.vfov, 53.13);
    p.outputSettings.vfov = 90;
    p.outputWidth = 1000;
    p.outputHeight = 1000;
    p.UpdateHfovFromVfov();
    EXPECT_DOUBLE_EQ(p.outputSettings.hfov, 90);
    p.outputHeight = 0;
    p.UpdateVfovFromHfov();
    EXPECT_EQ(p.outputSettings.vfov, 0.0001);
}

TEST(ProjectGeometry, SidesFollowTheAspectRatio)
{
    TorxProject p(false);
    MakeSphere(p);
    p.outputWidth = 3001;
    p.UpdateOutputHeightFromWidth();
    EXPECT_EQ(p.outputHeight, 1500);
    p.outputHeight = 700;
    p.UpdateOutputWidthFromHeight();
    EXPECT_EQ(p.outputWidth, 1400);
    p.previewWidth = 1;
    p.UpdatePreviewHeightFromWidth();
    EXPECT_EQ(p.previewHeight, 1);
    p.previewHeight = 333;
    p.UpdatePreviewWidthFromHeight();
    EXPECT_EQ(p.previewWidth, 666);
    p.previewWidth = 800;
    p.previewHeight = 800;
    p.UpdatePreviewSizeForAspect();
    EXPECT_EQ(std::tie(p.previewWidth, p.previewHeight), std::make_tuple(1132, 566));
    // Without a usable aspect ratio nothing moves.
    p.outputSettings.vfov = 0;
    p.UpdateOutputHeightFromWidth();
    p.UpdatePreviewSizeForAspect();
    EXPECT_EQ(std::tie(p.outputWidth, p.outputHeight, p.previewWidth, p.previewHeight),
              std::make_tuple(1400, 700, 1132, 566));
}

TEST(ProjectGeometry, OutputSizeForPixelCountSetsBothWhileTheAspectIsFixed)
{
    TorxProject p(false);
    MakeSphere(p);
    p.outputWidth = 100;
    p.fixAspect = false;
    struct Seen
    {
        TorxProject* project;
        std::vector<std::pair<const void*, bool>> keys;
        static void On(void* self, const void* key)
        {
            auto* seen = static_cast<Seen*>(self);
            seen->keys.emplace_back(key, seen->project->fixAspect);
        }
    } seen{&p, {}};
    p.AddListener(nullptr, &Seen::On, &seen);
    p.SetOutputSizeForPixelCount(2000000);
    EXPECT_EQ(std::tie(p.outputWidth, p.outputHeight), std::make_tuple(2000, 1000));
    EXPECT_FALSE(p.fixAspect);
    EXPECT_EQ(seen.keys, (std::vector<std::pair<const void*, bool>>{
                             {&p.fixAspect, true}, {&p.outputWidth, true}, {&p.outputHeight, true}, {&p.fixAspect, false}}));
    seen.keys.clear();
    p.SetOutputSizeForPixelCount(2000000);
    EXPECT_TRUE(seen.keys.empty());
    p.RemoveListener(nullptr, &Seen::On, &seen);
}

TEST(ProjectGeometry, OptimumKeepsTheSharpestImagesResolution)
{
    TorxProject p(false);
    MakeSphere(p);
    p.outputWidth = 300;
    p.outputHeight = 200;
    EXPECT_EQ(p.GetOptimumPixelCount(), 60000);
    AddImages(p, 2);
    p.images[0]->lens.hfov = 90;
    p.images[1]->lens.hfov = 120;
    // 4000 pixels over 90 degrees: 1/2000 radian per pixel at the centre.
    const double width = 2 * kPi * 2000;
    EXPECT_NEAR(p.GetOptimumPixelCount(), width * width / 2, 1e-6 * width * width);
    int w, h;
    p.GetOptimumSize(w, h);
    EXPECT_NEAR(w, width, 1.5);
    EXPECT_EQ(w, 2 * h);
    p.images[0]->lens.hfov = kNaN;
    p.images[1]->lens.hfov = 0;
    EXPECT_EQ(p.GetOptimumPixelCount(), 60000);
}

TEST(ProjectGeometry, PanoramaDescriptionPlacesTheFullPanoramaAroundTheCrop)
{
    TorxProject p(false);
    MakeSphere(p);
    p.outputWidth = 1000;
    p.outputHeight = 400;
    p.outputSettings.cropLeft = 0.5;
    p.outputSettings.cropRight = 1.0;
    p.outputSettings.cropTop = 0.25;
    p.outputSettings.cropBottom = 0.75;
    TvkWarpImageParams params;
    p.GetPanoramaGeometry(params, false);
    EXPECT_EQ(params.projection, vkwpEquirectangular);
    EXPECT_EQ(std::tie(params.width, params.height, params.hfov), std::make_tuple(1000.0, 400.0, 360.0));
    EXPECT_EQ(std::tie(params.cropLeft, params.cropTop, params.cropRight, params.cropBottom),
              std::make_tuple(-1000.0, -200.0, 1000.0, 600.0));
    p.GetPanoramaGeometry(params, true);
    EXPECT_EQ(std::tie(params.width, params.height), std::make_tuple(800.0, 800.0));

    p.outputSettings.projection = 6;
    p.outputSettings.stereographicCompression = 0.5;
    p.outputSettings.GetPanoramaWarpParams(params, 640, 480, false);
    EXPECT_EQ(params.projection, vkwpStereographic);
    EXPECT_EQ(params.pitch, -90);
    EXPECT_EQ(std::tie(params.compression1, params.compression2), std::make_tuple(0.5, 0.5));
    EXPECT_EQ(std::tie(params.cropLeft, params.cropTop, params.cropRight, params.cropBottom),
              std::make_tuple(0.0, 0.0, 640.0, 480.0));
}

class PanoramaDirections : public testing::TestWithParam<int>
{
};

TEST_P(PanoramaDirections, PixelsAndAnglesInvertEachOther)
{
    TorxOutputSettings settings;
    settings.projection = GetParam();
    const TvkWarpProjection code = ToWarperProjection(settings.projection);
    double maximum, soft, reset;
    bool allowed;
    GetFovLimits(code, false, maximum, allowed, soft, reset);
    settings.hfov = std::min(soft, 200.0);
    GetFovLimits(code, true, maximum, allowed, soft, reset);
    settings.vfov = std::min(soft, 100.0);
    const double width = 2000;
    const double height = width / ProjectionAspectRatio(code, settings.hfov, settings.vfov, settings.GetCompressionX(),
                                                        settings.GetCompressionY());
    int checked = 0;
    for (double u = -0.4; u <= 0.4; u += 0.1)
        for (double v = -0.4; v <= 0.4; v += 0.1)
        {
            const double yaw = u * settings.hfov, pitch = v * settings.vfov;
            double x, y;
            if (!AnglesToPanoramaPixel(x, y, yaw, pitch, settings, width, height))
                continue;
            double yaw2, pitch2;
            ASSERT_TRUE(PanoramaPixelToAngles(x, y, yaw2, pitch2, settings, width, height)) << yaw << " " << pitch;
            EXPECT_NEAR(yaw2, yaw, 1e-6) << "pitch " << pitch;
            EXPECT_NEAR(pitch2, pitch, 1e-6) << "yaw " << yaw;
            ++checked;
        }
    EXPECT_GT(checked, 40);
}

INSTANTIATE_TEST_SUITE_P(Projections, PanoramaDirections, testing::Range(0, 13));

TEST(PanoramaDirections, FailuresGiveZeros)
{
    TorxOutputSettings settings;
    settings.projection = 0;
    settings.hfov = 90;
    double x = 5, y = 5;
    EXPECT_FALSE(AnglesToPanoramaPixel(x, y, 180, 0, settings, 1000, 1000));
    EXPECT_EQ(std::tie(x, y), std::make_tuple(0.0, 0.0));
}

TEST(PanoramaOffsets, WrapAroundTheFullCircle)
{
    TorxOutputSettings settings;
    settings.projection = 2;
    settings.hfov = 360;
    double dx, wrapped, dy;
    GetPanoramaPixelOffset(dx, wrapped, dy, 10, 0, 350, 0, settings, 4000, 2000);
    // Yaw 350 is the direction of yaw -10, left of the centre.
    EXPECT_NEAR(dx, -4000.0 * 20 / 360, 1e-6);
    EXPECT_NEAR(wrapped, 4000 - 4000.0 * 20 / 360, 1e-6);
    EXPECT_NEAR(dy, 0, 1e-9);
    GetPanoramaPixelOffset(dx, wrapped, dy, -10, 0, 10, 0, settings, 4000, 2000);
    EXPECT_NEAR(wrapped, dx - 4000, 1e-6);
    settings.projection = 0;
    settings.hfov = 90;
    GetPanoramaPixelOffset(dx, wrapped, dy, -10, 0, 10, 5, settings, 4000, 2000);
    EXPECT_EQ(wrapped, dx);
    EXPECT_LT(dy, 0);
    settings.projection = 1;
    for (double hfov : {0.0, -5.0, kNaN})
    {
        settings.hfov = hfov;
        GetPanoramaPixelOffset(dx, wrapped, dy, -10, 0, 10, 5, settings, 4000, 2000);
        EXPECT_TRUE(wrapped == dx || (std::isnan(wrapped) && std::isnan(dx))) << hfov;
    }
}

TEST(PanoramaOffsets, MovingADirectionByPixels)
{
    TorxOutputSettings settings;
    settings.projection = 2;
    settings.hfov = 360;
    double yaw = 10, pitch = 5;
    OffsetAnglesByPixels(4000.0 / 36, -2000.0 / 36, yaw, pitch, settings, 4000, 2000);
    // 4000 pixels for 360 degrees in both directions.
    EXPECT_NEAR(yaw, 20, 1e-9);
    EXPECT_NEAR(pitch, 10, 1e-9);
}

// Values that are not numbers, infinite or huge pass through every geometry function
// without reaching an int conversion (checked under UndefinedBehaviorSanitizer).
TEST(GeometryWithoutNumbers, RunsClean)
{
    const double values[] = {kNaN, kInf, -kInf, 1e308, -1e308, 0.0, -0.0, 1e-320};
    for (double a : values)
    {
        double w, h;
        FocalLengthPixelsFromHfov(false, a, a);
        FocalLengthPixelsFromHfov(true, a, 36);
        HfovFromFocalLength(true, a, a);
        HfovFromFocalLength(false, 18, a);
        SensorSizeFromMultiplier(a, 3000, a, w, h);
        FitToAspect(w, h, a, 100, a);
        RoundToSignificantDigits(a, 5);
        TorxProject p(false);
        AddImages(p, 2);
        for (double* field : {&p.outputSettings.hfov, &p.outputSettings.vfov, &p.outputSettings.cropLeft,
                              &p.outputSettings.rectCompressionX, &p.images[0]->lens.hfov, &p.images[1]->roll,
                              &p.images[1]->pitch, &p.crop.left, &p.images[0]->crop.right})
            *field = a;
        p.crop.enabled = true;
        p.images[0]->crop.enabled = true;
        for (int projection = 0; projection <= 12; ++projection)
        {
            p.outputSettings.projection = projection;
            int iw, ih;
            p.GetSizeForPixelCount(a, iw, ih);
            EXPECT_GE(iw, 1);
            EXPECT_GE(ih, 1);
            p.GetOptimumSize(iw, ih);
            p.UpdateVfovFromHfov();
            p.UpdateHfovFromVfov();
            p.UpdateOutputHeightFromWidth();
            p.UpdatePreviewSizeForAspect();
            p.SetOutputSizeForPixelCount(a);
            EXPECT_GE(p.outputWidth, 1);
            EXPECT_GE(p.previewHeight, 1);
            double x, y, dx, dw, dy;
            AnglesToPanoramaPixel(x, y, a, a, p.outputSettings, a, 1000);
            PanoramaPixelToAngles(a, 3, x, y, p.outputSettings, 1000, a);
            GetPanoramaPixelOffset(dx, dw, dy, a, 0, 10, a, p.outputSettings, a, 1000);
            OffsetAnglesByPixels(a, a, x, y, p.outputSettings, 1000, 1000);
            TvkWarpImageParams params;
            p.GetPanoramaGeometry(params, projection % 2 == 0);
        }
        p.GetSensorWidth(a);
        p.GetFocalLength();
        p.SetFocalLength(a);
        p.SetFocalLengthMultiplier(a);
        p.images[1]->GetUprightRotation();
        p.images[0]->GetPixelsPerDegree();
        TvkWarpImageParams params;
        p.images[0]->GetWarpParams(params);
        params.width = a;
        params.cropRight = a;
        p.images[1]->SetFromWarpParams(params);
    }
}
}
