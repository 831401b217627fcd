// The run of Seamweave: layers folded pairwise into the running result, the wrap pass, and
// the save.
#include "ml_blend_driver.h"

#include "ml_debug_output.h"
#include "ml_image_files.h"
#include "ml_progress.h"
#include "ml_pyramid_blend.h"
#include "ml_region_filters.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace seamweave
{
namespace
{
// Corners are inclusive, hence the - 1: an image 100 wide at x 20 covers columns 20 .. 119. The
// sums run in 64 bits, so an image that ends past the 32-bit range reaches canvas_rect unwrapped
// and throws there.
dib_rect placed_rect(const i_dib& dib, std::int64_t x, std::int64_t y)
{
    return canvas_rect(x, y, x + dib.width() - 1, y + dib.height() - 1);
}

// Offsets of a copy: beyond 32 bits the copy misses its target wholly, as it does at the limit.
std::int32_t copy_offset(std::int64_t v)
{
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// Both ranges include their ends, so one shared column is enough: 0 .. 799 meets -100 .. 0 through
// column 0.
bool columns_meet(const dib_rect& e, std::int64_t x0, std::int64_t x1)
{
    return e.x0 <= x1 && e.x1 >= x0;
}

blend_params with_next_prefix(const blend_params& params)
{
    blend_params renewed = params;
    next_dump_prefix();
    renewed.dump_prefix = &process_dump_counter().prefix();
    return renewed;
}
}

dib_rect canvas_rect(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1)
{
    constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();
    const auto fits = [](std::int64_t v) { return v >= lowest && v <= highest; };
    // The corners are tested first, so the subtractions cannot overflow. The size needs its own
    // test: x0 = -2147483648 and x1 = 0 both fit, yet span 2147483649 columns.
    if (!fits(x0) || !fits(y0) || !fits(x1) || !fits(y1) || x1 - x0 + 1 > highest || y1 - y0 + 1 > highest)
        throw std::runtime_error("Canvas is too large");
    return {static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0), static_cast<std::int32_t>(x1),
            static_cast<std::int32_t>(y1)};
}

dib_ptr composite_pair(dib_ptr a, i_dib& b, std::int32_t xoff, std::int32_t yoff, dib_rect& rect,
                       const blend_params& params, i_progress* progress)
{
    progress_scope scope(progress, "");
    const dib_rect ra = placed_rect(*a, rect.x0, rect.y0);
    const dib_rect rb = placed_rect(b, xoff, yoff);
    // Taken before any offset is formed: once the union's width and height have passed
    // canvas_rect, differences such as xoff - rect.x0 fit 32 bits.
    const dib_rect u = canvas_rect(std::min(ra.x0, rb.x0), std::min(ra.y0, rb.y0), std::max(ra.x1, rb.x1),
                                   std::max(ra.y1, rb.y1));
    set_step_end(progress, 93);
    const blend_params pair_params = with_next_prefix(params);
    dib_rect zone_rect;
    // Must run before b is copied, because result may be a itself and that copy writes into it.
    // The offsets passed in and the zone_rect that comes back are relative to a's corner, not to
    // the canvas.
    const dib_ptr zone = blend_region(*a, b, xoff - rect.x0, yoff - rect.y0, zone_rect, pair_params, progress);
    dib_ptr result = a;
    if (!inside(u, ra))
    {
        // With a at column 100 and b at column 40 the union starts at 40, so a moves to column 60
        // of the new image and b goes to column 0.
        result = a->create_same_kind(u.width(), u.height());
        set_step_end(progress, 95);
        copy_dib(*a, *result, rect.x0 - u.x0, rect.y0 - u.y0, progress);
    }
    set_step_end(progress, 97);
    copy_opaque(b, *result, xoff - u.x0, yoff - u.y0, progress);
    set_step_end(progress, 100);
    // The zone goes on last so that it lies over the plain copy of b. Adding rect.x0 turns its
    // column into a canvas column, and subtracting u.x0 into one of result.
    if (zone)
        copy_opaque(*zone, *result, zone_rect.x0 + rect.x0 - u.x0, zone_rect.y0 + rect.y0 - u.y0, progress);
    // Only now, since the offsets above still need a's old corner.
    rect = u;
    return result;
}

// Builds the 2c columns around the border at W from one layer, which it loads again from its file.
// An empty rect tells wrap_pass to skip the layer.
wrap_strip make_wrap_strip(const dib_rect& rect, const input_image& input, std::int32_t w, i_progress* progress)
{
    progress_scope scope(progress, "");
    set_step_end(progress, 60);
    dib_ptr image = load_image(input.name, progress);
    const dib_rect e = placed_rect(*image, input.x, input.y);
    const std::int64_t c = w / 8;
    const std::int64_t width = w;
    // Without columns there is no strip to make (a wrap width below 8).
    if (c == 0 || e.y0 > rect.y1 || e.y1 < rect.y0)
        return {};
    const bool meets_a = columns_meet(e, width - c, width);
    const bool meets_b = columns_meet(e, -c, 0);
    const bool meets_c = columns_meet(e, width, width + c);
    const bool meets_d = columns_meet(e, 0, c);
    // The layer must reach both sides of the border: a and b lie left of it (seen at W and at 0),
    // c and d right of it. With W = 800, a layer at 300 .. 600 meets none of the four.
    if (!(meets_a || meets_b) || !(meets_c || meets_d))
        return {};
    wrap_strip strip;
    strip.rect = canvas_rect(width - c, e.y0, width + c - 1, std::int64_t{e.y0} + image->height() - 1);
    strip.image = image->create_same_kind(static_cast<std::int32_t>(2 * c), image->height());
    // Crossing a canvas border: the content near column 0 moves right by W, that near W stays.
    const bool crosses = meets_b || meets_c;
    // With W = 800, c = 100 and a layer at 0 .. 799, shifted is 100 and in_place is -700: strip
    // column 0 shows layer column 700, and strip column 100 shows layer column 0.
    const std::int64_t shifted = e.x0 + c;
    const std::int64_t in_place = e.x0 - width + c;
    set_step_end(progress, 80);
    copy_dib(*image, *strip.image, copy_offset(crosses ? shifted : in_place), 0, progress);
    set_step_end(progress, 100);
    // Both placements are made in either case; crosses only decides which one is laid down second,
    // over the other.
    copy_opaque(*image, *strip.image, copy_offset(crosses ? in_place : shifted), 0, progress);
    return strip;
}

dib_ptr wrap_pass(dib_rect& rect, const command_line& line, dib_ptr p, i_progress* progress)
{
    progress_scope scope(progress, "");
    // The canvas may end at the last 32-bit column, one short of the width it implies.
    const std::int64_t width = line.wrap.hor_wrap > 0 ? line.wrap.hor_wrap : std::int64_t{rect.x1} + 1;
    if (width < 1)
        throw std::runtime_error("Wrap width is empty");
    if (width > std::numeric_limits<std::int32_t>::max())
        throw std::runtime_error("Canvas is too large");
    const auto w = static_cast<std::int32_t>(width);
    set_step_end(progress, 75);
    {
        progress_scope strips(progress, "");
        const std::size_t n = line.inputs.size();
        for (std::size_t i = 0; i < n; ++i)
        {
            set_step_end(progress, 100.0 * static_cast<double>(i) / static_cast<double>(n - 1));
            progress_scope one(progress, "");
            set_step_end(progress, 10);
            // A strip reaches c - 1 columns past W, so compositing it can widen rect beyond the
            // right border. That gives the blend below columns to overlap with those at the left
            // border.
            const wrap_strip strip = make_wrap_strip(rect, line.inputs[i], w, progress);
            set_step_end(progress, 100);
            if (!strip.rect.empty())
                p = composite_pair(p, *strip.image, strip.rect.x0, strip.rect.y0, rect, line.params, progress);
        }
    }
    set_step_end(progress, 90);
    dib_rect zone_rect;
    // The canvas is blended with itself moved right by W, so columns from W on meet the ones that
    // start the panorama.
    const dib_ptr zone = blend_region(*p, *p, w, 0, zone_rect, with_next_prefix(line.params), progress);
    set_step_end(progress, 92);
    if (zone)
        copy_opaque(*zone, *p, zone_rect.x0, zone_rect.y0, progress);
    set_step_end(progress, 94);
    // The same zone goes on a second time, W columns further left, so both sides of the border
    // carry the same blended pixels.
    if (zone)
        copy_opaque(*zone, *p, copy_offset(std::int64_t{zone_rect.x0} - w), zone_rect.y0, progress);
    dib_ptr result = p->create_same_kind(w, p->height());
    set_step_end(progress, 100);
    // Column 0 of p is canvas column rect.x0, so this offset leaves exactly canvas columns 0 .. W
    // - 1. Rows are not moved, and rect goes on describing the uncut p.
    copy_dib(*p, *result, rect.x0, 0, progress);
    return result;
}

void blend_all(const command_line& line, i_progress* progress)
{
    const std::size_t n = line.inputs.size();
    const bool wrap = line.wrap.hor_wrap >= 1 || line.wrap.wrap_mode >= 1;
    set_step_end(progress, wrap ? 60 : 95);
    dib_ptr result;
    dib_rect rect;
    {
        progress_scope all(progress, "");
        const double first_share = 10.0 / static_cast<double>(n);
        set_step_end(progress, first_share);
        // The first layer starts the running result and fixes its rect, so line.inputs must hold
        // at least one entry.
        result = load_image(line.inputs[0].name, progress);
        rect = placed_rect(*result, line.inputs[0].x, line.inputs[0].y);
        for (std::size_t l = 1; l < n; ++l)
        {
            // The pairs share what is left up to 99: five inputs give a first share of 2, then
            // ends at 26.25, 50.5, 74.75 and 99. A single input never gets here, so n - 1 is not
            // zero.
            set_step_end(progress, first_share + (99 - first_share) * static_cast<double>(l) / static_cast<double>(n - 1));
            progress_scope pair(progress, "");
            set_step_end(progress, 10);
            const dib_ptr layer = load_image(line.inputs[l].name, progress);
            set_step_end(progress, 100);
            result = composite_pair(result, *layer, line.inputs[l].x, line.inputs[l].y, rect, line.params, progress);
        }
    }
    if (wrap)
    {
        set_step_end(progress, 95);
        result = wrap_pass(rect, line, result, progress);
    }
    set_step_end(progress, 99);
    save_image(result, line.output, progress);
    set_position(progress, 100);
}
}
