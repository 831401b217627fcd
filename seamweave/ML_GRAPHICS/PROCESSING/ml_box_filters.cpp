// The two box filters, O(1) per pixel for any radius through running column sums and a
// running row sum: the high-pass that the seam error compares, the low-pass that softens
// the seam mask.
#include "ml_locked_row.h"
#include "ml_progress.h"
#include "ml_region_filters.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace seamweave
{
namespace
{
// The sums of one window: three colours and the number of pixels counted. 64-bit, since
// 255 x a window of a large image leaves 32 bits.
struct box_sum
{
    std::int64_t colour[3] = {0, 0, 0};
    std::int64_t count = 0;

    // A sign of -1 takes a row or column out again, which is what lets the window slide without
    // being summed anew.
    void add(const box_sum& other, std::int64_t sign)
    {
        for (int c = 0; c < 3; ++c)
            colour[c] += sign * other.colour[c];
        count += sign * other.count;
    }
};

// What one filter makes of a pixel, given its window's sums.
using box_rule = std::uint8_t (*)(std::int64_t source, std::int64_t sum, std::int64_t count);

// The pixel's difference from its window's mean, centred on 127. A source of 200 in a window of 9
// pixels summing to 1000 gives 804 / 9 = 89, so 216; a flat area gives 127. The count must not be
// zero.
std::uint8_t high_pass_value(std::int64_t source, std::int64_t sum, std::int64_t count)
{
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>((source * count - sum + count / 2) / count + 127, 0, 255));
}

// The mean, rounded by adding half the count: a sum of 10 over 4 pixels gives 12 / 4 = 3. The
// source is ignored.
std::uint8_t low_pass_value(std::int64_t, std::int64_t sum, std::int64_t count)
{
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>((sum + count / 2) / count, 0, 255));
}

class box_filter
{
public:
    // A negative radius counts as 0, where the window is the pixel alone. m_columns is sized from
    // m_width, so m_width must stay declared before it.
    box_filter(i_dib& src, i_dib& dst, std::int64_t radius, i_progress* progress)
        : m_src(src),
          m_dst(dst),
          m_radius(std::max<std::int64_t>(radius, 0)),
          m_width(src.width()),
          m_height(src.height()),
          m_pixel_bytes(src.bits_per_pixel() / 8),
          m_columns(static_cast<std::size_t>(m_width)),
          m_progress(progress)
    {
    }

    // Slides the window down the image. With radius 2, row 3 adds row 5 and drops row 0, leaving
    // rows 1 .. 5. Near the top and bottom fewer rows are counted, and the count shrinks with
    // them. A row is read again when it leaves, after the target's same row was written, so src
    // and dst must be different images.
    void run(box_rule rule)
    {
        std::int64_t rows_added = 0;
        const std::int64_t first_rows = std::min<std::int64_t>(m_radius, m_height);
        for (std::int64_t y = 0; y < first_rows; ++y)
            add_row(y, 1, rows_added);
        for (std::int64_t y = 0; y < m_height; ++y)
        {
            if (y + m_radius < m_height)
                add_row(y + m_radius, 1, rows_added);
            if (y - m_radius - 1 >= 0)
                add_row(y - m_radius - 1, -1, rows_added);
            filter_row(static_cast<std::int32_t>(y), rule);
        }
    }

private:
    // Fully transparent pixels stay out of both the sum and the count, so they do not pull the
    // mean; a partly transparent pixel weighs as much as an opaque one.
    bool counted(const std::uint8_t* pixel) const { return m_pixel_bytes == 3 || pixel[3] != 0; }

    void add_row(std::int64_t y, std::int64_t sign, std::int64_t& rows_added)
    {
        const locked_row row(m_src, static_cast<std::int32_t>(y));
        const std::uint8_t* pixel = row.bytes();
        for (std::size_t x = 0; x < m_columns.size(); ++x, pixel += m_pixel_bytes)
            if (counted(pixel))
            {
                box_sum one;
                for (int c = 0; c < 3; ++c)
                    one.colour[c] = pixel[c];
                one.count = 1;
                m_columns[x].add(one, sign);
            }
        // Only rows that enter the window advance the progress, and only every sixteenth of them
        // reports.
        if (sign > 0 && ++rows_added % 16 == 0)
            set_position(m_progress, static_cast<double>(rows_added) * 100.0 / static_cast<double>(m_radius + m_height));
    }

    void filter_row(std::int32_t y, box_rule rule)
    {
        const locked_row from(m_src, y);
        const locked_row to(m_dst, y);
        box_sum window;
        const std::int64_t first_columns = std::min<std::int64_t>(m_radius, m_width);
        // The window starts anew in each row, from the columns left of where the loop adds its
        // first one. With radius 1, x = 2 then adds column 3 and drops column 0, leaving 1 .. 3.
        for (std::int64_t x = 0; x < first_columns; ++x)
            window.add(m_columns[static_cast<std::size_t>(x)], 1);
        for (std::int64_t x = 0; x < m_width; ++x)
        {
            if (x + m_radius < m_width)
                window.add(m_columns[static_cast<std::size_t>(x + m_radius)], 1);
            if (x - m_radius - 1 >= 0)
                window.add(m_columns[static_cast<std::size_t>(x - m_radius - 1)], -1);
            const std::uint8_t* source = from.bytes() + x * m_pixel_bytes;
            std::uint8_t* target = to.bytes() + x * m_pixel_bytes;
            const bool blank = m_pixel_bytes == 4 && source[3] == 0;
            // A transparent pixel is blanked even when its window counts nothing, so that no
            // colour survives under alpha 0 whatever the radius.
            if (window.count <= 0 && !blank)
                continue;
            // A blank pixel bypasses the rule, which would otherwise divide by a count of 0 where
            // the whole window is transparent.
            for (int c = 0; c < 3; ++c)
                target[c] = blank ? 0 : rule(source[c], window.colour[c], window.count);
            if (m_pixel_bytes == 4)
                target[3] = source[3];
        }
    }

    i_dib& m_src;
    i_dib& m_dst;
    std::int64_t m_radius;
    std::int64_t m_width;
    std::int64_t m_height;
    std::int64_t m_pixel_bytes;
    // While row y is filtered, entry x holds the sums of column x over rows y - radius .. y +
    // radius, cut at the image's edges.
    std::vector<box_sum> m_columns;
    i_progress* m_progress;
};

void run_box_filter(i_dib& src, i_dib& dst, std::int64_t radius, i_progress* progress, box_rule rule)
{
    check_color_models(src, dst);
    // The filter reads each colour as one byte, so deeper pixels are refused.
    if (src.bits_per_pixel() > 32)
        throw std::runtime_error(std::string("Unsupported ColorModel") + region_filters_unit_path);
    // The target is walked with the source's width and height, so a smaller one would be written
    // past its end.
    if (src.width() != dst.width() || src.height() != dst.height())
        throw std::invalid_argument("box filter: source and target differ in size");
    box_filter(src, dst, radius, progress).run(rule);
}
}

void high_pass_filter(i_dib& src, i_dib& dst, std::int64_t radius, i_progress* progress)
{
    progress_scope scope(progress, "High Pass filtration");
    run_box_filter(src, dst, radius, progress, high_pass_value);
}

void low_pass_filter(i_dib& src, i_dib& dst, std::int64_t radius, i_progress* progress)
{
    progress_scope scope(progress, "Low Pass filtration");
    run_box_filter(src, dst, radius, progress, low_pass_value);
}
}
