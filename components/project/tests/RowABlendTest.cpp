// The incremental blender on the rowA shots warped into the reference canvas: seams between
// differently exposed layers are no sharper than the layers themselves, where a hard cut is,
// and the exposure-corrected blend looks like the reference panorama.
#include "RowABlendSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using namespace rowa;

// The rowA shots warped as shot, or with their exposures undone.
std::vector<BlendLayer> WarpedShots(bool undoExposure)
{
    std::vector<BlendLayer> layers;
    for (const Shot& shot : ReadTruth())
    {
        TvkMemBitmap source = LoadRowAImage(shot.file);
        TvkMemBitmap warped = WarpShot(source, shot, undoExposure ? static_cast<float>(1.0 / shot.exposure) : 1.0f);
        layers.push_back(CoveredPart(warped));
    }
    return layers;
}

// What the stitcher asks for with the rowA shots in this canvas, and a deeper pyramid.
const LevelSettings kLevelSettings[] = {{3, 3}, {6, 0}};

// The layer of the strongest weight at every pixel, -1 where none covers it.
std::vector<int> StrongestLayer(const std::vector<BlendLayer>& layers)
{
    std::vector<int> strongest(kPixels, -1);
    for (std::size_t p = 0; p < kPixels; ++p)
    {
        float best = 0;
        for (std::size_t n = 0; n < layers.size(); ++n)
            if (layers[n].weight[p] > best)
            {
                best = layers[n].weight[p];
                strongest[p] = static_cast<int>(n);
            }
    }
    return strongest;
}

using PixelPair = std::pair<std::size_t, std::size_t>;

double Luminance(const std::vector<std::uint8_t>& rgba, std::size_t p)
{
    return 0.299 * rgba[p * 4] + 0.587 * rgba[p * 4 + 1] + 0.114 * rgba[p * 4 + 2];
}

// The mean luminance of the 5 x 5 pixels centred on p: the texture averaged out, a step kept.
double SmoothedLuminance(const std::vector<std::uint8_t>& rgba, std::size_t p)
{
    double sum = 0;
    for (int dr = -2; dr <= 2; ++dr)
        for (int dc = -2; dc <= 2; ++dc)
            sum += Luminance(rgba, std::size_t(std::ptrdiff_t(p) + dr * kCanvasWidth + dc));
    return sum / 25;
}

// Whether layers a and b both cover the 7 x 7 pixels centred on p fully.
bool BothOpaqueAround(const std::vector<BlendLayer>& layers, int a, int b, std::size_t p)
{
    for (int n : {a, b})
        for (int dr = -3; dr <= 3; ++dr)
            for (int dc = -3; dc <= 3; ++dc)
                if (layers[n].canvas[std::size_t(std::ptrdiff_t(p) + dr * kCanvasWidth + dc) * 4 + 3] != 255)
                    return false;
    return true;
}

// The neighbouring pixels (right or lower) across which the strongest layer changes between a
// and b, where both layers cover the surroundings fully.
std::vector<PixelPair> SeamPairs(const std::vector<BlendLayer>& layers, const std::vector<int>& strongest, int a, int b)
{
    std::vector<PixelPair> pairs;
    for (int r = 3; r + 4 < kCanvasHeight; ++r)
        for (int c = 3; c + 4 < kCanvasWidth; ++c)
        {
            const std::size_t p = std::size_t(r) * kCanvasWidth + c;
            for (std::size_t q : {p + 1, p + kCanvasWidth})
                if (((strongest[p] == a && strongest[q] == b) || (strongest[p] == b && strongest[q] == a)) &&
                    BothOpaqueAround(layers, a, b, p) && BothOpaqueAround(layers, a, b, q))
                    pairs.push_back({p, q});
        }
    return pairs;
}

// The pixels within 2 pixels of a seam pixel, without repeats.
std::vector<std::size_t> SeamBand(const std::vector<PixelPair>& pairs)
{
    std::vector<std::size_t> band;
    for (const auto& [p, q] : pairs)
        for (std::size_t seam : {p, q})
            for (int dr = -2; dr <= 2; ++dr)
                for (int dc = -2; dc <= 2; ++dc)
                    band.push_back(std::size_t(std::ptrdiff_t(seam) + dr * kCanvasWidth + dc));
    std::sort(band.begin(), band.end());
    band.erase(std::unique(band.begin(), band.end()), band.end());
    return band;
}

// The mean over the band of the squared luminance differences to the right and lower neighbour.
double MeanSquaredGradient(const std::vector<std::uint8_t>& rgba, const std::vector<std::size_t>& band)
{
    double sum = 0;
    for (std::size_t p : band)
    {
        const double dx = Luminance(rgba, p + 1) - Luminance(rgba, p);
        const double dy = Luminance(rgba, p + kCanvasWidth) - Luminance(rgba, p);
        sum += dx * dx + dy * dy;
    }
    return sum / double(band.size());
}

// The mean over the pairs of the squared difference of their smoothed luminance.
double MeanSquaredStep(const std::vector<std::uint8_t>& rgba, const std::vector<PixelPair>& pairs)
{
    double sum = 0;
    for (const auto& [p, q] : pairs)
    {
        const double d = SmoothedLuminance(rgba, q) - SmoothedLuminance(rgba, p);
        sum += d * d;
    }
    return sum / double(pairs.size());
}

// The layers keep the exposures they were shot with, so a seam that is merely cut shows as a
// step. In a band of 2 pixels around each seam the blend has no more detail than the layers
// have there (JPEG noise allowed for), and across the seam no larger step of the luminance
// averaged over 5 x 5 pixels than either layer has: the painting's own texture hides a step
// from the plain gradient, which a hard cut of the same layers passes.
TEST(RowABlend, SeamsAreNoSharperThanTheLayersThere)
{
    std::vector<BlendLayer> layers = WarpedShots(false);
    ASSERT_EQ(layers.size(), 4u);
    const std::vector<int> strongest = StrongestLayer(layers);
    std::vector<std::uint8_t> hardCut(kPixels * 4, 0);
    for (std::size_t p = 0; p < kPixels; ++p)
        if (strongest[p] >= 0)
            std::memcpy(&hardCut[p * 4], &layers[strongest[p]].canvas[p * 4], 4);
    for (const LevelSettings& settings : kLevelSettings)
    {
        TvkMemBitmap result = BlendLayers(layers, settings);
        ASSERT_EQ(result.GetWidth(), kCanvasWidth);
        ASSERT_EQ(result.GetHeight(), kCanvasHeight);
        const std::vector<std::uint8_t> blended = PackedPixels(result);
        for (int a = 0; a < 3; ++a)
        {
            const int b = a + 1;
            const std::vector<PixelPair> pairs = SeamPairs(layers, strongest, a, b);
            ASSERT_GT(pairs.size(), 300u) << "seam " << a << "/" << b;
            const std::vector<std::size_t> band = SeamBand(pairs);
            const double detailBound = 1.05 * std::max(MeanSquaredGradient(layers[a].canvas, band),
                                                       MeanSquaredGradient(layers[b].canvas, band));
            const double stepBound =
                1.05 * std::max(MeanSquaredStep(layers[a].canvas, pairs), MeanSquaredStep(layers[b].canvas, pairs));
            SCOPED_TRACE(testing::Message() << settings.levels << " levels, offset " << settings.offset << ", seam "
                                            << a << "/" << b);
            EXPECT_LE(MeanSquaredGradient(blended, band), detailBound);
            EXPECT_LE(MeanSquaredStep(blended, pairs), stepBound);
            EXPECT_GT(MeanSquaredStep(hardCut, pairs), stepBound) << "the check cannot tell a seam from none";
        }
    }
}

TEST(RowABlend, CorrectedLayersBlendIntoTheReference)
{
    std::vector<BlendLayer> layers = WarpedShots(true);
    TvkMemBitmap reference = LoadRowAImage("reference.jpg");
    reference.ConvertPixelFormat(4, vkpf8BitInt);
    const std::vector<std::uint8_t> referencePixels = PackedPixels(reference);
    for (const LevelSettings& settings : kLevelSettings)
    {
        TvkMemBitmap result = BlendLayers(layers, settings);
        ASSERT_EQ(result.GetWidth(), kCanvasWidth);
        ASSERT_EQ(result.GetHeight(), kCanvasHeight);
        const std::vector<std::uint8_t> blended = PackedPixels(result);
        std::int64_t covered = 0;
        const double psnr = ColourPsnr(blended, referencePixels, [&](std::size_t p) {
            covered += blended[p * 4 + 3] == 255;
            return blended[p * 4 + 3] == 255;
        });
        EXPECT_GT(covered, std::int64_t(kPixels / 3)) << settings.levels << " levels";
        EXPECT_GE(psnr, 25.0) << settings.levels << " levels, offset " << settings.offset;
    }
}
}
