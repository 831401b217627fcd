// Keeps the largest set of candidate control points of one image pair that a single
// relative orientation explains: random samples are fitted with the position optimiser and
// grown while the set of points that the fit maps close to their partners grows.
#include "ControlPointConsensusFilter.h"

#include "TbqRandom.h"
#include "TvkException.h"
#include "TvkImageTransforms.h"
#include "TvkMultiLevelProgress.h"
#include "TvkPositionOptimizer.h"
#include "TvkTranslation.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace
{
// Smaller sets count as a failed trial in Run, whatever m_SampleSize is.
constexpr int kMinimumConsistentPoints = 6;

TvkWarpImageParams PairImage(int width, int height, int lensType, double hfov, const TvkRect& crop)
{
    TvkWarpImageParams image;
    image.width = width;
    image.height = height;
    image.projection = static_cast<TvkWarpProjection>(lensType);
    image.hfov = hfov;
    image.SetCropRect(crop);
    return image;
}
} // namespace

ControlPointConsensusFilter::ControlPointConsensusFilter() = default;

ControlPointConsensusFilter::~ControlPointConsensusFilter() = default;

// Draws m_SampleSize + 1 different indexes, as the loop includes k == m_SampleSize, or all of them
// when there are fewer points. Erasing each drawn index rules out duplicates.
std::set<int> ControlPointConsensusFilter::DrawStartSample() const
{
    std::vector<int> indexes(m_ControlPoints.size());
    std::iota(indexes.begin(), indexes.end(), 0);
    std::set<int> sample;
    for (int k = 0; k <= m_SampleSize && !indexes.empty(); ++k)
    {
        const int position = RandomInt(static_cast<int>(indexes.size()));
        sample.insert(indexes[position]);
        indexes.erase(indexes.begin() + position);
    }
    return sample;
}

void ControlPointConsensusFilter::FitSample(const std::set<int>& sample, bool randomise, int iterationLimit,
                                            bool wide, std::set<int>& inliers)
{
    // Only the first fit of a trial starts afresh, with a roll from -180 to 179. Later fits
    // continue from the orientation and field of view that the previous one stored in the members.
    if (randomise)
    {
        m_Yaw = 0;
        m_Pitch = 0;
        m_Roll = RandomInt(360) - 180;
        m_Hfov = m_InitialHfov;
    }
    TvkPositionOptimizer optimizer;
    optimizer.m_Progress = m_Progress;
    optimizer.m_MaxIterations = iterationLimit;
    optimizer.m_FixLensStart = false;
    TvkOptimizerModel& model = optimizer.m_Model;
    for (int index : sample)
        model.m_ControlPoints.push_back(m_ControlPoints[index]);
    TvkWarpImageParams second = PairImage(m_Width2, m_Height2, m_LensType, m_Hfov, m_Crop2);
    second.yaw = m_Yaw;
    second.roll = m_Roll;
    second.pitch = m_Pitch;
    model.m_Images = {PairImage(m_Width1, m_Height1, m_LensType, m_Hfov, m_Crop1), second};
    TvkOptimizerFlags orientation;
    orientation.SetOrientation(true);
    model.m_OwnFlags = {orientation, orientation};
    // The first image has no free parameters and serves as the reference, so the second image's
    // angles are the relative orientation.
    model.m_ImageFlags = {TvkOptimizerFlags(), orientation};
    model.m_Shared.Reset();
    model.m_Shared.hfov = m_Hfov * 1.1;
    model.m_Shared.projection = static_cast<TvkWarpProjection>(m_LensType);
    model.m_SharedFlags = TvkOptimizerFlags();

    inliers.clear();
    optimizer.m_StepTolerance = 0.0001;
    optimizer.m_ImprovementTolerance = 0.1;
    optimizer.m_StepCount = 2;
    optimizer.m_ImprovementCount = 4;
    // A failed run may leave the model changed, so the angular attempt restarts from this copy.
    const TvkOptimizerModel backup = model;
    bool failed;
    optimizer.RunPositionOptimizer(rmOneDirection, failed);
    if (failed)
    {
        model = backup;
        optimizer.RunPositionOptimizer(rmAngular, failed);
    }
    else if (optimizer.m_Error < 60)
    {
        // Close enough for the field of view, and for a wide lens with enough points its distortion.
        model.m_SharedFlags[ovHfov] = true;
        // Distortion is freed only for a wide lens and at least six points, as a small sample
        // could not hold it down.
        model.m_SharedFlags[ovLensB] = wide && sample.size() > 5;
        // The second run refines the first with a step tolerance 100 times smaller and an
        // improvement tolerance 10 times smaller.
        optimizer.m_StepTolerance = 0.000001;
        optimizer.m_ImprovementTolerance = 0.01;
        optimizer.m_StepCount = 3;
        optimizer.m_ImprovementCount = 4;
        optimizer.m_MaxIterations = iterationLimit;
        model.m_Shared.hfov = m_Hfov;
        optimizer.RunPositionOptimizer(rmOneDirection, failed);
        if (!failed && optimizer.m_Error < 100)
        {
            TvkImageTransforms transforms(model.m_Images);
            // All candidates are tested, not just the sample, which is how the set can grow from
            // one fit to the next.
            for (size_t i = 0; i < m_ControlPoints.size(); ++i)
            {
                TvkOptimizerControlPoint& point = m_ControlPoints[i];
                double x, y;
                // Adding 0.5 moves from pixel index to pixel centre, and the partner point below
                // gets the same shift. A point that cannot be mapped is marked with -1 and never
                // becomes an inlier.
                if (!transforms.Map(0, 1, point.m_X1 + 0.5, point.m_Y1 + 0.5, x, y))
                {
                    point.m_Distance = -1;
                    continue;
                }
                point.m_Distance = std::hypot(x - (point.m_X2 + 0.5), y - (point.m_Y2 + 0.5));
                if (point.m_Distance <= m_InlierDistance)
                    inliers.insert(static_cast<int>(i));
            }
        }
    }
    // Too few inliers leave the members as they were, so a poor fit does not become the next
    // starting point.
    if (static_cast<int>(inliers.size()) >= m_SampleSize)
    {
        m_Yaw = model.m_Images[1].yaw;
        m_Roll = model.m_Images[1].roll;
        m_Pitch = model.m_Images[1].pitch;
        m_Hfov = model.m_Images[1].hfov;
    }
}

// Refits to the inliers of the previous fit until their number stops growing. The first fit must
// explain at least as many points as it was given. With 5 drawn points, counts of 5, 9 and 9 end
// with the 9 of the second fit, while a first count of 4 ends with an empty result. Strict growth
// bounds the loop by the number of points.
int ControlPointConsensusFilter::FindConsistentSet(std::set<int>& result)
{
    if (static_cast<int>(m_ControlPoints.size()) < m_SampleSize)
        throw TvkException(TranslateText(wxString::FromUTF8("一致性测试的控制点太少")));
    std::set<int> sample = DrawStartSample();
    result.clear();
    size_t best = 0;
    bool first = true;
    const bool wide = m_InitialHfov > 100;
    for (;;)
    {
        std::set<int> inliers;
        FitSample(sample, first, 7, wide, inliers);
        if ((first && inliers.size() < sample.size()) || inliers.size() <= best)
            break;
        result = inliers;
        sample = inliers;
        best = inliers.size();
        first = false;
    }
    return static_cast<int>(result.size());
}

bool ControlPointConsensusFilter::Run()
{
    TvkProgressLevelScope level(m_Progress, 0);
    std::set<int> bestSet;
    int best = 0, failed = 0, good = 0;
    // Every trial raises exactly one counter, so the loop ends. Both tests include the maximum: a
    // limit of 3 good trials allows 4.
    while (failed <= m_MaxFailedTrials && good <= m_MaxGoodTrials)
    {
        // Shows whichever limit is nearer, capped at 100 because the last trial would exceed it:
        // the fourth good trial of 3 gives 133.
        if (m_Progress)
            m_Progress->StepTo(std::min(100.0, std::max(100.0 * (good + 1) / m_MaxGoodTrials,
                                                        100.0 * (failed + 1) / m_MaxFailedTrials)));
        std::set<int> consistent;
        const int count = FindConsistentSet(consistent);
        if (count < kMinimumConsistentPoints)
        {
            ++failed;
            continue;
        }
        ++good;
        // On a tie the earlier set stays.
        if (count > best)
        {
            bestSet = std::move(consistent);
            best = count;
        }
    }
    // Returns before any m_Rejected flag is changed.
    if (best < kMinimumConsistentPoints)
        return false;
    // The sets hold positions in m_ControlPoints, so the vector must keep its order throughout the
    // run.
    for (size_t i = 0; i < m_ControlPoints.size(); ++i)
        m_ControlPoints[i].m_Rejected = !bestSet.contains(static_cast<int>(i));
    return true;
}
