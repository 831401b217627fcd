// The warp stage on several workers: jobs of one exposure group add their layers to the same
// blender in job order, so the layers and blends are those of one worker; a job that fails
// or is cancelled stops the others and leaves nothing held.
#include "BitmapTestSupport.h"
#include "StitchLayersTestSupport.h"
#include "TorxSourceImageLoading.h"
#include "TvkException.h"
#include "TvkMultiLevelProgress.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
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
        EXPECT_EQ(bitmaptest::ReadPixels(a), bitmaptest::ReadPixels(b)) << "group " << group;
    }
}

// The preview cache of the failure cases: hands out its bitmaps, but cancels the job that
// asks for image cancelledImage.
class CancellingCache : public FakeSourceCache
{
public:
    TvkMemBitmap GetSourceBitmap(int imageIndex) override
    {
        if (imageIndex == cancelledImage)
            throw TvkAbort();
        return FakeSourceCache::GetSourceBitmap(imageIndex);
    }

    int cancelledImage = -1;
};

struct FailureCase
{
    const char* name;
    // Which of the six images fails, and how: its file missing, or its job cancelled.
    int failingImage;
    bool cancelled;
};

class StitchLayersFailure : public testing::TestWithParam<FailureCase>
{
};

// Six images on four workers, every second one served by the cache; one job ends with an
// exception while the others run. The first failure leaves StitchLayers, and neither the
// project, the cached sources nor the caller's progress stay held.
TEST_P(StitchLayersFailure, StopsTheOtherJobsAndReleasesEverything)
{
    const FailureCase& c = GetParam();
    stitchtest::LayerProject fixture;
    CancellingCache cache;
    for (int i = 0; i < 6; ++i)
    {
        const TvkMemBitmap pixels = FlatBitmap(40 + 30 * i, {3, vkpf8BitInt});
        fixture.AddSource(pixels, -150 + 60.0 * i, i % 2 ? 10 : -10);
        if (i % 2 == 0)
            cache.bitmaps[i] = pixels;
    }
    const wxString failingFile = fixture.project.images[c.failingImage]->fileName.Get();
    wxString expectedMessage;
    if (c.cancelled)
        cache.cancelledImage = c.failingImage;
    else
    {
        std::filesystem::remove(std::string(failingFile.utf8_str()));
        TvkMemBitmap probe;
        expectedMessage = ThrownMessage([&] { LoadSourceImage(failingFile, probe, false, true); });
        ASSERT_FALSE(expectedMessage.empty());
    }
    stitchtest::LayerStitch stitch(fixture.project, vkpf16BitInt, 2);
    stitch.cache = &cache;
    stitch.makeHdrLayers = true;
    stitch.threads = 4;
    TvkMultiLevelProgress progress;
    progress.Push();
    if (c.cancelled)
    {
        EXPECT_THROW(stitch.Run(&progress), TvkAbort);
    }
    else
    {
        EXPECT_EQ(ThrownMessage([&] { stitch.Run(&progress); }), expectedMessage);
    }
    EXPECT_EQ(progress.GetLevels().size(), 2u);
    const TbqReadWriteLock::Counts counts = fixture.project.GetLockCounts();
    EXPECT_EQ(counts.activeReaders, 0);
    EXPECT_EQ(counts.writeDepth, 0);
    for (auto& [index, bitmap] : cache.bitmaps)
        bitmaptest::ExpectIdle(bitmap);
    for (std::size_t i = 0; i < stitch.ldrLayers.size(); ++i)
    {
        bitmaptest::ExpectIdle(stitch.ldrLayers[i]);
        bitmaptest::ExpectIdle(stitch.hdrLayers[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Jobs, StitchLayersFailure,
                         testing::Values(FailureCase{"FirstSourceMissing", 1, false},
                                         FailureCase{"LastSourceMissing", 5, false},
                                         FailureCase{"FirstJobCancelled", 0, true},
                                         FailureCase{"MiddleJobCancelled", 3, true}),
                         [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });
}
