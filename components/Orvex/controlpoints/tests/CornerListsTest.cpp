// Thinning corner lists: self-ambiguous pairs and random surplus.
#include "CornerTestSupport.h"
#include "Random15.h"
#include "TacpCornerLists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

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
    };
    for (const Case& c : cases)
    {
        TacpCornerList list = ListOf(c.corners);
        RemoveSelfAmbiguousCorners(list, 0.3f);
        EXPECT_EQ(IndexesOf(list), c.kept) << c.name;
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
