// The blend region of a pair: where both layers are opaque, padded for the pyramid depth,
// blended level by level under the seam mask.
#include "ml_pyramid_blend.h"

#include "ml_debug_output.h"
#include "ml_locked_row.h"
#include "ml_pen.h"
#include "ml_progress.h"
#include "ml_region_filters.h"
#include "ml_seam_search.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace seamweave
{
namespace
{
// Merges two overlapping layers into one patch. blend_region drives the work: it bounds the
// jointly opaque pixels, picks a depth and a padded rectangle, gets a seam mask for it, copies
// both layers into DIBs of that size and builds a pyramid from each. The levels are then merged
// finest first, with the results written into the first pyramid, which is collapsed at the end.
// One mask DIB serves all levels and is smoothed and halved as the loop runs, so the levels must
// be visited in order.
double quarter_power(std::int64_t k)
{
    return std::pow(4.0, static_cast<double>(k));
}

std::int32_t mask_weight(const std::uint8_t* mask_pixel)
{
    // Green speaks for the first layer and blue for the second: 255 and 0 give 511 / 2 = 255, 0
    // and 255 give 1 / 2 = 0, and equal values give 128, so the weight stays within 0..255 without
    // clamping.
    return (std::int32_t{mask_pixel[seam_pixel::green]} - mask_pixel[seam_pixel::blue] + 256) / 2;
}

void blend_row(const std::uint8_t* mask, std::uint8_t* l1, const std::uint8_t* l2, std::int32_t width)
{
    for (std::int32_t x = 0; x < width; ++x, mask += 4, l1 += 4, l2 += 4)
    {
        const std::int64_t a1 = l1[3];
        const std::int64_t a2 = l2[3];
        const std::int64_t w = mask_weight(mask);
        if (a2 == 0 || (a1 != 0 && w >= 255))
            continue;
        // The two whole-pixel cases come first, so below this point both alphas and both weights
        // are above zero and s cannot be a zero divisor.
        if (a1 == 0 || w <= 0)
        {
            std::copy(l2, l2 + 4, l1);
            continue;
        }
        // Each colour counts by its alpha times its mask share. With both alphas 255 and w = 128,
        // t = 32640, u = 32385 and s = 65025, so colours 100 and 200 blend to 150 and the alpha
        // stays 255.
        const std::int64_t t = a1 * w;
        const std::int64_t u = (255 - w) * a2;
        const std::int64_t s = t + u;
        for (int c = 0; c < 3; ++c)
            l1[c] = static_cast<std::uint8_t>((l1[c] * t + l2[c] * u + s / 2) / s);
        l1[3] = static_cast<std::uint8_t>((s + 127) / 255);
    }
}

void blend_row(const std::uint8_t* mask, float* l1, const float* l2, std::int32_t width)
{
    for (std::int32_t x = 0; x < width; ++x, mask += 4, l1 += 4, l2 += 4)
    {
        const std::int32_t w = mask_weight(mask);
        // The comparisons are negated so that a NaN alpha counts as transparent instead of
        // slipping into the division below.
        if (!(l2[3] > float_opaque_alpha) || (l1[3] > float_opaque_alpha && w >= 255))
            continue;
        if (!(l1[3] > float_opaque_alpha) || w <= 0)
        {
            std::copy(l2, l2 + 4, l1);
            continue;
        }
        const float b = static_cast<float>(w) * l1[3];
        const float c = static_cast<float>(255 - w) * l2[3];
        for (int k = 0; k < 3; ++k)
            l1[k] = (b * l1[k] + c * l2[k]) / (b + c);
        l1[3] = (b + c) * (1.0f / 255.0f);
    }
}

template <typename Channel>
void blend_rows(i_dib& l1, i_dib& l2, i_dib& mask, i_progress* progress)
{
    // The first layer's size sets the loop bounds, so l2 and mask must be at least as wide and as
    // high.
    for (std::int32_t y = 0; y < l1.height(); ++y)
    {
        const locked_row m(mask, y);
        const locked_row r1(l1, y);
        const locked_row r2(l2, y);
        blend_row(m.bytes(), r1.as<Channel>(), r2.as<Channel>(), l1.width());
        if ((y + 1) % 16 == 0)
            set_position(progress, (y + 1) * 100.0 / l1.height());
    }
}
}

bool opaque_overlap_bbox(i_progress* progress, std::int32_t xoff, i_dib& a, i_dib& b, std::int32_t yoff,
                         dib_rect& out_bbox)
{
    progress_scope scope(progress, "");
    const dib_rect b_rect = full_rect(b);
    // Both rectangles include their last row and column, and b's is moved into a's coordinates
    // before the two are intersected.
    const dib_rect r = intersection(full_rect(a), {b_rect.x0 + xoff, b_rect.y0 + yoff, b_rect.x1 + xoff, b_rect.y1 + yoff});
    if (r.empty())
        return false;
    dib_rect box{r.x1, r.y1, r.x0, r.y0};
    const pen_handle pen_a = a.create_pen();
    const pen_handle pen_b = b.create_pen();
    for (std::int32_t y = r.y0; y <= r.y1; ++y)
    {
        pen_a->move_to(r.x0, y);
        // The pen on b works in b's own coordinates, so the offset is taken off again; both pens
        // then advance in step.
        pen_b->move_to(r.x0 - xoff, y - yoff);
        for (std::int32_t x = r.x0; x <= r.x1; ++x, pen_a->next(), pen_b->next())
            if (pen_b->get_byte4()[3] > 0 && pen_a->get_byte4()[3] > 0)
            {
                box.x0 = std::min(box.x0, x);
                box.x1 = std::max(box.x1, x);
                box.y0 = std::min(box.y0, y);
                box.y1 = std::max(box.y1, y);
            }
        if ((y - r.y0 + 1) % 16 == 0)
            set_position(progress, (y - r.y0 + 1) * 100.0 / r.height());
    }
    if (box.empty())
        return false;
    out_bbox = box;
    return true;
}

std::int32_t pyramid_level_count(std::int32_t min_size, const dib_rect& region)
{
    const std::int64_t e = std::min(region.width(), region.height());
    if (e <= min_size)
        return 1;
    std::int32_t k = 1;
    // Finds the smallest k for which the short side divided by 2^k, rounded, fits min_size. A side
    // of 1000 with min_size 64 gives 500, 250, 125, 63, so k = 4 and there are 5 levels. A
    // min_size of 0 runs until the quotient rounds to 0; a negative one would never end the loop.
    while ((e + (std::int64_t{1} << (k - 1))) >> k > min_size)
        ++k;
    return k + 1;
}

void align_blend_region(const dib_rect& region, const dib_rect& both, std::int32_t min_size, dib_rect& out_rect,
                        std::int32_t& out_levels)
{
    out_levels = pyramid_level_count(min_size, region);
    // One pixel of the coarsest level spans d pixels of the finest: 5 levels give d = 16.
    const std::int64_t d = std::int64_t{1} << (out_levels - 1);
    const auto clip = [&both](std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
        return dib_rect{static_cast<std::int32_t>(std::max<std::int64_t>(x0, both.x0)),
                        static_cast<std::int32_t>(std::max<std::int64_t>(y0, both.y0)),
                        static_cast<std::int32_t>(std::min<std::int64_t>(x1, both.x1)),
                        static_cast<std::int32_t>(std::min<std::int64_t>(y1, both.y1))};
    };
    const dib_rect r = clip(region.x0 - d, region.y0 - d, region.x1, region.y1);
    // Rounds the length up to a multiple of d and adds one more d. With d = 16, a start of 84 and
    // an end of 199, the 116 pixels become 128 + 16 = 144 and the end is 227. The clip to both may
    // shorten this again.
    const auto padded_end = [d](std::int64_t start, std::int64_t end) { return start + (end - start + d) / d * d + d - 1; };
    out_rect = clip(r.x0, r.y0, padded_end(r.x0, r.x1), padded_end(r.y0, r.y1));
}

void blend_weighted(i_dib& l1, i_dib& l2, i_dib& mask, i_progress* progress)
{
    progress_scope scope(progress, "blend_weighted");
    if (l1.bits_per_pixel() > 32)
    {
        progress_scope inner(progress, "Alpha blending of laplacian");
        blend_rows<float>(l1, l2, mask, progress);
    }
    else
        blend_rows<std::uint8_t>(l1, l2, mask, progress);
}

void blend_level(i_dib& l1, i_dib& l2, const dib_ptr& mask, std::int32_t level, const blend_params& params,
                 i_progress* progress, std::int32_t tsmooth)
{
    progress_scope scope(progress, "Final Blending");
    set_step_end(progress, 50);
    if (tsmooth > 0)
    {
        // The filter reads from a copy because its result goes back into the mask itself. The
        // caller halves that same mask for the next level, so the smoothing carries over to the
        // coarser levels.
        const dib_ptr copy = mask->clone();
        low_pass_filter(*copy, *mask, tsmooth, progress);
    }
    dump_pyramid_dib(params.pyramid_verbose, params.prefix(), "BlendMask_" + std::to_string(level), mask);
    set_step_end(progress, 100);
    blend_weighted(l1, l2, *mask, progress);
}

dib_ptr blend_region(i_dib& a, i_dib& b, std::int32_t xoff, std::int32_t yoff, dib_rect& out_rect,
                     const blend_params& params, i_progress* progress)
{
    progress_scope scope(progress, "Creating of blend region");
    set_step_end(progress, 5);
    dib_rect bbox;
    if (!opaque_overlap_bbox(progress, xoff, a, b, yoff, bbox))
        return dib_ptr();
    const dib_rect b_rect = full_rect(b);
    dib_rect both = full_rect(a);
    unite(both, {b_rect.x0 + xoff, b_rect.y0 + yoff, b_rect.x1 + xoff, b_rect.y1 + yoff});
    dib_rect aligned;
    std::int32_t levels = 1;
    // With min_size 0 the region is the union of both layers rather than the bounds of their
    // common opaque pixels.
    align_blend_region(params.min_size == 0 ? both : bbox, both, params.min_size, aligned, levels);
    out_rect = aligned;
    set_step_end(progress, 40);
    dib_ptr mask = search_seam_mask(a, b, xoff, yoff, bbox, aligned, params, progress);
    dump_pyramid_dib(params.pyramid_verbose, params.prefix(), "DBGP_AlphaMask", mask);
    set_step_end(progress, 45);

    // B is converted to A's kind, so that one pixel form serves both pyramids.
    dib_ptr p1 = a.create_same_kind(aligned.width(), aligned.height());
    copy_dib(a, *p1, -aligned.x0, -aligned.y0, progress);
    set_step_end(progress, 50);
    dib_ptr p2 = a.create_same_kind(aligned.width(), aligned.height());
    copy_dib(b, *p2, xoff - aligned.x0, yoff - aligned.y0, progress);
    set_step_end(progress, 65);
    dib_pyramid l1;
    build_laplacian_pyramid(l1, std::move(p1), levels, progress);
    if (params.pyramid_verbose)
        dump_pyramid_dib(true, params.prefix(), "DBGP_Pyramid_1", pyramid_montage(l1));
    set_step_end(progress, 80);
    dib_pyramid l2;
    build_laplacian_pyramid(l2, std::move(p2), levels, progress);
    if (params.pyramid_verbose)
        dump_pyramid_dib(true, params.prefix(), "DBGP_Pyramid_2", pyramid_montage(l2));
    set_step_end(progress, 90);
    {
        progress_scope levels_scope(progress, "");
        for (std::int32_t i = 0; i < levels; ++i)
        {
            // Each level has about a quarter of the pixels of the one before, so the steps end at
            // 75, 93.75, 98.4 and so on.
            set_step_end(progress, 100 - 100 / quarter_power(i + 1));
            progress_scope level_scope(progress, "");
            set_step_end(progress, 65);
            blend_level(*l1.at(static_cast<std::size_t>(i)), *l2.at(static_cast<std::size_t>(i)), mask, i, params,
                        progress, params.t_smooth);
            set_step_end(progress, 100);
            // blend_row steps through mask and level side by side, so the mask has to shrink along
            // with the levels.
            mask = reduce_dib(*mask, progress);
        }
    }
    // The blend now lives in l1 alone, so the second pyramid is released before the collapse.
    l2.clear();
    set_step_end(progress, 100);
    if (params.pyramid_verbose)
        dump_pyramid_dib(true, params.prefix(), "DBGP_PyramidBlended", pyramid_montage(l1));
    return collapse_laplacian_pyramid(l1, progress);
}
}
