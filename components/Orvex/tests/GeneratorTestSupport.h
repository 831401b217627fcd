// The control-point generator's test material: sources handed over by a fake query, and the
// rowA shots as a project to generate points for, with the checks of a run against truth.
#pragma once

#include "RowACornerSupport.h"
#include "TorxSourceBitmapQuery.h"

#include <gtest/gtest.h>

#include <map>

class FakeSources : public TorxSourceBitmapQuery
{
public:
    TvkMemBitmap GetSourceBitmap(int imageIndex) override
    {
        return imageIndex >= 0 && imageIndex < static_cast<int>(bitmaps.size()) ? bitmaps[imageIndex]
                                                                                 : TvkMemBitmap();
    }

    std::vector<TvkMemBitmap> bitmaps;
};

namespace rowa
{
// The shots of the folder as a fresh project: yaw, pitch and roll 0, an hfov of 44 degrees.
inline void AddUnalignedShots(TorxProject& project, const std::vector<Shot>& shots,
                              const std::string& folder = kRowA, int scale = 1)
{
    AddShots(project, shots, folder);
    for (auto& image : project.images)
    {
        image->width *= scale;
        image->height *= scale;
    }
    project.lens.hfov = 44;
    project.SyncLinkedImageValues();
}

inline FakeSources LoadShots(const TorxProject& project)
{
    FakeSources sources;
    for (const auto& image : project.images)
    {
        sources.bitmaps.emplace_back();
        sources.bitmaps.back().LoadFromFile(image->fileName.Get(), true);
    }
    return sources;
}

// The distance of every point's second end from its first end mapped with the truth, for
// shots enlarged by scale.
inline std::vector<double> TruthDistances(const TorxProject& project, const std::vector<Shot>& shots,
                                          double scale = 1)
{
    const auto truth = [&](int image) {
        TvkWarpImageParams params = ShotParams(shots[image]);
        params.Rescale(params.width * scale, params.height * scale);
        return params;
    };
    std::vector<double> distances;
    for (const auto& point : project.controlPoints)
    {
        double x = 0;
        double y = 0;
        if (!MapPoint(truth(point->image1), truth(point->image2), point->x1 + 0.5, point->y1 + 0.5, x, y))
            distances.push_back(INFINITY);
        else
            distances.push_back(std::hypot(x - (point->x2 + 0.5), y - (point->y2 + 0.5)));
    }
    return distances;
}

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

inline void ExpectTrueYawSteps(const TorxProject& project)
{
    for (std::size_t i = 1; i < project.images.size(); ++i)
    {
        EXPECT_NEAR(project.images[i]->yaw - project.images[i - 1]->yaw, 20, 0.3) << i;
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
        EXPECT_NEAR(image.lens.hfov, 40, 0.8);
        EXPECT_NEAR(image.pitch, 0, 0.3);
        EXPECT_NEAR(image.roll, 0, 0.3);
    }
    ExpectTrueYawSteps(project);
    EXPECT_TRUE(lensAccepted);
}
}
