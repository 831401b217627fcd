// The descriptor tree against a plain reference written here: a build that copies every node's
// points into sorted lists and its bounds into boxes of their own, and a best-bin-first search
// over those nodes kept in multimaps. Coarse coordinates and repeated vectors make ties everywhere, so the split
// positions, the leaf order and the order of equal distances all count.
#include "TacpDescriptorTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>

namespace
{
using Vectors = std::vector<std::vector<std::int16_t>>;

// A node is a leaf exactly when dimension is -1. An inner node has both children and leaves
// leafKeys empty.
struct ReferenceNode
{
    // The root's box fits its points tightly. A child copies its parent's box and moves one side
    // to the split value, so its box can be wider than its own points.
    std::vector<std::int16_t> lower;
    std::vector<std::int16_t> upper;
    int dimension = -1;
    std::int16_t value = 0;
    std::unique_ptr<ReferenceNode> left;
    std::unique_ptr<ReferenceNode> right;
    std::vector<std::int32_t> leafKeys;
};

// count² times the variance of coordinate h over the points.
__int128 ScaledVariance(const Vectors& vectors, const std::vector<int>& points, int h)
{
    __int128 sum = 0;
    __int128 squares = 0;
    for (const int p : points)
    {
        sum += vectors[p][h];
        squares += static_cast<__int128>(vectors[p][h]) * vectors[p][h];
    }
    // The result stays in integers, so a constant coordinate gives exactly 0. For the values 0, 1,
    // 2 it is 3 * 5 - 3 * 3 = 6, which is 9 times the variance 2/3.
    return static_cast<__int128>(points.size()) * squares - sum * sum;
}

// points in ascending key order; the node splits on the first coordinate of highest variance
// at the change of value nearest the middle of the points sorted on it, the upper side first.
void BuildReference(const Vectors& vectors, const std::vector<int>& points, ReferenceNode& node)
{
    const int dimension = static_cast<int>(node.lower.size());
    int widest = -1;
    // Starting at 0 with a strict comparison means a constant coordinate is never chosen and the
    // lowest index wins a tie. If no coordinate varies, widest stays -1 and the points become one
    // leaf.
    __int128 best = 0;
    for (int h = 0; h < dimension; ++h)
    {
        const __int128 variance = ScaledVariance(vectors, points, h);
        if (variance > best)
        {
            best = variance;
            widest = h;
        }
    }
    if (points.size() <= 1 || widest < 0)
    {
        if (dimension > 0)
            node.leafKeys.assign(points.begin(), points.end());
        return;
    }
    // Only this copy is sorted. points keeps its key order, which the partition below relies on.
    std::vector<int> sorted = points;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](int a, int b) { return vectors[a][widest] < vectors[b][widest]; });
    const int count = static_cast<int>(sorted.size());
    int position = -1;
    // The search moves outwards from the middle to the nearest change of value. In 0 1 1 2 the
    // middle position 2 has no change, positions 3 and 1 both have one, and 3 is taken, so the
    // split value is 2. The chosen coordinate has at least two values, so a position is found.
    for (int t = 0; t <= count / 2 && position < 0; ++t)
        for (const int p : {count / 2 + t, count / 2 - t})
            if (position < 0 && p > 0 && p < count && vectors[sorted[p - 1]][widest] != vectors[sorted[p]][widest])
                position = p;
    node.dimension = widest;
    // The split value is the first one of the upper part, so both sides get at least one point and
    // the recursion ends.
    node.value = vectors[sorted[position]][widest];
    std::vector<int> left;
    std::vector<int> right;
    // Going through points rather than sorted keeps both halves in ascending key order, and with
    // them every leaf's keys.
    for (const int p : points)
        (vectors[p][widest] < node.value ? left : right).push_back(p);
    node.left = std::make_unique<ReferenceNode>();
    node.right = std::make_unique<ReferenceNode>();
    for (ReferenceNode* child : {node.left.get(), node.right.get()})
    {
        child->lower = node.lower;
        child->upper = node.upper;
    }
    // The left child's upper bound is the split value itself although its points lie strictly
    // below it. Tightening it here would change the bounds the search computes.
    node.left->upper[widest] = node.value;
    node.right->lower[widest] = node.value;
    BuildReference(vectors, left, *node.left);
    BuildReference(vectors, right, *node.right);
}

std::unique_ptr<ReferenceNode> BuildReference(const Vectors& vectors, int dimension)
{
    auto root = std::make_unique<ReferenceNode>();
    // With no vectors the box stays all zero, as the loop that fits it to the points is skipped.
    root->lower.assign(dimension, 0);
    root->upper.assign(dimension, 0);
    std::vector<int> points(vectors.size());
    for (std::size_t p = 0; p < points.size(); ++p)
        points[p] = static_cast<int>(p);
    for (int h = 0; h < dimension && !vectors.empty(); ++h)
        for (std::size_t p = 0; p < vectors.size(); ++p)
        {
            root->lower[h] = p == 0 ? vectors[p][h] : std::min(root->lower[h], vectors[p][h]);
            root->upper[h] = p == 0 ? vectors[p][h] : std::max(root->upper[h], vectors[p][h]);
        }
    BuildReference(vectors, points, *root);
    return root;
}

// The flat nodes from index on against the reference subtree, depth first, a leaf's points
// following the earlier leaves' in the point list; index and leafPoints end past the subtree.
void ExpectSameNodes(const ReferenceNode& expected, const TacpDescriptorTree& tree, std::size_t& index,
                     std::size_t& leafPoints, const std::string& where)
{
    const auto& nodes = tree.GetSearchNodes();
    ASSERT_LT(index, nodes.size()) << where;
    // The node is taken and index moved on before the recursion, which gives the depth-first
    // order: a node, its left subtree, its right subtree.
    const TacpDescriptorTree::SearchNode node = nodes[index++];
    if (expected.dimension < 0)
    {
        ASSERT_EQ(node.dimension, -1) << where;
        // In a leaf next is the offset of its first point in the leaf point list. In an inner node
        // it is the index of the right child.
        ASSERT_EQ(static_cast<std::size_t>(node.next), leafPoints) << where;
        ASSERT_LE(leafPoints + node.count, tree.GetLeafPoints().size()) << where;
        std::vector<std::int32_t> keys;
        for (int p = 0; p < node.count; ++p)
            keys.push_back(tree.GetLeafPoints()[leafPoints++]->key);
        EXPECT_EQ(keys, expected.leafKeys) << where << ", " << expected.lower.size() << " dimensions";
        return;
    }
    const int h = expected.dimension;
    ASSERT_EQ(node.dimension, h) << where;
    ASSERT_EQ(node.value, expected.value) << where;
    // A flat inner node is compared on its split coordinate alone, with the range the box had
    // before this split.
    EXPECT_EQ(node.lower, expected.lower[h]) << where;
    EXPECT_EQ(node.upper, expected.upper[h]) << where;
    ExpectSameNodes(*expected.left, tree, index, leafPoints, where + "L");
    // A failed ASSERT leaves only the call it stands in. Without this check the right subtree
    // would be compared from a wrong index.
    if (::testing::Test::HasFatalFailure())
        return;
    // The left child needs no link because it directly follows its parent. With two leaves under
    // the root, the left one is node 1 and next is 2.
    ASSERT_EQ(static_cast<std::size_t>(node.next), index) << where << ": the right child follows the left subtree";
    ExpectSameNodes(*expected.right, tree, index, leafPoints, where + "R");
}

void ExpectSameTree(const ReferenceNode& expected, const TacpDescriptorTree& tree, const std::string& where)
{
    std::size_t index = 0;
    std::size_t leafPoints = 0;
    ExpectSameNodes(expected, tree, index, leafPoints, where + ": root");
    if (::testing::Test::HasFatalFailure())
        return;
    // The walk visits only what the reference expects, so surplus nodes or points at the end show
    // up here.
    EXPECT_EQ(index, tree.GetSearchNodes().size()) << where;
    EXPECT_EQ(leafPoints, tree.GetLeafPoints().size()) << where;
}

float Squared(const std::int16_t* a, const std::int16_t* b, int dimension)
{
    return SquaredDistance(a, b, dimension);
}

// Best bin first over the reference nodes, both lists in multimaps.
struct ReferenceSearch
{
    const std::int16_t* query;
    int dimension;
    int queueSize;
    int k;
    // Below 0 there is no limit.
    float limitSquared;
    std::int32_t excluded;
    const Vectors& vectors;
    // Among equal distances a multimap keeps the order of insertion, so the first one found comes
    // first and the last entry is the latest of the farthest.
    std::multimap<float, std::int32_t> results;
    std::multimap<float, const ReferenceNode*> queue;

    static float Gap(int value, int lower, int upper)
    {
        // For the range 0 to 3 the gap is 2 at value 5, 4 at value -4 and 0 inside.
        return value < lower ? static_cast<float>(lower - value) : value > upper ? static_cast<float>(value - upper) : 0;
    }

    // bound is the squared distance from the query to the node's box. The descent goes to the near
    // leaf first, and the far children are queued on the way back up, the deepest first.
    void Visit(const ReferenceNode& node, float bound)
    {
        if (node.dimension < 0)
        {
            if (node.leafKeys.empty())
                return;
            // A leaf holds identical vectors only, so the distance to its first point serves for
            // all of them.
            const float d = Squared(vectors[node.leafKeys.front()].data(), query, dimension);
            if (limitSquared >= 0 && limitSquared < d)
                return;
            for (const std::int32_t key : node.leafKeys)
            {
                // The test for k comes before the size test: with k at 0 the empty list would
                // count as full and its last element would be read.
                if (key == excluded || k < 1)
                    continue;
                if (static_cast<int>(results.size()) >= k)
                {
                    // An equal distance does not displace a kept result, so the order in which
                    // leaves are visited decides ties.
                    if (!(d < results.rbegin()->first))
                        continue;
                    results.erase(std::prev(results.end()));
                }
                results.emplace(d, key);
            }
            return;
        }
        const int h = node.dimension;
        const int q = query[h];
        // A query equal to the split value goes right, as the points did in the build.
        const ReferenceNode& nearChild = q < node.value ? *node.left : *node.right;
        const ReferenceNode& farChild = q < node.value ? *node.right : *node.left;
        const float here = Gap(q, node.lower[h], node.upper[h]);
        const float there = Gap(q, farChild.lower[h], farChild.upper[h]);
        // The split coordinate's share of the bound is replaced by the far child's. For q 3 in the
        // range 0 to 10 split at 6, the bound grows from 0 to 9. If that far child is split at 8,
        // its own far child gets 9 - 9 + 25 = 25.
        const float farBound = bound - here * here + there * there;
        // The near side has to come first, because the tests below compare the far bound with the
        // results it found.
        Visit(nearChild, bound);
        if (queueSize < 1 || (limitSquared >= 0 && farBound > limitSquared))
            return;
        if (static_cast<int>(results.size()) >= k && !(farBound < results.rbegin()->first))
            return;
        // A full queue gives up its last entry only for a strictly smaller bound. An equal one is
        // dropped instead.
        if (static_cast<int>(queue.size()) >= queueSize)
        {
            if (!(farBound < queue.rbegin()->first))
                return;
            queue.erase(std::prev(queue.end()));
        }
        queue.emplace(farBound, &farChild);
    }

    void Run(const ReferenceNode& root)
    {
        // The bound 0 holds because the queries of these tests are vectors of the tree and so lie
        // inside the root's box.
        Visit(root, 0);
        // At most queueSize queued nodes are visited after the first descent. An entry is not
        // tested again against results that have improved since, and still uses up a visit.
        for (int visit = 0; visit < queueSize && !queue.empty(); ++visit)
        {
            // The entry is copied because erasing it would leave a reference dangling, and Visit
            // may add to the queue.
            const auto next = *queue.begin();
            queue.erase(queue.begin());
            Visit(*next.second, next.first);
        }
    }
};

struct Case
{
    int count;
    int dimension;
    // Coordinates take this many values only.
    int levels;
    // Every such vector repeats an earlier one.
    int repeatEvery;
};

Vectors MakeVectors(const Case& c)
{
    // The seed depends on the case alone, so both tests work on the same vectors.
    std::mt19937 generator(static_cast<unsigned>(c.count * 7 + c.dimension * 3 + c.levels));
    std::uniform_int_distribution<int> level(0, c.levels - 1);
    Vectors vectors;
    for (int i = 0; i < c.count; ++i)
    {
        if (i > 0 && i % c.repeatEvery == 0)
        {
            vectors.push_back(vectors[std::uniform_int_distribution<int>(0, i - 1)(generator)]);
            continue;
        }
        std::vector<std::int16_t> v(c.dimension);
        // The levels are spread over the int16 range: 3 levels have the step 32767 and give
        // -32768, -1 and 32766. A single level would divide by zero, so it uses a constant.
        for (auto& value : v)
            value = static_cast<std::int16_t>(c.levels == 1 ? 7 : -32768 + level(generator) * (65535 / (c.levels - 1)));
        vectors.push_back(v);
    }
    return vectors;
}

// The tree refers to the vectors, which must outlive it.
std::unique_ptr<TacpDescriptorTree> BuildTree(const Vectors& vectors, int dimension)
{
    auto tree = std::make_unique<TacpDescriptorTree>(dimension);
    for (std::size_t i = 0; i < vectors.size(); ++i)
        tree->AddPoint(static_cast<std::int32_t>(i), vectors[i].data());
    tree->Build(1);
    return tree;
}

const Case kCases[] = {
    {0, 4, 3, 2},    {1, 4, 3, 2},   {2, 3, 1, 5},   {9, 3, 1, 100}, {40, 2, 2, 3},
    {300, 3, 3, 4},  {700, 8, 2, 5}, {900, 80, 4, 3}, {1500, 5, 65536, 6}, {2000, 80, 3, 50},
};
}

TEST(DescriptorTreeReference, BuildMatchesPlainCopyingBuild)
{
    for (const Case& c : kCases)
    {
        const Vectors vectors = MakeVectors(c);
        const auto tree = BuildTree(vectors, c.dimension);
        const auto expected = BuildReference(vectors, c.dimension);
        ExpectSameTree(*expected, *tree, std::to_string(c.count) + " points");
    }
}

TEST(DescriptorTreeReference, SearchMatchesMultimapSearch)
{
    for (const Case& c : kCases)
    {
        const Vectors vectors = MakeVectors(c);
        const auto tree = BuildTree(vectors, c.dimension);
        const auto expected = BuildReference(vectors, c.dimension);
        // No two int16 vectors of this dimension lie farther apart than this.
        const float spread = 65535.0f * std::sqrt(static_cast<float>(c.dimension));
        // Large cases are sampled, 2000 points at every 33rd, and cases below 120 points use every
        // vector. The empty case runs no query.
        for (int query = 0; query < c.count; query += std::max(1, c.count / 60))
            for (const int queueSize : {0, 1, 2, 5, 25})
                for (const int k : {1, 4, 9})
                    for (const float limit : {-1.0f, 0.0f, 0.3f * spread, 0.6f * spread})
                    {
                        // A negative limit is passed on as -1, since squaring it would turn it
                        // into a real limit.
                        ReferenceSearch reference{vectors[query].data(), c.dimension, queueSize, k,
                                                  limit >= 0 ? limit * limit : -1, query, vectors, {}, {}};
                        reference.Run(*expected);
                        std::vector<std::int32_t> expectedKeys;
                        std::vector<float> expectedDistances;
                        for (const auto& [squared, key] : reference.results)
                        {
                            expectedKeys.push_back(key);
                            expectedDistances.push_back(std::sqrt(squared));
                        }
                        std::vector<std::int32_t> keys;
                        std::vector<float> distances;
                        tree->FindNearest(vectors[query].data(), queueSize, k, limit, keys, distances, query);
                        const std::string what = std::to_string(c.count) + " points, query " + std::to_string(query) +
                                                 ", q " + std::to_string(queueSize) + ", k " + std::to_string(k) +
                                                 ", limit " + std::to_string(limit);
                        // Keys and distances are compared exactly, without a tolerance, so a
                        // different order among equal distances fails too.
                        ASSERT_EQ(keys, expectedKeys) << what;
                        ASSERT_EQ(distances, expectedDistances) << what;
                    }
    }
}
