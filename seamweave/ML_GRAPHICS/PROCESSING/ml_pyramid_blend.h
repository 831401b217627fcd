// Blending of the common zone of two layers: the aligned blend region, one Laplacian
// pyramid per layer, a level-by-level blend under the seam mask, and the collapse.
#pragma once

#include "ml_blend_params.h"
#include "ml_dib_man.h"

#include <cstdint>
#include <vector>

namespace seamweave
{
class i_progress;

// Finest level first; all but the last entry are Laplacian levels.
using dib_pyramid = std::vector<dib_ptr>;

// The blended common zone of a and b (b at (xoff, yoff) in a's coordinates) as a DIB of a's
// kind, its rectangle in a's coordinates written to out_rect; null when no pixel is opaque
// in both (out_rect untouched).
dib_ptr blend_region(i_dib& a, i_dib& b, std::int32_t xoff, std::int32_t yoff, dib_rect& out_rect,
                     const blend_params& params, i_progress* progress);

// Whether some pixel is opaque in both; out_bbox bounds them (a's coordinates).
bool opaque_overlap_bbox(i_progress* progress, std::int32_t xoff, i_dib& a, i_dib& b, std::int32_t yoff,
                         dib_rect& out_bbox);
std::int32_t pyramid_level_count(std::int32_t min_size, const dib_rect& region);
void align_blend_region(const dib_rect& region, const dib_rect& both, std::int32_t min_size, dib_rect& out_rect,
                        std::int32_t& out_levels);

// Turns image into level 0 of an n-level pyramid, in place.
void build_laplacian_pyramid(dib_pyramid& pyramid, dib_ptr image, std::int32_t n, i_progress* progress);
dib_ptr collapse_laplacian_pyramid(dib_pyramid& pyramid, i_progress* progress);
void blend_level(i_dib& l1, i_dib& l2, const dib_ptr& mask, std::int32_t level, const blend_params& params,
                 i_progress* progress, std::int32_t tsmooth);
// l1 := the mask-weighted blend of l1 and l2 (mask weight 255 all l1, 0 all l2).
void blend_weighted(i_dib& l1, i_dib& l2, i_dib& mask, i_progress* progress);

// The debug picture of a pyramid: its levels, their alphas and the partial rebuilds.
dib_ptr pyramid_montage(const dib_pyramid& pyramid);
void alpha_view(i_dib& dib);
}
