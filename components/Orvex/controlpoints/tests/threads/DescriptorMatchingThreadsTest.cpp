// The descriptor tree and the matching pool on several workers: every corner's neighbours and
// the ambiguous corners the same as on one, duplicate descriptors and equal distances included.
#include "TacpCornerMatchThreadPool.h"
#include "TacpDescriptorTree.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <set>

namespace
{
struct Case
{
    int count;
    int images;
    // Few levels make many equal coordinates and distances.
    int levels;
    // Every such corner repeats an earlier corner's descriptor.
    int repeatEvery;
};

// Corners spread over the images in turn, with coordinates on a coarse grid of levels.
std::deque<TacpCorner> MakeCorners(const Case& c)
{
    std::mt19937 generator(static_cast<unsigned>(c.count * 31 + c.levels));
    std::uniform_int_distribution<int> level(0, c.levels - 1);
    std::deque<TacpCorner> corners;
    for (int i = 0; i < c.count; ++i)
    {
        TacpCorner corner;
        if (i > 0 && i % c.repeatEvery == 0)
            corner.descriptor = corners[std::uniform_int_distribution<int>(0, i - 1)(generator)].descriptor;
        else
            for (auto& value : corner.descriptor)
                value = static_cast<std::int16_t>(900 * level(generator));
        corners.push_back(corner);
    }
    return corners;
}

struct Matched
{
    std::vector<std::vector<std::int32_t>> keys;
    std::vector<std::vector<float>> distances;
    std::set<std::int32_t> ambiguous;
};

Matched Match(std::deque<TacpCorner>& corners, int images, int workers)
{
    std::vector<TacpCornerEntry> entries(corners.size());
    TacpDescriptorTree tree(kDescriptorLength);
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        entries[i].corner = &corners[i];
        entries[i].image = static_cast<int>(i) % images;
        tree.AddPoint(static_cast<std::int32_t>(i), corners[i].descriptor.data());
    }
    tree.Build();
    TacpCornerMatchThreadPool pool(entries, 0.3, 0.1, images, tree);
    pool.SetThreadCount(workers);
    pool.Run(nullptr);
    Matched matched;
    pool.GetAmbiguousEntries(matched.ambiguous);
    for (const TacpCornerEntry& entry : entries)
    {
        matched.keys.push_back(entry.neighbourKeys);
        matched.distances.push_back(entry.neighbourDistances);
    }
    return matched;
}
}

TEST(DescriptorMatchingThreads, SeveralWorkersFindWhatOneFinds)
{
    const Case cases[] = {
        {1, 2, 3, 2}, {7, 3, 2, 3}, {1200, 4, 3, 5}, {2600, 6, 4, 7}, {5100, 4, 6, 3}, {3000, 10, 2, 50},
    };
    for (const Case& c : cases)
    {
        std::deque<TacpCorner> corners = MakeCorners(c);
        const Matched one = Match(corners, c.images, 1);
        std::size_t found = 0;
        for (const auto& keys : one.keys)
            found += keys.size();
        if (c.count > 500)
        {
            EXPECT_GT(found, 0u) << c.count << " corners";
            EXPECT_FALSE(one.ambiguous.empty()) << c.count << " corners";
        }
        for (int workers : {2, 3, 8})
        {
            const Matched several = Match(corners, c.images, workers);
            const std::string what = std::to_string(c.count) + " corners, " + std::to_string(workers) + " workers";
            EXPECT_EQ(several.ambiguous, one.ambiguous) << what;
            EXPECT_TRUE(several.keys == one.keys) << what;
            EXPECT_TRUE(several.distances == one.distances) << what;
        }
    }
}
