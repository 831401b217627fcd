// The warp stage on several workers: jobs of one exposure group add their layers to the same
// blender at once, and the layers and blends agree with those of one worker.
#include "BitmapTestSupport.h"
#include "StitchLayersTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
using stitchtest::FakeSourceCache;
using stitchtest::FlatBitmap;

// Six overlapping images round the horizon in two alternating groups, half of them served
// by the preview cache.
struct GroupedStitch
{
    explicit GroupedStitch(int threads)
    {
        for (int i = 0; i < 6; ++i)
        {
            const TvkMemBitmap pixels = FlatBitmap(40 + 30 * i, {3, vkpf8BitInt});
            fixture.AddSource(pixels, -150 + 60.0 * i, i % 2 ? 10 : -10);
            if (i % 2 == 0)
                cache.bitmaps[i] = pixels;
        }
        stitch = std::make_unique<stitchtest::LayerStitch>(fixture.project, vkpf16BitInt, 2);
        stitch->cache = &cache;
        // Equal weights where two layers meet would let the first to arrive win the seam.
        for (int i = 0; i < 6; ++i)
            stitch->weights[i] = 1 + 0.1 * i;
        stitch->makeHdrLayers = true;
        stitch->threads = threads;
        stitch->Run();
    }

    stitchtest::LayerProject fixture;
    FakeSourceCache cache;
    std::unique_ptr<stitchtest::LayerStitch> stitch;
};

TEST(StitchLayersThreads, SeveralWorkersGiveTheLayersAndBlendsOfOne)
{
    GroupedStitch one(1);
    GroupedStitch four(4);
    EXPECT_EQ(four.cache.questions, 6);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(bitmaptest::ReadPixels(one.stitch->ldrLayers[i]), bitmaptest::ReadPixels(four.stitch->ldrLayers[i]))
            << "layer " << i;
        EXPECT_EQ(bitmaptest::ReadPixels(one.stitch->hdrLayers[i]), bitmaptest::ReadPixels(four.stitch->hdrLayers[i]))
            << "HDR layer " << i;
    }
    for (int group = 0; group < 2; ++group)
    {
        TvkMemBitmap a = one.stitch->Blended(group);
        TvkMemBitmap b = four.stitch->Blended(group);
        const auto pixelsA = bitmaptest::ReadPixels(a);
        const auto pixelsB = bitmaptest::ReadPixels(b);
        ASSERT_EQ(pixelsA.size(), pixelsB.size());
        const auto sample = [](const std::vector<std::uint8_t>& pixels, std::size_t index) {
            return pixels[2 * index] | pixels[2 * index + 1] << 8;
        };
        // Where no layer reaches, the colour is whatever arrived last and means nothing.
        // Elsewhere the coarsest level's averages, summed in arrival order, may differ.
        for (std::size_t pixel = 0; pixel < pixelsA.size() / 8; ++pixel)
        {
            ASSERT_LE(std::abs(sample(pixelsA, 4 * pixel + 3) - sample(pixelsB, 4 * pixel + 3)), 257) << pixel;
            if (sample(pixelsA, 4 * pixel + 3) == 0)
                continue;
            for (std::size_t channel = 0; channel < 3; ++channel)
                ASSERT_LE(std::abs(sample(pixelsA, 4 * pixel + channel) - sample(pixelsB, 4 * pixel + channel)), 257)
                    << "group " << group << " pixel " << pixel;
        }
    }
}
}
