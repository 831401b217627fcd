// The blend stage on several workers: every group's job fills only its own plane slots, so
// eight groups on four workers, their collapses' rows split over several row workers, give the
// planes one worker gives.
#include "TbqBlenderThreadPool.h"
#include "TorxCurve.h"
#include "TvkIncrementalBlender.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr int kWidth = 48;
// Tall enough for a collapse to split its rows into several bands.
constexpr int kHeight = 80;
constexpr int kGroups = 8;

// Every byte of the rows.
std::vector<std::uint8_t> Bytes(TvkMemBitmap& bitmap)
{
    const std::size_t row = static_cast<std::size_t>(bitmap.GetWidth()) * bitmap.GetBytesPerPixel();
    std::vector<std::uint8_t> bytes(row * bitmap.GetHeight());
    bitmap.BeginRead();
    for (int y = 0; y < bitmap.GetHeight(); ++y)
        std::memcpy(bytes.data() + y * row, bitmap.GetLine(y), row);
    bitmap.EndRead();
    return bytes;
}

// The green sample of a float bitmap's centre pixel.
float CentreGreen(TvkMemBitmap& bitmap)
{
    const std::vector<std::uint8_t> bytes = Bytes(bitmap);
    float green = 0;
    const std::size_t at = (static_cast<std::size_t>(kHeight / 2) * kWidth + kWidth / 2) * bitmap.GetBytesPerPixel();
    std::memcpy(&green, bytes.data() + at + sizeof(float), sizeof(float));
    return green;
}

// Group g blends one full-size layer of grey 0.1 + 0.1 g; even groups work in float.
struct BlendRun
{
    BlendRun(int threads, int collapseThreads)
    {
        ldrPlanes.resize(kGroups);
        hdrPlanes.resize(kGroups);
        context.ldrLayers = &layers;
        context.ldrPlanes = &ldrPlanes;
        context.hdrPlanes = &hdrPlanes;
        context.outputWidth = kWidth;
        context.outputHeight = kHeight;
        context.responseCurve = NewSharedCurve();
        context.inverseResponseCurve = NewSharedCurve();
        context.wantsLdrPlanes = context.wantsHdrPlanes = true;
        context.collapseThreads = collapseThreads;
        for (int g = 0; g < kGroups; ++g)
        {
            const bool inFloat = g % 2 == 0;
            const auto type = inFloat ? vkpf32BitFloat : vkpf8BitInt;
            context.groups.push_back({g});
            context.imageRects.push_back(TvkRect{0, 0, kWidth, kHeight});
            context.groupWorkingTypes.push_back(type);
            context.groupWorksInFloat.push_back(inFloat ? 1 : 0);
            context.groupExposureFactors.push_back(1.0f);
            blenders.push_back(std::make_unique<TvkIncrementalBlender>());
            blenders.back()->Setup(3, 0, type, kWidth, kHeight, true, false, {}, 1000, false, inFloat);
            TvkMemBitmap layer;
            layer.SetSizeAndFormat(kWidth, kHeight, 4, type, false);
            const float grey = 0.1f + 0.1f * g;
            layer.FillRect(grey, grey, grey, 1.0f, 0, 0, kWidth, kHeight, true, true);
            TvkMemBitmap mask;
            mask.SetSizeAndFormat(kWidth, kHeight, 1, vkpf32BitFloat, false);
            mask.FillRect(1.0f, 1.0f, 1.0f, 1.0f, 0, 0, kWidth, kHeight, true, false);
            blenders.back()->AddBitmap(nullptr, layer, mask, false, 0, 0, 1.0, {});
            blenders.back()->FreeWorkBitmaps();
            context.groupBlenders.push_back(blenders.back().get());
            layers.push_back(layer);
        }
        TbqBlenderThreadPool pool(context);
        pool.SetThreadCount(threads);
        pool.Run(nullptr);
    }

    std::vector<TvkMemBitmap> layers;
    std::vector<TvkMemBitmap> ldrPlanes;
    std::vector<TvkMemBitmap> hdrPlanes;
    std::vector<std::unique_ptr<TvkIncrementalBlender>> blenders;
    TbqBlendJobContext context;
};
}

TEST(BlenderThreadPoolThreads, FourWorkersFillEachGroupsSlotsAsOneDoes)
{
    BlendRun one(1, 1);
    BlendRun four(4, 3);
    for (int g = 0; g < kGroups; ++g)
    {
        SCOPED_TRACE(g);
        const float grey = 0.1f + 0.1f * g;
        EXPECT_EQ(Bytes(four.ldrPlanes[g]), Bytes(one.ldrPlanes[g]));
        EXPECT_EQ(Bytes(four.hdrPlanes[g]), Bytes(one.hdrPlanes[g]));
        EXPECT_NEAR(CentreGreen(four.hdrPlanes[g]), grey, 3e-3);
    }
}
