// The seam between two layers: an error image of their common zone, raised towards its
// border, cut by a minimum graph cut (coarse to fine when large), turned into a mask whose
// green and blue channels say which layer each pixel takes.
#pragma once

#include "ml_blend_params.h"
#include "ml_dib_man.h"
#include "ml_seam_graph.h"

#include <cstdint>
#include <string>
#include <vector>

namespace seamweave
{
class i_progress;

// The labels live in the green and blue channels of a dib_rgba8 (memory order B, G, R, A):
// both above 0 undecided, green alone image A, blue alone image B. Red carries the error.
namespace seam_pixel
{
inline constexpr int blue = 0;
inline constexpr int green = 1;
inline constexpr int red = 2;
inline constexpr int alpha = 3;

inline bool undecided(const std::uint8_t* p)
{
    return p[green] > 0 && p[blue] > 0;
}
inline bool only_a(const std::uint8_t* p)
{
    return p[green] > 0 && p[blue] == 0;
}
inline bool only_b(const std::uint8_t* p)
{
    return p[green] == 0 && p[blue] > 0;
}
// Writes {R, G, B, A}.
inline void set(std::uint8_t* p, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    p[red] = r;
    p[green] = g;
    p[blue] = b;
    p[alpha] = a;
}
}

// The seam mask of the aligned region (A's coordinates); B lies at (xoff, yoff); bbox
// bounds the pixels where both are opaque.
dib_ptr search_seam_mask(i_dib& a, i_dib& b, std::int32_t xoff, std::int32_t yoff, const dib_rect& bbox,
                         const dib_rect& aligned, const blend_params& options, i_progress* progress);
// The common zone r grown by a margin that doubles while a quarter of its area still exceeds
// max_comp, clipped to both (the union of the two layers).
dib_rect seam_search_region(const dib_rect& r, const dib_rect& both, std::int64_t max_comp);
// The seam mask of two same-size dib_rgba8 copies, which it consumes.
dib_ptr search_seam_core(dib_ptr d1, dib_ptr d2, const blend_params& options, i_progress* progress);

// Fills e and answers the number of undecided pixels; may replace d1 and d2 by their
// high-pass filtered versions.
std::int64_t build_seam_error(dib_ptr& d1, dib_ptr& d2, const dib_ptr& e, const blend_params& options, i_progress* progress);
// Raises the error of undecided pixels towards the border of the undecided zone.
void add_distance_error(i_dib& e, const blend_params& options, i_progress* progress);
// An undecided pixel's error raised by the distance term: plus DEC x 255 on the border,
// times 1 - DER at the largest distance.
std::uint8_t distance_raised_error(std::uint8_t error, std::int32_t dist, float inv_max_dist, const blend_params& options);
// The distances of add_distance_error, (W + 2) x (H + 2) entries with a zero frame.
std::vector<std::int32_t> seam_distance_map(i_dib& e, i_progress* progress);

// Cuts a region with more undecided pixels than MaxComp at reduced size and refines the
// band around the coarse seam; consumes e.
dib_ptr cut_seam_coarse_to_fine(dib_ptr e, std::int64_t count, const blend_params& options, i_progress* progress);
// One graph cut over every undecided pixel of e, relabelled in place.
dib_ptr analyze_seam_region(dib_ptr e, i_progress* progress);
// Node references of one cut, row-major, null for decided pixels.
using node_index = std::vector<seam_graph::node*>;
void add_graph_nodes(i_dib& e, seam_graph& graph, node_index& nodes, i_progress* progress);
void add_graph_edges(i_dib& e, seam_graph& graph, const node_index& nodes, i_progress* progress);
void read_seam_cut(i_dib& e, const node_index& nodes, i_progress* progress);
dib_ptr labels_to_mask(dib_ptr m, i_progress* progress);

// Paints the pixels of n (the aligned region's size) that only one image covers.
void add_borders(i_dib& a, i_dib& b, std::int32_t xoff, std::int32_t yoff, i_dib& n, const dib_rect& aligned,
                 i_progress* progress);
void dump_seam_image(const blend_params& options, const std::string& name, const dib_ptr& dib);
}
