// The warp stage on small projects: the colour profile the sources agree on, the preview
// cache and when a source is read again, the layers and their pole wrap, the progress text of
// the Panorama Tools route, and cancelling at every step of a job.
#include "BitmapTestSupport.h"
#include "ImageFileTestSupport.h"
#include "StitchLayersTestSupport.h"
#include "TbqStitchLayer.h"
#include "TvkMultiLevelProgress.h"
#include "TvkPointMapping.h"
#include "TvkRounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using stitchtest::FakeSourceCache;
using stitchtest::FlatBitmap;
using stitchtest::LayerProject;
using stitchtest::LayerStitch;

constexpr double kPi = 3.14159265358979323846;

// The first sample of the pixel on the 8-bit scale, and its alpha, whatever the format.
std::vector<int> Pixel8(TvkMemBitmap& layer, int x, int y)
{
    TvkMemBitmap eightBit;
    eightBit.SetSizeAndFormat(1, 1, 4, vkpf8BitInt, false);
    eightBit.CopyFrom(layer, true);
    const auto bytes = bitmaptest::PixelAt(eightBit, x, y);
    return {bytes[0], bytes[3]};
}

struct ProfileCase
{
    const char* name;
    std::vector<const char*> sources; // "" for none
    const char* expected;
};

class ColourProfile : public testing::TestWithParam<ProfileCase>
{
};

TEST_P(ColourProfile, IsTheOneEverySourceWithAProfileAgreesOn)
{
    LayerProject fixture;
    FakeSourceCache cache;
    for (std::size_t i = 0; i < GetParam().sources.size(); ++i)
    {
        TvkMemBitmap pixels = FlatBitmap(100, {3, vkpf8BitInt});
        const int index = fixture.AddSource(pixels, -90 + 60.0 * i);
        if (*GetParam().sources[i])
            pixels.GetRecord().m_ICCProfile = stitchtest::Profile(GetParam().sources[i]);
        cache.bitmaps[index] = pixels;
    }
    LayerStitch stitch(fixture.project, vkpf8BitInt, 0);
    stitch.cache = &cache;
    stitch.Run();
    EXPECT_TRUE(stitch.profile.IsEqual(stitchtest::Profile(GetParam().expected)));
}

INSTANTIATE_TEST_SUITE_P(Sources, ColourProfile,
                         testing::Values(ProfileCase{"TheSameProfileStays", {"sRGB", "sRGB"}, "sRGB"},
                                         ProfileCase{"DifferentProfilesGiveNone", {"sRGB", "Adobe"}, ""},
                                         ProfileCase{"SourcesWithoutOneDoNotCount", {"", "sRGB", ""}, "sRGB"},
                                         ProfileCase{"ALaterDifferenceStillClears", {"sRGB", "", "Adobe"}, ""},
                                         ProfileCase{"NoProfileAnywhere", {"", ""}, ""}),
                         [](const testing::TestParamInfo<ProfileCase>& info) { return info.param.name; });

// A project whose one source file carries a colour profile.
class ColourProfileFromDisk : public testing::Test
{
protected:
    ColourProfileFromDisk()
    {
        TvkMemBitmap pixels = FlatBitmap(100, {3, vkpf8BitInt});
        pixels.GetRecord().m_ICCProfile = stitchtest::Profile("a profile of the camera");
        fixture.AddSource(pixels, 0);
    }

    LayerProject fixture;
};

TEST_F(ColourProfileFromDisk, IsInTheSourceFileForLibtiff)
{
    ORVEX_REQUIRE_TOOLS("tiffinfo");
    std::string info;
    ASSERT_EQ(RunTool({"tiffinfo", std::string(fixture.project.images[0]->fileName.Get().utf8_str())}, &info), 0);
    EXPECT_NE(info.find("ICC Profile: <present>, 23 bytes"), std::string::npos) << info;
}

TEST_F(ColourProfileFromDisk, ComesWithTheLoadedFile)
{
    LayerStitch stitch(fixture.project, vkpf8BitInt, 0);
    stitch.Run();
    EXPECT_TRUE(stitch.profile.IsEqual(stitchtest::Profile("a profile of the camera")));
}

struct CacheCase
{
    const char* name;
    TvkPixelFormat cached;
    TvkPixelDataType working;
    bool fromCache;
};

class PreviewCache : public testing::TestWithParam<CacheCase>
{
};

// The file holds grey 200 at 16 bits, the cache grey 60: the layer tells which was warped.
TEST_P(PreviewCache, IsUsedUnlessItLostTheDepthTheStitchWants)
{
    const CacheCase& c = GetParam();
    LayerProject fixture;
    fixture.AddSource(FlatBitmap(200, {3, vkpf16BitInt}), 0);
    FakeSourceCache cache;
    cache.bitmaps[0] = FlatBitmap(60, c.cached);
    LayerStitch stitch(fixture.project, c.working, 0);
    stitch.cache = &cache;
    stitch.Run();
    EXPECT_EQ(cache.questions, 1);
    TvkMemBitmap& layer = stitch.ldrLayers[0];
    ASSERT_EQ(layer.GetPixelFormat(), TvkPixelFormat(4, c.working));
    EXPECT_NEAR(Pixel8(layer, layer.GetWidth() / 2, layer.GetHeight() / 2)[0], c.fromCache ? 60 : 200, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Depths, PreviewCache,
    testing::Values(CacheCase{"Reduced16BitIsReadAgainFor16Bit", {3, vkpf8BitInt}, vkpf16BitInt, false},
                    CacheCase{"Reduced16BitIsReadAgainForFloat", {3, vkpf8BitInt}, vkpf32BitFloat, false},
                    CacheCase{"Reduced16BitServesAn8BitStitch", {3, vkpf8BitInt}, vkpf8BitInt, true},
                    CacheCase{"Full16BitServes16Bit", {3, vkpf16BitInt}, vkpf16BitInt, true}),
    [](const testing::TestParamInfo<CacheCase>& info) { return info.param.name; });

TEST(PreviewCache, An8BitFileCachedAt8BitServesEveryDepth)
{
    LayerProject fixture;
    fixture.AddSource(FlatBitmap(200, {3, vkpf8BitInt}), 0);
    FakeSourceCache cache;
    cache.bitmaps[0] = FlatBitmap(60, {3, vkpf8BitInt});
    LayerStitch stitch(fixture.project, vkpf16BitInt, 0);
    stitch.cache = &cache;
    stitch.Run();
    TvkMemBitmap& layer = stitch.ldrLayers[0];
    EXPECT_NEAR(Pixel8(layer, layer.GetWidth() / 2, layer.GetHeight() / 2)[0], 60, 1);
}

// The preview cache's pixels are shared with whoever shows them: every kind of job only
// reads them, even when its correction changes every pixel.
TEST(PreviewCache, ItsPixelsAreOnlyRead)
{
    for (const TvkPixelFormat& format : {TvkPixelFormat(3, vkpf8BitInt), TvkPixelFormat(4, vkpf32BitFloat)})
    {
        LayerProject fixture;
        fixture.AddSource(FlatBitmap(90, format), 0);
        fixture.project.images[0]->exposureParams[3] = 1;
        fixture.project.images[0]->metadata.linear = format.DataType() == vkpf32BitFloat;
        FakeSourceCache cache;
        cache.bitmaps[0] = FlatBitmap(90, format);
        const std::vector<std::uint8_t> before = bitmaptest::ReadPixels(cache.bitmaps[0]);
        LayerStitch stitch(fixture.project, format.DataType(), 1);
        stitch.cache = &cache;
        stitch.makeHdrLayers = true;
        stitch.factors[0] = 2;
        stitch.Run();
        EXPECT_EQ(cache.questions, 1);
        TvkMemBitmap& layer = stitch.ldrLayers[0];
        EXPECT_GT(Pixel8(layer, layer.GetWidth() / 2, layer.GetHeight() / 2)[0], 90 + 20) << "one stop brighter";
        EXPECT_EQ(bitmaptest::ReadPixels(cache.bitmaps[0]), before);
        bitmaptest::ExpectIdle(cache.bitmaps[0]);
    }
}

// Two images facing apart: each layer is its rectangle, covered in the middle and
// transparent in the corners the rectilinear frame does not reach.
TEST(StitchLayers, LayersFillTheirRectanglesAndNothingElse)
{
    LayerProject fixture;
    fixture.AddSource(FlatBitmap(90, {3, vkpf8BitInt}), -90);
    fixture.AddSource(FlatBitmap(170, {3, vkpf8BitInt}), 90, 20);
    LayerStitch stitch(fixture.project, vkpf8BitInt, 1);
    stitch.Run();
    ASSERT_EQ(stitch.ldrLayers.size(), 2u);
    EXPECT_TRUE(stitch.hdrLayers[0].IsEmpty());
    for (int i = 0; i < 2; ++i)
    {
        TvkMemBitmap& layer = stitch.ldrLayers[i];
        ASSERT_EQ(layer.GetWidth(), stitch.rects[i].width);
        ASSERT_EQ(layer.GetHeight(), stitch.rects[i].height);
        EXPECT_EQ(Pixel8(layer, layer.GetWidth() / 2, layer.GetHeight() / 2), (std::vector<int>{i ? 170 : 90, 255}));
    }
    // The tilted image's top corners bow outwards: its rectangle's top row corners stay empty.
    EXPECT_EQ(Pixel8(stitch.ldrLayers[1], 0, 0)[1], 0);
    // Both went into the one blender: each half of the panorama shows its image.
    TvkMemBitmap blended = stitch.Blended(0);
    EXPECT_NEAR(Pixel8(blended, 18, 18)[0], 90, 2);
    EXPECT_NEAR(Pixel8(blended, 54, 14)[0], 170, 2);
}

// A side below 0 counts as 0.
TEST(StitchLayers, AnEmptyRectangleGivesAnEmptyLayerAndNoError)
{
    LayerProject fixture;
    fixture.AddSource(FlatBitmap(90, {3, vkpf8BitInt}), 0);
    fixture.AddSource(FlatBitmap(90, {3, vkpf8BitInt}), 90);
    for (const TvkRect& rect : {TvkRect{10, 10, 0, 5}, TvkRect{10, 10, -3, 5}, TvkRect{10, 10, 5, -1}})
    {
        LayerStitch stitch(fixture.project, vkpf8BitInt, 1);
        stitch.rects[0] = rect;
        stitch.makeHdrLayers = true;
        stitch.Run();
        EXPECT_TRUE(stitch.ldrLayers[0].IsEmpty()) << rect.width << " x " << rect.height;
        EXPECT_TRUE(stitch.hdrLayers[0].IsEmpty());
        EXPECT_FALSE(stitch.ldrLayers[1].IsEmpty());
    }
}

struct HdrCase
{
    const char* name;
    TvkPixelDataType working;
    float factor;
    bool keepLayers;
};

class HdrLayer : public testing::TestWithParam<HdrCase>
{
};

// Grey 128 through the project's camera curve is some linear value v: the HDR layer holds
// v times the factor, in float, and the kept layer is the encoded grey again.
TEST_P(HdrLayer, IsTheLinearLayerTimesTheExposureFactor)
{
    const HdrCase& c = GetParam();
    LayerProject fixture;
    fixture.AddSource(FlatBitmap(128, {3, vkpf8BitInt}), 0);
    LayerStitch reference(fixture.project, vkpf32BitFloat, 0);
    reference.makeHdrLayers = true;
    reference.keepLayers = false;
    reference.Run();
    const TvkMemBitmap& linearLayer = reference.hdrLayers[0];
    const int cx = linearLayer.GetWidth() / 2;
    const int cy = linearLayer.GetHeight() / 2;
    TvkMemBitmap linear = linearLayer;
    const float v = bitmaptest::SamplesAt<float>(linear, cx, cy)[0];
    ASSERT_GT(v, 0.05f);
    ASSERT_LT(v, 0.5f);

    LayerStitch stitch(fixture.project, c.working, 0);
    stitch.makeHdrLayers = true;
    stitch.keepLayers = c.keepLayers;
    stitch.factors[0] = c.factor;
    stitch.Run();
    TvkMemBitmap& hdr = stitch.hdrLayers[0];
    ASSERT_EQ(hdr.GetPixelFormat(), TvkPixelFormat(4, vkpf32BitFloat));
    EXPECT_NEAR(bitmaptest::SamplesAt<float>(hdr, cx, cy)[0], v * c.factor, 0.01f * c.factor);
    EXPECT_EQ(c.keepLayers, !stitch.ldrLayers[0].IsEmpty());
    if (c.keepLayers)
    {
        EXPECT_NEAR(Pixel8(stitch.ldrLayers[0], cx, cy)[0], 128, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, HdrLayer,
                         testing::Values(HdrCase{"EightBitLayer", vkpf8BitInt, 2.0f, true},
                                         HdrCase{"SixteenBitLayer", vkpf16BitInt, 0.5f, false},
                                         HdrCase{"FloatLayerWithFactor", vkpf32BitFloat, 4.0f, true},
                                         HdrCase{"FloatLayerAtFactorOne", vkpf32BitFloat, 1.0f, false},
                                         // The layer shares the warped pixels with the HDR layer
                                         // until it is encoded for writing.
                                         HdrCase{"FloatLayerKeptAtFactorOne", vkpf32BitFloat, 1.0f, true}),
                         [](const testing::TestParamInfo<HdrCase>& info) { return info.param.name; });

// A 360-degree equirectangular panorama, 72 pixels wide (5 degrees each), uncropped.
TvkWarpImageParams FullCirclePanorama(double height)
{
    TvkWarpImageParams panorama;
    panorama.projection = vkwpEquirectangular;
    panorama.hfov = 360;
    panorama.width = 72;
    panorama.height = height;
    panorama.ResetCrop();
    return panorama;
}

struct WrapCase
{
    const char* name;
    double vfov;
    TvkRect rect;
    bool north;
    bool south;
};

class LayerWrap : public testing::TestWithParam<WrapCase>
{
};

// Showing vfov.
TEST_P(LayerWrap, KeepsOnlyThePolesTheLayerTouches)
{
    const WrapCase& c = GetParam();
    const TvkPyramidProjectionParams params = GetLayerWrapInfo(FullCirclePanorama(c.vfov / 5), c.rect);
    EXPECT_EQ(params.northpolewrap, c.north);
    EXPECT_EQ(params.southpolewrap, c.south);
    EXPECT_EQ(params.full360width, 72);
    EXPECT_EQ(params.rowoffset, c.rect.y);
}

INSTANTIATE_TEST_SUITE_P(Rectangles, LayerWrap,
                         testing::Values(WrapCase{"TopRow", 180, {0, 0, 20, 10}, true, false},
                                         WrapCase{"BottomRow", 180, {10, 26, 20, 10}, false, true},
                                         WrapCase{"FullHeight", 180, {10, 0, 20, 36}, true, true},
                                         WrapCase{"TouchingNeither", 180, {10, 1, 20, 34}, false, false},
                                         WrapCase{"NoPolesInAPartialSphere", 170, {0, 0, 20, 34}, false, false}),
                         [](const testing::TestParamInfo<WrapCase>& info) { return info.param.name; });

// A cropped panorama counts rows from its projection frame's top.
TEST(LayerWrap, RowsCountFromTheFrameTop)
{
    TvkWarpImageParams panorama = FullCirclePanorama(20);
    panorama.cropTop = -7.6;
    panorama.cropBottom = 28.4;
    EXPECT_EQ(GetLayerWrapInfo(panorama, TvkRect{0, 3, 10, 5}).rowoffset, 3 + 8);
}

TEST(SubPanorama, RendersExactlyTheRectangle)
{
    const TvkWarpImageParams panorama = FullCirclePanorama(36);
    const TvkWarpImageParams sub = GetSubPanorama(panorama, TvkRect{10, 4, 20, 6});
    EXPECT_EQ(sub.width, 20);
    EXPECT_EQ(sub.height, 6);
    // The direction of every pixel centre is that of the panorama's pixel at the offset.
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0.5, 0.5}, {19.5, 5.5}, {7.5, 2.5}})
    {
        double lon = 0, lat = 0, panoramaLon = 0, panoramaLat = 0;
        ASSERT_TRUE(PixelToAngles(sub, x, y, lon, lat));
        ASSERT_TRUE(PixelToAngles(panorama, x + 10, y + 4, panoramaLon, panoramaLat));
        EXPECT_NEAR(lon, panoramaLon, 1e-12);
        EXPECT_NEAR(lat, panoramaLat, 1e-12);
    }
    EXPECT_EQ(GetSubPanorama(panorama, TvkRect{0, 0, 72, 36}).cropLeft, 0);
}

struct ScaleCase
{
    const char* name;
    TvkWarpProjection panoramaProjection;
    double panoramaHfov;
    double panoramaWidth;
    TvkWarpProjection imageProjection;
    double imageHfov;
    double imageYaw;
    double expected;
};

class SourcePixelsPerOutputPixel : public testing::TestWithParam<ScaleCase>
{
};

TEST_P(SourcePixelsPerOutputPixel, IsTheRatioOfTheScalesWhereTheImageLands)
{
    const ScaleCase& c = GetParam();
    TvkWarpImageParams panorama;
    panorama.projection = c.panoramaProjection;
    panorama.hfov = c.panoramaHfov;
    panorama.width = c.panoramaWidth;
    panorama.height = c.panoramaWidth / 2;
    panorama.ResetCrop();
    TvkWarpImageParams image;
    image.projection = c.imageProjection;
    image.hfov = c.imageHfov;
    image.width = 1000;
    image.height = 500;
    image.yaw = c.imageYaw;
    image.ResetCrop();
    EXPECT_NEAR(GetSourcePixelsPerOutputPixel(image, panorama), c.expected, 1e-9);
}

std::vector<ScaleCase> ScaleCases()
{
    const double degree = kPi / 180;
    // 1000 pixels over 100 degrees; a rectilinear 90-degree panorama of 2000 pixels has
    // tan(45 degrees) / 1000 tangent units per pixel on its axis, cos^2 of the angle less off it.
    const double imageScale = 100 * degree / 1000;
    const double onAxis = 1.0 / 1000 / imageScale;
    return {
        {"EquirectangularPanorama", vkwpEquirectangular, 360, 2000, vkwpEquirectangular, 100, 30,
         (360 * degree / 2000) / imageScale},
        {"RectilinearPanoramaOnItsAxis", vkwpRectilinear, 90, 2000, vkwpEquirectangular, 100, 0, onAxis},
        {"RectilinearPanoramaOffItsAxis", vkwpRectilinear, 90, 2000, vkwpEquirectangular, 100, 30,
         onAxis * std::pow(std::cos(30 * degree), 2)},
        {"ImageBehindARectilinearPanorama", vkwpRectilinear, 90, 2000, vkwpEquirectangular, 100, 180, 0},
    };
}

INSTANTIATE_TEST_SUITE_P(Projections, SourcePixelsPerOutputPixel, testing::ValuesIn(ScaleCases()),
                         [](const testing::TestParamInfo<ScaleCase>& info) { return info.param.name; });

void RecordText(void* texts, TvkMultiLevelProgress*, const wxString* text, int)
{
    if (text)
        static_cast<std::vector<std::string>*>(texts)->push_back(std::string(text->utf8_str()));
}

// The Panorama Tools route runs its jobs one at a time on the calling thread; whatever the
// library makes of the first, the text names that job alone before it starts.
TEST(PanoToolsRoute, ProgressTextNamesTheOneRunningJob)
{
    LayerProject fixture;
    fixture.AddSource(FlatBitmap(90, {3, vkpf8BitInt}), -90);
    fixture.AddSource(FlatBitmap(90, {3, vkpf8BitInt}), 90);
    LayerStitch stitch(fixture.project, vkpf8BitInt, 0);
    stitch.panoTools = true;
    stitch.threads = 4;
    TvkMultiLevelProgress progress;
    std::vector<std::string> texts;
    progress.SetTextCallback(RecordText, &texts);
    try
    {
        stitch.Run(&progress);
    }
    catch (const TvkException&)
    {
    }
    std::vector<std::string> warpTexts;
    for (const std::string& text : texts)
        if (text.rfind("扭曲图像", 0) == 0)
            warpTexts.push_back(text);
    ASSERT_FALSE(warpTexts.empty());
    for (std::size_t i = 0; i < warpTexts.size(); ++i)
        EXPECT_EQ(warpTexts[i], "扭曲图像 " + std::to_string(i + 1) + " (共 2 个图像)");
}

// On the calling thread the first step notices the cancel, before any job starts.
TEST(PanoToolsRoute, ACancelledCallerGetsTvkAbortWithItsLevelsClosed)
{
    LayerProject fixture;
    fixture.AddSource(FlatBitmap(90, {3, vkpf8BitInt}), 0);
    LayerStitch stitch(fixture.project, vkpf8BitInt, 1);
    stitch.panoTools = true;
    TvkMultiLevelProgress progress;
    progress.Push();
    progress.Abort();
    EXPECT_THROW(stitch.Run(&progress), TvkAbort);
    EXPECT_EQ(progress.GetLevels().size(), 2u);
}

// One job with a blender, HDR and kept layers in float, cancelled at each of its progress
// steps in turn until one run gets through.
TEST(StitchLayer, CancellingAtAnyStepLeavesNoLevelOpen)
{
    LayerProject fixture;
    fixture.AddSource(FlatBitmap(90, {3, vkpf8BitInt}), 0);
    LayerStitch stitch(fixture.project, vkpf32BitFloat, 1);
    TbqStitchLayerJob job;
    job.keepLayers = true;
    job.makeHdrLayers = true;
    job.exposureFactor = 2;
    job.rect = stitch.rects[0];
    job.workingType = vkpf32BitFloat;
    job.worksInFloat = true;
    fixture.project.images[0]->GetWarpParams(job.image);
    job.fileName = fixture.project.images[0]->fileName.Get();
    fixture.project.GetPanoramaGeometry(job.panorama, false);
    job.photometric = stitch.transforms[0];
    int completedAt = 0;
    for (int abortAt = 1; abortAt < 2000 && completedAt == 0; ++abortAt)
    {
        LayerStitch fresh(fixture.project, vkpf32BitFloat, 1);
        job.blender = fresh.groupBlenders[0].Get();
        bitmaptest::CountedProgress progress;
        progress.abortAt = abortAt;
        progress.progress->Push();
        TvkMemBitmap ldrLayer;
        TvkMemBitmap hdrLayer;
        TbqSmartPointer<TvkICCProfile> profile;
        try
        {
            StitchLayer(progress.progress.get(), job, ldrLayer, hdrLayer, profile);
            completedAt = abortAt;
            EXPECT_FALSE(hdrLayer.IsEmpty());
        }
        catch (const TvkAbort&)
        {
        }
        EXPECT_EQ(progress.Depth(), 2u) << "aborted at " << abortAt;
        bitmaptest::ExpectIdle(ldrLayer);
        bitmaptest::ExpectIdle(hdrLayer);
    }
    EXPECT_GT(completedAt, 5) << "a job has several steps";
}
}
