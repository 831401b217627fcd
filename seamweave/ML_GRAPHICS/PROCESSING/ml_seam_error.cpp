// The seam error image: how much two copies differ per pixel, labelled by which of them
// covers it, and raised towards the border of the zone both cover.
#include "ml_locked_row.h"
#include "ml_progress.h"
#include "ml_region_filters.h"
#include "ml_seam_search.h"
#include "ml_truncate.h"

#include <algorithm>
#include <cstdlib>

namespace seamweave
{
namespace
{
using namespace seam_pixel;

// Leaves room below the 32-bit maximum, so that relax can add 2 or 3 to an entry not yet reached
// without overflowing.
constexpr std::int32_t unreached_distance = 0x6FFFFFFF;
constexpr int max_distance_iterations = 99;

std::int32_t colour_difference(const std::uint8_t* p, const std::uint8_t* q)
{
    // Ranges from 0 to 3 * 255 = 765, so callers scale and clamp it before storing it in a byte.
    return std::abs(p[red] - q[red]) + std::abs(p[green] - q[green]) + std::abs(p[blue] - q[blue]);
}

// Walks the three same-size images together, row by row.
template <typename Visit>
void walk_three(i_dib& d1, i_dib& d2, i_dib& e, Visit visit, i_progress* progress)
{
    const std::int32_t height = e.height();
    for (std::int32_t y = 0; y < height; ++y)
    {
        const locked_row r1(d1, y);
        const locked_row r2(d2, y);
        const locked_row re(e, y);
        for (std::int32_t x = 0; x < e.width(); ++x)
            visit(r1.bytes() + 4 * x, r2.bytes() + 4 * x, re.bytes() + 4 * x);
        set_position(progress, (y + 1) * 100.0 / height);
    }
}

void high_pass_in_place(dib_ptr& d, std::int64_t radius, i_progress* progress)
{
    // The filter reads from the copy while it writes into d, so no pixel is computed from
    // neighbours already filtered.
    const dib_ptr copy = d->clone();
    high_pass_filter(*copy, *d, radius, progress);
}

// One relaxation pass over the image pixels: forward walks down and right, backward up and left.
bool relax(std::vector<std::int32_t>& map, std::int64_t width, std::int64_t height, bool forward,
           i_progress* progress)
{
    // The map has a frame one entry wide, so image pixel (x, y) lies at (y + 1) * stride + x + 1.
    const std::int64_t stride = width + 2;
    const std::int64_t step = forward ? 1 : -1;
    bool changed = false;
    // The frame entries stay 0 as no pass writes them.
    const auto lower = [&](std::int64_t index, std::int32_t value) {
        if (map[static_cast<std::size_t>(index)] > value)
        {
            map[static_cast<std::size_t>(index)] = value;
            changed = true;
        }
    };
    for (std::int64_t row = 0; row < height; ++row)
    {
        const std::int64_t y = forward ? row : height - 1 - row;
        for (std::int64_t column = 0; column < width; ++column)
        {
            const std::int64_t x = forward ? column : width - 1 - column;
            const std::int64_t here = (y + 1) * stride + x + 1;
            const std::int32_t d = map[static_cast<std::size_t>(here)];
            // Steps into the frame are skipped, and frame entries are not visited as a source
            // either, so the image edge does not count as a border of the common zone; only
            // decided pixels do.
            const bool frame_x = x + step < 0 || x + step >= width;
            const bool frame_y = y + step < 0 || y + step >= height;
            if (!frame_x)
                lower(here + step, d + 2);
            if (!frame_y)
                lower(here + step * stride, d + 2);
            // A straight step costs 2 and a diagonal one 3, near the true ratio of 1.41. A row 0,
            // far, far, far, 0 becomes 0, 2, 4, 6, 0 going forward and 0, 2, 4, 2, 0 going
            // backward.
            if (!frame_x && !frame_y)
                lower(here + step * stride + step, d + 3);
        }
        set_position(progress, static_cast<double>(row + 1) * 100.0 / static_cast<double>(height));
    }
    return changed;
}
}

std::int64_t build_seam_error(dib_ptr& d1, dib_ptr& d2, const dib_ptr& e, const blend_params& options, i_progress* progress)
{
    {
        progress_scope scope(progress, "");
        // The direct difference must be taken before the high pass overwrites d1 and d2. Halving
        // with rounding maps 100 to 50, and the largest difference, 765, is clamped from 383 to
        // 255.
        walk_three(*d1, *d2, *e, [](const std::uint8_t* p, const std::uint8_t* q, std::uint8_t* out) {
            set(out, static_cast<std::uint8_t>(std::min((colour_difference(p, q) + 1) / 2, 255)), 0, 0, 255);
        }, progress);
    }
    if (options.hi_pass_level > 0)
    {
        dump_seam_image(options, "DBG_05_DirectError", e);
        const std::int64_t shorter = std::min(e->width(), e->height());
        // A higher level means a smaller radius: a shorter side of 1000 at level 3 gives 125 + 1 =
        // 126. From level 31 on the radius is 1, which also keeps the shift count bounded.
        const std::int64_t radius = (options.hi_pass_level >= 31 ? 0 : shorter >> options.hi_pass_level) + 1;
        set_step_end(progress, 50);
        high_pass_in_place(d1, radius, progress);
        dump_seam_image(options, "DBG_02_DIB1_HighPass", d1);
        set_step_end(progress, 60);
        high_pass_in_place(d2, radius, progress);
        dump_seam_image(options, "DBG_04_DIB2_HighPass", d2);
        set_step_end(progress, 100);
    }
    std::int64_t count = 0;
    walk_three(*d1, *d2, *e, [&count](const std::uint8_t* p, const std::uint8_t* q, std::uint8_t* out) {
        if (p[alpha] > 0 && q[alpha] > 0)
        {
            ++count;
            // One part current difference, filtered if the high pass ran, to three parts direct
            // error, rounded. A filtered difference of 20 with a direct error of 50 gives (20 +
            // 150 + 2) / 4 = 43.
            const std::int32_t e2 = (colour_difference(p, q) + 3 * out[red] + 2) / 4;
            set(out, static_cast<std::uint8_t>(std::min(e2, 255)), 32, 32, 255);
            return;
        }
        set(out, out[red], 0, 0, 0);
        // Pixels covered by both have already returned, so at most one of the two branches
        // applies: green marks d1 alone, blue d2 alone. With neither, green, blue and alpha stay
        // 0.
        if (p[alpha] > 0)
            out[red] = out[green] = out[alpha] = 255;
        if (q[alpha] > 0)
            out[red] = out[blue] = out[alpha] = 255;
    }, nullptr);
    return count;
}

std::uint8_t distance_raised_error(std::uint8_t error, std::int32_t dist, float inv_max_dist, const blend_params& options)
{
    const float c = options.dec * 255.0f;
    const float a = 1.0f - options.der;
    // t falls from 1 at the border to 0 at the deepest pixel, and its fourth power confines the
    // raise to the border. With der and dec 0.5, an error of 100 becomes 227 at distance 0, 61
    // halfway and 50 at the deepest point.
    const float t = 1.0f - static_cast<float>(dist) * inv_max_dist;
    const float t4 = (t * t) * (t * t);
    const float v = std::min((options.der * t4 + a) * static_cast<float>(error) + t4 * c, 255.0f);
    return truncate_saturating<std::uint8_t>(v, 0, 255);
}

std::vector<std::int32_t> seam_distance_map(i_dib& e, i_progress* progress)
{
    const std::int64_t width = e.width();
    const std::int64_t height = e.height();
    std::vector<std::int32_t> map(static_cast<std::size_t>((width + 2) * (height + 2)), 0);
    for (std::int32_t y = 0; y < height; ++y)
    {
        const locked_row row(e, y);
        // Decided pixels keep distance 0 and are the sources from which relax spreads distances
        // into the undecided zone.
        for (std::int64_t x = 0; x < width; ++x)
            if (undecided(row.bytes() + 4 * x))
                map[static_cast<std::size_t>((y + 1) * (width + 2) + x + 1)] = unreached_distance;
    }
    set_step_end(progress, 10);
    set_step_end(progress, 80);
    double p = 0;
    for (int iteration = 0; iteration < max_distance_iterations; ++iteration)
    {
        bool changed = false;
        for (const bool forward : {true, false})
        {
            // The number of passes is not known beforehand, so each takes a quarter of the
            // remaining progress: 25, 43.75 and so on towards 100.
            p += (100 - p) * 0.25;
            set_step_end(progress, p);
            progress_scope pass(progress, "");
            // relax stands left of the || so that it runs even when the forward pass has already
            // reported a change.
            changed = relax(map, width, height, forward, progress) || changed;
        }
        if (!changed)
            break;
    }
    return map;
}

void add_distance_error(i_dib& e, const blend_params& options, i_progress* progress)
{
    const std::vector<std::int32_t> map = seam_distance_map(e, progress);
    set_step_end(progress, 90);
    const std::int64_t width = e.width();
    std::int32_t max_dist = 0;
    for (std::int64_t y = 0; y < e.height(); ++y)
        for (std::int64_t x = 0; x < width; ++x)
            max_dist = std::max(max_dist, map[static_cast<std::size_t>((y + 1) * (width + 2) + x + 1)]);
    set_step_end(progress, 100);
    // A largest distance of 0 means there is no undecided pixel to raise; returning here also
    // avoids dividing by zero below.
    if (max_dist == 0)
        return;
    const float inv = 1.0f / static_cast<float>(max_dist);
    for (std::int32_t y = 0; y < e.height(); ++y)
    {
        const locked_row row(e, y);
        for (std::int64_t x = 0; x < width; ++x)
        {
            std::uint8_t* pixel = row.bytes() + 4 * x;
            // Decided pixels keep their red value, since only undecided ones become graph nodes
            // whose error counts.
            if (!undecided(pixel))
                continue;
            pixel[red] = distance_raised_error(
                pixel[red], map[static_cast<std::size_t>((y + 1) * (width + 2) + x + 1)], inv, options);
        }
    }
}
}
