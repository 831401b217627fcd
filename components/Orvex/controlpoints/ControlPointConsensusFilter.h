// Keeps the largest set of candidate control points of one image pair that a single
// relative orientation explains: random samples are fitted with the position optimiser and
// grown while the set of points that the fit maps close to their partners grows.
#pragma once

#include "TvkOptimizerModel.h"
#include "TvkRect.h"

#include <cstdint>
#include <set>
#include <vector>

class TvkMultiLevelProgress;

class ControlPointConsensusFilter
{
public:
    ControlPointConsensusFilter();
    ~ControlPointConsensusFilter();

    // True when a consistent set of at least 6 points was found; every point outside it is
    // then rejected. False leaves the rejection flags alone.
    bool Run();
    // One trial from a random start sample; the size of the set it grew to.
    int FindConsistentSet(std::set<int>& result);
    // Fits the second image's orientation to the sample and collects the candidates that the
    // fit maps to within the inlier distance of their partners.
    void FitSample(const std::set<int>& sample, bool randomise, int iterationLimit, bool wide,
                   std::set<int>& inliers);

    double m_InitialHfov = 0;
    double m_Yaw = 0;
    double m_Roll = 0;
    double m_Pitch = 0;
    double m_Hfov = 0;
    std::int32_t m_LensType = 0;
    std::int32_t m_Width1 = 0;
    std::int32_t m_Height1 = 0;
    std::int32_t m_Width2 = 0;
    std::int32_t m_Height2 = 0;
    TvkRect m_Crop1;
    TvkRect m_Crop2;
    std::vector<TvkOptimizerControlPoint> m_ControlPoints;
    TvkMultiLevelProgress* m_Progress = nullptr;
    std::int32_t m_MaxFailedTrials = 100;
    std::int32_t m_MaxGoodTrials = 3;
    // One less than the points of a start sample.
    std::int32_t m_SampleSize = 3;
    double m_InlierDistance = 25.0;

private:
    std::set<int> DrawStartSample() const;
};
