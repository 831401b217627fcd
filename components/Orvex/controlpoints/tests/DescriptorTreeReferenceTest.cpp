// The descriptor tree against a plain reference written here: a build that copies every node's
// points into sorted lists of their own, and a best-bin-first search over the built nodes kept
// in multimaps. Coarse coordinates and repeated vectors make ties everywhere, so the split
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

struct ReferenceNode
{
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
    return static_cast<__int128>(points.size()) * squares - sum * sum;
}

// points in ascending key order; the node splits on the first coordinate of highest variance
// at the change of value nearest the middle of the points sorted on it, the upper side first.
void BuildReference(const Vectors& vectors, const std::vector<int>& points, ReferenceNode& node)
{
    const int dimension = static_cast<int>(node.lower.size());
    int widest = -1;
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
    std::vector<int> sorted = points;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](int a, int b) { return vectors[a][widest] < vectors[b][widest]; });
    const int count = static_cast<int>(sorted.size());
    int position = -1;
    for (int t = 0; t <= count / 2 && position < 0; ++t)
        for (const int p : {count / 2 + t, count / 2 - t})
            if (position < 0 && p > 0 && p < count && vectors[sorted[p - 1]][widest] != vectors[sorted[p]][widest])
                position = p;
    node.dimension = widest;
    node.value = vectors[sorted[position]][widest];
    std::vector<int> left;
    std::vector<int> right;
    for (const int p : points)
        (vectors[p][widest] < node.value ? left : right).push_back(p);
    node.left = std::make_unique<ReferenceNode>();
    node.right = std::make_unique<ReferenceNode>();
    for (ReferenceNode* child : {node.left.get(), node.right.get()})
    {
        child->lower = node.lower;
        child->upper = node.upper;
    }
    node.left->upper[widest] = node.value;
    node.right->lower[widest] = node.value;
    BuildReference(vectors, left, *node.left);
    BuildReference(vectors, right, *node.right);
}

std::unique_ptr<ReferenceNode> BuildReference(const Vectors& vectors, int dimension)
{
    auto root = std::make_unique<ReferenceNode>();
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

void ExpectSameNode(const ReferenceNode& expected, const TacpTreeNode& node, const std::string& where)
{
    ASSERT_TRUE(node.box) << where;
    const int dimension = static_cast<int>(expected.lower.size());
    EXPECT_TRUE(std::equal(expected.lower.begin(), expected.lower.end(), node.box->Lower())) << where;
    EXPECT_TRUE(std::equal(expected.upper.begin(), expected.upper.end(), node.box->Upper())) << where;
    if (expected.dimension < 0)
    {
        ASSERT_TRUE(node.leaf) << where;
        std::vector<std::int32_t> keys;
        for (const TacpTreePoint* point : *node.leaf)
            keys.push_back(point->key);
        EXPECT_EQ(keys, expected.leafKeys) << where << ", " << dimension << " dimensions";
        return;
    }
    ASSERT_TRUE(node.split) << where;
    ASSERT_EQ(node.split->dimension, expected.dimension) << where;
    ASSERT_EQ(node.split->value, expected.value) << where;
    ExpectSameNode(*expected.left, node.split->left, where + "L");
    ExpectSameNode(*expected.right, node.split->right, where + "R");
}

float Squared(const std::int16_t* a, const std::int16_t* b, int dimension)
{
    return SquaredDistance(a, b, dimension);
}

// Best bin first over the built nodes, both lists in multimaps.
struct ReferenceSearch
{
    const std::int16_t* query;
    int dimension;
    int queueSize;
    int k;
    float limitSquared;
    std::int32_t excluded;
    std::multimap<float, std::int32_t> results;
    std::multimap<float, const TacpTreeNode*> queue;

    static float Gap(int value, int lower, int upper)
    {
        return value < lower ? static_cast<float>(lower - value) : value > upper ? static_cast<float>(value - upper) : 0;
    }

    void Visit(const TacpTreeNode& node, float bound)
    {
        if (node.leaf)
        {
            if (node.leaf->empty())
                return;
            const float d = Squared(node.leaf->front()->vector, query, dimension);
            if (limitSquared >= 0 && limitSquared < d)
                return;
            for (const TacpTreePoint* point : *node.leaf)
            {
                if (point->key == excluded || k < 1)
                    continue;
                if (static_cast<int>(results.size()) >= k)
                {
                    if (!(d < results.rbegin()->first))
                        continue;
                    results.erase(std::prev(results.end()));
                }
                results.emplace(d, point->key);
            }
            return;
        }
        const TacpTreeSplit& split = *node.split;
        const int q = query[split.dimension];
        const TacpTreeNode& nearChild = q < split.value ? split.left : split.right;
        const TacpTreeNode& farChild = q < split.value ? split.right : split.left;
        const float here = Gap(q, node.box->Lower()[split.dimension], node.box->Upper()[split.dimension]);
        const float there = Gap(q, farChild.box->Lower()[split.dimension], farChild.box->Upper()[split.dimension]);
        const float farBound = bound - here * here + there * there;
        Visit(nearChild, bound);
        if (queueSize < 1 || (limitSquared >= 0 && farBound > limitSquared))
            return;
        if (static_cast<int>(results.size()) >= k && !(farBound < results.rbegin()->first))
            return;
        if (static_cast<int>(queue.size()) >= queueSize)
        {
            if (!(farBound < queue.rbegin()->first))
                return;
            queue.erase(std::prev(queue.end()));
        }
        queue.emplace(farBound, &farChild);
    }

    void Run(const TacpTreeNode& root)
    {
        Visit(root, 0);
        for (int visit = 0; visit < queueSize && !queue.empty(); ++visit)
        {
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
    tree->Build();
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
        ExpectSameNode(*expected, tree->GetRoot(), std::to_string(c.count) + " points: root");
    }
}

TEST(DescriptorTreeReference, SearchMatchesMultimapSearch)
{
    for (const Case& c : kCases)
    {
        const Vectors vectors = MakeVectors(c);
        const auto tree = BuildTree(vectors, c.dimension);
        const float spread = 65535.0f * std::sqrt(static_cast<float>(c.dimension));
        for (int query = 0; query < c.count; query += std::max(1, c.count / 60))
            for (const int queueSize : {0, 1, 2, 5, 25})
                for (const int k : {1, 4, 9})
                    for (const float limit : {-1.0f, 0.0f, 0.3f * spread, 0.6f * spread})
                    {
                        ReferenceSearch reference{vectors[query].data(), c.dimension, queueSize, k,
                                                  limit >= 0 ? limit * limit : -1, query, {}, {}};
                        reference.Run(tree->GetRoot());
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
                        ASSERT_EQ(keys, expectedKeys) << what;
                        ASSERT_EQ(distances, expectedDistances) << what;
                    }
    }
}
