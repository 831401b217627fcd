// Corner detection on the strips of one image: maxima of the corner response, described and thinned.
#include "TacpImageCornerFinder.h"

#include "TvkException.h"
#include "TvkMultiLevelProgress.h"
#include "TvkProfiler.h"
#include "TvkRowBandWorkers.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{
// Small enough to keep every helper busy to the end, large enough to make the hand-out cheap.
constexpr std::size_t kMaximaPerBlock = 32;

void StepTo(TvkMultiLevelProgress* progress, double percent)
{
    if (progress)
        progress->StepTo(percent);
}
}

void TacpImageCornerFinder::GetCorners(const TacpCornerSearch& search)
{
    // Every descriptor has room for exactly this many samples.
    TVK_ASSERT(search.pattern.count == kDescriptorLength);
    const TvkProfilerScope section("GetCorners", __FILE__, __LINE__);
    TvkProgressLevelScope level(m_Progress, GetStripCount());
    m_Corners.clear();
    for (int strip = 0; strip < GetStripCount(); ++strip)
    {
        level.StepToItem(strip);
        FindStripCorners(strip, search);
    }
    {
        const TvkProfilerScope removing("RemoveSelfAmbiguousCorners", __FILE__, __LINE__);
        RemoveSelfAmbiguousCorners(m_Corners, search.ambiguityDistance, search.threads);
    }
    {
        const TvkProfilerScope sorting("SortCorners", __FILE__, __LINE__);
        std::stable_sort(m_Corners.begin(), m_Corners.end(),
                         [](const auto& a, const auto& b) { return a->response > b->response; });
    }
    if (search.maxCorners > 0 && static_cast<int>(m_Corners.size()) >= search.maxCorners)
        RemoveRandomElements(m_Corners, search.maxCorners);
    for (std::size_t i = 0; i < m_Corners.size(); ++i)
        m_Corners[i]->index = static_cast<int>(i);
}

void TacpImageCornerFinder::FindStripCorners(int strip, const TacpCornerSearch& search)
{
    TvkProgressLevelScope level(m_Progress, 0);
    TvkMemBitmap& stripBitmap = m_Strips[strip];
    // The response filters need three rows and columns; a smaller strip holds no disc anyway.
    if (stripBitmap.GetWidth() < 3 || stripBitmap.GetHeight() < 3)
        return;
    TvkMemBitmap brightness;
    {
        const TvkProfilerScope section("MakeFloat", __FILE__, __LINE__);
        brightness.SetSizeAndFormat(0, 0, pfFloat, false);
        StepTo(m_Progress, 3);
        brightness.CopyFrom(stripBitmap, true);
    }
    std::vector<TvkLocalMaximum> maxima;
    {
        TvkMemBitmap response;
        {
            const TvkProfilerScope section("Createhx", __FILE__, __LINE__);
            StepTo(m_Progress, 30);
            response.CreateCornerResponse(brightness);
        }
        const TvkProfilerScope section("FindLocalMaxima", __FILE__, __LINE__);
        StepTo(m_Progress, 60);
        response.FindLocalMaxima(search.cellRadius, search.threshold, maxima);
    }
    StepTo(m_Progress, 100);
    const TvkProfilerScope describing("GetFeatureVectors...", __FILE__, __LINE__);
    TvkProgressLevelScope perMaximum(m_Progress, static_cast<int>(maxima.size()));
    // Every maximum is described on its own, so blocks of them go to the shared row-band
    // workers; a block reads the strips through a pair of handles no other running block holds
    // (a handle serves one thread at a time), and the corners keep the maxima's order.
    const int threads = std::max(1, search.threads);
    std::vector<TvkMemBitmap> brightnessHandles(static_cast<std::size_t>(threads), brightness);
    std::vector<TvkMemBitmap> stripHandles(static_cast<std::size_t>(threads), stripBitmap);
    std::vector<std::unique_ptr<TacpCorner>> described(maxima.size());
    const std::function<void(int block, int slot)> describeBlock = [&](int block, int slot) {
        const std::size_t first = static_cast<std::size_t>(block) * kMaximaPerBlock;
        const std::size_t last = std::min(maxima.size(), first + kMaximaPerBlock);
        if (slot == 0)
            perMaximum.StepToItem(static_cast<int>(first));
        for (std::size_t i = first; i < last; ++i)
            described[i] = DescribeMaximum(strip, maxima[i], search, brightnessHandles[static_cast<std::size_t>(slot)],
                                           stripHandles[static_cast<std::size_t>(slot)]);
    };
    // At most threads blocks run at once: the calling thread and threads - 1 helpers.
    const int blockCount = static_cast<int>((maxima.size() + kMaximaPerBlock - 1) / kMaximaPerBlock);
    TvkRowBandWorkers::Shared().RunInSlots(blockCount, threads - 1, describeBlock);
    for (auto& corner : described)
        if (corner)
            m_Corners.push_back(std::move(corner));
}

std::unique_ptr<TacpCorner> TacpImageCornerFinder::DescribeMaximum(int strip, const TvkLocalMaximum& maximum,
                                                                    const TacpCornerSearch& search,
                                                                    TvkMemBitmap& brightness,
                                                                    TvkMemBitmap& stripBitmap)
{
    const int b = search.border;
    if (maximum.x < b || maximum.x >= stripBitmap.GetWidth() - b || maximum.y < b ||
        maximum.y >= stripBitmap.GetHeight() - b)
        return nullptr;
    double x = 0;
    double y = 0;
    const double right = std::trunc(m_Description.width - b);
    const double bottom = std::trunc(m_Description.height - b);
    if (!StripToImage(maximum.x, maximum.y, strip, x, y) || x < b || x >= right || y < b || y >= bottom)
        return nullptr;
    if (FindBestStripForPixel(x, y) != strip)
        return nullptr;
    auto corner = std::make_unique<TacpCorner>();
    TacpDiscFeature feature;
    if (!GetFeatureVector(brightness, maximum.x, maximum.y, b, search.pattern, &stripBitmap, feature,
                          corner->descriptor.data()))
        return nullptr;
    corner->response = maximum.value;
    corner->x = static_cast<float>(x);
    corner->y = static_cast<float>(y);
    corner->strip = strip;
    corner->stripX = maximum.x;
    corner->stripY = maximum.y;
    corner->orientation = feature.orientation;
    corner->strength = feature.strength;
    corner->deviation = feature.deviation;
    corner->finder = this;
    return corner;
}
