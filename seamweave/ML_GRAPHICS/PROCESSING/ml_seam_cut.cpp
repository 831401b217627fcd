// The cut of a seam error image: one graph cut over its undecided pixels, or a cut at
// reduced size refined in the band around the coarse seam; then the labels become a mask.
#include "ml_locked_row.h"
#include "ml_progress.h"
#include "ml_region_filters.h"
#include "ml_seam_search.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace seamweave
{
namespace
{
using namespace seam_pixel;

// Binds a node to the image whose only-covered pixels it touches.
constexpr std::int32_t weak_link = 100;
// Far above what a pixel's edges can carry: at most four edges of 2 * 255 * 255 = 130050 each make
// 520200, so severing a strong link cannot pay off in a minimum cut.
constexpr std::int32_t strong_link = 0x10000000;

std::size_t index_of(std::int64_t x, std::int64_t y, std::int64_t width)
{
    // The 64-bit parameters keep y * width from overflowing on large images.
    return static_cast<std::size_t>(y * width + x);
}

// The rows y - 1, y, y + 1 (clamped) of a DIB, held together.
class row_window
{
public:
    // At the first and last row the clamped neighbour is row y itself, locked once more, so the
    // neighbour tests there simply see the same pixels twice.
    row_window(i_dib& dib, std::int32_t y)
        : m_above(dib, std::max(y - 1, 0)), m_here(dib, y), m_below(dib, std::min(y + 1, dib.height() - 1))
    {
    }
    const std::uint8_t* above() const { return m_above.bytes(); }
    const std::uint8_t* here() const { return m_here.bytes(); }
    const std::uint8_t* below() const { return m_below.bytes(); }

private:
    locked_row m_above;
    locked_row m_here;
    locked_row m_below;
};

std::int32_t edge_capacity(const std::uint8_t* p, const std::uint8_t* q)
{
    // Squaring makes one large error dearer than several small ones: 10 and 20 give 100 + 400 =
    // 500, while two zero errors give an edge that costs nothing to cut.
    return std::int32_t{p[red]} * p[red] + std::int32_t{q[red]} * q[red];
}

// The undecided pixels of m (the band) take the full-resolution error of e; answers their number.
std::int64_t refine_band(i_dib& m, i_dib& e)
{
    std::int64_t band = 0;
    for (std::int32_t y = 0; y < m.height(); ++y)
    {
        const locked_row coarse(m, y);
        const locked_row fine(e, y);
        for (std::int32_t x = 0; x < m.width(); ++x)
        {
            // Both images are read at the same x and y, so m must already be expanded to e's size.
            // Only red changes; the labels in green and blue stay as the coarse cut left them.
            std::uint8_t* pixel = coarse.bytes() + 4 * x;
            if (undecided(pixel))
            {
                ++band;
                pixel[red] = fine.bytes()[4 * x + red];
            }
        }
    }
    return band;
}
}

void add_graph_nodes(i_dib& e, seam_graph& graph, node_index& nodes, i_progress* progress)
{
    const std::int32_t width = e.width();
    for (std::int32_t y = 0; y < e.height(); ++y)
    {
        const row_window rows(e, y);
        const std::uint8_t* const neighbourhood[3] = {rows.above(), rows.here(), rows.below()};
        for (std::int32_t x = 0; x < width; ++x)
        {
            seam_graph::node*& entry = nodes[index_of(x, y, width)];
            // A null entry marks a decided pixel. add_graph_edges and read_seam_cut skip it, so
            // only undecided pixels take part in the cut.
            entry = nullptr;
            if (!undecided(rows.here() + 4 * x))
                continue;
            entry = graph.add_node();
            bool next_to_a = false;
            bool next_to_b = false;
            for (const std::uint8_t* row : neighbourhood)
                for (std::int32_t nx = std::max(x - 1, 0); nx <= std::min(x + 1, width - 1); ++nx)
                {
                    next_to_a = next_to_a || only_a(row + 4 * nx);
                    next_to_b = next_to_b || only_b(row + 4 * nx);
                }
            // Next to a only gives 100 - 0x10000000, a negative terminal capacity that ties the
            // node to the sink; next to b only ties it to the source. Touching both cancels to 0,
            // and a node touching neither keeps the 0 it was created with.
            if (next_to_a || next_to_b)
                graph.add_terminal_weights(entry, next_to_a ? weak_link : strong_link,
                                           next_to_b ? weak_link : strong_link);
        }
        set_position(progress, (y + 1) * 100.0 / e.height());
    }
}

void add_graph_edges(i_dib& e, seam_graph& graph, const node_index& nodes, i_progress* progress)
{
    const std::int32_t width = e.width();
    const std::int32_t height = e.height();
    for (std::int32_t y = 0; y < height; ++y)
    {
        const row_window rows(e, y);
        for (std::int32_t x = 0; x < width; ++x)
        {
            seam_graph::node* p = nodes[index_of(x, y, width)];
            if (!p)
                continue;
            const std::uint8_t* here = rows.here() + 4 * x;
            // Linking each pixel only down and right joins every pair of direct neighbours once,
            // and equal capacities both ways make the cost of a cut independent of its direction.
            if (y + 1 < height)
                if (seam_graph::node* below = nodes[index_of(x, y + 1, width)])
                {
                    const std::int32_t cap = edge_capacity(here, rows.below() + 4 * x);
                    graph.add_edge(p, below, cap, cap);
                }
            if (x + 1 < width)
                if (seam_graph::node* right = nodes[index_of(x + 1, y, width)])
                {
                    const std::int32_t cap = edge_capacity(here, here + 4);
                    graph.add_edge(p, right, cap, cap);
                }
        }
        set_position(progress, (y + 1) * 100.0 / height);
    }
}

void read_seam_cut(i_dib& e, const node_index& nodes, i_progress* progress)
{
    const std::int32_t width = e.width();
    for (std::int32_t y = 0; y < e.height(); ++y)
    {
        const locked_row row(e, y);
        for (std::int32_t x = 0; x < width; ++x)
            if (const seam_graph::node* n = nodes[index_of(x, y, width)])
            {
                std::uint8_t* pixel = row.bytes() + 4 * x;
                // Pixels next to a were tied to the sink, so the sink side takes a's label, green.
                // The source side takes blue, as do nodes no tree ever reached, whose is_sink is
                // still 0.
                if (n->is_sink)
                    set(pixel, pixel[red], 255, 0, 255);
                else
                    set(pixel, pixel[red], 0, 255, 255);
            }
        set_position(progress, (y + 1) * 100.0 / e.height());
    }
}

dib_ptr analyze_seam_region(dib_ptr e, i_progress* progress)
{
    progress_scope scope(progress, "Analizing seam region");
    {
        // The index points into the graph's own blocks, so the labels are read while the graph
        // lives; the inner block then frees both before the return.
        seam_graph graph;
        node_index nodes(static_cast<std::size_t>(std::int64_t{e->width()} * e->height()));
        set_step_end(progress, 10);
        add_graph_nodes(*e, graph, nodes, progress);
        set_step_end(progress, 40);
        add_graph_edges(*e, graph, nodes, progress);
        set_step_end(progress, 70);
        graph.maxflow(progress);
        set_step_end(progress, 100);
        read_seam_cut(*e, nodes, progress);
    }
    return e;
}

dib_ptr cut_seam_coarse_to_fine(dib_ptr e, std::int64_t count, const blend_params& options, i_progress* progress)
{
    // Each refinement either ends or shrinks the band, so this loop stands for a recursion
    // of unbounded depth.
    for (;;)
    {
        set_step_end(progress, 25);
        std::vector<std::pair<std::int32_t, std::int32_t>> sizes;
        dib_ptr current = e;
        // Each reduction is taken to quarter the undecided pixels. With max_comp 1000000 and count
        // 10000000, c runs 10000000, 2500000, 625000, so the image is halved twice. Count exceeds
        // max_comp on every pass, so there is at least one reduction.
        for (std::int64_t c = count; c > options.max_comp; c /= 4)
        {
            sizes.emplace_back(current->width(), current->height());
            set_step_end(progress, 100 - static_cast<double>(c * 25 / count));
            current = reduce_dib(*current, progress);
        }
        set_step_end(progress, 50);
        dib_ptr m = analyze_seam_region(std::move(current), progress);
        set_step_end(progress, 60);
        // Going back through the recorded sizes restores the exact dimensions, which doubling
        // alone could not do for an odd width or height.
        for (std::size_t k = sizes.size(); k-- > 0;)
        {
            // Each expansion costs about four times the one before, so the step ends grow
            // likewise: 6.25, 25 and 100 for k = 2, 1, 0. The limit of 62 keeps the shift within
            // 64 bits.
            set_step_end(progress, 100.0 / static_cast<double>(std::int64_t{1} << std::min<std::size_t>(2 * k, 62)));
            m = expand_dib(*m, sizes[k].first, sizes[k].second, dib_ptr(), false, expand_step::plain, progress);
        }
        set_step_end(progress, 70);
        const std::int64_t band = refine_band(*m, *e);
        e = dib_ptr();
        set_step_end(progress, 100);
        if (band <= options.max_comp)
            return analyze_seam_region(std::move(m), progress);
        // A band that did not shrink would repeat the same work for ever, so the coarse labels are
        // accepted. Pixels still undecided then get their side in labels_to_mask.
        if (band >= count)
            return m;
        // The refined image becomes the error image of the next pass: its decided pixels hold the
        // seam in place and only the band is cut again.
        e = std::move(m);
        count = band;
    }
}

dib_ptr labels_to_mask(dib_ptr m, i_progress* progress)
{
    for (std::int32_t y = 0; y < m->height(); ++y)
    {
        const locked_row row(*m, y);
        for (std::int32_t x = 0; x < m->width(); ++x)
        {
            std::uint8_t* pixel = row.bytes() + 4 * x;
            // The stronger label wins, so mixed values left by an expansion become pure ones:
            // green 140 over blue 115 gives 255, 0. An equal pair such as 32, 32 goes to blue, and
            // 0, 0 stays without a label.
            if (pixel[green] > pixel[blue])
                set(pixel, pixel[red], 255, 0, 255);
            else
                set(pixel, pixel[red], 0, pixel[blue] > 0 ? 255 : 0, 255);
        }
        set_position(progress, (y + 1) * 100.0 / m->height());
    }
    return m;
}
}
