// The stitch memory estimate over projects of every HDR, layer and blender setting, against
// values worked out by hand from the terms of the estimate.
#include "ProjectTestSupport.h"
#include "TorxProjectCodes.h"
#include "TorxStitchMemoryEstimate.h"
#include "TvkThreadPool.h"

#include "FileTestSupport.h"
#include "TbqFileUtilities.h"
#include "TorxPrivateFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace
{
// Two 100 x 50 sources (8-bit RGB and 16-bit RGBA: S = 15000 + 40000), equirectangular
// images of 180 x 90 degrees facing yaw -90 and +90 of a 1000 x 500 equirectangular
// panorama, each on its own half.
void MakeProject(TorxProject& project)
{
    AddImages(project, 2);
    for (int i = 0; i < 2; ++i)
    {
        TorxImage& image = *project.images[i];
        image.width = 100;
        image.height = 50;
        image.ownLens = true;
        image.lens.lensType = 4;
        image.lens.hfov = 180;
        image.yaw = i == 0 ? -90 : 90;
        image.crop.right = 100;
        image.crop.bottom = 50;
        image.metadata.pixelFormat = i == 0 ? TvkPixelFormat(3, vkpf8BitInt) : TvkPixelFormat(4, vkpf16BitInt);
        image.metadata.exposureTime = 0.01;
    }
    project.outputSettings.projection = 2;
    project.outputSettings.hfov = 360;
    project.outputWidth = 1000;
    project.outputHeight = 500;
}

int TwoProcessors()
{
    return 2;
}

class StitchMemoryEstimate : public testing::Test
{
protected:
    void SetUp() override
    {
        SetProcessorCounter(TwoProcessors);
        MakeProject(project);
        // Both images reach the whole panorama: A = 1000000, M = 500000, P = 500000.
        std::vector<TvkRect> rects;
        project.GetImageBounds({0, 1}, rects);
        ASSERT_EQ(rects, (std::vector<TvkRect>{{0, 0, 1000, 500}, {0, 0, 1000, 500}}));
    }
    void TearDown() override { SetProcessorCounter(nullptr); }

    TorxProject project{false};
};

struct EstimateCase
{
    const char* name;
    std::function<void(TorxProject&)> setUp;
    double bytes;
};

// N = 2, S = 55000; LB and HB are 4 x the bytes per channel of the LDR and HDR depths.
TEST_F(StitchMemoryEstimate, MatchesTheWorkedValues)
{
    const auto tiff = [](TorxProject& p, int depth) {
        p.outputSettings.outputFileType = kOwnTypeTiff;
        p.outputSettings.tiffParams.depth = depth;
    };
    const auto hdr = [](TorxProject& p, int method, std::initializer_list<bool TorxHdrSettings::*> wanted) {
        TorxHdrSettings& h = p.hdrSettings;
        h.enabled = true;
        h.method = method;
        for (bool TorxHdrSettings::*flag :
             {&TorxHdrSettings::outputHdrLayers, &TorxHdrSettings::outputHdrBlendPlanes, &TorxHdrSettings::outputHdrBlended,
              &TorxHdrSettings::outputToneMapped, &TorxHdrSettings::outputLayers, &TorxHdrSettings::outputBlendPlanes})
            h.*flag = std::find(wanted.begin(), wanted.end(), flag) != wanted.end();
        p.images[1]->metadata.exposureTime = 0.04;
    };
    const EstimateCase cases[] = {
        // t = S + N M (4 + 2.25 LB) + max(G LB P 2.3333, G P 1.3333 (LB + 4)) = 18388200.
        {"HDR off, blended only, own blender", [&](TorxProject& p) { tiff(p, 0); }, 19307610.0},
        // u = S + A LB + LB P = 6055000.
        {"HDR off, layers only, own blender",
         [&](TorxProject& p) {
             tiff(p, 0);
             p.outputLayerMode = 1;
         },
         6357750.0},
        // t = S + 2 A LB + 1.5 G P LB = 22055000.
        {"HDR off, layers and blended, Enblend, 16 bits",
         [&](TorxProject& p) {
             tiff(p, 1);
             p.outputLayerMode = 2;
             p.blender = 1;
         },
         23157750.0},
        // u = S + max(G HB P + LB P, G HB P + HB P, HB P + LB P) + HB P = 32055000.
        {"HDR merge, tone mapped and HDR blended, own blender",
         [&](TorxProject& p) {
             tiff(p, 0);
             hdr(p, 0, {&TorxHdrSettings::outputToneMapped, &TorxHdrSettings::outputHdrBlended});
         },
         33657750.0},
        // Fusion drops HDR blended; t = S + 2 A LB + 1.5 G P LB = 14055000.
        {"fusion with blend planes, Seamweave",
         [&](TorxProject& p) {
             tiff(p, 0);
             p.blender = 2;
             hdr(p, 1,
                 {&TorxHdrSettings::outputToneMapped, &TorxHdrSettings::outputBlendPlanes,
                  &TorxHdrSettings::outputHdrBlended});
         },
         14757750.0},
        // HB = 8; u = S + A LB + G HB P + LB P + HB P = 18055000.
        {"HDR layers, layers and HDR blend planes as 16-bit TIFF, own blender",
         [&](TorxProject& p) {
             tiff(p, 0);
             p.hdrSettings.fileFormat = kHdrFormatTiff;
             p.hdrSettings.tiffParams.depth = 1;
             hdr(p, 0,
                 {&TorxHdrSettings::outputHdrLayers, &TorxHdrSettings::outputLayers,
                  &TorxHdrSettings::outputHdrBlendPlanes});
         },
         18957750.0},
    };
    for (const EstimateCase& c : cases)
    {
        TorxProject p(false);
        MakeProject(p);
        c.setUp(p);
        EXPECT_DOUBLE_EQ(EstimateStitchMemory(p, false), c.bytes) << c.name;
    }
}

TEST_F(StitchMemoryEstimate, ForTheViewerCountsThePreviewImagesAndLeavesNoFile)
{
    project.previewWidth = 1000;
    project.previewHeight = 500;
    project.images[1]->includeInPreview = false;
    const auto reserved = [] {
        std::vector<wxString> names;
        ListFiles(GetTemporaryOutputFolder(), "_orxtmp_*", names, false, false);
        return names.size();
    };
    const size_t before = reserved();
    // S = 15000, A = M = 500000, JPEG: t = S + N M (4 + 2.25 LB) + G P 1.3333 (LB + 4).
    EXPECT_DOUBLE_EQ(EstimateStitchMemory(project, true), 19265610.0);
    EXPECT_EQ(reserved(), before);
}

TEST_F(StitchMemoryEstimate, AnUnknownBitDepthFailsThePixelFormatAssertion)
{
    project.outputSettings.outputFileType = kOwnTypeTiff;
    project.outputSettings.tiffParams.depth = -1;
    EXPECT_TRUE(ThrownMessage([&] { EstimateStitchMemory(project, false); }).Contains("m_Value != vkpfUnknown"));
    // The read lock was released on the way out.
    project.BeginWrite();
    project.EndWrite();
}
}
