// Thinning corner lists: self-ambiguous pairs and random surplus.
#include "CornerTestSupport.h"
#include "Random15.h"
#include "TacpCornerLists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <numeric>
#include <random>

using cornertest::CornerWithDescriptor;

namespace
{
TacpCornerList ListOf(const std::vector<TacpCorner>& corners)
{
    TacpCornerList list;
    for (std::size_t i = 0; i < corners.size(); ++i)
    {
        list.push_back(std::make_unique<TacpCorner>(corners[i]));
        list.back()->index = static_cast<int>(i);
    }
    return list;
}

// 480 corners, none alike: each has one non-zero component, at least 10000 from the others of
// that component, so that most pairs agree on the few components a quick partial sum reads.
// Copies of corner 5 go to 300 and to the end, beyond the first block of its partners.
std::vector<TacpCorner> LongListWithFarCopies()
{
    std::vector<TacpCorner> corners;
    for (int value : {-30000, -20000, -10000, 10000, 20000, 30000})
        for (int component = 0; component < kDescriptorLength; ++component)
            corners.push_back(CornerWithDescriptor(0, component, static_cast<std::int16_t>(value)));
    corners.insert(corners.begin() + 300, corners[5]);
    corners.push_back(corners[5]);
    return corners;
}

// Corners 0 to 11 each pair with one of corners 13 to 24, all alike to corner 12: more partners
// than the search remembers per corner went before its turn, and it pairs with the last.
std::vector<TacpCorner> AlikeOnesTakenBeforeTheirTurn()
{
    constexpr int kTaken = 12;
    std::vector<TacpCorner> corners;
    for (int k = 0; k < kTaken; ++k)
        corners.push_back(CornerWithDescriptor(0, k, 12000));
    corners.push_back(CornerWithDescriptor(0));
    for (int k = 0; k < kTaken; ++k)
        corners.push_back(CornerWithDescriptor(0, k, 5000));
    corners.push_back(CornerWithDescriptor(0, kTaken, -5000));
    return corners;
}

std::vector<int> AllBut(int count, const std::vector<int>& removed)
{
    std::vector<int> kept;
    for (int i = 0; i < count; ++i)
        if (std::find(removed.begin(), removed.end(), i) == removed.end())
            kept.push_back(i);
    return kept;
}

std::vector<int> IndexesOf(const TacpCornerList& list)
{
    std::vector<int> indexes;
    for (const auto& corner : list)
        indexes.push_back(corner->index);
    return indexes;
}
}

TEST(CornerLists, SelfAmbiguousPairsGoTogether)
{
    struct Case
    {
        const char* name;
        std::vector<TacpCorner> corners;
        std::vector<int> kept;
    };
    const Case cases[] = {
        {"two identical", {CornerWithDescriptor(100), CornerWithDescriptor(100)}, {}},
        {"three identical leave the third",
         {CornerWithDescriptor(100), CornerWithDescriptor(100), CornerWithDescriptor(100)},
         {2}},
        {"distinct ones keep their order",
         {CornerWithDescriptor(0), CornerWithDescriptor(5000), CornerWithDescriptor(-5000)},
         {0, 1, 2}},
        // 9830² / 1024 floors to 94363, below the limit 94366 of 0.3; 9831 gives 94383.
        {"one component 9830 apart", {CornerWithDescriptor(0), CornerWithDescriptor(0, 7, 9830)}, {}},
        {"one component 9831 apart", {CornerWithDescriptor(0), CornerWithDescriptor(0, 7, 9831)}, {0, 1}},
        // d = 65534 squares to 4,294,705,156: past 32 bits, it must not wrap into a small sum.
        {"opposite extremes", {CornerWithDescriptor(32767), CornerWithDescriptor(-32767)}, {0, 1}},
        {"one extreme component",
         {CornerWithDescriptor(0, 3, 32767), CornerWithDescriptor(0, 3, -32767), CornerWithDescriptor(0)},
         {0, 1, 2}},
        {"far copies in a long list", LongListWithFarCopies(), AllBut(482, {5, 300})},
        {"partners taken before their turn", AlikeOnesTakenBeforeTheirTurn(), {}},
    };
    for (const Case& c : cases)
        for (int threads : {1, 3, 8})
        {
            TacpCornerList list = ListOf(c.corners);
            RemoveSelfAmbiguousCorners(list, 0.3f, threads);
            EXPECT_EQ(IndexesOf(list), c.kept) << c.name << ", " << threads << " threads";
        }
}

namespace
{
// The limit of the distance 0.3 on the sum of floor(d² / 1024).
constexpr std::int64_t kLimitOf03 = 94366;

bool AlikeByDefinition(const TacpCorner& a, const TacpCorner& b)
{
    std::int64_t sum = 0;
    for (int k = 0; k < kDescriptorLength; ++k)
    {
        const std::int64_t d = static_cast<std::int64_t>(a.descriptor[k]) - b.descriptor[k];
        sum += d * d / 1024;
    }
    return sum < kLimitOf03;
}

// Whether corners i and j of the list are alike, every pair compared in full.
class AlikeTable
{
public:
    explicit AlikeTable(const std::vector<TacpCorner>& corners) : m_Count(corners.size()), m_Alike(m_Count * m_Count)
    {
        for (std::size_t i = 0; i < m_Count; ++i)
            for (std::size_t j = i + 1; j < m_Count; ++j)
                m_Alike[i * m_Count + j] = m_Alike[j * m_Count + i] = AlikeByDefinition(corners[i], corners[j]);
    }
    bool operator()(std::size_t i, std::size_t j) const { return m_Alike[i * m_Count + j]; }

private:
    std::size_t m_Count;
    std::vector<char> m_Alike;
};

// The indexes kept by taking, for each corner in list order not taken yet, the first later
// corner not taken that is alike to it.
std::vector<int> KeptByGreedyPairing(const AlikeTable& alike, std::size_t count)
{
    std::vector<bool> taken(count);
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t j = i + 1; j < count && !taken[i]; ++j)
            if (!taken[j] && alike(i, j))
                taken[i] = taken[j] = true;
    std::vector<int> kept;
    for (std::size_t i = 0; i < count; ++i)
        if (!taken[i])
            kept.push_back(static_cast<int>(i));
    return kept;
}

// count corners in chains of one to longest corners, shuffled over the list. A chain steps
// along one component in strides of 1000 to 6000, shorter where a long chain would leave 16
// bits, so that a corner is alike to up to nine neighbours on each side and which pairs go
// depends on the list order; the other components are the chain's own, far from other chains'.
std::vector<TacpCorner> ShuffledChains(std::size_t count, int longest, unsigned start)
{
    std::mt19937 generator(start);
    std::uniform_int_distribution<int> own(-20000, 20000);
    std::uniform_int_distribution<int> jitter(-150, 150);
    std::uniform_int_distribution<int> component(0, kDescriptorLength - 1);
    std::uniform_int_distribution<int> stride(1, 6);
    std::uniform_int_distribution<int> length(1, longest);
    std::vector<TacpCorner> corners;
    while (corners.size() < count)
    {
        TacpCorner base = CornerWithDescriptor(0);
        for (auto& value : base.descriptor)
            value = static_cast<std::int16_t>(own(generator));
        const int walked = component(generator);
        const int members = length(generator);
        const int step = std::min(1000 * stride(generator), 44000 / std::max(1, members - 1));
        for (int m = 0; m < members && corners.size() < count; ++m)
        {
            TacpCorner corner = base;
            corner.descriptor[walked] = static_cast<std::int16_t>(-22000 + m * step);
            corner.descriptor[component(generator)] += static_cast<std::int16_t>(jitter(generator));
            corners.push_back(corner);
        }
    }
    std::shuffle(corners.begin(), corners.end(), generator);
    return corners;
}

// Corners kept although alike to another of the list: they show that the list order decided.
int KeptThoughAlike(const AlikeTable& alike, const std::vector<int>& kept, std::size_t count)
{
    int survivors = 0;
    for (int i : kept)
        for (std::size_t j = 0; j < count; ++j)
            if (j != static_cast<std::size_t>(i) && alike(static_cast<std::size_t>(i), j))
            {
                ++survivors;
                break;
            }
    return survivors;
}
}

TEST(CornerLists, SelfAmbiguousThinningKeepsTheGreedyPairingOnEveryThreadCount)
{
    // At least removed corners go, and at least survivors stay although alike to another: the
    // list has alike pairs, and its order decides which of them go.
    struct Case
    {
        const char* name;
        std::size_t count;
        int longest;
        unsigned start;
        std::size_t removed;
        int survivors;
    };
    const Case cases[] = {
        {"empty", 0, 1, 1, 0, 0},
        {"one corner", 1, 1, 1, 0, 0},
        {"one alike pair", 2, 2, 1, 2, 0},
        {"a few chains", 40, 8, 47, 20, 1},
        {"hundreds", 600, 12, 607, 300, 10},
        {"thousands in short chains", 3000, 4, 3007, 1500, 10},
        {"thousands in long chains", 3000, 20, 3007, 1500, 10},
    };
    for (const Case& c : cases)
    {
        const std::vector<TacpCorner> corners = ShuffledChains(c.count, c.longest, c.start);
        const AlikeTable alike(corners);
        const std::vector<int> expected = KeptByGreedyPairing(alike, c.count);
        EXPECT_GE(c.count - expected.size(), c.removed) << c.name;
        EXPECT_GE(KeptThoughAlike(alike, expected, c.count), c.survivors) << c.name;
        TacpCornerList oneThread = ListOf(corners);
        RemoveSelfAmbiguousCorners(oneThread, 0.3f, 1);
        EXPECT_EQ(IndexesOf(oneThread), expected) << c.name;
        for (int threads : {2, 3, 8})
        {
            TacpCornerList list = ListOf(corners);
            RemoveSelfAmbiguousCorners(list, 0.3f, threads);
            EXPECT_EQ(IndexesOf(list), IndexesOf(oneThread)) << c.name << ", " << threads << " threads";
        }
    }
}

TEST(CornerLists, SelfAmbiguousThinningComparesEveryCornerOnHugeThreadCounts)
{
    // An odd count of equal corners: the greedy pairing pairs them in list order and keeps the
    // last. At these counts the pairs compared times the blocks asked for pass 2^64, and blocks
    // weighed by that product leave the last corners unsearched.
    struct Case
    {
        const char* name;
        std::size_t count;
        int threads;
    };
    const Case cases[] = {
        {"a thousand million threads", 96039, 999999999},
        {"2^30 - 1 threads", 185367, 1073741823},
        {"INT_MAX threads", 146543, INT_MAX},
    };
    for (const Case& c : cases)
    {
        TacpCornerList list = ListOf(std::vector<TacpCorner>(c.count, CornerWithDescriptor(0)));
        RemoveSelfAmbiguousCorners(list, 0.3f, c.threads);
        EXPECT_EQ(IndexesOf(list), std::vector<int>{static_cast<int>(c.count) - 1}) << c.name;
    }
}

TEST(CornerLists, RandomThinningKeepsExactlyNInOrderForEveryElementKind)
{
    platform::SetRandomStart(7);
    std::vector<int> numbers(150);
    std::iota(numbers.begin(), numbers.end(), 0);
    RemoveRandomElements(numbers, 100);
    EXPECT_EQ(numbers.size(), 100u);
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
    EXPECT_EQ(std::adjacent_find(numbers.begin(), numbers.end()), numbers.end());

    platform::SetRandomStart(7);
    std::vector<std::pair<int, int>> pairs;
    for (int i = 0; i < 150; ++i)
        pairs.push_back({i, -i});
    RemoveRandomElements(pairs, 100);
    ASSERT_EQ(pairs.size(), 100u);
    for (std::size_t i = 0; i < pairs.size(); ++i)
        EXPECT_EQ(pairs[i].first, numbers[i]) << "the same draws remove the same positions";

    platform::SetRandomStart(7);
    TacpCornerList corners = ListOf(std::vector<TacpCorner>(150, CornerWithDescriptor(0)));
    RemoveRandomElements(corners, 100);
    EXPECT_EQ(IndexesOf(corners), numbers);

    std::vector<int> exact(100, 1);
    RemoveRandomElements(exact, 100);
    EXPECT_EQ(exact.size(), 100u);
}
