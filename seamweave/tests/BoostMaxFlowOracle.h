// Boost.Graph's max-flow of the same algorithm family, the oracle of the seam solver's tests
// and its peer in the benchmark.
#pragma once

// Boost's edge iterator trips g++'s false maybe-uninitialized warning where its templates are
// instantiated, which is every file that includes this one. clang has no such warning and
// rejects the unknown name.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/boykov_kolmogorov_max_flow.hpp>

#include <cstddef>

namespace seamweave_test
{
class boost_max_flow
{
public:
    // Nodes 0 .. count - 1, then the source (count) and the sink (count + 1).
    explicit boost_max_flow(std::size_t count) : m_graph(count + 2), m_count(count) {}

    std::size_t source() const { return m_count; }
    std::size_t sink() const { return m_count + 1; }

    void add(std::size_t u, std::size_t v, long cap, long rev_cap)
    {
        auto capacity = boost::get(boost::edge_capacity, m_graph);
        auto reverse = boost::get(boost::edge_reverse, m_graph);
        const auto forward = boost::add_edge(u, v, m_graph).first;
        const auto backward = boost::add_edge(v, u, m_graph).first;
        capacity[forward] = cap;
        capacity[backward] = rev_cap;
        reverse[forward] = backward;
        reverse[backward] = forward;
    }

    long flow() { return boykov_kolmogorov_max_flow(m_graph, source(), sink()); }

private:
    using traits = boost::adjacency_list_traits<boost::vecS, boost::vecS, boost::directedS>;
    using graph = boost::adjacency_list<
        boost::vecS, boost::vecS, boost::directedS,
        boost::property<boost::vertex_color_t, boost::default_color_type,
                        boost::property<boost::vertex_distance_t, long,
                                        boost::property<boost::vertex_predecessor_t, traits::edge_descriptor>>>,
        boost::property<boost::edge_capacity_t, long,
                        boost::property<boost::edge_residual_capacity_t, long,
                                        boost::property<boost::edge_reverse_t, traits::edge_descriptor>>>>;

    graph m_graph;
    std::size_t m_count;
};
}
