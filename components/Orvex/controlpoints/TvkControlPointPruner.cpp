// Names a project's worst control points: optimises a working copy, removes the points whose
// error stands out against the mean, and repeats.
#include "TvkControlPointPruner.h"

#include "TvkMultiLevelProgress.h"
#include "TvkPositionOptimizer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

namespace
{
// A point goes when its error is at least 1 / (2 x 0.9) = 2.22 times ...
constexpr double kClearOutlierRatio = 0.9;
// ... or above 1 / (2 x 0.7) = 2.86 times the mean, while the ratios keep growing.
constexpr double kOutlierRatio = 0.7;
} // namespace

TvkControlPointPruner::TvkControlPointPruner(TorxProject& project) : m_Project(&project), m_WorkProject(false)
{
    m_WorkProject = project;
    const int count = static_cast<int>(m_WorkProject.controlPoints.size());
    m_SourceIndexes.resize(count);
    std::iota(m_SourceIndexes.begin(), m_SourceIndexes.end(), 0);
    m_WorkToSource = m_SourceIndexes;
    for (int k = count - 1; k >= 0; --k)
        if (m_WorkProject.controlPoints[k]->type != 0)
            RemoveWorkPoint(k);
}

TvkControlPointPruner::~TvkControlPointPruner() = default;

void TvkControlPointPruner::RemoveWorkPoint(int index)
{
    m_SourceIndexes[m_WorkToSource[index]] = -1;
    m_WorkToSource.erase(m_WorkToSource.begin() + index);
    m_WorkProject.controlPoints.erase(m_WorkProject.controlPoints.begin() + index);
}

void TvkControlPointPruner::Run(TvkMultiLevelProgress* progress)
{
    TvkProgressLevelScope level(progress, 1);
    for (int pass = 1; pass <= m_Passes; ++pass)
    {
        level.StepTo(pass * 100.0 / m_Passes);
        OptimizeWorkProject(progress);
        RemoveWorstControlPoints(m_MinKeep, m_KeepRatio, m_MinPerPair);
    }
}

void TvkControlPointPruner::OptimizeWorkProject(TvkMultiLevelProgress* progress)
{
    TvkPositionOptimizer optimizer;
    optimizer.m_Progress = progress;
    optimizer.m_Model.SetupFromProject(m_WorkProject, false);
    optimizer.Optimize();
    optimizer.m_Model.ApplyToProject(m_WorkProject, false);
}

void TvkControlPointPruner::RemoveWorstControlPoints(int minKeep, double keepRatio, int minPerPair)
{
    const auto& points = m_WorkProject.controlPoints;
    const int n = static_cast<int>(points.size());
    if (n == 0)
        return;
    // A distance that is not a finite number (a hostile project's) counts as an unused point's
    // -1: one such value would otherwise make every ratio not a number, so that any point
    // would pass as an outlier, and would break the ordering.
    std::vector<double> distances(n);
    for (int k = 0; k < n; ++k)
        distances[k] = std::isfinite(points[k]->distance) ? points[k]->distance : -1;
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return distances[a] < distances[b]; });
    const int keep = std::max(0, std::max(minKeep, static_cast<int>(std::trunc(n * keepRatio + 0.5))));
    const int quota = n - keep;
    std::map<std::pair<int, int>, int> pairCount;
    const auto pairOf = [&](int k) { return std::minmax(points[k]->image1, points[k]->image2); };
    double sum = 0;
    for (int k = 0; k < n; ++k)
    {
        ++pairCount[pairOf(k)];
        sum += distances[k];
    }
    int left = n;
    double lastRatio = 0;
    std::vector<int> chosen;
    for (int visit = n - 1; quota > 0 && visit >= 0; --visit)
    {
        const int k = order[visit];
        const double d = distances[k];
        if (!(d > 0))
            break;
        const double ratio = 2 * (sum / left) / d;
        if (ratio > kClearOutlierRatio || (ratio > kOutlierRatio && ratio < lastRatio))
            break;
        int& count = pairCount[pairOf(k)];
        if (count <= minPerPair)
            break;
        chosen.push_back(k);
        --count;
        sum -= d;
        --left;
        lastRatio = ratio;
        if (static_cast<int>(chosen.size()) == quota)
            break;
    }
    std::sort(chosen.rbegin(), chosen.rend());
    for (const int k : chosen)
        RemoveWorkPoint(k);
}

void TvkControlPointPruner::GetRemovedControlPoints(std::vector<std::int32_t>& removed)
{
    TbqReadLocker read(m_Project);
    removed.clear();
    const auto& points = m_Project->controlPoints;
    for (std::size_t i = 0; i < points.size() && i < m_SourceIndexes.size(); ++i)
        if (points[i]->type == 0 && m_SourceIndexes[i] == -1)
            removed.push_back(static_cast<std::int32_t>(i));
}
