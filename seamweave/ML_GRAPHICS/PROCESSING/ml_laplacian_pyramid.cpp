// Laplacian pyramids built in place over the Gaussian levels, their collapse, and the debug
// montage of a pyramid.
#include "ml_locked_row.h"
#include "ml_pen.h"
#include "ml_progress.h"
#include "ml_pyramid_blend.h"
#include "ml_region_filters.h"

#include <algorithm>
#include <cmath>

namespace seamweave
{
namespace
{
// Four to the k: each level down has about a quarter of the pixels, so 100 / 4^k tracks the share
// of the work there.
double quarter_power(std::int64_t k)
{
    return std::pow(4.0, static_cast<double>(k));
}

// The finer levels are doubled plainly; from level 2 on the alpha weights the colours.
bool weighted_at(std::size_t level)
{
    // Building and rebuilding both ask here, so a level is expanded the same way when it is
    // subtracted and when it is added back.
    return level >= 2;
}

// finer := expand (coarser) + finer, the rebuild of one level.
dib_ptr rebuild_step(i_dib& coarser, dib_ptr finer, std::size_t finer_level, i_progress* progress)
{
    // Both sizes are read before the call, because moving finer into an argument may empty it
    // before a sibling argument is evaluated.
    const std::int32_t width = finer->width();
    const std::int32_t height = finer->height();
    return expand_dib(coarser, width, height, std::move(finer), weighted_at(finer_level), expand_step::sum, progress);
}

// Doubles image level by level up to width x height, the sizes of the levels between.
dib_ptr expand_to(dib_ptr image, const dib_pyramid& pyramid, std::size_t level)
{
    // The test sees level before the decrement and the body after it: level 2 expands to the sizes
    // of 1, then 0, and level 0 returns the image itself.
    while (level-- > 0)
        image = expand_dib(*image, pyramid[level]->width(), pyramid[level]->height(), dib_ptr(), false,
                           expand_step::plain, nullptr);
    return image;
}
}

// Leaves n - 1 difference levels, finest first, and the last reduced image at the back. With n of
// 1 or less the image itself is the only level.
void build_laplacian_pyramid(dib_pyramid& pyramid, dib_ptr image, std::int32_t n, i_progress* progress)
{
    progress_scope scope(progress, "");
    pyramid.clear();
    dib_ptr q = std::move(image);
    while (static_cast<std::int64_t>(pyramid.size()) < std::int64_t{n} - 1)
    {
        const std::size_t k = pyramid.size();
        set_step_end(progress, 100 - 100 / quarter_power(static_cast<std::int64_t>(k)));
        progress_scope level(progress, "");
        set_step_end(progress, 30);
        dib_ptr g = reduce_dib(*q, progress);
        set_step_end(progress, 80);
        // q is both the target and the finer image, so it must come after reduce_dib has read the
        // undiminished q. The result goes unused because q itself is pushed next.
        expand_dib(*g, q->width(), q->height(), q, weighted_at(k), expand_step::difference, progress);
        pyramid.push_back(std::move(q));
        q = std::move(g);
    }
    pyramid.push_back(std::move(q));
}

// Works from the coarsest level to the finest and empties the pyramid on the way. An empty pyramid
// gives null; a single level comes back as it is.
dib_ptr collapse_laplacian_pyramid(dib_pyramid& pyramid, i_progress* progress)
{
    progress_scope scope(progress, "");
    if (pyramid.empty())
        return dib_ptr();
    dib_ptr out = std::move(pyramid.back());
    pyramid.pop_back();
    while (!pyramid.empty())
    {
        // The size still counts the level about to be taken: with two left the step ends at 25
        // percent, with one left at 100.
        set_step_end(progress, 100 / quarter_power(static_cast<std::int64_t>(pyramid.size()) - 1));
        dib_ptr finer = std::move(pyramid.back());
        pyramid.pop_back();
        // After the pop, the size equals the index of the level just taken, which selects the same
        // weighting as in the build.
        out = rebuild_step(*out, std::move(finer), pyramid.size(), progress);
    }
    return out;
}

void alpha_view(i_dib& dib)
{
    const pen_handle pen = dib.create_pen();
    for (std::int32_t y = 0; y < dib.height(); ++y)
    {
        pen->move_to(0, y);
        for (std::int32_t x = 0; x < dib.width(); ++x, pen->next())
        {
            const std::int32_t a = pen->get_byte4()[3];
            // Alpha 128 shows as red 64, green 128; alpha 255 as red 254, green 255. Only alpha 0
            // shows blue, so fully empty pixels stand out from nearly empty ones.
            pen->set_byte4({static_cast<std::uint8_t>((a * a + 128) / 256), static_cast<std::uint8_t>(a),
                            static_cast<std::uint8_t>(a == 0 ? 255 : 0), 255});
        }
    }
}

dib_ptr pyramid_montage(const dib_pyramid& pyramid)
{
    if (pyramid.empty())
        return dib_ptr();
    const std::size_t n = pyramid.size();
    // Room for n rebuilt images at full width plus every level twice, once as colour and once as
    // alpha. Levels 100 and 50 wide need 200 + 300 = 500.
    std::int64_t width = static_cast<std::int64_t>(n) * pyramid[0]->width();
    std::int32_t height = 0;
    for (const dib_ptr& level : pyramid)
    {
        width += 2 * std::int64_t{level->width()};
        height = std::max(height, level->height());
    }
    dib_ptr montage = pyramid[0]->create_same_kind(static_cast<std::int32_t>(width), height);
    std::int32_t x = 0;
    const auto place = [&](i_dib& image) {
        copy_dib(image, *montage, x, 0, nullptr);
        x += image.width();
    };
    for (const dib_ptr& level : pyramid)
        place(*level);
    for (const dib_ptr& level : pyramid)
    {
        // alpha_view overwrites its image, so it gets a copy and the pyramid stays intact.
        dib_ptr view = level->clone();
        alpha_view(*view);
        place(*view);
    }
    dib_ptr rebuilt = pyramid[n - 1]->clone();
    place(*expand_to(rebuilt, pyramid, n - 1));
    // rebuilt stays at the size of its own level for the next step; only the copy placed in the
    // montage is expanded to full size.
    for (std::size_t level = n - 1; level-- > 0;)
    {
        rebuilt = rebuild_step(*rebuilt, pyramid[level]->clone(), level, nullptr);
        place(*expand_to(rebuilt, pyramid, level));
    }
    return montage;
}
}
