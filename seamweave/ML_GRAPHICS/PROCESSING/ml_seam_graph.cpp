// The maximum flow of a seam graph: two search trees grown from the terminals, augmentation
// along the paths where they meet, adoption of the nodes cut off by saturated arcs.
#include "ml_seam_graph.h"

#include "ml_progress.h"

#include <algorithm>
#include <cstring>

namespace seamweave
{
namespace
{
// Longer than any tree path can be.
constexpr std::int32_t infinite_distance = 0x0FFFFFFF;
constexpr std::size_t block_size = 1024;

// Two objects whose addresses no arc can have.
seam_graph::arc terminal_sentinel;
// Both sentinels are compared by address only. Their head and sister are null, so every walk up
// the parents must test for them before following an arc.
seam_graph::arc orphan_sentinel;
}

// Items handed out from zeroed blocks of 1024, so that no item costs an allocation of its own.
template <typename Item>
class seam_graph::block_pool
{
public:
    Item* take()
    {
        if (m_blocks.empty() || m_used == block_size)
        {
            m_blocks.push_back(std::make_unique<Item[]>(block_size));
            std::memset(static_cast<void*>(m_blocks.back().get()), 0, sizeof(Item) * block_size);
            m_used = 0;
        }
        // Growing the vector moves only the block pointers, so items keep their addresses and
        // nodes and arcs can point at each other freely.
        return &m_blocks.back()[m_used++];
    }

    // Every item handed out, in the order it was taken.
    template <typename Visit>
    void for_each(Visit visit)
    {
        for (std::size_t b = 0; b < m_blocks.size(); ++b)
        {
            // Only the last block can be partly filled: 2500 items are two full blocks and 452
            // items of a third.
            const std::size_t count = b + 1 == m_blocks.size() ? m_used : block_size;
            for (std::size_t k = 0; k < count; ++k)
                visit(&m_blocks[b][k]);
        }
    }

private:
    std::vector<std::unique_ptr<Item[]>> m_blocks;
    std::size_t m_used = 0;
};

seam_graph::seam_graph()
    : m_nodes(std::make_unique<block_pool<node>>()),
      m_arcs(std::make_unique<block_pool<arc>>()),
      m_records(std::make_unique<block_pool<orphan_record>>())
{
}

// Defined here because destroying the pools needs the complete block_pool, which the header only
// declares.
seam_graph::~seam_graph() = default;

seam_graph::arc* seam_graph::terminal_arc()
{
    return &terminal_sentinel;
}

seam_graph::arc* seam_graph::orphan_arc()
{
    return &orphan_sentinel;
}

seam_graph::node* seam_graph::add_node()
{
    ++m_node_count;
    return m_nodes->take();
}

void seam_graph::add_terminal_weights(node* n, std::int32_t cap_source, std::int32_t cap_sink)
{
    m_flow += static_cast<float>(std::min(cap_source, cap_sink));
    // Only the difference matters to the cut: 100 and 0x10000000 put 100 into the flow and leave
    // -268435356 towards the sink. This assigns rather than adds, so a second call would discard
    // the first weights. The 64-bit subtraction avoids overflow.
    n->tr_cap = static_cast<std::int32_t>(std::int64_t{cap_source} - cap_sink);
}

void seam_graph::add_edge(node* p, node* q, std::int32_t cap, std::int32_t rev_cap)
{
    // Each edge is a pair of opposite arcs, one in the list of each end. Pushing flow along one
    // lowers its r_cap and raises its sister's by the same amount, which lets later paths undo it.
    arc* a = m_arcs->take();
    arc* b = m_arcs->take();
    a->sister = b;
    b->sister = a;
    a->head = q;
    b->head = p;
    a->next = p->first;
    p->first = a;
    b->next = q->first;
    q->first = b;
    a->r_cap = cap;
    b->r_cap = rev_cap;
}

void seam_graph::set_active(node* n)
{
    // A non-null next means the node is already queued, so it cannot enter the queue twice.
    if (n->next)
        return;
    if (m_queue_last[1])
        m_queue_last[1]->next = n;
    else
        m_queue_first[1] = n;
    m_queue_last[1] = n;
    // The last node points at itself, which marks it both as queued and as the end of the list.
    n->next = n;
}

seam_graph::node* seam_graph::next_active()
{
    for (;;)
    {
        // Queue 0 is emptied before queue 1 takes its place, so nodes activated meanwhile wait for
        // the next round and the trees grow roughly in breadth.
        node* n = m_queue_first[0];
        if (!n)
        {
            m_queue_first[0] = n = m_queue_first[1];
            m_queue_last[0] = m_queue_last[1];
            m_queue_first[1] = m_queue_last[1] = nullptr;
            if (!n)
                return nullptr;
        }
        if (n->next == n)
            m_queue_first[0] = m_queue_last[0] = nullptr;
        else
            m_queue_first[0] = n->next;
        // Clearing next marks the node as not queued, so set_active can queue it again. A node
        // that lost its parent while waiting belongs to no tree and is passed over.
        n->next = nullptr;
        if (n->parent)
            return n;
    }
}

void seam_graph::reset_nodes()
{
    m_time = 0;
    m_nodes->for_each([this](node* n) {
        // The sign of tr_cap picks the tree. Nodes with 0 get no parent and stay free until grow
        // reaches them.
        n->is_sink = n->tr_cap < 0;
        if (n->tr_cap != 0)
        {
            n->parent = terminal_arc();
            n->dist = 1;
            set_active(n);
        }
    });
}

// Grows i's tree by one layer; answers the arc from the source tree to the sink tree when
// the trees meet.
seam_graph::arc* seam_graph::grow(node* i)
{
    for (arc* a = i->first; a; a = a->next)
    {
        // Flow runs away from the source but towards the sink, so a source node needs capacity on
        // the arc to its neighbour and a sink node on the arc coming back.
        const bool open = i->is_sink ? a->sister->r_cap > 0 : a->r_cap > 0;
        if (!open)
            continue;
        node* j = a->head;
        if (!j->parent)
        {
            // A free neighbour joins i's tree. Its parent arc is the sister because parent arcs
            // point from child to parent.
            j->is_sink = i->is_sink;
            j->parent = a->sister;
            j->ts = i->ts;
            j->dist = i->dist + 1;
            set_active(j);
        }
        else if (j->is_sink != i->is_sink)
            return i->is_sink ? a->sister : a;
        else if (j->ts <= i->ts && j->dist > i->dist)
        {
            // The neighbour is in the same tree but further from the terminal, and its stamp is no
            // newer, so hanging it under i shortens later paths.
            j->parent = a->sister;
            j->ts = i->ts;
            j->dist = i->dist + 1;
        }
    }
    return nullptr;
}

seam_graph::orphan_record* seam_graph::take_record()
{
    orphan_record* record = m_free_records;
    if (!record)
        return m_records->take();
    m_free_records = record->next;
    return record;
}

void seam_graph::orphan_front(node* n)
{
    // Overwrites the parent, so callers must have read the old parent arc first. m_orphan_last is
    // left alone, as adopt handles these records one by one.
    n->parent = orphan_arc();
    orphan_record* record = take_record();
    record->n = n;
    record->next = m_orphan_first;
    m_orphan_first = record;
}

void seam_graph::orphan_rear(node* n)
{
    n->parent = orphan_arc();
    orphan_record* record = take_record();
    record->n = n;
    record->next = nullptr;
    if (m_orphan_last)
        m_orphan_last->next = record;
    else
        m_orphan_first = record;
    m_orphan_last = record;
}

void seam_graph::augment(arc* middle)
{
    // The first pass finds the smallest residual capacity on the whole path. With a middle arc of
    // 500, a tree arc of 200 and terminal links near 268435356, it is 200.
    std::int32_t bottleneck = middle->r_cap;
    node* v = middle->sister->head;
    for (arc* p = v->parent; p != terminal_arc(); p = v->parent)
    {
        // In the source tree flow runs from parent to child, against the parent arc, so the
        // sister's capacity counts. In the sink tree it is the parent arc's own.
        bottleneck = std::min(bottleneck, p->sister->r_cap);
        v = p->head;
    }
    bottleneck = std::min(bottleneck, v->tr_cap);
    v = middle->head;
    for (arc* p = v->parent; p != terminal_arc(); p = v->parent)
    {
        bottleneck = std::min(bottleneck, p->r_cap);
        v = p->head;
    }
    bottleneck = std::min(bottleneck, -v->tr_cap);

    middle->sister->r_cap += bottleneck;
    middle->r_cap -= bottleneck;
    for (v = middle->sister->head;; )
    {
        arc* p = v->parent;
        if (p == terminal_arc())
        {
            v->tr_cap -= bottleneck;
            if (v->tr_cap == 0)
                orphan_front(v);
            break;
        }
        p->r_cap += bottleneck;
        p->sister->r_cap -= bottleneck;
        node* parent = p->head;
        // A saturated arc no longer links v to its parent, so v becomes an orphan. At least one
        // arc or terminal link saturates per path, as the bottleneck is the minimum of them all.
        if (p->sister->r_cap == 0)
            orphan_front(v);
        v = parent;
    }
    for (v = middle->head;;)
    {
        arc* p = v->parent;
        if (p == terminal_arc())
        {
            v->tr_cap += bottleneck;
            if (v->tr_cap == 0)
                orphan_front(v);
            break;
        }
        p->sister->r_cap += bottleneck;
        p->r_cap -= bottleneck;
        node* parent = p->head;
        if (p->r_cap == 0)
            orphan_front(v);
        v = parent;
    }
    m_flow += static_cast<float>(bottleneck);
}

std::int32_t seam_graph::origin_distance(node* j)
{
    std::int32_t d = 0;
    for (;;)
    {
        // A node stamped in this round has a verified distance, so the walk can stop early and add
        // it to the steps taken so far.
        if (j->ts == m_time)
            return d + j->dist;
        arc* p = j->parent;
        ++d;
        if (p == terminal_arc())
        {
            j->ts = m_time;
            j->dist = 1;
            return d;
        }
        // An ancestor is itself waiting for adoption, so this branch is cut off from its terminal
        // and cannot serve as a parent.
        if (p == orphan_arc())
            return infinite_distance;
        j = p->head;
    }
}

void seam_graph::process_orphan(node* i)
{
    // Residual capacity from neighbour j towards i (source tree) or from i towards j (sink tree).
    const auto feeds = [i](const arc* a0) { return i->is_sink ? a0->r_cap > 0 : a0->sister->r_cap > 0; };
    arc* best = nullptr;
    std::int32_t d_min = infinite_distance;
    for (arc* a0 = i->first; a0; a0 = a0->next)
    {
        node* j = a0->head;
        if (!feeds(a0) || j->is_sink != i->is_sink || !j->parent)
            continue;
        std::int32_t d = origin_distance(j);
        if (d >= infinite_distance)
            continue;
        if (d < d_min)
        {
            best = a0;
            d_min = d;
        }
        // Stamps the path just verified so that later walks stop on it: for d = 3 the nodes get 3
        // and 2, and the root already has 1. origin_distance stamped the root, which ends this
        // loop before it reaches a sentinel.
        for (j = a0->head; j->ts != m_time; j = j->parent->head)
        {
            j->ts = m_time;
            j->dist = d--;
        }
    }
    if (best)
    {
        i->parent = best;
        i->ts = m_time;
        i->dist = d_min + 1;
        return;
    }
    // No parent was found, so i becomes free. Same-tree neighbours with capacity towards it turn
    // active, so that they can claim it again, and its children become orphans in turn.
    i->parent = nullptr;
    i->ts = 0;
    for (arc* a0 = i->first; a0; a0 = a0->next)
    {
        node* j = a0->head;
        arc* p = j->parent;
        if (j->is_sink != i->is_sink || !p)
            continue;
        if (feeds(a0))
            set_active(j);
        if (p != terminal_arc() && p != orphan_arc() && p->head == i)
            orphan_rear(j);
    }
}

void seam_graph::adopt()
{
    while (m_orphan_first)
    {
        // Orphans left by augment are detached and taken one at a time, so that the descendants
        // orphaned by one are settled before the next begins.
        orphan_record* rest = m_orphan_first->next;
        m_orphan_first->next = nullptr;
        while (orphan_record* record = m_orphan_first)
        {
            m_orphan_first = record->next;
            node* i = record->n;
            record->next = m_free_records;
            m_free_records = record;
            // Must happen before process_orphan: orphan_rear would otherwise append to a record
            // that has already gone back to the free list.
            if (!m_orphan_first)
                m_orphan_last = nullptr;
            process_orphan(i);
        }
        m_orphan_first = rest;
    }
}

float seam_graph::maxflow(i_progress* progress)
{
    progress_scope scope(progress, "Processing graph min cut");
    reset_nodes();
    node* current = nullptr;
    for (;;)
    {
        if (current)
        {
            // Undoes the self-link set before the last augmentation. If adoption left the node
            // without a parent, the search goes on with another one.
            current->next = nullptr;
            if (!current->parent)
                current = nullptr;
        }
        if (!current && !(current = next_active()))
            break;
        // The clock advances after each growth step and so before adopt, which makes distance
        // stamps from earlier adoptions count as out of date.
        arc* path = grow(current);
        // Wraps instead of overflowing; far beyond any graph a seam makes.
        m_time = static_cast<std::int32_t>(static_cast<std::uint32_t>(m_time) + 1u);
        if (path)
        {
            // The node may still have unexplored arcs, so it is kept for the next turn; the
            // self-link stops set_active from also queueing it during adoption.
            current->next = current;
            augment(path);
            adopt();
        }
        else
            current = nullptr;
        // The total number of steps is unknown, so progress only approaches 100: with 1000 nodes
        // it shows about 75 after 3072 steps.
        if (m_time % 1024 == 0)
            set_position(progress, 100.0 - 100.0 * static_cast<double>(m_node_count) /
                                               (static_cast<double>(m_time) + static_cast<double>(m_node_count)));
    }
    return m_flow;
}
}
