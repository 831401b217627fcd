// The control-point pruner: how many points a pass may take and which, the indexes it
// reports, and the moved points of a truly aligned rowA project, whose kept points keep their
// fractions of a pixel for the fit after it.
#include "RowATestSupport.h"
#include "TvkControlPointPruner.h"
#include "TvkPositionOptimizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
// A project of three images whose control points carry the given (pair, distance) in order;
// pair p joins images p and p + 1.
void AddJudgedPoints(TorxProject& project, const std::vector<std::pair<int, double>>& points)
{
    for (int i = 0; i < 3; ++i)
        project.AppendImage();
    for (const auto& [pair, distance] : points)
    {
        TorxControlPoint point;
        point.image1 = pair;
        point.image2 = pair + 1;
        point.distance = distance;
        project.AddControlPoint(&point);
    }
}

std::vector<std::pair<int, double>> Repeat(int count, int pair, double distance)
{
    return std::vector<std::pair<int, double>>(count, {pair, distance});
}

std::vector<std::pair<int, double>> Join(std::initializer_list<std::vector<std::pair<int, double>>> parts)
{
    std::vector<std::pair<int, double>> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(ControlPointPruner, OnePassTakesOnlyOutstandingPointsWithinItsQuota)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, double>> points;
        std::vector<std::int32_t> removed;
    };
    // Equal distances are visited from the highest index down.
    const std::vector<Case> cases = {
        {"25 points: quota 0", Join({Repeat(24, 0, 1), Repeat(1, 0, 100)}), {}},
        {"100 points: quota 10", Join({Repeat(40, 0, 1), Repeat(40, 1, 1), Repeat(20, 0, 50)}),
         {90, 91, 92, 93, 94, 95, 96, 97, 98, 99}},
        {"101 points: quota 10", Join({Repeat(41, 0, 1), Repeat(40, 1, 1), Repeat(20, 0, 50)}),
         {91, 92, 93, 94, 95, 96, 97, 98, 99, 100}},
        {"2.22 times the mean is not enough", Join({Repeat(29, 0, 1), Repeat(1, 0, 2.3)}), {}},
        {"2.5 times the mean is", Join({Repeat(29, 0, 1), Repeat(1, 0, 2.5)}), {29}},
        {"ratios above 0.7 must not fall",
         Join({Repeat(26, 0, 1), Repeat(1, 0, 2.95), Repeat(1, 0, 3.0)}), {27}},
        {"unused points are never taken", Join({Repeat(29, 0, -1), Repeat(1, 0, -1)}), {}},
        {"a pair at 7 points ends the pass",
         Join({Repeat(30, 0, 1), Repeat(6, 1, 1), Repeat(1, 1, 40), Repeat(2, 0, 20)}), {}},
        {"a pair above 7 points gives one", Join({Repeat(30, 0, 1), Repeat(7, 1, 1), Repeat(1, 1, 40)}), {37}},
        // A hostile project may give a distance that is not a finite number: such a point counts
        // as unused, and the others are judged as without it.
        {"a distance not a number takes no good point",
         Join({Repeat(1, 0, std::nan("")), Repeat(99, 0, 1)}), {}},
        {"an infinite distance takes no good point",
         Join({Repeat(99, 0, 1), Repeat(1, 0, HUGE_VAL)}), {}},
        {"an outlier beside a distance not a number",
         Join({Repeat(29, 0, 1), Repeat(1, 0, std::nan("")), Repeat(1, 0, 2.5)}), {30}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TorxProject project(true);
        AddJudgedPoints(project, c.points);
        TvkControlPointPruner pruner(project);
        pruner.RemoveWorstControlPoints(pruner.m_MinKeep, pruner.m_KeepRatio, pruner.m_MinPerPair);
        std::vector<std::int32_t> removed;
        pruner.GetRemovedControlPoints(removed);
        EXPECT_EQ(removed, c.removed);
        EXPECT_EQ(pruner.m_WorkToSource.size(), pruner.m_WorkProject.controlPoints.size());
    }
}

TEST(ControlPointPruner, LinePointsAreNeitherJudgedNorReported)
{
    TorxProject project(true);
    AddJudgedPoints(project, Join({Repeat(29, 0, 1), Repeat(1, 0, 2.5)}));
    for (const int index : {0, 10, 31})
    {
        TorxControlPoint line;
        line.type = 1;
        line.distance = 500;
        project.InsertControlPoint(index, &line);
    }
    TvkControlPointPruner pruner(project);
    EXPECT_EQ(pruner.m_WorkProject.controlPoints.size(), 30u);
    pruner.RemoveWorstControlPoints(pruner.m_MinKeep, pruner.m_KeepRatio, pruner.m_MinPerPair);
    std::vector<std::int32_t> removed;
    pruner.GetRemovedControlPoints(removed);
    // The outlier, last of the normal points, sits at 32 among the lines.
    EXPECT_EQ(removed, std::vector<std::int32_t>{32});
}

TEST(ControlPointPruner, FindsTheMovedPointsOfAnAlignedRowAProject)
{
    using namespace rowa;
    const std::vector<Shot> shots = ReadTruth();
    TorxProject project(true);
    AddShots(project, shots, kRowA);
    for (std::size_t i = 0; i < shots.size(); ++i)
        project.images[i]->yaw = shots[i].yaw;
    AddTruePoints(project, shots);
    const std::set<std::int32_t> moved = MoveSomePoints(project);
    ASSERT_EQ(moved.size(), 6u);
    std::vector<TorxControlPoint> before;
    for (const auto& point : project.controlPoints)
        before.push_back(*point);

    TvkControlPointPruner pruner(project);
    pruner.Run(nullptr);
    std::vector<std::int32_t> removed;
    pruner.GetRemovedControlPoints(removed);
    int others = 0;
    for (const std::int32_t k : removed)
        others += moved.count(k) ? 0 : 1;
    for (const std::int32_t k : moved)
        EXPECT_TRUE(std::find(removed.begin(), removed.end(), k) != removed.end()) << "moved point " << k;
    EXPECT_LE(others * 10, static_cast<int>(project.controlPoints.size() - moved.size()));
    ASSERT_EQ(project.controlPoints.size(), before.size());
    for (std::size_t k = 0; k < before.size(); ++k)
        EXPECT_EQ(*project.controlPoints[k], before[k]);
}

// The alignment's steps after generation: pruning takes the moved points off and leaves the others
// as the generator placed them, fraction and all, so that the fit from a start a degree off finds
// the true yaws with every point on its target (whole pixels would leave tenths of a pixel).
TEST(ControlPointPruner, KeptPointsKeepTheirFractionsForTheFit)
{
    using namespace rowa;
    const std::vector<Shot> shots = ReadTruth();
    TorxProject project(true);
    AddShots(project, shots, kRowA);
    SetTrueOrientations(project, shots);
    TorxImage& anchor = *project.images[0];
    anchor.optimizeY = anchor.optimizeP = anchor.optimizeR = false;
    project.simpleOptimizer = false;
    project.SyncLinkedImageValues();
    AddTruePoints(project, shots, false);
    const std::set<std::int32_t> moved = MoveSomePoints(project);
    std::vector<TorxControlPoint> kept;
    for (std::size_t k = 0; k < project.controlPoints.size(); ++k)
        if (!moved.count(static_cast<std::int32_t>(k)))
            kept.push_back(*project.controlPoints[k]);
    const auto fractional = [](const TorxControlPoint& p) { return p.x2 != std::floor(p.x2); };
    ASSERT_TRUE(std::any_of(kept.begin(), kept.end(), fractional));

    TvkControlPointPruner pruner(project);
    pruner.Run(nullptr);
    std::vector<std::int32_t> removed;
    pruner.GetRemovedControlPoints(removed);
    EXPECT_EQ(std::set<std::int32_t>(removed.begin(), removed.end()), moved);
    project.RemoveControlPoints(std::set<int>(removed.begin(), removed.end()));
    ASSERT_EQ(project.controlPoints.size(), kept.size());
    for (std::size_t k = 0; k < kept.size(); ++k)
        EXPECT_EQ(*project.controlPoints[k], kept[k]) << k;

    for (std::size_t i = 1; i < shots.size(); ++i)
        project.images[i]->yaw += 1;
    TvkPositionOptimizer optimizer;
    optimizer.m_Model.SetupFromProject(project, false);
    optimizer.Optimize();
    optimizer.m_Model.ApplyToProject(project, false);
    for (std::size_t i = 0; i < shots.size(); ++i)
        EXPECT_NEAR(project.images[i]->yaw, shots[i].yaw, 1e-4) << i;
    for (const auto& point : project.controlPoints)
        EXPECT_LT(point->distance, 0.01);
}
}
