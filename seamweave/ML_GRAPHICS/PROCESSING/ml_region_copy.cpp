// Region copies: every pixel, or only the opaque ones, of one DIB into another at an offset.
#include "ml_locked_row.h"
#include "ml_pen.h"
#include "ml_progress.h"
#include "ml_region_filters.h"

#include <cstring>

namespace seamweave
{
namespace
{
// The target pixels that the moved source covers.
dib_rect moved_source_in_target(const i_dib& src, const i_dib& dst, std::int32_t dx, std::int32_t dy)
{
    const dib_rect source = full_rect(src);
    // The moved edges are formed in 64 bits, since a large offset added to a 32-bit coordinate
    // could overflow.
    const std::int64_t x0 = std::int64_t{source.x0} + dx;
    const std::int64_t y0 = std::int64_t{source.y0} + dy;
    const std::int64_t x1 = std::int64_t{source.x1} + dx;
    const std::int64_t y1 = std::int64_t{source.y1} + dy;
    const dib_rect target = full_rect(dst);
    // Sources that miss the target are turned away before the casts below. The remaining bounds
    // lie inside the target and so fit 32 bits: a source 10 wide moved by -3 covers -3..6 and is
    // cut to 0..6.
    if (x1 < target.x0 || y1 < target.y0 || x0 > target.x1 || y0 > target.y1)
        return empty_rect;
    return {static_cast<std::int32_t>(std::max<std::int64_t>(x0, target.x0)),
            static_cast<std::int32_t>(std::max<std::int64_t>(y0, target.y0)),
            static_cast<std::int32_t>(std::min<std::int64_t>(x1, target.x1)),
            static_cast<std::int32_t>(std::min<std::int64_t>(y1, target.y1))};
}

bool same_layout(const i_dib& a, const i_dib& b)
{
    // Equal layouts allow whole rows to be copied as raw bytes; the test for a multiple of 8 bits
    // makes sure that every pixel starts on a byte boundary.
    return a.bits_per_pixel() == b.bits_per_pixel() && a.channel_count() == b.channel_count() &&
           a.type_code() == b.type_code() && a.bits_per_pixel() % 8 == 0;
}

bool byte_channels(const i_dib& dib)
{
    // Counts bits per channel, so 24 bits over 3 channels qualify and 128 bits over 4 do not.
    return dib.bits_per_pixel() / dib.channel_count() < 9;
}

// Walks the rows of t with one pen on each DIB, calling copy_pixel for every pixel.
template <typename PixelCopy>
void walk_pixels(i_dib& src, i_dib& dst, const dib_rect& t, std::int32_t dx, std::int32_t dy, i_progress* progress,
                 bool position_every_row, PixelCopy copy_pixel)
{
    const pen_handle from = src.create_pen();
    const pen_handle to = dst.create_pen();
    for (std::int32_t y = t.y0; y <= t.y1; ++y)
    {
        // t is in target coordinates, so the offset is taken off to find the matching source
        // pixel. Both pens then move one pixel at a time in step.
        from->move_to(t.x0 - dx, y - dy);
        to->move_to(t.x0, y);
        for (std::int32_t x = t.x0; x <= t.x1; ++x, from->next(), to->next())
            copy_pixel(*from, *to);
        const std::int32_t done = y - t.y0 + 1;
        if (position_every_row || done % 16 == 0)
            set_position(progress, done * 100.0 / t.height());
    }
}
}

void copy_dib(i_dib& src, i_dib& dst, std::int32_t dx, std::int32_t dy, i_progress* progress)
{
    progress_scope scope(progress, "Copying DIB");
    const dib_rect t = moved_source_in_target(src, dst, dx, dy);
    if (t.empty())
        return;
    if (same_layout(src, dst))
    {
        const std::int64_t pixel_bytes = src.bits_per_pixel() / 8;
        // The clipped width sets the length, so the copy stays inside both rows.
        const auto row_bytes = static_cast<std::size_t>(t.width() * pixel_bytes);
        for (std::int32_t y = t.y0; y <= t.y1; ++y)
        {
            const locked_row from(src, y - dy);
            const locked_row to(dst, y);
            // With 4-byte pixels, dx = 20 and t.x0 = 20, the copy reads from byte 0 of the source
            // row and writes from byte 80 of the target row.
            std::memcpy(to.bytes() + t.x0 * pixel_bytes, from.bytes() + (std::int64_t{t.x0} - dx) * pixel_bytes,
                        row_bytes);
            if ((y - t.y0 + 1) % 16 == 0)
                set_position(progress, (y - t.y0 + 1) * 100.0 / t.height());
        }
    }
    else if (byte_channels(src) || byte_channels(dst))
        walk_pixels(src, dst, t, dx, dy, progress, false,
                    [](const i_pen& from, i_pen& to) { to.set_byte4(from.get_byte4()); });
    else
        walk_pixels(src, dst, t, dx, dy, progress, false,
                    [](const i_pen& from, i_pen& to) { to.set_float4(from.get_float4()); });
}

void copy_opaque(i_dib& src, i_dib& dst, std::int32_t dx, std::int32_t dy, i_progress* progress)
{
    progress_scope scope(progress, "Copying opaque pixels");
    const dib_rect t = moved_source_in_target(src, dst, dx, dy);
    if (t.empty())
        return;
    // Equal type and depth let the pixel memory be read and written directly through the pens.
    // Everything else takes the converting route at the end.
    const bool both_float = src.type_code() == dst.type_code() && src.bits_per_pixel() == 128;
    const bool both_rgba8 = src.type_code() == dst.type_code() && src.bits_per_pixel() == 32;
    if (both_float)
        walk_pixels(src, dst, t, dx, dy, progress, true, [](const i_pen& from, i_pen& to) {
            const float* pixel = reinterpret_cast<const float*>(from.pointer());
            // Pixels at or below the threshold are skipped, so the target keeps its own colour and
            // alpha there.
            if (pixel[3] > float_opaque_alpha)
                std::memcpy(to.pointer(), pixel, 4 * sizeof(float));
        });
    else if (both_rgba8)
        walk_pixels(src, dst, t, dx, dy, progress, true, [](const i_pen& from, i_pen& to) {
            // In byte form any alpha other than 0 counts as opaque, and the pixel replaces the
            // target's outright, without blending.
            if (from.pointer()[3] != 0)
                std::memcpy(to.pointer(), from.pointer(), 4);
        });
    else
        walk_pixels(src, dst, t, dx, dy, progress, true, [](const i_pen& from, i_pen& to) {
            // The opacity test runs on the float form of the source pixel, so a single threshold
            // serves all remaining pairs of kinds, and set_float4 stores the pixel in the target's
            // kind.
            const float4 pixel = from.get_float4();
            if (pixel[3] > float_opaque_alpha)
                to.set_float4(pixel);
        });
}
}
