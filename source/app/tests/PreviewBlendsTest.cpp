// The rowA previews as the pools make them (scaled bitmaps, thumbnails, warps into a
// 600 x 300 canvas, both blends) against the reference stitch scaled to the canvas, and the
// fast blend's moves.
#include "RowAWarpSupport.h"
#include "TbqTextEncoding.h"
#include "TorxPanoramaWrapInfo.h"
#include "TorxPreviewBitmaps.h"
#include "TorxPreviewBlends.h"
#include "TorxProject.h"
#include "TorxProjectCodes.h"
#include "TorxProjectFile.h"
#include "TvkException.h"

#include <gtest/gtest.h>

namespace
{
// Turns the images of a sample project into warped preview layers, blends them on one canvas in a
// fast and a high-quality way, and scores both against a reference stitch. The fixture builds one
// entry per project image before each of its tests; a test copies the layers out and hands them to
// a blend, and the high-quality blend calls back for weight maps warped from the same entries.
// Further tests pin down placement: a mismatched weight map aborts, a yaw edit shifts the finished
// warp, and a layer wraps on a full circle.
constexpr int kCanvasWidth = 600;
constexpr int kCanvasHeight = 300;
// Measured once (fast 21.0 dB, high quality 24.3 dB): a preview differs from the stitch by
// its block-averaged 500 x 375 input, its bilinear coarse-grid warp and, for the fast blend,
// the hard edges where one layer lies over another.
constexpr double kMinimumFastPsnr = 19.5;
// The floors leave 1.5 dB below the measured fast value and 1.8 dB below this one, so small
// numeric changes pass.
constexpr double kMinimumHighQualityPsnr = 22.5;

std::string RowAFile(const std::string& name)
{
    return std::string(ORVEX_SOURCE_DIR) + "/examples/rowA/" + name;
}

// Keeps the unwarped bitmap and both geometries beside the finished layer, because the weight map
// is warped later from the same inputs and has to match the layer.
struct PreviewImage
{
    TvkMemBitmap scaled;
    TvkWarpImageParams image; // at the scaled bitmap's size
    TvkWarpImageParams panorama;
    TorxPreviewLayer layer;
};

// rowA.orp's images as the bitmap pool turns them into warped previews.
class RowAPreviews : public testing::Test
{
protected:
    void SetUp() override
    {
        const wxString path = wxString::FromUTF8(RowAFile("rowA.orp"));
        ReadProjectFile(ReadTextFileLines(path), kProjectFile, m_Project, true, false, path);
        for (int i = 0; i < m_Project.GetImageCount(); ++i)
            m_Images.push_back(MakePreview(i));
    }

    PreviewImage MakePreview(int i)
    {
        TorxImage& record = *m_Project.images[i];
        TorxPreviewSource source =
            LoadPreviewSource(nullptr, record.fileName.Get(), record.width, record.height, true, true);
        // Not an ASSERT, which needs a function returning void; after a failed load the steps
        // below still run.
        EXPECT_TRUE(source.failure.empty()) << source.failure;
        PreviewImage preview;
        preview.scaled = FitIntoBox(source.bitmap, 500, 500);
        GetPreviewWarpGeometry(m_Project, i, false, preview.image, preview.panorama, kCanvasWidth, kCanvasHeight,
                               preview.layer.x, preview.layer.y);
        TvkPhotometricTransform correction;
        {
            // The project is locked only while the correction is derived from its record; the warp
            // below works on the preview's own data.
            TbqReadLocker read(&m_Project);
            correction = GetPreviewCorrection(record, preview.scaled.GetWidth(), preview.scaled.GetHeight());
        }
        // The warp reads the scaled bitmap, so the image geometry must be in that bitmap's pixels
        // first. HighQualityBlend reuses the rescaled geometry for the weight map.
        preview.image.Rescale(preview.scaled.GetWidth(), preview.scaled.GetHeight());
        preview.layer.image = i;
        preview.layer.bitmap = WarpPreviewBitmap(preview.scaled, preview.image, preview.panorama, correction);
        // Equal warped and current angles mean the bitmap is drawn where it was warped; a later
        // change to yaw alone shifts it by the difference.
        preview.layer.warpedYaw = preview.layer.yaw = preview.image.yaw;
        preview.layer.warpedPitch = preview.layer.pitch = preview.image.pitch;
        preview.layer.blendWeight = record.blendWeight;
        return preview;
    }

    std::vector<TorxPreviewLayer> Layers() const
    {
        std::vector<TorxPreviewLayer> layers;
        for (const PreviewImage& preview : m_Images)
            layers.push_back(preview.layer);
        return layers;
    }

    TvkMemBitmap HighQualityBlend()
    {
        int levels = 0, extraLevels = 0;
        ComputeBlendLevels(m_Project, kCanvasWidth, levels, extraLevels);
        TvkWarpImageParams ignored, canvas;
        int x = 0, y = 0;
        // Only the canvas geometry is used from this call; the image geometry and the offset are
        // discarded.
        GetPreviewWarpGeometry(m_Project, -1, false, ignored, canvas, kCanvasWidth, kCanvasHeight, x, y);
        std::vector<TorxPreviewLayer> layers = Layers();
        return BlendHighQuality(nullptr, levels, extraLevels, canvas, layers, [&](const TorxPreviewLayer& layer) {
            // SetUp appends the previews in project order and MakePreview stores the same number
            // in the layer, so that number is the index here.
            PreviewImage& preview = m_Images[layer.image];
            return TorxPreviewWeight{WarpPreviewWeightMap(nullptr, preview.scaled, preview.image, preview.panorama),
                                     preview.layer.x, preview.layer.y};
        });
    }

    // The reference stitch of the same project, block-averaged to the canvas, as RGBA.
    static std::vector<std::uint8_t> Reference()
    {
        TvkMemBitmap stitched;
        stitched.LoadFromFile(wxString::FromUTF8(RowAFile("reference.jpg")), false);
        TvkMemBitmap scaled = FitIntoBox(stitched, kCanvasWidth, kCanvasHeight);
        TvkMemBitmap rgba;
        // Four channels of 8 bits, like the blends, so that the same byte index means the same
        // pixel and channel in both packed arrays.
        rgba.SetSizeAndFormat(kCanvasWidth, kCanvasHeight, 4, vkpf8BitInt, false);
        rgba.CopyFrom(scaled, true);
        return rowa::PackedPixels(rgba);
    }

    static double CoveredPsnr(TvkMemBitmap& blend, const std::vector<std::uint8_t>& reference)
    {
        const std::vector<std::uint8_t> pixels = rowa::PackedPixels(blend);
        // Pixel p has its alpha at byte p * 4 + 3, so pixel 2 is judged by byte 11. Pixels the
        // blend leaves empty or partly transparent do not count towards the score.
        return rowa::ColourPsnr(pixels, reference, [&](std::size_t p) { return pixels[p * 4 + 3] == 255; });
    }

    TorxProject m_Project{false};
    std::vector<PreviewImage> m_Images;
};

TEST_F(RowAPreviews, ScaledThumbnailsAndWarpsHaveTheirBoxes)
{
    ASSERT_EQ(m_Images.size(), 4u);
    for (PreviewImage& preview : m_Images)
    {
        EXPECT_EQ(preview.scaled.GetWidth(), 500);
        EXPECT_EQ(preview.scaled.GetHeight(), 375);
        // The longer side shrinks by 120 / 500 = 0.24, and 375 * 0.24 = 90 keeps the proportions.
        TvkMemBitmap thumbnail = FitIntoBox(preview.scaled, 120, 120);
        EXPECT_EQ(thumbnail.GetWidth(), 120);
        EXPECT_EQ(thumbnail.GetHeight(), 90);
        const TorxPreviewLayer& layer = preview.layer;
        EXPECT_EQ(layer.bitmap.GetPixelFormat(), TvkPixelFormat(4, vkpf8BitInt));
        EXPECT_GT(layer.bitmap.GetWidth(), 0);
        EXPECT_LE(layer.x + layer.bitmap.GetWidth(), kCanvasWidth);
        EXPECT_LE(layer.y + layer.bitmap.GetHeight(), kCanvasHeight);
    }
}

TEST_F(RowAPreviews, BothBlendsLookLikeTheStitch)
{
    const std::vector<std::uint8_t> reference = Reference();
    std::vector<TorxPreviewLayer> layers = Layers();
    TvkMemBitmap fast = ComposeFastBlend(nullptr, layers, m_Project.outputSettings, kCanvasWidth, kCanvasHeight);
    TvkMemBitmap highQuality = HighQualityBlend();
    for (TvkMemBitmap* blend : {&fast, &highQuality})
    {
        EXPECT_EQ(blend->GetWidth(), kCanvasWidth);
        EXPECT_EQ(blend->GetHeight(), kCanvasHeight);
        EXPECT_EQ(blend->GetPixelFormat(), TvkPixelFormat(4, vkpf8BitInt));
    }
    EXPECT_GT(CoveredPsnr(fast, reference), kMinimumFastPsnr);
    EXPECT_GT(CoveredPsnr(highQuality, reference), kMinimumHighQualityPsnr);
    // Blending hides the edges the fast blend leaves.
    EXPECT_GT(CoveredPsnr(highQuality, reference), CoveredPsnr(fast, reference));
}

TEST_F(RowAPreviews, StaleWeightMapAbortsTheHighQualityBlend)
{
    int levels = 0, extraLevels = 0;
    ComputeBlendLevels(m_Project, kCanvasWidth, levels, extraLevels);
    TvkWarpImageParams ignored, canvas;
    int x = 0, y = 0;
    GetPreviewWarpGeometry(m_Project, -1, false, ignored, canvas, kCanvasWidth, kCanvasHeight, x, y);
    std::vector<TorxPreviewLayer> layers = Layers();
    EXPECT_THROW(BlendHighQuality(nullptr, levels, extraLevels, canvas, layers,
                                  [&](const TorxPreviewLayer& layer) {
                                      PreviewImage& preview = m_Images[layer.image];
                                      // The map itself is right but is reported one pixel too far
                                      // right, as if the layer had moved meanwhile. Even that
                                      // offset must end the blend with TvkAbort.
                                      return TorxPreviewWeight{WarpPreviewWeightMap(nullptr, preview.scaled,
                                                                                    preview.image, preview.panorama),
                                                               layer.x + 1, layer.y};
                                  }),
                 TvkAbort);
}

TEST_F(RowAPreviews, YawEditMovesTheOldWarpUntilTheNewOneArrives)
{
    // 100 degrees over 600 pixels: 1.5 degrees is 9 pixels.
    std::vector<TorxPreviewLayer> layers{m_Images[1].layer};
    TvkMemBitmap before = ComposeFastBlend(nullptr, layers, m_Project.outputSettings, kCanvasWidth, kCanvasHeight);
    layers[0].yaw += 1.5;
    TvkMemBitmap after = ComposeFastBlend(nullptr, layers, m_Project.outputSettings, kCanvasWidth, kCanvasHeight);
    const std::vector<std::uint8_t> a = rowa::PackedPixels(before);
    const std::vector<std::uint8_t> b = rowa::PackedPixels(after);
    int compared = 0;
    // Column c before the edit must reappear at c + 9 after it. The last c is 590, which lands on
    // column 599; columns 0 to 8 of the shifted canvas have no source and are not checked.
    for (int r = 0; r < kCanvasHeight; ++r)
        for (int c = 0; c + 9 < kCanvasWidth; ++c)
        {
            const std::size_t from = (std::size_t(r) * kCanvasWidth + c) * 4;
            const std::size_t to = from + 9 * 4;
            ASSERT_EQ(std::memcmp(&a[from], &b[to], 4), 0) << "row " << r << ", column " << c;
            compared += a[from + 3] == 255;
        }
    // Empty pixels match each other too, so this makes sure that enough opaque ones were compared.
    EXPECT_GT(compared, 10000);
}

TEST(FastBlend, WrapsAcrossTheSeamOfAFullCircle)
{
    TorxOutputSettings settings;
    settings.projection = 2;
    settings.hfov = 360;
    TorxPreviewLayer layer;
    layer.bitmap.SetSizeAndFormat(20, 10, 4, vkpf8BitInt, false);
    layer.bitmap.FillRectRGB(0x0000ff, 255, 0, 0, 20, 10, true, true);
    layer.x = 330;
    layer.y = 85;
    layer.yaw = 20; // 20 degrees of 360 over 360 pixels: moved to 350, its right half past the seam
    std::vector<TorxPreviewLayer> layers{layer};
    TvkMemBitmap canvas = ComposeFastBlend(nullptr, layers, settings, 360, 180);
    const std::vector<std::uint8_t> pixels = rowa::PackedPixels(canvas);
    // Row 90 lies within the layer's rows 85 to 94, so coverage depends on the column alone.
    const auto alpha = [&](int c) { return pixels[(std::size_t(90) * 360 + c) * 4 + 3]; };
    // The 20 columns starting at 350 run to 359 and go on from 0 to 9. These are both ends of each
    // half; the loop after it takes the columns just outside, 349 and 10, and the unmoved position
    // 330.
    for (int c : {350, 359, 0, 9})
        EXPECT_EQ(alpha(c), 255) << "column " << c;
    for (int c : {349, 10, 330})
        EXPECT_EQ(alpha(c), 0) << "column " << c;
}
}
