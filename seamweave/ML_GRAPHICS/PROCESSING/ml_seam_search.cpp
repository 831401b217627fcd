// The seam search of one pair: the seam region around the common zone, its 8-bit copies
// (halved when large), the core search, and the borders of the aligned region.
#include "ml_debug_output.h"
#include "ml_locked_row.h"
#include "ml_pen.h"
#include "ml_progress.h"
#include "ml_region_filters.h"
#include "ml_seam_search.h"

#include <algorithm>

namespace seamweave
{
namespace
{
using namespace seam_pixel;

dib_rect moved(const dib_rect& r, std::int32_t dx, std::int32_t dy)
{
    return {r.x0 + dx, r.y0 + dy, r.x1 + dx, r.y1 + dy};
}

// Paints {255, g, b, 255} where the image (moved by dx, dy) is opaque inside aligned.
void paint_opaque(i_dib& image, std::int32_t dx, std::int32_t dy, i_dib& n, const dib_rect& aligned,
                  std::uint8_t g, std::uint8_t b)
{
    // Rectangles here include their last row and column, as the loops below do. Both are in the
    // coordinates of aligned, so dx and dy come off again for the pen and aligned's origin for n.
    const dib_rect t = intersection(moved(full_rect(image), dx, dy), aligned);
    if (t.empty())
        return;
    const pen_handle pen = image.create_pen();
    for (std::int32_t y = t.y0; y <= t.y1; ++y)
    {
        const locked_row row(n, y - aligned.y0);
        pen->move_to(t.x0 - dx, y - dy);
        for (std::int32_t x = t.x0; x <= t.x1; ++x, pen->next())
            if (pen->get_byte4()[3] > 0)
                set(row.bytes() + 4 * (x - aligned.x0), 255, g, b, 255);
    }
}
}

dib_rect seam_search_region(const dib_rect& r, const dib_rect& both, std::int64_t max_comp)
{
    std::int64_t area = std::int64_t{r.width()} * r.height();
    // The margin doubles with each halving of the image, so about 3 pixels remain at the reduced
    // size. An area of 12000000 with max_comp 1000000 goes to 3000000, then 750000, giving a
    // margin of 12. It is then clipped to the zone of both images.
    std::int64_t margin = 3;
    while (area > max_comp)
    {
        area /= 4;
        margin *= 2;
    }
    return {static_cast<std::int32_t>(std::max<std::int64_t>(r.x0 - margin, both.x0)),
            static_cast<std::int32_t>(std::max<std::int64_t>(r.y0 - margin, both.y0)),
            static_cast<std::int32_t>(std::min<std::int64_t>(r.x1 + margin, both.x1)),
            static_cast<std::int32_t>(std::min<std::int64_t>(r.y1 + margin, both.y1))};
}

void dump_seam_image(const blend_params& options, const std::string& name, const dib_ptr& dib)
{
    if (options.seam_verbose)
        dump_dib(options.prefix(), name, ".png", dib);
}

void add_borders(i_dib& a, i_dib& b, std::int32_t xoff, std::int32_t yoff, i_dib& n, const dib_rect& aligned,
                 i_progress* progress)
{
    progress_scope scope(progress, " Add Borders");
    set_step_end(progress, 50);
    // The second image is painted last, so where both are opaque its label stays until
    // search_seam_mask copies the seam mask over it.
    paint_opaque(a, 0, 0, n, aligned, 255, 0);
    set_step_end(progress, 100);
    paint_opaque(b, xoff, yoff, n, aligned, 0, 255);
}

dib_ptr search_seam_core(dib_ptr d1, dib_ptr d2, const blend_params& options, i_progress* progress)
{
    progress_scope scope(progress, "Searching of seam mask");
    dib_ptr e = d1->create_same_kind(d1->width(), d1->height());
    set_step_end(progress, 40);
    // This must come first: it writes the labels that add_distance_error and the cut rely on, and
    // its count of pixels covered by both decides how the cut is made.
    const std::int64_t count = build_seam_error(d1, d2, e, options, progress);
    // Only the error image is needed from here on, so these references go before the graph, which
    // takes far more memory per pixel, is built.
    d1 = dib_ptr();
    d2 = dib_ptr();
    dump_seam_image(options, "DBG_06_SeamError", e);
    set_step_end(progress, 56);
    add_distance_error(*e, options, progress);
    dump_seam_image(options, "DBG_07_SeamError_Plus_DistanceError", e);
    set_step_end(progress, 96);
    // Within max_comp the graph is solved at once at full size; above that the coarse cut keeps
    // its size bounded.
    dib_ptr m = count > options.max_comp ? cut_seam_coarse_to_fine(std::move(e), count, options, progress)
                                         : analyze_seam_region(std::move(e), progress);
    set_step_end(progress, 100);
    m = labels_to_mask(std::move(m), progress);
    dump_seam_image(options, "DBG_09_SeamError_AlphaMask", m);
    return m;
}

dib_ptr search_seam_mask(i_dib& a, i_dib& b, std::int32_t xoff, std::int32_t yoff, const dib_rect& bbox,
                         const dib_rect& aligned, const blend_params& options, i_progress* progress)
{
    progress_scope scope(progress, "Searching of seam mask");
    const dib_rect b_moved = moved(full_rect(b), xoff, yoff);
    // The common zone inside bbox, in the coordinates of a; b's pixels lie at their own position
    // plus xoff, yoff.
    const dib_rect r = intersection(intersection(full_rect(a), b_moved), bbox);
    dib_rect both = full_rect(a);
    unite(both, b_moved);
    const dib_rect seam = seam_search_region(r, both, options.max_comp);
    const std::int32_t width = seam.width();
    const std::int32_t height = seam.height();
    set_step_end(progress, 6);
    dib_ptr d1(new dib_rgba8(width, height));
    // The negative offset moves the seam region's corner to 0, 0. The copy of b uses the same
    // corner plus its own offset, so equal positions in d1 and d2 show the same place.
    copy_dib(a, *d1, -seam.x0, -seam.y0, progress);
    dump_seam_image(options, "DBG_01_BestSeamDIB_1", d1);
    set_step_end(progress, 12);
    dib_ptr d2(new dib_rgba8(width, height));
    copy_dib(b, *d2, xoff - seam.x0, yoff - seam.y0, progress);
    dump_seam_image(options, "DBG_01_BestSeamDIB_2", d2);
    // With max_comp 1000000, a region of 5000000 pixels is halved to about 1250000 before the
    // search; one of 4000000 is not.
    const bool halved = std::int64_t{width} * height > 4 * std::int64_t{options.max_comp};
    if (halved)
    {
        set_step_end(progress, 20);
        d1 = reduce_dib(*d1, progress);
        set_step_end(progress, 28);
        d2 = reduce_dib(*d2, progress);
    }
    set_step_end(progress, 70);
    // The copies are moved in, so search_seam_core holds these references and can drop them early.
    dib_ptr m = search_seam_core(std::move(d1), std::move(d2), options, progress);
    set_step_end(progress, 80);
    if (halved)
        m = expand_dib(*m, width, height, dib_ptr(), false, expand_step::plain, progress);
    // When the region already matches the requested one, there is nothing around it to fill in.
    if (seam == aligned)
        return m;
    dib_ptr n = m->create_same_kind(aligned.width(), aligned.height());
    set_step_end(progress, 95);
    add_borders(a, b, xoff, yoff, *n, aligned, progress);
    set_step_end(progress, 100);
    // Copied after the borders so that the cut replaces the plain coverage labels inside the seam
    // region, while the borders remain outside it.
    copy_dib(*m, *n, seam.x0 - aligned.x0, seam.y0 - aligned.y0, progress);
    return n;
}
}
