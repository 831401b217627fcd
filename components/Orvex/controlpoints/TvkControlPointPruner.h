// Names a project's worst control points: optimises a working copy, removes the points whose
// error stands out against the mean, and repeats.
#pragma once

#include "TorxProject.h"

#include <cstdint>
#include <vector>

class TvkMultiLevelProgress;

class TvkControlPointPruner
{
public:
    // Copies the project's normal points; the project must outlive the pruner and keep its
    // control-point list unchanged meanwhile.
    explicit TvkControlPointPruner(TorxProject& project);
    ~TvkControlPointPruner();
    TvkControlPointPruner(const TvkControlPointPruner&) = delete;
    TvkControlPointPruner& operator=(const TvkControlPointPruner&) = delete;

    // progress may be null. A failure keeps the passes completed so far.
    void Run(TvkMultiLevelProgress* progress);
    // Indexes in the project, increasing, of the normal points the passes removed.
    void GetRemovedControlPoints(std::vector<std::int32_t>& removed);

    // Removes the worst points of one pass from the copy, by the distances it holds.
    void RemoveWorstControlPoints(int minKeep, double keepRatio, int minPerPair);

    std::int32_t m_Passes = 3;
    std::int32_t m_MinKeep = 25;
    double m_KeepRatio = 0.9;
    std::int32_t m_MinPerPair = 7;
    TorxProject* m_Project;
    TorxProject m_WorkProject;
    std::vector<std::int32_t> m_SourceIndexes;
    std::vector<std::int32_t> m_WorkToSource;

private:
    void OptimizeWorkProject(TvkMultiLevelProgress* progress);
    void RemoveWorkPoint(int index);
};
