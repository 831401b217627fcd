// The graph of a seam cut and its maximum flow by augmenting paths between two search
// trees grown from the terminals, with orphan adoption and the time-stamped distance
// heuristic. Built once, solved once, then read through the nodes' sink flags.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace seamweave
{
class i_progress;

class seam_graph
{
public:
    struct arc;

    struct node
    {
        arc* parent;  // the arc to the parent, terminal_arc(), orphan_arc() or null when free
        arc* first;
        node* next;   // in an active queue; itself when last; null when not active
        std::int32_t dist;
        std::int32_t ts;
        std::int32_t tr_cap;  // above 0 from the source, below 0 to the sink
        std::uint8_t is_sink;
    };

    struct arc
    {
        arc* next;
        arc* sister;
        node* head;
        std::int32_t r_cap;
    };

    seam_graph();
    ~seam_graph();
    seam_graph(const seam_graph&) = delete;
    seam_graph& operator=(const seam_graph&) = delete;

    node* add_node();
    // Only on fresh nodes: the common part of both capacities goes straight to the flow.
    void add_terminal_weights(node* n, std::int32_t cap_source, std::int32_t cap_sink);
    void add_edge(node* p, node* q, std::int32_t cap, std::int32_t rev_cap);
    float maxflow(i_progress* progress);
    float flow() const { return m_flow; }
    std::int64_t node_count() const { return m_node_count; }

    static arc* terminal_arc();
    static arc* orphan_arc();

private:
    template <typename Item>
    class block_pool;
    struct orphan_record
    {
        node* n;
        orphan_record* next;
    };

    node* next_active();
    void set_active(node* n);
    arc* grow(node* i);
    void augment(arc* middle);
    void orphan_front(node* n);
    void orphan_rear(node* n);
    void adopt();
    void process_orphan(node* i);
    // The distance of j from its terminal through valid parents, or the infinite distance;
    // stamps the terminal-linked node it reaches.
    std::int32_t origin_distance(node* j);
    orphan_record* take_record();
    void reset_nodes();

    std::unique_ptr<block_pool<node>> m_nodes;
    std::unique_ptr<block_pool<arc>> m_arcs;
    std::unique_ptr<block_pool<orphan_record>> m_records;
    orphan_record* m_free_records = nullptr;
    std::int64_t m_node_count = 0;
    float m_flow = 0;
    std::int32_t m_time = 0;
    node* m_queue_first[2] = {nullptr, nullptr};
    node* m_queue_last[2] = {nullptr, nullptr};
    orphan_record* m_orphan_first = nullptr;
    orphan_record* m_orphan_last = nullptr;
};
}
