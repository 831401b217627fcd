// The generator's matching: corners of every image, their nearest neighbours across images,
// and the control points each image pair keeps.
#include "ControlPointConsensusFilter.h"
#include "TacpCornerFindThreadPool.h"
#include "TacpCornerMatcher.h"
#include "TacpDescriptor.h"
#include "TacpDescriptorTree.h"
#include "TacpGenerator.h"
#include "TacpImageCornerFinder.h"
#include "TacpPairMatches.h"
#include "TvkException.h"
#include "TvkMultiLevelProgress.h"
#include "TvkProfiler.h"
#include "TvkThreadPool.h"
#include "TvkTranslation.h"

#include <cmath>

namespace
{
// Side of the sample grid; the buffers xs and ys in FindControlPointsMain hold its square, 100
// positions.
constexpr int kDescriptorGrid = 10;

void SetText(TvkMultiLevelProgress* progress, const char* text)
{
    if (progress)
        progress->SetText(TranslateText(wxString::FromUTF8(text)));
}

bool IsSupportedLens(TvkWarpProjection projection)
{
    return projection == vkwpRectilinear || projection == vkwpCircularFisheye || projection == vkwpFullFrameFisheye;
}
} // namespace

// Averages, over the images, how far each side must shrink to meet its pixel budget. An image
// within budget counts as 1, not less, so small images do not cancel large ones: one with four
// times its budget gives 2, one within it gives 1, and the common factor becomes 1.5.
void TacpGenerator::EstimateReduction()
{
    double sum = 0;
    for (const TvkWarpImageParams& image : m_Images)
    {
        if (!IsSupportedLens(image.projection))
            throw TvkException(TranslateText(
                wxString::FromUTF8("不能生成控制点: 控制点生成器只支持直线和鱼眼源图像。")));
        const double width = std::trunc(image.cropRight - image.cropLeft);
        const double height = std::trunc(image.cropBottom - image.cropTop);
        const double pixels = width * height;
        double fov = image.hfov;
        // A circular fisheye's crop may be wider than the image; the angle is then cut to the part
        // the image covers. With 180 degrees over a crop of 4000 and an image width of 3000, 135
        // degrees remain.
        if (image.projection == vkwpCircularFisheye && width > image.width)
            fov = image.hfov * image.width / width;
        const double budget = GetPixelBudget(fov);
        // Pixels and budget are areas while the factor applies to a side, hence the square root.
        sum += pixels > budget ? std::sqrt(pixels / budget) : 1;
    }
    const double mean = m_Images.empty() ? 1 : sum / static_cast<double>(m_Images.size());
    // A mean at or below 1.001 counts as no reduction, and the factor is then set to exactly 1.
    m_IsScaled = mean > 1.001;
    m_ScaleFactor = m_IsScaled ? mean : 1;
}

// Corners of all finders enter m_Corners and the descriptor tree under the same index; the matcher
// searches that tree, the candidates are grouped by image pair, and each pair's chosen matches are
// appended to m_ControlPoints.
void TacpGenerator::FindControlPointsMain(bool consensus)
{
    const TvkProfilerScope whole("FindControlPoints", __FILE__, __LINE__);
    TvkProgressLevelScope level(m_Progress, 1);
    level.StepTo(60);
    if (m_Progress)
        m_Progress->UnlockText();
    double xs[kDescriptorGrid * kDescriptorGrid];
    double ys[kDescriptorGrid * kDescriptorGrid];
    const int sampleCount = MakeDescriptorSamples(m_DescriptorRadius, xs, ys, kDescriptorGrid);
    // The tree is created for kDescriptorLength values per point, so any other sample count would
    // give descriptors that do not fit it.
    if (sampleCount != kDescriptorLength)
        throw TvkException(TranslateText(wxString::FromUTF8("内部错误 #251")));
    TacpDescriptorTree tree(kDescriptorLength);
    EstimateReduction();

    // m_Finders may already hold finders; remembering where this run starts limits the clearing of
    // strips below to the new ones.
    const std::size_t firstFinder = m_Finders.size();
    std::vector<TacpImageCornerFinder*> finders;
    for (std::size_t k = 0; k < m_Images.size(); ++k)
    {
        m_Finders.push_back(std::make_unique<TacpImageCornerFinder>(m_Bitmaps[k], m_Images[k]));
        // The plain pointer stays valid while m_Finders grows, because only the owning pointers
        // move. finders[k] belongs to image k.
        finders.push_back(m_Finders.back().get());
    }
    {
        const TvkProfilerScope section("CornerFindThreadPool", __FILE__, __LINE__);
        TacpCornerFindThreadPool pool(*this, finders, sampleCount, xs, ys);
        pool.SetThreadCount(m_NumThreads);
        pool.Run(m_Progress);
    }
    const std::size_t firstEntry = m_Corners.size();
    {
        const TvkProfilerScope section("AddNodes", __FILE__, __LINE__);
        for (std::size_t k = 0; k < finders.size(); ++k)
            for (const auto& corner : finders[k]->GetCornerList())
            {
                TacpCornerEntry entry;
                // The entry does not own its corner: the finder must live, and keep its corner
                // list, as long as m_Corners is used.
                entry.corner = corner.get();
                entry.image = static_cast<int>(k);
                // The tree's identifier is the index the entry is about to get, so the point must
                // be added before the push_back.
                tree.AddPoint(static_cast<std::int32_t>(m_Corners.size()), corner->descriptor.data());
                m_Corners.push_back(entry);
            }
    }
    // A finder keeps its corners for m_Corners; its strips are no longer needed.
    for (std::size_t f = firstFinder; f < m_Finders.size(); ++f)
        m_Finders[f]->ClearStrips();
    level.StepTo(65);
    SetText(m_Progress, "生成控制点...");
    {
        const TvkProfilerScope section("trBuild", __FILE__, __LINE__);
        // Without new corners nothing is built, and the IsBuilt check below guards the matching.
        if (m_Corners.size() > firstEntry)
            tree.Build(ResolveThreadCount(m_NumThreads));
    }
    level.StepTo(75);
    SetText(m_Progress, "生成控制点...");
    if (m_Progress)
        m_Progress->LockText();
    std::set<std::int32_t> flagged;
    if (tree.IsBuilt())
    {
        const TvkProfilerScope section("CornerMatch", __FILE__, __LINE__);
        TacpCornerMatcher matcher(m_Corners, m_MatchDistance, m_AmbiguityDistance, static_cast<int>(m_Images.size()),
                                  tree);
        matcher.Run(ResolveThreadCount(m_NumThreads), m_Progress);
        matcher.GetAmbiguousEntries(flagged);
    }
    level.StepTo(80);
    TacpCandidateMatches candidates;
    std::vector<TacpPositionPair> order;
    {
        const TvkProfilerScope section("Make matching pairs", __FILE__, __LINE__);
        CollectCandidateMatches(m_Progress, m_Corners, flagged, m_AllowedPairs, candidates);
        order = candidates.PairsByCount();
    }
    level.StepTo(100);
    const TvkProfilerScope section("Process pairs", __FILE__, __LINE__);
    TvkProgressLevelScope pairs(m_Progress, static_cast<int>(order.size()));
    // Holds finished pairs in both orders, so that after (0, 2) a later (2, 0) is skipped and no
    // pair gets its points twice.
    std::set<TacpPositionPair> done;
    for (std::size_t k = 0; k < order.size(); ++k)
    {
        pairs.StepToItem(static_cast<int>(k));
        TvkProgressLevelScope pair(m_Progress, 1);
        pair.StepTo(100);
        const auto [a, b] = order[k];
        if (done.count({a, b}))
            continue;
        // The points are moved into the filter and back, so the caller's list ends up as the
        // filter left it, whether or not it reports success.
        const TacpConsensusStep step = [&, a = a, b = b](std::vector<TvkOptimizerControlPoint>& points) {
            ControlPointConsensusFilter filter;
            filter.m_ControlPoints = std::move(points);
            // Every pair starts from the first image's lens, as the matching always has.
            filter.m_InitialHfov = m_Images[0].hfov;
            filter.m_LensType = m_Images[0].projection;
            filter.m_Width1 = m_Bitmaps[a].GetWidth();
            filter.m_Height1 = m_Bitmaps[a].GetHeight();
            filter.m_Width2 = m_Bitmaps[b].GetWidth();
            filter.m_Height2 = m_Bitmaps[b].GetHeight();
            filter.m_Crop1 = m_Images[a].GetCropRect();
            filter.m_Crop2 = m_Images[b].GetCropRect();
            filter.m_Progress = m_Progress;
            const bool found = filter.Run();
            points = std::move(filter.m_ControlPoints);
            return found;
        };
        TacpPairChoice choice;
        choice.pointsPerPair = m_NumCPsPerImagePair;
        choice.candidateFactor = m_CandidateFactor;
        choice.minResponse = m_MinResponse;
        // The pointer refers to a local of this iteration, which outlives the ChoosePairMatches
        // call below; null means that no consensus step is handed over.
        choice.consensus = consensus ? &step : nullptr;
        for (const auto& [cornerA, cornerB] : ChoosePairMatches(candidates.lists[{a, b}], m_Corners, choice))
        {
            TvkOptimizerControlPoint point;
            point.m_Image1 = a;
            point.m_Image2 = b;
            point.m_X1 = m_Corners[cornerA].corner->x;
            point.m_Y1 = m_Corners[cornerA].corner->y;
            point.m_X2 = m_Corners[cornerB].corner->x;
            point.m_Y2 = m_Corners[cornerB].corner->y;
            // Only the alignment gives a point its error; until then it has none.
            point.m_Distance = -1;
            point.m_Active = true;
            point.m_Type = 0;
            m_ControlPoints.push_back(point);
        }
        done.insert({a, b});
        done.insert({b, a});
    }
}
