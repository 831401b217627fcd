// The pair consensus filter: the inlier distance, the number of trials, the distortion fit of
// wide lenses, and outliers among candidates mapped from the truth of two rowA shots.
#include "ControlPointConsensusFilter.h"
#include "OptimizerTestSupport.h"
#include "Random15.h"
#include "TvkException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
using namespace rowa;

// Both pictures get the same size, an uncropped frame and the same angle of view, so a test sets
// only the fields it examines, such as m_Yaw or m_InlierDistance, and leaves the rest at the
// filter's defaults.
ControlPointConsensusFilter PairFilter(double hfov)
{
    ControlPointConsensusFilter filter;
    filter.m_InitialHfov = filter.m_Hfov = hfov;
    filter.m_Width1 = filter.m_Width2 = 1200;
    filter.m_Height1 = filter.m_Height2 = 900;
    filter.m_Crop1 = filter.m_Crop2 = TvkRect{0, 0, 1200, 900};
    return filter;
}

// Candidates between two pictures of the pair: the points of a grid of the first mapped
// exactly into the second.
void AddMappedGrid(ControlPointConsensusFilter& filter, const TvkWarpImageParams& first,
                   const TvkWarpImageParams& second, int count)
{
    // AddPairPoints fills a model, not a filter, so the points pass through this scratch one. Only
    // their first ends are used; the second ends are overwritten below.
    TvkOptimizerModel model;
    model.m_Images = {first, second};
    // Seeded with the count, so equal calls give equal candidates.
    std::mt19937 random(count);
    AddPairPoints(model, 0, 1, count, 0, random);
    for (TvkOptimizerControlPoint& point : model.m_ControlPoints)
    {
        double x, y;
        // A failure here returns from this helper only; the calling test runs on with the points
        // added so far.
        ASSERT_TRUE(MapPoint(first, second, point.m_X1 + 0.5, point.m_Y1 + 0.5, x, y));
        // Points are stored half a pixel below the coordinates MapPoint takes: the centre of a
        // 1200 pixel width is 600 there and 599.5 here. Dropping either shift would put the
        // partners half a pixel off.
        point.m_X2 = x - 0.5;
        point.m_Y2 = y - 0.5;
        filter.m_ControlPoints.push_back(point);
    }
}

TEST(ConsensusFilter, InlierDistanceIsInclusive)
{
    ControlPointConsensusFilter filter = PairFilter(50);
    // With two identical pictures the true mapping changes nothing, so a point's distance is
    // simply the offset given to its partner.
    const TvkWarpImageParams same = RingImage(0, 0, 0, 50);
    AddMappedGrid(filter, same, same, 6);
    // The centre maps onto itself; its partner lies 25 or 25.0001 pixels away.
    for (double offset : {25.0, 25.0001})
    {
        TvkOptimizerControlPoint point;
        point.m_Image2 = 1;
        point.m_X1 = point.m_X2 = 599.5;
        point.m_Y1 = point.m_Y2 = 449.5;
        point.m_X2 += offset;
        filter.m_ControlPoints.push_back(point);
    }
    std::set<int> inliers;
    // Only the six exact points form the sample, so the two displaced ones are judged by the fit
    // without pulling on it. They follow as indexes 6 and 7, and only 6 may join the inliers.
    filter.FitSample({0, 1, 2, 3, 4, 5}, false, 7, false, inliers);
    EXPECT_EQ(inliers, (std::set<int>{0, 1, 2, 3, 4, 5, 6}));
    // Compared exactly: if the fit moved the aligned pair even slightly, 25.0 could land beyond
    // the limit.
    EXPECT_EQ(filter.m_ControlPoints[6].m_Distance, 25.0);
}

TEST(ConsensusFilter, WideLensesFitTheirDistortionWithSixPoints)
{
    struct Case
    {
        double hfov;
        int sampleCount;
        bool fitsDistortion;
    };
    // The angle must exceed 100 degrees and the sample must hold six points: 100 with six fails
    // the first condition, 100.5 with five the second, and only 100.5 with six meets both.
    for (const Case& c : {Case{100, 6, false}, Case{100.5, 6, true}, Case{100.5, 5, false}})
    {
        TvkWarpImageParams first = RingImage(0, 0, 0, c.hfov), second = RingImage(30, 0, 0, c.hfov);
        // The filter is not told of this distortion, so it shows up as leftover distance unless
        // the fit solves for it.
        first.lensB = second.lensB = 0.05;
        ControlPointConsensusFilter filter = PairFilter(c.hfov);
        filter.m_Yaw = 30;
        // A limit this large keeps a poor fit from excluding points, so the outcome is read from
        // m_Distance instead.
        filter.m_InlierDistance = 1e9;
        AddMappedGrid(filter, first, second, c.sampleCount);
        std::set<int> sample, inliers;
        for (int i = 0; i < c.sampleCount; ++i)
            sample.insert(i);
        filter.FitSample(sample, false, 100, c.hfov > 100, inliers);
        double worst = 0;
        for (const TvkOptimizerControlPoint& point : filter.m_ControlPoints)
            worst = std::max(worst, point.m_Distance);
        // The two bounds lie a factor of ten apart, so a fit that only partly removes the
        // distortion fails either way.
        if (c.fitsDistortion)
            EXPECT_LT(worst, 0.05) << c.hfov << " " << c.sampleCount;
        else
            EXPECT_GT(worst, 0.5) << c.hfov << " " << c.sampleCount;
    }
}

// Outlier candidates: the true partner moved by at least 60 pixels.
TEST(ConsensusFilter, RejectsEveryOutlierOfRowAPair)
{
    // The filter draws its samples from this generator; a fixed start makes the trials repeatable.
    platform::SetRandomStart(12);
    const std::vector<Shot> shots = ReadTruth();
    ControlPointConsensusFilter filter = PairFilter(shots[0].hfov);
    std::mt19937 random(1);
    TvkOptimizerModel pair;
    pair.m_Images = {ShotParams(shots[0]), ShotParams(shots[1])};
    AddPairPoints(pair, 0, 1, 50, 0, random);
    std::uniform_real_distribution<double> direction(0, 2 * M_PI), length(60, 200);
    std::vector<bool> outlier(pair.m_ControlPoints.size(), false);
    for (size_t k = 0; k < pair.m_ControlPoints.size(); ++k)
    {
        TvkOptimizerControlPoint& point = pair.m_ControlPoints[k];
        // Two of every five.
        outlier[k] = k % 5 < 2;
        if (outlier[k])
        {
            const double a = direction(random), l = length(random);
            // Flooring shifts each coordinate by less than a pixel, which is small beside a move
            // of 60 or more and leaves the partner far outside a 25 pixel limit.
            point.m_X2 = std::floor(point.m_X2 + l * std::cos(a));
            point.m_Y2 = std::floor(point.m_Y2 + l * std::sin(a));
        }
    }
    filter.m_ControlPoints = pair.m_ControlPoints;
    ASSERT_TRUE(filter.Run());
    int kept = 0, inliers = 0;
    for (size_t i = 0; i < filter.m_ControlPoints.size(); ++i)
    {
        if (outlier[i])
            EXPECT_TRUE(filter.m_ControlPoints[i].m_Rejected) << i;
        else
        {
            ++inliers;
            kept += filter.m_ControlPoints[i].m_Rejected ? 0 : 1;
        }
    }
    // No outlier may survive, but a few good points may be lost: of 30, 28.5 rounds up to 29 that
    // must stay.
    EXPECT_GE(kept, 0.95 * inliers);
}

TEST(ConsensusFilter, GivesUpAfterAHundredAndOneFailedTrials)
{
    // Candidates without any consistent subset.
    ControlPointConsensusFilter filter = PairFilter(40);
    std::mt19937 random(2);
    std::uniform_int_distribution<int> x(0, 1199), y(0, 899);
    for (int i = 0; i < 8; ++i)
    {
        TvkOptimizerControlPoint point;
        point.m_Image2 = 1;
        point.m_X1 = x(random);
        point.m_Y1 = y(random);
        point.m_X2 = x(random);
        point.m_Y2 = y(random);
        // Alternating flags reveal whether a failed run writes to them; they are compared again
        // below.
        point.m_Rejected = i % 2 == 0;
        filter.m_ControlPoints.push_back(point);
    }
    platform::SetRandomStart(77);
    EXPECT_FALSE(filter.Run());
    // The number drawn after the run marks how far it advanced the generator.
    const int next = platform::NextRandom15();
    // Each trial draws its four sample indexes and its start roll, two numbers each.
    platform::SetRandomStart(77);
    // Five values of two numbers make ten draws a trial, so 101 trials use 1010. Replaying that
    // many from the same start must lead to the same next number; one trial more or less would
    // shift it by ten.
    for (int draw = 0; draw < 101 * 10; ++draw)
        platform::NextRandom15();
    EXPECT_EQ(next, platform::NextRandom15());
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(filter.m_ControlPoints[i].m_Rejected, i % 2 == 0);

    // Two candidates are too few to try at all, which is reported by an exception and not by a
    // false result.
    filter.m_ControlPoints.resize(2);
    EXPECT_THROW(filter.Run(), TvkException);
}

TEST(ConsensusFilter, SixConsistentPointsPassFiveDoNot)
{
    const std::vector<Shot> shots = ReadTruth();
    for (int consistent : {6, 5})
    {
        platform::SetRandomStart(3);
        ControlPointConsensusFilter filter = PairFilter(shots[0].hfov);
        AddMappedGrid(filter, ShotParams(shots[0]), ShotParams(shots[1]), consistent);
        // The stray brings the total back to six, so the run fails for lack of agreement and not
        // for lack of candidates.
        if (consistent == 5)
        {
            TvkOptimizerControlPoint stray = filter.m_ControlPoints[0];
            stray.m_X2 += 300;
            // Rejected beforehand, because a failed run must leave the flags as they were: the
            // stray's set, the other five clear.
            stray.m_Rejected = true;
            filter.m_ControlPoints.push_back(stray);
        }
        EXPECT_EQ(filter.Run(), consistent == 6);
        for (const TvkOptimizerControlPoint& point : filter.m_ControlPoints)
            EXPECT_EQ(point.m_Rejected, consistent == 5 && &point == &filter.m_ControlPoints.back());
    }
}
} // namespace
