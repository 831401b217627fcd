// The descriptor kd-tree: its leaves, its edge cases and its answers against exhaustive search.
#include "BitmapTestSupport.h"
#include "CornerTestSupport.h"
#include "OutsideProgram.h"
#include "TacpDescriptorTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace
{
using Vectors = std::vector<std::vector<std::int16_t>>;

void AddAll(TacpDescriptorTree& tree, const Vectors& vectors)
{
    for (std::size_t i = 0; i < vectors.size(); ++i)
        tree.AddPoint(static_cast<std::int32_t>(i), vectors[i].data());
}

// Every leaf's points, depth first as the nodes lie.
std::vector<std::vector<const TacpTreePoint*>> LeavesOf(const TacpDescriptorTree& tree)
{
    std::vector<std::vector<const TacpTreePoint*>> leaves;
    const auto& points = tree.GetLeafPoints();
    // Inner nodes are skipped because their next is a node index and not an offset into the
    // points.
    for (const TacpDescriptorTree::SearchNode& node : tree.GetSearchNodes())
        if (node.dimension < 0)
            leaves.emplace_back(points.begin() + node.next, points.begin() + node.next + node.count);
    return leaves;
}

struct Answer
{
    std::vector<std::int32_t> keys;
    std::vector<float> distances;
};

// A negative limit means none. An excluded key of -1 matches no point, as the keys used here start
// at 0.
Answer Query(const TacpDescriptorTree& tree, const std::int16_t* query, int q, int k, float limit, int excluded)
{
    Answer answer;
    tree.FindNearest(query, q, k, limit, answer.keys, answer.distances, excluded);
    return answer;
}

double ExactDistance(const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b)
{
    double sum = 0;
    // The product is formed in double because a difference can reach 65535, whose square does not
    // fit an int.
    for (std::size_t i = 0; i < a.size(); ++i)
        sum += double(a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(sum);
}

// Random int16 vectors, some of them repeated.
Vectors RandomVectors(std::mt19937& generator, int count, int dimension)
{
    std::uniform_int_distribution<int> value(-32768, 32767);
    // About one vector in five repeats an earlier one, which gives leaves with several points and
    // equal distances.
    std::uniform_int_distribution<int> coin(0, 4);
    Vectors vectors;
    for (int i = 0; i < count; ++i)
    {
        if (i > 0 && coin(generator) == 0)
        {
            vectors.push_back(vectors[std::uniform_int_distribution<int>(0, i - 1)(generator)]);
            continue;
        }
        std::vector<std::int16_t> v(dimension);
        for (auto& c : v)
            c = static_cast<std::int16_t>(value(generator));
        vectors.push_back(v);
    }
    return vectors;
}
}

TEST(DescriptorTree, EdgeCasesOfSmallTrees)
{
    TacpDescriptorTree empty(2);
    empty.Build(1);
    ASSERT_TRUE(empty.IsBuilt());
    const std::int16_t origin[2] = {0, 0};
    EXPECT_TRUE(Query(empty, origin, 25, 4, -1, -1).keys.empty());

    TacpDescriptorTree single(2);
    single.AddPoint(7, origin);
    single.Build(1);
    // The only point is the excluded one, so nothing is left to return.
    EXPECT_TRUE(Query(single, origin, 25, 4, -1, 7).keys.empty());
    EXPECT_EQ(Query(single, origin, 25, 4, -1, -1).keys, std::vector<std::int32_t>{7});

    // No coordinate varies, so the twenty points cannot be split and stay in one leaf. Each lies
    // at the distance 5 from the origin, since 9 + 16 = 25, and the four lowest keys are expected
    // from this tie.
    const Vectors twenty(20, {3, -4});
    TacpDescriptorTree same(2);
    AddAll(same, twenty);
    same.Build(1);
    const auto leaves = LeavesOf(same);
    ASSERT_EQ(leaves.size(), 1u);
    EXPECT_EQ(leaves[0].size(), 20u);
    const Answer answer = Query(same, origin, 25, 4, -1, -1);
    EXPECT_EQ(answer.keys, (std::vector<std::int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(answer.distances, std::vector<float>(4, 5.0f));
}

TEST(DescriptorTree, DistanceLimitIsInclusive)
{
    const Vectors vectors = {{9830, 0}, {0, 9831}};
    TacpDescriptorTree tree(2);
    AddAll(tree, vectors);
    tree.Build(1);
    const std::int16_t origin[2] = {0, 0};
    // The limit is 9830.1, so the point at 9830 is within it and the one at 9831 is not.
    const Answer answer = Query(tree, origin, 25, 4, static_cast<float>(0.3 * 32767), -1);
    EXPECT_EQ(answer.keys, std::vector<std::int32_t>{0});
    EXPECT_EQ(Query(tree, origin, 25, 4, -1, -1).keys, (std::vector<std::int32_t>{0, 1}));
}

TEST(DescriptorTree, RefusesNullVectorsAndUnbuiltQueries)
{
    TacpDescriptorTree tree(2);
    const std::int16_t point[2] = {1, 2};
    tree.AddPoint(0, point);
    // The refused call must leave the tree as it was, which the leaf size checked after the build
    // confirms.
    EXPECT_EQ(MessageOf([&] { tree.AddPoint(1, nullptr); }), "零向量!");
    EXPECT_EQ(MessageOf([&] { Query(tree, point, 25, 4, -1, -1); }), "未构建!");
    tree.Build(1);
    ASSERT_EQ(LeavesOf(tree).size(), 1u);
    EXPECT_EQ(LeavesOf(tree)[0].size(), 1u) << "the refused point was not added";
    // Adding a point to a built tree makes it unbuilt again, so a query has to fail until the next
    // Build.
    tree.AddPoint(1, point);
    EXPECT_EQ(MessageOf([&] { Query(tree, point, 25, 4, -1, -1); }), "未构建!");
}

// A coordinate that is large and constant looks varied to single-precision sums; a split on
// it would leave the three different points in one leaf with one distance.
TEST(DescriptorTree, ConstantLargeCoordinateDoesNotHideTheVariedOne)
{
    // The square of 30001 is 900060001, which is odd and needs 30 bits, more than the 24 a float
    // holds. Sums of such squares are therefore rounded and may differ from the exact value.
    const Vectors vectors = {{30001, 0}, {30001, 1}, {30001, 2}};
    TacpDescriptorTree tree(2);
    AddAll(tree, vectors);
    tree.Build(1);
    // The query is itself a point of the tree and nothing is excluded, so it comes first with the
    // distance 0.
    const Answer answer = Query(tree, vectors[2].data(), 25, 4, -1, -1);
    EXPECT_EQ(answer.keys, (std::vector<std::int32_t>{2, 1, 0}));
    EXPECT_EQ(answer.distances, (std::vector<float>{0, 1, 2}));
}

TEST(DescriptorTree, SplitsOnTheVariedCoordinateEvenWhenSmall)
{
    const Vectors vectors = {{5, 0}, {5, 1}};
    TacpDescriptorTree tree(2);
    AddAll(tree, vectors);
    tree.Build(1);
    // One split gives the root and two leaves. The sorted values 0 and 1 change at position 1, so
    // the split value is 1, and lower and upper are the range of that coordinate before the split.
    ASSERT_EQ(tree.GetSearchNodes().size(), 3u);
    const TacpDescriptorTree::SearchNode& root = tree.GetSearchNodes()[0];
    EXPECT_EQ(root.dimension, 1);
    EXPECT_EQ(root.value, 1);
    EXPECT_EQ(root.lower, 0);
    EXPECT_EQ(root.upper, 1);
}

// With a queue as long as the point list the search is exhaustive: it must find the exact k
// nearest, and every leaf must hold identical vectors only.
TEST(DescriptorTree, MatchesExhaustiveSearchWithALongQueue)
{
    // All cases draw from this one generator, so adding or reordering a case changes the vectors
    // of those after it.
    std::mt19937 generator(11);
    for (int dimension : {2, 8, 80})
        for (int count : {1, 2, 3, 17, 120, 300})
        {
            const Vectors vectors = RandomVectors(generator, count, dimension);
            TacpDescriptorTree tree(dimension);
            AddAll(tree, vectors);
            tree.Build(1);
            for (const auto& leaf : LeavesOf(tree))
                for (const TacpTreePoint* point : leaf)
                    EXPECT_TRUE(std::equal(point->vector, point->vector + dimension, leaf.front()->vector))
                        << "a leaf holds different vectors, " << dimension << " dimensions, " << count << " points";
            for (int query = 0; query < count; query += std::max(1, count / 25))
            {
                std::vector<std::pair<double, int>> exact;
                // The query's own index is left out here because the tree is asked to exclude it
                // as well.
                for (int j = 0; j < count; ++j)
                    if (j != query)
                        exact.push_back({ExactDistance(vectors[query], vectors[j]), j});
                std::stable_sort(exact.begin(), exact.end(),
                                 [](const auto& a, const auto& b) { return a.first < b.first; });
                const int k = 4;
                // There are fewer splits than points, so a queue of this length has room for every
                // far child.
                const Answer answer = Query(tree, vectors[query].data(), count + 1, k, -1, query);
                // Small trees return fewer than k points, none at all for a single point. The
                // check also keeps the index into exact valid below.
                ASSERT_EQ(answer.keys.size(), std::min<std::size_t>(k, exact.size()));
                for (std::size_t n = 0; n < answer.keys.size(); ++n)
                {
                    // The relative part allows for float rounding of large distances and the
                    // absolute part covers distances near 0. At a distance of 100000 the tolerance
                    // is 1.001.
                    const double tolerance = 1e-5 * exact[n].first + 1e-3;
                    EXPECT_NEAR(answer.distances[n], exact[n].first, tolerance);
                    // The key itself is not compared, since points at equal distances may come in
                    // either order. Its true distance has to match the n-th smallest instead.
                    EXPECT_NEAR(ExactDistance(vectors[query], vectors[answer.keys[n]]), exact[n].first, tolerance)
                        << "key " << answer.keys[n] << " is not among the nearest";
                }
            }
        }
}

TEST(DescriptorTree, AgreesWithScipysTree)
{
    // The comparison needs Python. Where it cannot run, the test is skipped with the reason as its
    // message.
    const std::string missing = oracle::PythonMissingReason();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    std::mt19937 generator(5);
    std::string dump;
    const int k = 4;
    for (int dimension : {2, 8, 80})
        for (int count : {1, 2, 3, 40, 300})
        {
            const Vectors vectors = RandomVectors(generator, count, dimension);
            TacpDescriptorTree tree(dimension);
            AddAll(tree, vectors);
            tree.Build(1);
            // Each case is written as dimension, count and k, then the vectors in key order, then
            // one answer per query. The script reads the dump by this layout, so a change here
            // needs the same change there.
            for (int v : {dimension, count, k})
                cornertest::Append(dump, v);
            for (const auto& vector : vectors)
                cornertest::Append(dump, vector.data(), vector.size());
            for (int query = 0; query < count; ++query)
            {
                const Answer answer = Query(tree, vectors[query].data(), count, k, -1, query);
                // The number of keys goes first because it varies: 3 points give 2 neighbours
                // although k is 4.
                cornertest::Append(dump, static_cast<int>(answer.keys.size()));
                cornertest::Append(dump, answer.keys.data(), answer.keys.size());
                cornertest::Append(dump, answer.distances.data(), answer.distances.size());
            }
        }
    // All cases go into one dump, so the script runs once. The result 0 means that it agreed.
    EXPECT_EQ(cornertest::CheckDumpWithOracle("kdtree_check.py", "kdtree_answers.bin", dump), 0);
}
