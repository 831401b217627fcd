// The rowA previews as the pools make them (scaled bitmaps, thumbnails, warps into a
// 600 x 300 canvas, both blends) against the reference stitch scaled to the canvas, and the
// fast blend's moves.
#include "RowAPreviewSupport.h"
#include "RowAWarpSupport.h"
#include "TvkException.h"

#include <gtest/gtest.h>

namespace
{
using rowapreview::kCanvasHeight;
using rowapreview::kCanvasWidth;

// Measured once (fast 21.0 dB, high quality 24.3 dB): a preview differs from the stitch by
// its block-averaged 500 x 375 input, its bilinear coarse-grid warp and, for the fast blend,
// the hard edges where one layer lies over another.
constexpr double kMinimumFastPsnr = 19.5;
constexpr double kMinimumHighQualityPsnr = 22.5;

class RowAPreviews : public testing::Test
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < m_Preview.project.GetImageCount(); ++i)
        {
            wxString failure;
            m_Preview.scaled.push_back(m_Preview.LoadAndScale(i, &failure));
            EXPECT_TRUE(failure.empty()) << failure;
        }
        for (int i = 0; i < m_Preview.project.GetImageCount(); ++i)
            m_Preview.layers.push_back(m_Preview.Warp(i));
    }

    // The reference stitch of the same project, block-averaged to the canvas, as RGBA.
    static std::vector<std::uint8_t> Reference()
    {
        TvkMemBitmap stitched;
        stitched.LoadFromFile(wxString::FromUTF8(rowapreview::RowAFile("reference.jpg")), false);
        TvkMemBitmap scaled = FitIntoBox(stitched, kCanvasWidth, kCanvasHeight);
        TvkMemBitmap rgba;
        rgba.SetSizeAndFormat(kCanvasWidth, kCanvasHeight, 4, vkpf8BitInt, false);
        rgba.CopyFrom(scaled, true);
        return rowa::PackedPixels(rgba);
    }

    static double CoveredPsnr(TvkMemBitmap& blend, const std::vector<std::uint8_t>& reference)
    {
        const std::vector<std::uint8_t> pixels = rowa::PackedPixels(blend);
        return rowa::ColourPsnr(pixels, reference, [&](std::size_t p) { return pixels[p * 4 + 3] == 255; });
    }

    rowapreview::Pipeline m_Preview;
};

TEST_F(RowAPreviews, ScaledThumbnailsAndWarpsHaveTheirBoxes)
{
    ASSERT_EQ(m_Preview.layers.size(), 4u);
    for (int i = 0; i < 4; ++i)
    {
        TvkMemBitmap& scaled = m_Preview.scaled[i];
        EXPECT_EQ(scaled.GetWidth(), 500);
        EXPECT_EQ(scaled.GetHeight(), 375);
        TvkMemBitmap thumbnail = FitIntoBox(scaled, 120, 120);
        EXPECT_EQ(thumbnail.GetWidth(), 120);
        EXPECT_EQ(thumbnail.GetHeight(), 90);
        const TorxPreviewLayer& layer = m_Preview.layers[i];
        EXPECT_EQ(layer.bitmap.GetPixelFormat(), TvkPixelFormat(4, vkpf8BitInt));
        EXPECT_GT(layer.bitmap.GetWidth(), 0);
        EXPECT_LE(layer.x + layer.bitmap.GetWidth(), kCanvasWidth);
        EXPECT_LE(layer.y + layer.bitmap.GetHeight(), kCanvasHeight);
    }
}

TEST_F(RowAPreviews, BothBlendsLookLikeTheStitch)
{
    const std::vector<std::uint8_t> reference = Reference();
    TvkMemBitmap fast = m_Preview.FastBlend();
    TvkMemBitmap highQuality = m_Preview.HighQualityBlend();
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
    EXPECT_THROW(m_Preview.HighQualityBlend(1), TvkAbort);
}

TEST_F(RowAPreviews, YawEditMovesTheOldWarpUntilTheNewOneArrives)
{
    // 100 degrees over 600 pixels: 1.5 degrees is 9 pixels.
    std::vector<TorxPreviewLayer> layers{m_Preview.layers[1]};
    const TorxOutputSettings& settings = m_Preview.project.outputSettings;
    TvkMemBitmap before = ComposeFastBlend(nullptr, layers, settings, kCanvasWidth, kCanvasHeight, false);
    layers[0].yaw += 1.5;
    TvkMemBitmap after = ComposeFastBlend(nullptr, layers, settings, kCanvasWidth, kCanvasHeight, false);
    const std::vector<std::uint8_t> a = rowa::PackedPixels(before);
    const std::vector<std::uint8_t> b = rowa::PackedPixels(after);
    int compared = 0;
    for (int r = 0; r < kCanvasHeight; ++r)
        for (int c = 0; c + 9 < kCanvasWidth; ++c)
        {
            const std::size_t from = (std::size_t(r) * kCanvasWidth + c) * 4;
            const std::size_t to = from + 9 * 4;
            ASSERT_EQ(std::memcmp(&a[from], &b[to], 4), 0) << "row " << r << ", column " << c;
            compared += a[from + 3] == 255;
        }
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
    TvkMemBitmap canvas = ComposeFastBlend(nullptr, layers, settings, 360, 180, false);
    const std::vector<std::uint8_t> pixels = rowa::PackedPixels(canvas);
    const auto alpha = [&](int c) { return pixels[(std::size_t(90) * 360 + c) * 4 + 3]; };
    for (int c : {350, 359, 0, 9})
        EXPECT_EQ(alpha(c), 255) << "column " << c;
    for (int c : {349, 10, 330})
        EXPECT_EQ(alpha(c), 0) << "column " << c;
}

struct CropCase
{
    const char* what;
    bool uncropped;
    int expectedShift;
};

TEST(FastBlend, YawShiftCountsTheCanvasPixelsOfADegree)
{
    // A full circle of 360 degrees whose output crop keeps the middle half: a cropped canvas of
    // 360 pixels spans 180 degrees (2 pixels a degree), an uncropped one all 360 (1 a degree).
    TorxOutputSettings settings;
    settings.projection = 2;
    settings.hfov = 360;
    settings.cropLeft = 0.25;
    settings.cropRight = 0.75;
    const std::vector<CropCase> cases{
        {"the whole panorama in the canvas", true, 10},
        {"the output crop filling the canvas", false, 20},
    };
    for (const CropCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        TorxPreviewLayer layer;
        layer.bitmap.SetSizeAndFormat(4, 4, 4, vkpf8BitInt, false);
        layer.bitmap.FillRectRGB(0x0000ff, 255, 0, 0, 4, 4, true, true);
        layer.x = 100;
        layer.y = 88;
        layer.yaw = 10;
        std::vector<TorxPreviewLayer> layers{layer};
        TvkMemBitmap canvas = ComposeFastBlend(nullptr, layers, settings, 360, 180, c.uncropped);
        const std::vector<std::uint8_t> pixels = rowa::PackedPixels(canvas);
        const auto alpha = [&](int column) { return pixels[(std::size_t(90) * 360 + column) * 4 + 3]; };
        EXPECT_EQ(alpha(100 + c.expectedShift), 255);
        EXPECT_EQ(alpha(100 + c.expectedShift + 3), 255);
        EXPECT_EQ(alpha(100 + c.expectedShift - 1), 0);
        EXPECT_EQ(alpha(100 + c.expectedShift + 4), 0);
    }
}
}
