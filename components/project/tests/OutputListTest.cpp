// The output list of a stitch, its size estimates and the output files it names.
#include "ProjectTestSupport.h"
#include "RecordTestSupport.h"
#include "TorxOutputKind.h"
#include "TorxProject.h"

#include <gtest/gtest.h>

namespace
{
// Checks which outputs a stitch produces, how large they are estimated to be, which files they end
// up in and how the panorama's pixel size is chosen. The list comes first: it pairs an output kind
// with a count, and the layer mode or the HDR flags decide which kinds appear. Size estimates and
// file names are then tested on projects with the same settings. Expected sizes are worked out by
// hand from pixel counts, so the tables double as worked examples. The last tests cover the pixel
// count, its upper limit and a refit to a new aspect ratio.
struct OutputListCase
{
    const char* name;
    bool hdr;
    int method;
    int layerMode;
    // Tone-mapped, blend planes, layers, HDR blended, HDR blend planes, HDR layers.
    std::array<bool, 6> flags;
    bool skipHdrPanorama;
    bool skipBlendPlanes;
    int exposureLevels;
    int imageCount;
    std::vector<TorxOutputEntry> expected;
};

// Each expected entry is a kind and its count. Kinds 0, 1 and 4 count once, 2 and 5 once per
// exposure level, 3 and 6 once per image; a count of zero drops the entry. With HDR off the layer
// mode decides and the flags are ignored: mode 0 gives {1, 1}, mode 1 gives {3, 5}, mode 2 both.
// With HDR on the flags decide, but method 1 leaves out kinds 4 to 6. Skipping the HDR panorama
// removes kind 4, and skipping blend planes removes kind 2 while kind 5 stays.
const OutputListCase kOutputListCases[] = {
    {"BlendedOnly", false, 1, 0, {true, true, true, true, true, true}, false, false, 3, 5, {{1, 1}}},
    {"LayersOnly", false, 1, 1, {}, false, false, 3, 5, {{3, 5}}},
    {"BlendedAndLayers", false, 1, 2, {}, false, false, 3, 5, {{1, 1}, {3, 5}}},
    {"NoStitchedImages", false, 1, 2, {}, false, false, 3, 0, {{1, 1}}},
    {"FusionListsNoHdrKind", true, 1, 2, {true, true, true, true, true, true}, false, false, 3, 5,
     {{0, 1}, {2, 3}, {3, 5}}},
    {"ToneMappingListsEverything", true, 0, 0, {true, true, true, true, true, true}, false, false, 3, 5,
     {{0, 1}, {2, 3}, {3, 5}, {4, 1}, {5, 3}, {6, 5}}},
    {"SkipsNamedKinds", true, 0, 0, {true, true, true, true, true, true}, true, true, 3, 5,
     {{0, 1}, {3, 5}, {5, 3}, {6, 5}}},
    {"HdrIgnoresTheLayerMode", true, 2, 1, {false, false, false, true, false, false}, false, false, 2, 4, {{4, 1}}},
    {"NoExposureLevels", true, 0, 0, {false, true, false, false, true, false}, false, false, 0, 4, {}},
};

class OutputList : public testing::TestWithParam<OutputListCase>
{
};

TEST_P(OutputList, KindsAndCounts)
{
    const OutputListCase& c = GetParam();
    TorxProject p(false);
    TorxHdrSettings& h = p.hdrSettings;
    h.enabled = c.hdr;
    h.method = c.method;
    p.outputLayerMode = c.layerMode;
    h.outputToneMapped = c.flags[0];
    h.outputBlendPlanes = c.flags[1];
    h.outputLayers = c.flags[2];
    h.outputHdrBlended = c.flags[3];
    h.outputHdrBlendPlanes = c.flags[4];
    h.outputHdrLayers = c.flags[5];
    // The list starts with a foreign entry, which must be gone afterwards: the call replaces the
    // contents and does not append.
    std::vector<TorxOutputEntry> outputs{{7, 7}};
    p.BuildOutputList(outputs, c.exposureLevels, c.imageCount, c.skipHdrPanorama, c.skipBlendPlanes);
    EXPECT_EQ(outputs, c.expected);
    // The read lock taken while the list is built must be released on return.
    EXPECT_EQ(p.GetLockCounts().activeReaders, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputList, testing::ValuesIn(kOutputListCases), CaseName());

TorxImage& AddImage(TorxProject& p, double aperture, double exposureTime, double iso, bool stitched = true)
{
    TorxImage& image = *p.AppendImage();
    image.metadata.aperture = aperture;
    image.metadata.exposureTime = exposureTime;
    image.metadata.iso = iso;
    image.includeInStitch = stitched;
    return image;
}

TEST(ExposureLevels, DistinctValuesOfTheStitchedImages)
{
    TorxProject p(false);
    // The count is at least 1, even for a project without images.
    EXPECT_EQ(p.CountExposureLevels(), 1);
    // No exposure data: every image has the same value.
    AddImage(p, -1, -1, -1);
    AddImage(p, -1, -1, -1);
    EXPECT_EQ(p.CountExposureLevels(), 1);

    TorxProject bracket(false);
    // The times 0.01, 0.04 and 0.16 give three levels, as the second 0.01 adds nothing. The image
    // at 1.0 is not stitched and does not count.
    for (double time : {0.01, 0.04, 0.01, 0.16})
        AddImage(bracket, 8, time, 100);
    AddImage(bracket, 8, 1.0, 100, false);
    EXPECT_EQ(bracket.CountExposureLevels(), 3);
    for (auto& image : bracket.images)
        image->includeInStitch = false;
    EXPECT_EQ(bracket.CountExposureLevels(), 1);
}

// Images that cover the whole sphere: each one's rectangle is the whole panorama.
void AddCoveringImages(TorxProject& p, int count)
{
    for (int i = 0; i < count; ++i)
        AppendImageOfSize(p, 360, 3600, 1800).lens.lensType = 4;
}

struct SizeCase
{
    const char* name;
    // Runs after the images and the output size are set, so a case changes just the settings it is
    // about.
    std::function<void(TorxProject&)> setUp;
    double ldr;
    double hdr;
};

// Two million pixels. The estimates are this area times a weight per pixel: 4 for the default JPEG
// gives 8,000,000.
constexpr double kPanorama = 2000.0 * 1000.0;

const SizeCase kSizeCases[] = {
    {"JpegBlended", [](TorxProject&) {}, kPanorama * 4, 0},
    {"SixteenBitTiffLayersTakeTheLargestFile",
     [](TorxProject& p) {
         // Depth 1 doubles the weight to 8. Mode 2 lists a panorama and three layers, yet the
         // result is the size of one file, 16,000,000, and not the sum of four.
         p.outputSettings.outputFileType = 1, p.outputSettings.tiffParams.depth = 1, p.outputLayerMode = 2;
     },
     kPanorama * 8, 0},
    {"LayeredPsdAddsTheRectangles",
     [](TorxProject& p) { p.outputSettings.outputFileType = 2, p.outputLayerMode = 2; }, kPanorama * 4 * 4, 0},
    {"FlatPsdLayersAreFiles",
     [](TorxProject& p) {
         // Layout 1 writes each layer to its own file, so the three layers are not added up as
         // they are in the layered case above, where the panorama plus three rectangles makes the
         // factor 4.
         p.outputSettings.outputFileType = 2, p.outputSettings.psdParams.layout = 1, p.outputLayerMode = 1;
     },
     kPanorama * 4, 0},
    {"HdrFloatTiff",
     [](TorxProject& p) {
         TorxHdrSettings& h = p.hdrSettings;
         // Method 0 is needed, since fusion lists no HDR kinds. Format 0 weighs 16 per pixel, four
         // times the ordinary output.
         h.enabled = true, h.method = 0, h.fileFormat = 0, h.outputHdrLayers = true;
     },
     kPanorama * 4, kPanorama * 16},
    {"HdrLayeredPsd",
     [](TorxProject& p) {
         TorxHdrSettings& h = p.hdrSettings;
         h.enabled = true, h.method = 0, h.fileFormat = 1, h.psdParams.depth = 1, h.outputHdrLayers = true;
         // Without the tone-mapped image no ordinary output is left, so that estimate drops to 0
         // while the HDR one stays.
         h.outputToneMapped = false;
     },
     0, kPanorama * 8 * 4},
};

class OutputSizes : public testing::TestWithParam<SizeCase>
{
};

TEST_P(OutputSizes, HandComputed)
{
    TorxProject p(false);
    AddCoveringImages(p, 3);
    SetEquirectangularOutput(p, 360, 180, 2000, 1000);
    GetParam().setUp(p);
    // Neither estimate can be -1, so this shows that both are written, even when the answer is 0.
    double ldr = -1;
    double hdr = -1;
    p.EstimateOutputSizes(ldr, hdr);
    EXPECT_EQ(ldr, GetParam().ldr);
    EXPECT_EQ(hdr, GetParam().hdr);
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputSizes, testing::ValuesIn(kSizeCases), CaseName());

TEST(OutputSizes, LayersOfOneFileUseTheImagesRectangles)
{
    TorxProject p(false);
    AppendImageOfSize(p, 36, 1000, 1000);
    AddCoveringImages(p, 1);
    // The first image spans 36 of 360 degrees, so its rectangle is narrower than the panorama; the
    // covering image fills all of it.
    SetEquirectangularOutput(p, 360, 180, 3600, 1800);
    p.outputSettings.outputFileType = 2;
    // Mode 1 leaves out the blended panorama, so the document holds the two layer rectangles and
    // nothing else.
    p.outputLayerMode = 1;
    std::vector<TvkRect> rects;
    p.GetImageBounds({0, 1}, rects);
    ASSERT_EQ(rects.size(), 2u);
    // Without this the sum below could not tell the image's rectangle from the full panorama.
    EXPECT_LT(rects[0].width, 3600);
    double ldr, hdr;
    p.EstimateOutputSizes(ldr, hdr);
    EXPECT_EQ(ldr, 4.0 * (static_cast<double>(rects[0].width) * rects[0].height + 3600.0 * 1800.0));
}

TEST(OutputFileList, DistinctFilesAndThoseOnDisk)
{
    TemporaryFolder folder;
    TorxProject p(false);
    AddCoveringImages(p, 3);
    p.outputSettings.outputFile = folder.Path("pano.tif");
    p.outputSettings.outputFileType = 1;
    p.outputLayerMode = 2;
    // The old entry must vanish, as the call replaces the list.
    std::vector<wxString> names{"stale"};
    p.GetOutputFileList(names, folder.Path("p.orp"), false);
    // The panorama comes first, then the layers, numbered from 0 and padded to four digits.
    EXPECT_EQ(names, (std::vector<wxString>{folder.Path("pano.tif"), folder.Path("pano0000.tif"),
                                            folder.Path("pano0001.tif"), folder.Path("pano0002.tif")}));
    WriteBytes(folder.Native("pano0001.tif"), "x");
    // With the last argument true, names without a file on disk are left out, and one of the four
    // exists.
    p.GetOutputFileList(names, folder.Path("p.orp"), true);
    EXPECT_EQ(names, std::vector<wxString>{folder.Path("pano0001.tif")});
    // Layers of one document name it once.
    p.outputSettings.outputFileType = 2;
    // The extension follows the output type, so the configured pano.tif turns into pano.psd.
    p.GetOutputFileList(names, folder.Path("p.orp"), false);
    EXPECT_EQ(names, std::vector<wxString>{folder.Path("pano.psd")});
}

TEST(OutputPixelCount, CappedAtTheOptimum)
{
    TorxProject p(false);
    AppendImageOfSize(p, 36, 1000, 1000);
    SetEquirectangularOutput(p, 360, 180, 2000, 1000);
    const double optimum = p.GetOptimumPixelCount();
    // Keeps the 200000 pixels asked for below under the limit.
    ASSERT_GT(optimum, 1e6);
    // Zero and negative requests mean the optimum, and twice the optimum is cut back to it.
    for (double asked : {-1.0, 0.0, optimum * 2})
    {
        p.SetOutputPixelCount(asked);
        // Width and height are whole numbers, so the product can miss the optimum slightly.
        EXPECT_NEAR(static_cast<double>(p.outputWidth) * p.outputHeight, optimum, optimum * 0.01) << asked;
        EXPECT_EQ(p.outputWidth, 2 * p.outputHeight);
    }
    // At 2:1 the width is the root of 200000 * 2, about 632.5, and the height half of that, which
    // gives 632 by 316.
    p.SetOutputPixelCount(200000);
    EXPECT_EQ(p.outputWidth, 632);
    EXPECT_EQ(p.outputHeight, 316);
}

TEST(OutputPixelCount, RefitKeepsThePixelCountAtTheNewAspect)
{
    TorxProject p(false);
    // The size is square although 360 by 90 degrees asks for 4:1. Keeping 4,000,000 pixels gives a
    // width of 4000, the root of 4,000,000 * 4, and a height of 1000.
    SetEquirectangularOutput(p, 360, 90, 2000, 2000);
    p.fixAspect = false;
    KeySpy spy(p);
    p.RefitOutputSize();
    EXPECT_EQ(p.outputWidth, 4000);
    EXPECT_EQ(p.outputHeight, 1000);
    EXPECT_FALSE(p.fixAspect);
    // The aspect flag is reported before and after the size: the refit changes it for the resize
    // and then puts it back, so the caller's setting survives.
    EXPECT_EQ(spy.keys, (std::vector<const void*>{&p.fixAspect, &p.outputWidth, &p.outputHeight, &p.fixAspect}));
}
}
