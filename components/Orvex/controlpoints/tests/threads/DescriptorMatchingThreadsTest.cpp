// The descriptor tree and the matcher on one and several workers, run once or twice:
// every corner's neighbours and the ambiguous corners the same as matching the corners one by
// one, duplicate descriptors and equal distances included.
#include "SanitizerBuild.h"
#include "TacpCornerMatcher.h"
#include "TacpDescriptorTree.h"
#include "TvkRowBandWorkers.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <deque>
#include <fstream>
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

constexpr double kMatchDistance = 0.3;
constexpr double kAmbiguityDistance = 0.1;

// The entries of the corners, every third one already holding a neighbour as an earlier
// matching would have left it, and the tree over them, built on workers.
struct Matching
{
    Matching(std::deque<TacpCorner>& corners, int images, int workers) : tree(kDescriptorLength)
    {
        entries.resize(corners.size());
        for (std::size_t i = 0; i < entries.size(); ++i)
        {
            entries[i].corner = &corners[i];
            entries[i].image = static_cast<int>(i) % images;
            if (i % 3 == 1)
            {
                entries[i].neighbourKeys.push_back(static_cast<std::int32_t>(i - 1));
                entries[i].neighbourDistances.push_back(1.0f);
            }
            tree.AddPoint(static_cast<std::int32_t>(i), corners[i].descriptor.data());
        }
        tree.Build(workers);
    }

    Matched Result(const std::set<std::int32_t>& ambiguous) const
    {
        Matched matched;
        matched.ambiguous = ambiguous;
        for (const TacpCornerEntry& entry : entries)
        {
            matched.keys.push_back(entry.neighbourKeys);
            matched.distances.push_back(entry.neighbourDistances);
        }
        return matched;
    }

    std::vector<TacpCornerEntry> entries;
    TacpDescriptorTree tree;
};

// The matcher run `runs` times.
Matched Match(std::deque<TacpCorner>& corners, int images, int workers, int runs)
{
    Matching matching(corners, images, workers);
    TacpCornerMatcher matcher(matching.entries, kMatchDistance, kAmbiguityDistance, images, matching.tree);
    for (int run = 0; run < runs; ++run)
        matcher.Run(workers, nullptr);
    std::set<std::int32_t> ambiguous;
    matcher.GetAmbiguousEntries(ambiguous);
    return matching.Result(ambiguous);
}

// The entries one after the other, `runs` times over: a flagged entry is passed over, and an
// entry with two neighbours near enough in one image (its own counting) flags itself and both.
Matched MatchOneByOne(std::deque<TacpCorner>& corners, int images, int runs)
{
    Matching matching(corners, images, 1);
    std::vector<TacpCornerEntry>& entries = matching.entries;
    std::vector<bool> flagged(entries.size());
    for (int run = 0; run < runs; ++run)
        for (std::size_t i = 0; i < entries.size(); ++i)
        {
            if (flagged[i])
                continue;
            TacpCornerEntry& entry = entries[i];
            matching.tree.FindNearest(entry.corner->descriptor.data(), 25, 4, static_cast<float>(kMatchDistance * 32767),
                                      entry.neighbourKeys, entry.neighbourDistances, static_cast<std::int32_t>(i));
            std::vector<int> firstHit(images, -1);
            firstHit[entry.image] = static_cast<int>(i);
            for (std::size_t n = 0; n < entry.neighbourKeys.size(); ++n)
            {
                if (entry.neighbourDistances[n] / 32767 > kAmbiguityDistance)
                    continue;
                const int neighbour = entry.neighbourKeys[n];
                int& hit = firstHit[entries[neighbour].image];
                if (hit >= 0)
                {
                    flagged[i] = flagged[hit] = flagged[neighbour] = true;
                    break;
                }
                hit = neighbour;
            }
        }
    std::set<std::int32_t> ambiguous;
    for (std::size_t i = 0; i < flagged.size(); ++i)
        if (flagged[i])
            ambiguous.insert(static_cast<std::int32_t>(i));
    return matching.Result(ambiguous);
}

// The address space this process already uses, in bytes.
rlim_t AddressSpaceInUse()
{
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    return pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

// Matches on workers with the address space capped 512 MB above what the process uses once
// every shared worker has started, and ends the process: 0 when the matching gives what one
// worker gives, 2 when it fails.
[[noreturn]] void MatchUnderCap(int workers)
{
    const Case c{300, 3, 3, 4};
    std::deque<TacpCorner> corners = MakeCorners(c);
    const Matched one = Match(corners, c.images, 1, 1);
    Match(corners, c.images, TvkRowBandWorkers::kMostWorkers + 1, 1);
    const rlim_t cap = AddressSpaceInUse() + (rlim_t{512} << 20);
    const rlimit limit{cap, cap};
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        std::_Exit(3);
    try
    {
        const Matched several = Match(corners, c.images, workers, 1);
        std::_Exit(several.ambiguous == one.ambiguous && several.keys == one.keys &&
                           several.distances == one.distances
                       ? 0
                       : 1);
    }
    catch (...)
    {
        std::_Exit(2);
    }
}
}

// A worker count far beyond the shared workers is cut to them: nothing is sized by the count.
TEST(DescriptorMatchingThreads, HugeWorkerCountsMatchWithinASmallAddressSpace)
{
    if (kUnderSanitizer)
        GTEST_SKIP() << "the sanitizers reserve more address space than the cap allows";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const int workers : {999999999, INT_MAX})
        EXPECT_EXIT(MatchUnderCap(workers), ::testing::ExitedWithCode(0), "") << workers << " workers";
}

TEST(DescriptorMatchingThreads, SeveralWorkersFindWhatOneFinds)
{
    const Case cases[] = {
        {1, 2, 3, 2},
        {7, 3, 2, 3},
        {TacpCornerMatcher::kBlockSize, 3, 2, 4},
        {TacpCornerMatcher::kBlockSize + 1, 3, 2, 4},
        {1200, 4, 3, 5},
        {2600, 6, 4, 7},
        {5100, 4, 6, 3},
        {3000, 10, 2, 50},
    };
    for (const Case& c : cases)
    {
        std::deque<TacpCorner> corners = MakeCorners(c);
        for (const int runs : {1, 2})
        {
            const Matched one = MatchOneByOne(corners, c.images, runs);
            std::size_t found = 0;
            for (const auto& keys : one.keys)
                found += keys.size();
            if (c.count > 500)
            {
                EXPECT_GT(found, 0u) << c.count << " corners";
                EXPECT_FALSE(one.ambiguous.empty()) << c.count << " corners";
            }
            for (int workers : {1, 2, 3, 8, 16})
            {
                const Matched several = Match(corners, c.images, workers, runs);
                const std::string what = std::to_string(c.count) + " corners, " + std::to_string(workers) +
                                         " workers, " + std::to_string(runs) + " runs";
                EXPECT_EQ(several.ambiguous, one.ambiguous) << what;
                EXPECT_TRUE(several.keys == one.keys) << what;
                EXPECT_TRUE(several.distances == one.distances) << what;
            }
        }
    }
}
