// The corner-finding pool and the corner matcher: job layout, status text, ambiguity flags and failures of jobs.
#include "BitmapTestSupport.h"
#include "CornerTestSupport.h"
#include "TacpCornerFindThreadPool.h"
#include "TacpCornerMatcher.h"
#include "TacpDescriptorTree.h"
#include "TacpGenerator.h"
#include "TacpImageCornerFinder.h"

#include <gtest/gtest.h>

#include <deque>
#include <set>

namespace
{
// Corners with hand-made descriptors (component 0 only) in given images, and their entries.
struct MatchRun
{
    // Every value becomes a corner that differs from the others only in component 0, so the
    // distance of two corners is simply the difference of their values. Corner, entry and tree
    // point i belong together, which is why the keys and flags in the tests read as positions in
    // the given list.
    explicit MatchRun(const std::vector<std::pair<int, std::int16_t>>& imageAndValue)
    {
        for (auto [image, value] : imageAndValue)
        {
            corners.push_back(cornertest::CornerWithDescriptor(0, 0, value));
            TacpCornerEntry entry;
            entry.image = image;
            entries.push_back(entry);
        }
        // Pointers to the corners are taken only once all of them are stored, and the tree is
        // built last, after its final point.
        for (std::size_t i = 0; i < entries.size(); ++i)
        {
            entries[i].corner = &corners[i];
            tree.AddPoint(static_cast<std::int32_t>(i), corners[i].descriptor.data());
        }
        tree.Build(1);
    }

    // The matcher writes neighbour keys and distances into entries, so a second call on the same
    // object would start from used entries. One thread keeps the order of the entries fixed, which
    // the checks on neighbourKeys depend on.
    std::set<std::int32_t> Match(double matchDistance, double ambiguityDistance, int imageCount)
    {
        TacpCornerMatcher matcher(entries, matchDistance, ambiguityDistance, imageCount, tree);
        matcher.Run(1, nullptr);
        std::set<std::int32_t> ambiguous;
        matcher.GetAmbiguousEntries(ambiguous);
        return ambiguous;
    }

    // The entries point into this container, so it must keep its elements in place for as long as
    // they are used. Declared first, it is destroyed last, after the entries and the tree.
    std::deque<TacpCorner> corners;
    std::vector<TacpCornerEntry> entries;
    TacpDescriptorTree tree{kDescriptorLength};
};
}

TEST(CornerPools, MatchingNoEntriesFlagsNone)
{
    TacpDescriptorTree tree(kDescriptorLength);
    tree.Build(1);
    std::vector<TacpCornerEntry> none;
    TacpCornerMatcher empty(none, 0.3, 0.3, 1, tree);
    empty.Run(8, nullptr);
    // The 5 put in beforehand shows that the call replaces the contents of the set instead of
    // adding to them.
    std::set<std::int32_t> ambiguous{5};
    empty.GetAmbiguousEntries(ambiguous);
    EXPECT_TRUE(ambiguous.empty());
}

TEST(CornerPools, AmbiguousNeighbourhoodsFlagEveryCornerInvolved)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, std::int16_t>> corners; // image, descriptor component 0
        double matchDistance;
        std::set<std::int32_t> ambiguous;
    };
    // Distances are fractions of 32767, so 0.3 reaches 9830. In the second case 500 is near and in
    // the same image, which flags both corners, while 20000 (0.61) is out of reach and stays
    // unflagged.
    const Case cases[] = {
        {"two nearest in one other image", {{0, 0}, {1, 1000}, {1, 2000}}, 0.3, {0, 1, 2}},
        {"nearest in its own image", {{0, 0}, {0, 500}, {1, 20000}}, 0.3, {0, 1}},
        {"one hit per image", {{0, 0}, {1, 1000}, {2, 2500}, {3, 4000}}, 0.3, {}},
        // 12000 / 32767 = 0.37 lies beyond the ambiguity distance but within the match distance.
        {"far neighbour ignored", {{0, 0}, {1, 5000}, {2, 12000}}, 0.5, {}},
    };
    for (const Case& c : cases)
    {
        MatchRun run(c.corners);
        EXPECT_EQ(run.Match(c.matchDistance, 0.3, 4), c.ambiguous) << c.name;
    }
    // Entry 0 finds entries 1 and 2, both in image 1, and all three are flagged. The other two
    // then get no search of their own, so their keys stay empty.
    MatchRun flagged(cases[0].corners);
    flagged.Match(0.3, 0.3, 4);
    EXPECT_EQ(flagged.entries[0].neighbourKeys, (std::vector<std::int32_t>{1, 2}));
    EXPECT_TRUE(flagged.entries[1].neighbourKeys.empty()) << "flagged before its turn";
    EXPECT_TRUE(flagged.entries[2].neighbourKeys.empty()) << "flagged before its turn";
    MatchRun far(cases[3].corners);
    // The match distance 0.5 reaches 16383, so the neighbour at 12000 is recorded although it
    // plays no part in ambiguity.
    far.Match(0.5, 0.3, 4);
    EXPECT_EQ(far.entries[0].neighbourKeys, (std::vector<std::int32_t>{1, 2}));
    // Recorded distances are in descriptor units, not fractions of 32767, and stand in the same
    // order as the keys, nearest first.
    EXPECT_EQ(far.entries[0].neighbourDistances, (std::vector<float>{5000, 12000}));
}

TEST(CornerPools, FindingStatusNamesTheRunningImages)
{
    const TacpGenerator generator;
    // Null finders are enough because the pool never runs here; only its name, job count and
    // status text are asked for.
    const std::vector<TacpImageCornerFinder*> finders(12, nullptr);
    TacpCornerFindThreadPool pool(generator, finders, 0, nullptr, nullptr);
    EXPECT_EQ(pool.GetPoolName(), "CornerFind");
    EXPECT_EQ(pool.GetJobCount(), 12);
    wxString text;
    // Jobs count from zero but the text counts images from one: jobs 0, 1 and 4 appear as 1, 2 and
    // 5.
    pool.GetStatusText(text, {0, 1, 4});
    EXPECT_EQ(text, wxString::Format(wxString::FromUTF8("分析图像 %s (共 %d 个图像)"),
                                     TvkThreadPoolBase::FormatIntegerList({1, 2, 5}), 12));
}

TEST(CornerPools, FirstFailingImageStopsTheFindingRun)
{
    const cornertest::CoverageOnlyWarps warps;
    TacpGenerator generator;
    generator.m_NumThreads = 1;
    double xs[100];
    double ys[100];
    const int count = MakeDescriptorSamples(generator.m_DescriptorRadius, xs, ys, 10);
    TvkMemBitmap bitmap;
    bitmap.SetSizeAndFormat(120, 90, 3, vkpf8BitInt, false);
    const TvkWarpImageParams good = cornertest::Description(vkwpRectilinear, 40, 120, 90);
    TvkWarpImageParams broken = good;
    broken.hfov = -1;
    TacpImageCornerFinder first(bitmap, good);
    TacpImageCornerFinder second(bitmap, broken);
    TacpImageCornerFinder third(bitmap, broken);
    TacpCornerFindThreadPool pool(generator, {&first, &second, &third}, count, xs, ys);
    // With one thread the jobs run in list order, so the first image is finished before the second
    // one fails.
    pool.SetThreadCount(1);
    bitmaptest::CountedProgress progress;
    EXPECT_EQ(MessageOf([&] { pool.Run(progress.progress.get()); }), "无效的视场: -1");
    EXPECT_EQ(progress.Depth(), 1u);
    EXPECT_EQ(first.GetStripCount(), 0) << "the finished job cleared its strips";
    // The progress object is declared after the finders and destroyed before them, so a pointer
    // left behind by the failed job would dangle.
    EXPECT_EQ(second.m_Progress, nullptr);
}
