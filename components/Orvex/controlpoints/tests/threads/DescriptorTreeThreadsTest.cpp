// The descriptor tree built on several workers: its nodes and leaves the same as on one, and
// its answers exact against exhaustive search.
#include "FailingOperatorNew.h"
#include "TacpDescriptorTree.h"
#include "ThrownMessage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <tuple>
#include <vector>

// Single-object allocations of this test program can be made to fail a given number of
// allocations from now, on whichever thread makes it, so that a job on a worker fails as well as
// the calling thread.
namespace
{
// The allocations that may still succeed before one fails, or -1 for none to fail.
std::atomic<long> g_AllocationsBeforeFailure{-1};
}

bool FailThisAllocation()
{
    long left = g_AllocationsBeforeFailure.load();
    while (left >= 0 && !g_AllocationsBeforeFailure.compare_exchange_weak(left, left - 1))
    {
    }
    return left == 0;
}

namespace
{
using Vectors = std::vector<std::vector<std::int16_t>>;

struct Case
{
    const char* what;
    int count;
    int dimension;
    // Coordinates take this many values only; 0 for any int16.
    int levels;
    // Every such vector repeats an earlier one; 0 for none.
    int repeatEvery;
    // Only the first this many coordinates vary; the others are 7 in every vector.
    int varied;
};

constexpr int kThreshold = TacpDescriptorTree::kPointsForWorkers;
constexpr int kDimension = 80;

const Case kCases[] = {
    {"no points", 0, kDimension, 0, 0, kDimension},
    {"one point", 1, kDimension, 0, 0, kDimension},
    {"two points", 2, kDimension, 0, 0, kDimension},
    {"one point fewer than the workers take", kThreshold - 1, kDimension, 0, 0, kDimension},
    {"as many points as the workers take", kThreshold, kDimension, 0, 0, kDimension},
    {"one point more than the workers take", kThreshold + 1, kDimension, 0, 0, kDimension},
    {"random", 6000, kDimension, 0, 0, kDimension},
    {"every other vector repeated", 4000, kDimension, 0, 2, kDimension},
    {"all identical", 3000, kDimension, 0, 0, 0},
    {"one coordinate varied", 3000, kDimension, 0, 0, 1},
    {"one coordinate of four values", 3000, kDimension, 4, 0, 1},
    {"coordinates of three values", 5000, kDimension, 3, 7, kDimension},
    {"one coordinate constant, every third vector repeated", 5000, kDimension, 0, 3, kDimension - 1},
    {"two dimensions", 20000, 2, 0, 0, 2},
};

Vectors MakeVectors(const Case& c)
{
    std::mt19937 generator(static_cast<unsigned>(c.count * 7 + c.levels * 3 + c.varied));
    std::uniform_int_distribution<int> any(-32768, 32767);
    std::uniform_int_distribution<int> level(0, std::max(c.levels - 1, 0));
    Vectors vectors;
    for (int i = 0; i < c.count; ++i)
    {
        if (c.repeatEvery > 0 && i > 0 && i % c.repeatEvery == 0)
        {
            vectors.push_back(vectors[std::uniform_int_distribution<int>(0, i - 1)(generator)]);
            continue;
        }
        std::vector<std::int16_t> v(c.dimension, 7);
        for (int k = 0; k < c.varied; ++k)
            v[k] = static_cast<std::int16_t>(c.levels == 0 ? any(generator)
                                                           : -32768 + level(generator) * (65535 / (c.levels - 1)));
        vectors.push_back(v);
    }
    return vectors;
}

// The tree refers to the vectors, which must outlive it.
std::unique_ptr<TacpDescriptorTree> BuildTree(const Vectors& vectors, int dimension, int workers)
{
    auto tree = std::make_unique<TacpDescriptorTree>(dimension);
    for (std::size_t i = 0; i < vectors.size(); ++i)
        tree->AddPoint(static_cast<std::int32_t>(i), vectors[i].data());
    tree->Build(workers);
    return tree;
}

// Every node as the searches read it, and the key of every leaf point in order.
struct Layout
{
    std::vector<std::tuple<std::int32_t, std::int16_t, std::int16_t, std::int16_t, std::int32_t, std::int32_t>> nodes;
    std::vector<std::int32_t> leafKeys;
};

Layout LayoutOf(const TacpDescriptorTree& tree)
{
    Layout layout;
    for (const TacpDescriptorTree::SearchNode& node : tree.GetSearchNodes())
        layout.nodes.emplace_back(node.dimension, node.value, node.lower, node.upper, node.next, node.count);
    for (const TacpTreePoint* point : tree.GetLeafPoints())
        layout.leafKeys.push_back(point->key);
    return layout;
}

// The neighbours of every 37th point as the matching asks for them, without and within a limit.
std::vector<std::pair<std::vector<std::int32_t>, std::vector<float>>> AnswersOf(const TacpDescriptorTree& tree,
                                                                                const Vectors& vectors)
{
    std::vector<std::pair<std::vector<std::int32_t>, std::vector<float>>> answers;
    for (std::size_t query = 0; query < vectors.size(); query += 37)
        for (const float limit : {-1.0f, 0.3f * 32767})
        {
            answers.emplace_back();
            tree.FindNearest(vectors[query].data(), 25, 4, limit, answers.back().first, answers.back().second,
                             static_cast<std::int32_t>(query));
        }
    return answers;
}

// Empty when both are the same, else where they first differ.
std::string FirstDifference(const Layout& expected, const Layout& actual)
{
    if (expected.nodes.size() != actual.nodes.size())
        return std::to_string(expected.nodes.size()) + " nodes expected, " + std::to_string(actual.nodes.size()) +
               " built";
    const auto node = std::mismatch(expected.nodes.begin(), expected.nodes.end(), actual.nodes.begin());
    if (node.first != expected.nodes.end())
        return "node " + std::to_string(node.first - expected.nodes.begin()) + " differs";
    if (expected.leafKeys != actual.leafKeys)
        return "the leaf points differ";
    return {};
}

double ExactDistance(const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b)
{
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        sum += double(a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(sum);
}
}

// Every worker count gives the nodes, the leaves and the neighbours that one gives. Counts below
// one mean the calling thread alone; a count far beyond the shared workers is cut to them.
TEST(DescriptorTreeThreads, AnyWorkerCountBuildsTheTreeOneBuilds)
{
    for (const Case& c : kCases)
    {
        const Vectors vectors = MakeVectors(c);
        const auto oneTree = BuildTree(vectors, c.dimension, 1);
        const Layout one = LayoutOf(*oneTree);
        const auto oneAnswers = AnswersOf(*oneTree, vectors);
        for (const int workers : {INT_MIN, -1, 0, 2, 3, 4, 5, 6, 7, 8, 11, 16, 100, INT_MAX})
        {
            const auto tree = BuildTree(vectors, c.dimension, workers);
            EXPECT_EQ(FirstDifference(one, LayoutOf(*tree)), "") << c.what << ", " << workers << " workers";
            EXPECT_TRUE(AnswersOf(*tree, vectors) == oneAnswers) << c.what << ", " << workers << " workers";
        }
    }
}

// With a queue as long as the point list the search is exhaustive: the tree built on the
// workers must find the exact k nearest.
TEST(DescriptorTreeThreads, TreeBuiltOnWorkersFindsTheExactNearest)
{
    const Case c{"random with repeats", 3000, kDimension, 0, 5, kDimension};
    const Vectors vectors = MakeVectors(c);
    const auto tree = BuildTree(vectors, c.dimension, 8);
    const int k = 4;
    for (int query = 0; query < c.count; query += 97)
    {
        std::vector<double> exact;
        for (int j = 0; j < c.count; ++j)
            if (j != query)
                exact.push_back(ExactDistance(vectors[query], vectors[j]));
        std::sort(exact.begin(), exact.end());
        std::vector<std::int32_t> keys;
        std::vector<float> distances;
        tree->FindNearest(vectors[query].data(), c.count + 1, k, -1, keys, distances, query);
        ASSERT_EQ(keys.size(), static_cast<std::size_t>(k)) << "query " << query;
        for (int n = 0; n < k; ++n)
        {
            const double tolerance = 1e-5 * exact[n] + 1e-3;
            EXPECT_NEAR(distances[n], exact[n], tolerance) << "query " << query;
            EXPECT_NEAR(ExactDistance(vectors[query], vectors[keys[n]]), exact[n], tolerance)
                << "query " << query << ": key " << keys[n] << " is not among the nearest";
        }
    }
}

// Every allocation of a build in turn fails, on the calling thread or in a job on a worker: the
// failed build leaves no tree to be searched, and the workers take the next build, the last of
// which gives the whole tree.
TEST(DescriptorTreeThreads, FailedBuildLeavesNoTree)
{
    const Case c{"random with repeats", 2 * kThreshold, 8, 0, 5, 8};
    const Vectors vectors = MakeVectors(c);
    const Layout one = LayoutOf(*BuildTree(vectors, c.dimension, 1));
    TacpDescriptorTree tree(c.dimension);
    for (std::size_t i = 0; i < vectors.size(); ++i)
        tree.AddPoint(static_cast<std::int32_t>(i), vectors[i].data());
    int failures = 0;
    for (long allowed = 0;; ++allowed)
    {
        g_AllocationsBeforeFailure = allowed;
        bool failed = false;
        try
        {
            tree.Build(8);
        }
        catch (const std::bad_alloc&)
        {
            failed = true;
        }
        g_AllocationsBeforeFailure = -1;
        if (!failed)
            break;
        ++failures;
        EXPECT_FALSE(tree.IsBuilt()) << "allocation " << allowed << " failed";
        std::vector<std::int32_t> keys;
        std::vector<float> distances;
        EXPECT_EQ(MessageOf([&] { tree.FindNearest(vectors[0].data(), 25, 4, -1, keys, distances, -1); }), "未构建!")
            << "allocation " << allowed << " failed";
    }
    EXPECT_GT(failures, 0);
    EXPECT_EQ(FirstDifference(one, LayoutOf(tree)), "");
}
