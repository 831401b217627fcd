// Corner detection on the strips of one image: maxima of the corner response, described and thinned.
#include "TacpImageCornerFinder.h"

#include "TvkException.h"
#include "TvkMultiLevelProgress.h"
#include "TvkProfiler.h"

#include <algorithm>
#include <cmath>

namespace
{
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
        RemoveSelfAmbiguousCorners(m_Corners, search.ambiguityDistance);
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
    const int b = search.border;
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
    const double right = std::trunc(m_Description.width - b);
    const double bottom = std::trunc(m_Description.height - b);
    for (std::size_t i = 0; i < maxima.size(); ++i)
    {
        perMaximum.StepToItem(static_cast<int>(i));
        const TvkLocalMaximum& maximum = maxima[i];
        if (maximum.x < b || maximum.x >= stripBitmap.GetWidth() - b || maximum.y < b ||
            maximum.y >= stripBitmap.GetHeight() - b)
            continue;
        double x = 0;
        double y = 0;
        if (!StripToImage(maximum.x, maximum.y, strip, x, y) || x < b || x >= right || y < b || y >= bottom)
            continue;
        if (FindBestStripForPixel(x, y) != strip)
            continue;
        auto corner = std::make_unique<TacpCorner>();
        TacpDiscFeature feature;
        if (!GetFeatureVector(brightness, maximum.x, maximum.y, b, search.pattern, &stripBitmap, feature,
                              corner->descriptor.data()))
            continue;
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
        m_Corners.push_back(std::move(corner));
    }
}
