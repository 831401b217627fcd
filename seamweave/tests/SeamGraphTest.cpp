// The seam graph's maximum flow: small graphs whose cut is known, and random grids and
// sparse graphs against Boost.Graph's solver of the same algorithm family.
#include "ml_seam_graph.h"

#include "BoostMaxFlowOracle.h"
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
using seamweave::seam_graph;

// A graph given by its terminal links and edges, solvable by both solvers.
struct graph_case
{
    struct terminal
    {
        std::int32_t source;
        std::int32_t sink;
    };
    // cap is the capacity from p to q and rev_cap the one from q to p.
    struct edge
    {
        int p;
        int q;
        std::int32_t cap;
        std::int32_t rev_cap;
    };
    std::vector<terminal> terminals;  // one per node
    std::vector<edge> edges;
};

// A node can carry the sink flag without having a parent. Such a node belongs to neither tree, so
// sink_side leaves it with the source when the cut is measured.
struct our_result
{
    float flow;
    std::vector<bool> sink_side;  // sink flag set and a parent
    std::vector<bool> sink_flag;
};

// Builds the graph, runs the flow and only then reads the nodes, since the flags and parents
// describe the cut once maxflow has finished. The node pointers are kept throughout, in the order
// of g.terminals, so result index i is node i.
our_result solve(const graph_case& g)
{
    seam_graph graph;
    std::vector<seam_graph::node*> nodes;
    for (const auto& t : g.terminals)
    {
        nodes.push_back(graph.add_node());
        // Nodes with neither link are left without a call, so the solver also meets nodes that
        // were only added.
        if (t.source || t.sink)
            graph.add_terminal_weights(nodes.back(), t.source, t.sink);
    }
    for (const auto& e : g.edges)
        graph.add_edge(nodes[static_cast<std::size_t>(e.p)], nodes[static_cast<std::size_t>(e.q)], e.cap, e.rev_cap);
    our_result result;
    result.flow = graph.maxflow(nullptr);
    for (const seam_graph::node* n : nodes)
    {
        result.sink_flag.push_back(n->is_sink != 0);
        result.sink_side.push_back(n->is_sink && n->parent);
    }
    return result;
}

// The capacity of the cut that puts the marked nodes on the sink's side.
std::int64_t cut_capacity(const graph_case& g, const std::vector<bool>& sink_side)
{
    // Kept in 64 bits because the largest grid has 3072 nodes with capacities up to 0x10000000,
    // far beyond 32 bits in sum.
    std::int64_t total = 0;
    // A node on the sink's side cuts its link from the source, and a node on the source's side
    // cuts its link to the sink.
    for (std::size_t i = 0; i < g.terminals.size(); ++i)
        total += sink_side[i] ? g.terminals[i].source : g.terminals[i].sink;
    // An edge counts only in the direction from the source's side to the sink's side. No flow can
    // exceed any cut, so a cut equal to the flow proves that the flow is largest and the cut
    // smallest.
    for (const auto& e : g.edges)
    {
        const bool p_sink = sink_side[static_cast<std::size_t>(e.p)];
        const bool q_sink = sink_side[static_cast<std::size_t>(e.q)];
        if (!p_sink && q_sink)
            total += e.cap;
        if (p_sink && !q_sink)
            total += e.rev_cap;
    }
    return total;
}

std::int64_t boost_flow(const graph_case& g)
{
    const auto count = g.terminals.size();
    seamweave_test::boost_max_flow oracle(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        // Terminal links carry flow one way, hence the reverse capacity 0.
        oracle.add(oracle.source(), i, g.terminals[i].source, 0);
        oracle.add(i, oracle.sink(), g.terminals[i].sink, 0);
    }
    for (const auto& e : g.edges)
        oracle.add(static_cast<std::size_t>(e.p), static_cast<std::size_t>(e.q), e.cap, e.rev_cap);
    return oracle.flow();
}

struct known_case
{
    const char* name;
    graph_case graph;
    float flow;
    std::vector<bool> sink_flag;
};

TEST(SeamGraph, SmallGraphsGiveTheirKnownFlowAndCut)
{
    // In the diamond 4 units pass from 0 to 1 and 3 from 2 to 3. With nodes 1 and 3 on the sink's
    // side the cut is 4 + 3 = 7; the edge from 1 to 2 runs back towards the source's side and does
    // not count.
    const std::vector<known_case> cases = {
        {"no terminal links", {{{0, 0}, {0, 0}}, {{0, 1, 5, 5}}}, 0, {false, false}},
        // Equal capacities cancel: the node starts free and the flow already holds the common part.
        {"equal terminal capacities", {{{7, 7}}, {}}, 7, {false}},
        {"chain limited by its edge", {{{5, 0}, {0, 7}}, {{0, 1, 3, 3}}}, 3, {false, true}},
        // The saturated source link leaves node 0 reaching the sink through the open edge.
        {"chain limited by the source", {{{2, 0}, {0, 7}}, {{0, 1, 30, 30}}}, 2, {true, true}},
        {"diamond", {{{10, 0}, {0, 0}, {0, 0}, {0, 10}}, {{0, 1, 4, 0}, {0, 2, 5, 0}, {1, 3, 6, 0}, {2, 3, 3, 0}, {1, 2, 2, 0}}},
         7, {false, true, false, true}},
        // Touching both images gives net zero; with no link to either tree the node goes free.
        {"isolated net-zero node", {{{100, 100}, {0, 0}}, {}}, 100, {false, false}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const our_result result = solve(c.graph);
        EXPECT_EQ(result.flow, c.flow);
        EXPECT_EQ(result.sink_flag, c.sink_flag);
        EXPECT_EQ(cut_capacity(c.graph, result.sink_side), static_cast<std::int64_t>(c.flow));
    }
}

graph_case random_grid(std::uint32_t start_value, int width, int height, std::int32_t max_cap, bool terminals)
{
    std::mt19937 generator(start_value);
    std::uniform_int_distribution<std::int32_t> cap(0, max_cap);
    std::uniform_int_distribution<int> choice(0, 5);
    graph_case g;
    for (int i = 0; i < width * height; ++i)
    {
        // 0 links the node to the source, 1 to the sink, 2 to both, and 3 to 5 to neither. Without
        // terminals each node gets 5, so the flow must be 0.
        const int kind = terminals ? choice(generator) : 5;
        // Ties and zeros on purpose: small capacity ranges repeat values.
        g.terminals.push_back({kind == 0 || kind == 2 ? cap(generator) : 0, kind == 1 || kind == 2 ? cap(generator) : 0});
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const int p = y * width + x;
            if (y + 1 < height)
            {
                // Vertical edges have one capacity for both directions, while horizontal ones draw
                // each direction separately.
                const std::int32_t c = cap(generator);
                g.edges.push_back({p, p + width, c, c});
            }
            if (x + 1 < width)
                g.edges.push_back({p, p + 1, cap(generator), cap(generator)});
        }
    return g;
}

graph_case random_sparse(std::uint32_t start_value, int nodes, int edges, std::int32_t max_cap)
{
    std::mt19937 generator(start_value);
    std::uniform_int_distribution<std::int32_t> cap(0, max_cap);
    std::uniform_int_distribution<int> node(0, nodes - 1);
    graph_case g;
    // Nodes such as 21 meet both conditions and can be linked to both terminals.
    for (int i = 0; i < nodes; ++i)
        g.terminals.push_back({i % 7 == 0 ? cap(generator) : 0, i % 5 == 1 ? cap(generator) : 0});
    for (int k = 0; k < edges; ++k)
    {
        const int p = node(generator);
        // The step from p is between 1 and nodes - 1, so q never equals p. With 300 nodes, p = 299
        // and a draw of 0 lead to q = 0. At least two nodes are needed, or the remainder would
        // divide by zero.
        const int q = (p + 1 + node(generator) % (nodes - 1)) % nodes;
        g.edges.push_back({p, q, cap(generator), cap(generator)});
    }
    return g;
}

// The flow is a float and large sums get rounded, so inexact cases may be off by expected / 8192.
// The cut is added up from the integer capacities and must match the oracle exactly in both cases.
void expect_matches_oracle(const graph_case& g, bool exact)
{
    const std::int64_t expected = boost_flow(g);
    const our_result result = solve(g);
    if (exact)
        EXPECT_EQ(static_cast<std::int64_t>(result.flow), expected);
    else
        EXPECT_NEAR(result.flow, static_cast<double>(expected), std::ldexp(static_cast<double>(expected), -13));
    EXPECT_EQ(cut_capacity(g, result.sink_side), expected);
}

TEST(SeamGraph, RandomGraphsMatchTheOracle)
{
    struct random_case
    {
        int width;
        int height;
        std::int32_t max_cap;
        bool terminals;
    };
    const random_case grids[] = {{1, 1, 10, true},    {8, 8, 3, true},       {17, 9, 1000, true},
                                 {40, 30, 130050, true}, {30, 30, 20, false}, {64, 48, 0x10000000, true}};
    for (std::uint32_t start = 1; start <= 6; ++start)
        for (const random_case& grid : grids)
        {
            SCOPED_TRACE(testing::Message() << grid.width << "x" << grid.height << " cap " << grid.max_cap << " #" << start);
            expect_matches_oracle(random_grid(start, grid.width, grid.height, grid.max_cap, grid.terminals),
                                  grid.max_cap < (1 << 16));
        }
    for (std::uint32_t start = 1; start <= 10; ++start)
    {
        SCOPED_TRACE(testing::Message() << "sparse #" << start);
        expect_matches_oracle(random_sparse(start, 300, 900, 50), true);
    }
}

TEST(SeamGraph, NodesComeFromBlocksBeyondTheFirst)
{
    // A chain longer than one block of nodes and arcs carries the flow end to end.
    seam_graph graph;
    std::vector<seam_graph::node*> chain;
    // Each node is linked to the one before it, so a pointer from add_node must stay valid while
    // thousands more nodes are added.
    for (int i = 0; i < 3000; ++i)
    {
        chain.push_back(graph.add_node());
        if (i > 0)
            graph.add_edge(chain[static_cast<std::size_t>(i - 1)], chain.back(), 9, 9);
    }
    // The ends could pass 50 units, but each edge lets through 9, so the flow is 9. It arrives
    // only if the links hold across the whole chain.
    graph.add_terminal_weights(chain.front(), 50, 0);
    graph.add_terminal_weights(chain.back(), 0, 50);
    EXPECT_EQ(graph.maxflow(nullptr), 9.0f);
    EXPECT_EQ(graph.node_count(), 3000);
}
}
