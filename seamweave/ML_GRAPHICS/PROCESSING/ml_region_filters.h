// The image operations that seam search, pyramid blending and compositing share: region
// copies, halving and doubling (with the Laplacian difference and sum), and the box filters.
#pragma once

#include "ml_dib_man.h"

#include <cstdint>

namespace seamweave
{
class i_progress;

// The unit path that the colour-model messages of these operations carry.
inline constexpr const char* region_filters_unit_path = "..\\ML_GRAPHICS\\PROCESSING\\ml_region_filters";

// Alpha above this is opaque in float DIBs (2^-16).
inline constexpr float float_opaque_alpha = 1.52587890625e-05f;

// Copies every pixel of src that lands inside dst when moved by (dx, dy), converting kinds.
void copy_dib(i_dib& src, i_dib& dst, std::int32_t dx, std::int32_t dy, i_progress* progress);
// Like copy_dib, but only the opaque pixels of src.
void copy_opaque(i_dib& src, i_dib& dst, std::int32_t dx, std::int32_t dy, i_progress* progress);

// A new DIB of src's kind, half the size rounded up, each pixel the alpha-weighted mean of
// a 2 x 2 block. 4-byte and float pixels only.
dib_ptr reduce_dib(i_dib& src, i_progress* progress);

enum class expand_step
{
    plain = 0,
    difference = 1,
    sum = 2
};

// Doubles src (the reduce of a width x height image) into target, or into a new DIB when
// target is null (plain step only); the difference and sum steps combine the doubled rows
// with target's opaque pixels. Returns the DIB written.
dib_ptr expand_dib(i_dib& src, std::int32_t width, std::int32_t height, dib_ptr target, bool alpha_weighted,
                   expand_step step, i_progress* progress);

// dst := src minus its (2 radius + 1)^2 box mean, plus 127; src and dst of one 8-bit kind and size.
void high_pass_filter(i_dib& src, i_dib& dst, std::int64_t radius, i_progress* progress);
// dst := the (2 radius + 1)^2 box mean of src.
void low_pass_filter(i_dib& src, i_dib& dst, std::int64_t radius, i_progress* progress);
}
