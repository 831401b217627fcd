// The checks of a control-point generator run on the rowA shots against their truth.
#pragma once

#include "GeneratorRowASupport.h"
#include "Random15.h"
#include "TacpGenerator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>

namespace rowa
{
// Points per unordered pair; fails when a pair has points in both orientations.
inline std::map<std::pair<int, int>, int> PointsPerPair(const TorxProject& project)
{
    std::map<std::pair<int, int>, int> counts;
    std::set<std::pair<int, int>> orientations;
    for (const auto& point : project.controlPoints)
    {
        ++counts[std::minmax(point->image1, point->image2)];
        orientations.insert({point->image1, point->image2});
        EXPECT_FALSE(orientations.count({point->image2, point->image1}))
            << "pair " << point->image1 << "-" << point->image2 << " processed twice";
    }
    return counts;
}

inline void ExpectTrueYawSteps(const TorxProject& project, double tolerance = 0.3)
{
    for (std::size_t i = 1; i < project.images.size(); ++i)
    {
        EXPECT_NEAR(project.images[i]->yaw - project.images[i - 1]->yaw, 20, tolerance) << i;
    }
}

// The checks of a run with consensus, alignment and fine-tuning on the unaligned shots.
inline void ExpectAlignedRowA(const TorxProject& project, const std::vector<Shot>& shots, bool lensAccepted)
{
    const auto counts = PointsPerPair(project);
    for (int i = 0; i + 1 < static_cast<int>(shots.size()); ++i)
        EXPECT_GE(counts.count({i, i + 1}) ? counts.at({i, i + 1}) : 0, 6) << "pair " << i;
    for (const auto& [pair, count] : counts)
        EXPECT_EQ(pair.second - pair.first, 1) << count << " points without overlap";
    const std::vector<double> distances = TruthDistances(project, shots);
    ASSERT_FALSE(distances.empty());
    int close = 0;
    for (const double distance : distances)
    {
        close += distance <= 3 ? 1 : 0;
        EXPECT_LE(distance, 30);
    }
    EXPECT_GE(close * 10, static_cast<int>(distances.size()) * 9);
    for (std::size_t i = 0; i < shots.size(); ++i)
    {
        const TorxImage& image = *project.images[i];
        SCOPED_TRACE(i);
        // The largest errors over 16 random starts: field of view 0.19 degree (0.48 %), yaw
        // step 0.10 degree.
        EXPECT_NEAR(image.lens.hfov, 40, 0.25);
        EXPECT_NEAR(image.pitch, 0, 0.15);
        EXPECT_NEAR(image.roll, 0, 0.15);
    }
    ExpectTrueYawSteps(project, 0.15);
    EXPECT_TRUE(lensAccepted);
}

// The consensus and the thinning draw from the thread's random sequence, so every start is
// another path through the same shots; the checks must hold on each of these.
inline constexpr std::uint32_t kRowAStarts[] = {1, 2, 3, 4, 5, 6, 7, 8};

// A run with consensus, alignment and fine-tuning on the unaligned shots with the given
// workers from the given random start, and its checks.
inline void GenerateAndExpectAlignedRowA(int workers, std::uint32_t start)
{
    const std::vector<Shot> shots = ReadTruth();
    TorxProject project(true);
    AddUnalignedShots(project, shots);
    FakeSources sources = LoadShots(project);
    platform::SetRandomStart(start);
    TacpGenerator generator;
    generator.m_NumThreads = workers;
    generator.GenerateForAllImages(project, sources, true, true, true);
    ExpectAlignedRowA(project, shots, generator.m_LensAccepted);
    EXPECT_TRUE(generator.m_Bitmaps.empty());
}
}
