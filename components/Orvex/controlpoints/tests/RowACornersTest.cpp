// Corners of the rowA shots found and matched by the pools: where neighbouring shots see the same corners, and the cell radius of large runs.
#include "RowACornerSupport.h"
#include "TvkPointMapping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

namespace
{
// Runs the corner finders over rowA shots and checks what they find in two ways. One test maps the
// corners of a shot into its neighbour with the truth's parameters, looks for a corner found near
// each mapped point and compares their descriptors; it then matches all shots and measures the
// angle between neighbours. The other compares sets of strip pixels between runs of different
// image counts and radii. Find has to run before a corner list is read, and MakeEntries before
// Match, which works on the entries and tree built there.
double DescriptorDistance(const TacpCorner& a, const TacpCorner& b)
{
    double sum = 0;
    for (int i = 0; i < kDescriptorLength; ++i)
        sum += static_cast<double>(a.descriptor[i] - b.descriptor[i]) * (a.descriptor[i] - b.descriptor[i]);
    return std::sqrt(sum);
}

using StripPixels = std::set<std::tuple<int, int, int>>;

// Integer keys let two runs be compared for equality without a tolerance; corners on the same
// pixel of a strip would count once.
StripPixels CornerPixels(TacpImageCornerFinder& finder)
{
    StripPixels pixels;
    for (const auto& corner : finder.GetCornerList())
        pixels.emplace(corner->strip, corner->stripX, corner->stripY);
    return pixels;
}
}

TEST(RowACorners, NeighbouringShotsShareCornersAtTheirTruePositions)
{
    const std::vector<rowa::Shot> shots = rowa::ReadTruth();
    ASSERT_EQ(shots.size(), 4u);
    std::vector<TvkMemBitmap> bitmaps;
    for (const rowa::Shot& shot : shots)
        bitmaps.push_back(rowa::LoadShot(shot));
    const TacpGenerator generator;
    rowa::CornerRun run(generator, bitmaps, shots);
    run.Find(2);

    // IMG_100's corners where IMG_101 could have found them too.
    const TacpCornerList& first = run.finders[0]->GetCornerList();
    const TacpCornerList& second = run.finders[1]->GetCornerList();
    const double border = generator.m_DescriptorRadius;
    int overlapping = 0;
    int found = 0;
    int alike = 0;
    for (const auto& corner : first)
    {
        double x = 0;
        double y = 0;
        // Adding 0.5 moves from the pixel's index to its centre. A point mapped within the
        // descriptor radius of the 1200 x 900 edge is left out.
        if (!MapPoint(rowa::ShotParams(shots[0]), rowa::ShotParams(shots[1]), corner->x + 0.5, corner->y + 0.5, x, y) ||
            x < border || x >= 1200 - border || y < border || y >= 900 - border)
            continue;
        ++overlapping;
        const TacpCorner* nearest = nullptr;
        // The start value is also the search radius: a corner more than 2 pixels away never
        // becomes nearest.
        double nearestDistance = 2;
        for (const auto& other : second)
        {
            const double distance = std::hypot(other->x + 0.5 - x, other->y + 0.5 - y);
            if (distance <= nearestDistance)
            {
                nearest = other.get();
                nearestDistance = distance;
            }
        }
        if (!nearest)
            continue;
        ++found;
        alike += DescriptorDistance(*corner, *nearest) <= generator.m_AmbiguityDistance * 32767;
    }
    // Without this, an empty overlap would satisfy both ratios below as 0 >= 0.
    ASSERT_GT(overlapping, 100);
    EXPECT_GE(found, 0.3 * overlapping);
    EXPECT_GE(alike, 0.5 * found);

    // Mutual nearest neighbours of each neighbouring pair lie 20 degrees apart in longitude.
    run.MakeEntries();
    // NeighbourSteps reads the entries' neighbour keys, which MakeEntries does not set, so the
    // matcher has to run first.
    run.Match(2);
    for (int pair = 0; pair + 1 < 4; ++pair)
    {
        std::vector<double> longitudeSteps;
        std::vector<double> latitudeSteps;
        ASSERT_TRUE(run.NeighbourSteps(shots, pair, pair + 1, longitudeSteps, latitudeSteps));
        ASSERT_GE(longitudeSteps.size(), 20u) << "pair " << pair;
        // The median lets a minority of wrong matches pass without moving the result.
        EXPECT_NEAR(rowa::Median(longitudeSteps), 20, 0.2) << "pair " << pair;
        EXPECT_NEAR(rowa::Median(latitudeSteps), 0, 0.2) << "pair " << pair;
    }
}

// The cell radius of local maxima grows from 200 images on: 199 copies of a small shot give
// each copy the corners of the small radius, 200 copies those of the large one.
TEST(RowACorners, CellRadiusOfTwoHundredImages)
{
    const rowa::Shot shot = rowa::ReadTruth().at(0);
    TvkMemBitmap small;
    TvkMemBitmap full = rowa::LoadShot(shot);
    small.ScaleFrom(0.1f, full, false);
    TacpGenerator generator;
    generator.m_DescriptorRadius = 8;
    generator.m_MaximaRadius = 2;
    generator.m_MaximaRadiusMany = 6;
    const auto cornersOfFirst = [&](const TacpGenerator& settings, int images) {
        const std::vector<TvkMemBitmap> bitmaps(images, small);
        const std::vector<rowa::Shot> shots(images, shot);
        rowa::CornerRun run(settings, bitmaps, shots);
        run.Find(2);
        return CornerPixels(*run.finders[0]);
    };
    TacpGenerator alone;
    alone.m_DescriptorRadius = 8;
    alone.m_MaximaRadius = 2;
    const StripPixels smallCells = cornersOfFirst(alone, 1);
    alone.m_MaximaRadius = 6;
    const StripPixels largeCells = cornersOfFirst(alone, 1);
    // If both radii gave the same corners, the comparisons below could not tell which one was
    // used.
    ASSERT_GT(smallCells.size(), largeCells.size());
    ASSERT_FALSE(largeCells.empty());
    EXPECT_EQ(cornersOfFirst(generator, 199), smallCells);
    EXPECT_EQ(cornersOfFirst(generator, 200), largeCells);
}
