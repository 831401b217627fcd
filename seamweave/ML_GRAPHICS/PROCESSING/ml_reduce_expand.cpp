// Halving and doubling of DIBs for the pyramids: the 8-bit forms in 8.24 fixed point with
// fixed rounding, the float forms in 32-bit floats; doubling may form the Laplacian
// difference or sum with a target.
#include "ml_locked_row.h"
#include "ml_progress.h"
#include "ml_region_filters.h"

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace seamweave
{
namespace
{
// Resizes images by a factor of two, weighting colours by alpha so that transparent pixels do not
// bleed into opaque ones. reduce_dib folds each 2 x 2 block into one pixel. expand_dib goes the
// other way: expand_rows blends two source rows into column sums, then pairs neighbouring sums
// into output pixels through an expand_row_maker chosen by pixel kind and by whether alpha
// weighting is wanted. The doubled row is either stored or combined with a target row, and a
// difference step is undone by a sum step given the same source and weighting.
constexpr std::int64_t one_24 = std::int64_t{1} << 24;
constexpr std::int64_t half_24 = std::int64_t{1} << 23;

bool is_float(const i_dib& dib)
{
    return dib.bits_per_pixel() > 32;
}

// Only 4-byte and float pixels carry the alpha these operations weight by.
void check_four_channels(const i_dib& dib)
{
    // Both public functions call this before touching rows, since the row code steps by four
    // channels and picks bytes or floats from the bit depth alone.
    if (dib.bits_per_pixel() != 32 && dib.bits_per_pixel() != 128)
        throw std::runtime_error(std::string("Unsupported ColorModel") + region_filters_unit_path);
}

using pixel_bytes = std::array<std::int64_t, 4>;
using pixel_floats = std::array<float, 4>;

void reduce_pixel(const std::uint8_t* const (&p)[4], std::uint8_t* out)
{
    const std::int64_t s = std::int64_t{p[0][3]} + p[1][3] + p[2][3] + p[3][3];
    if (s == 0)
    {
        std::fill(out, out + 4, std::uint8_t{0});
        return;
    }
    // Four opaque pixels (4 * 255 = 1020) need no weighting, so a plain rounded mean is enough.
    if (s == 1020)
    {
        for (int c = 0; c < 3; ++c)
            out[c] = static_cast<std::uint8_t>((std::int64_t{p[0][c]} + p[1][c] + p[2][c] + p[3][c] + 2) / 4);
        out[3] = 255;
        return;
    }
    // m is 1 / s in 8.24 form, rounded, which replaces three divisions by one. Two opaque pixels
    // of 100 and 200 beside two transparent ones give s = 510, m = 32897 and a weighted sum of
    // 76500, so the colour is 150.
    const std::int64_t m = (one_24 + (s + 1) / 2) / s;
    for (int c = 0; c < 3; ++c)
    {
        std::int64_t weighted = 0;
        for (int k = 0; k < 4; ++k)
            weighted += std::int64_t{p[k][c]} * p[k][3];
        out[c] = static_cast<std::uint8_t>((m * weighted + half_24) >> 24);
    }
    // Transparent pixels leave the colour alone but still count among the four here, so s = 510
    // gives an alpha of 128.
    out[3] = static_cast<std::uint8_t>((s + 2) / 4);
}

void reduce_pixel(const float* const (&p)[4], float* out)
{
    const float s = p[0][3] + p[1][3] + p[2][3] + p[3][3];
    // Written as a negation so that a NaN sum also ends in zeros rather than in the division.
    if (!(s > 0))
    {
        std::fill(out, out + 4, 0.0f);
        return;
    }
    for (int c = 0; c < 3; ++c)
        out[c] = (p[0][c] * p[0][3] + p[1][c] * p[1][3] + p[2][c] * p[2][3] + p[3][c] * p[3][3]) / s;
    out[3] = s * 0.25f;
}

template <typename Channel>
void reduce_rows(i_dib& src, i_dib& dst, i_progress* progress)
{
    const std::int32_t w = src.width();
    const std::int32_t h = src.height();
    // Pixels beyond an odd edge read as transparent zeros.
    const std::vector<Channel> zero_row(static_cast<std::size_t>(w + 1) * 4, Channel{});
    for (std::int32_t i = 0; i < dst.height(); ++i)
    {
        const locked_row top(src, 2 * i);
        // With an odd height the last output row has no second source row; lower then stays on the
        // zero row and no lock is taken beyond the image.
        const bool has_bottom = 2 * i + 1 < h;
        const Channel* upper = top.as<Channel>();
        const Channel* lower = zero_row.data();
        std::unique_ptr<locked_row> bottom;
        if (has_bottom)
        {
            bottom = std::make_unique<locked_row>(src, 2 * i + 1);
            lower = bottom->as<Channel>();
        }
        const locked_row out(dst, i);
        Channel* target = out.as<Channel>();
        for (std::int32_t j = 0; j < dst.width(); ++j)
        {
            const bool has_right = 2 * j + 1 < w;
            const Channel* zero = zero_row.data();
            // The order is upper left, upper right, lower left, lower right. Zeros past an odd
            // edge lower the alpha only: two opaque edge pixels keep their colour and get alpha
            // 128, and a lone opaque corner gets 64.
            const Channel* const block[4] = {upper + 8 * j, has_right ? upper + 8 * j + 4 : zero, lower + 8 * j,
                                             has_right && has_bottom ? lower + 8 * j + 4 : zero};
            reduce_pixel(block, target + 4 * j);
        }
        if ((i + 1) % 16 == 0)
            set_position(progress, (i + 1) * 100.0 / dst.height());
    }
}

// The vertical sums of one output row and the horizontal pairing of their columns.
template <typename Channel, typename Sum>
struct expand_row_maker
{
    virtual ~expand_row_maker() = default;
    // Column j's sum from the near row (weight 3) and the far row (weight 1).
    virtual void vertical(const Channel* near, const Channel* far, std::vector<Sum>& sums) const = 0;
    // The output pixel from column p (weight 3) and column q (weight 1); p = q at the ends.
    virtual void horizontal(const Sum& p, const Sum& q, bool single_column, Channel* out) const = 0;
};

using sum8 = std::array<std::int64_t, 5>;  // four channel sums, and the alpha weight A
using sumf = std::array<float, 5>;

// Treats alpha like any other channel, so colours of transparent pixels take part too. The fifth
// sum stays unused.
struct plain8 final : expand_row_maker<std::uint8_t, sum8>
{
    void vertical(const std::uint8_t* near, const std::uint8_t* far, std::vector<sum8>& sums) const override
    {
        for (std::size_t j = 0; j < sums.size(); ++j)
            for (std::size_t c = 0; c < 4; ++c)
                sums[j][c] = 3 * std::int64_t{near[4 * j + c]} + far[4 * j + c];
    }
    void horizontal(const sum8& p, const sum8& q, bool single_column, std::uint8_t* out) const override
    {
        // The vertical sums carry a factor of 4 and the 3 : 1 pairing another 4, hence 16, or just
        // 4 for a single column. The division truncates: a flat area of 100 gives sums of 400 and
        // (1200 + 400) / 16 = 100, while a total of 1599 gives 99.
        for (std::size_t c = 0; c < 4; ++c)
            out[c] = static_cast<std::uint8_t>(single_column ? p[c] / 4 : (3 * p[c] + q[c]) / 16);
    }
};

// Sums colour times alpha in slots 0 to 2 and the alpha weights in slot 4; slot 3 is not written.
// The flag for a single column can be ignored because the colour is divided by the same weights it
// was summed with.
struct weighted8 final : expand_row_maker<std::uint8_t, sum8>
{
    void vertical(const std::uint8_t* near, const std::uint8_t* far, std::vector<sum8>& sums) const override
    {
        for (std::size_t j = 0; j < sums.size(); ++j)
        {
            const std::int64_t near_alpha = near[4 * j + 3];
            const std::int64_t far_alpha = far[4 * j + 3];
            for (std::size_t c = 0; c < 3; ++c)
                sums[j][c] = 3 * near[4 * j + c] * near_alpha + far[4 * j + c] * far_alpha;
            sums[j][4] = 3 * near_alpha + far_alpha;
        }
    }
    void horizontal(const sum8& p, const sum8& q, bool, std::uint8_t* out) const override
    {
        const std::int64_t t = 3 * p[4] + q[4];
        if (t <= 0)
        {
            std::fill(out, out + 4, std::uint8_t{0});
            return;
        }
        // 4080 is 16 * 255, the weight when all contributing pixels are opaque. The constant 4112
        // equals what the rounded division gives for it, so the branch only saves work; other
        // weights take the 8.24 reciprocal.
        const std::int64_t r = t == 4080 ? 4112 : (one_24 + (t + 1) / 2) / t;
        for (std::size_t c = 0; c < 3; ++c)
            out[c] = static_cast<std::uint8_t>((r * (3 * p[c] + q[c]) + half_24) >> 24);
        out[3] = t == 4080 ? 255 : static_cast<std::uint8_t>((t + 8) / 16);
    }
};

struct plain_float final : expand_row_maker<float, sumf>
{
    void vertical(const float* near, const float* far, std::vector<sumf>& sums) const override
    {
        for (std::size_t j = 0; j < sums.size(); ++j)
            for (std::size_t c = 0; c < 4; ++c)
                sums[j][c] = 3 * near[4 * j + c] + far[4 * j + c];
    }
    void horizontal(const sumf& p, const sumf& q, bool single_column, float* out) const override
    {
        for (std::size_t c = 0; c < 4; ++c)
            out[c] = single_column ? p[c] / 4 : (3 * p[c] + q[c]) / 16;
    }
};

struct weighted_float final : expand_row_maker<float, sumf>
{
    void vertical(const float* near, const float* far, std::vector<sumf>& sums) const override
    {
        for (std::size_t j = 0; j < sums.size(); ++j)
        {
            const float near_alpha = near[4 * j + 3];
            const float far_alpha = far[4 * j + 3];
            // The weights already add up to 1 here, unlike in the byte form, so slot 4 holds the
            // vertically blended alpha itself.
            for (std::size_t c = 0; c < 3; ++c)
                sums[j][c] = 0.25f * far_alpha * far[4 * j + c] + 0.75f * near_alpha * near[4 * j + c];
            sums[j][4] = 0.25f * far_alpha + 0.75f * near_alpha;
        }
    }
    void horizontal(const sumf& p, const sumf& q, bool, float* out) const override
    {
        const float x = 0.75f * p[4] + 0.25f * q[4];
        // A blended alpha at or below the opaque threshold, or a NaN, yields a fully zero pixel
        // and avoids dividing by a tiny x.
        if (!(x > float_opaque_alpha))
        {
            std::fill(out, out + 4, 0.0f);
            return;
        }
        // Dividing by x takes the alpha back out. A near pixel of colour 0.8 and alpha 1 over a
        // transparent far one gives sums of 0.6 and 0.75, and with equal columns the result is
        // colour 0.8 with alpha 0.75.
        for (std::size_t c = 0; c < 3; ++c)
            out[c] = (3 * p[c] + q[c]) * 0.25f / x;
        out[3] = x;
    }
};

std::uint8_t clamp_byte(std::int64_t v)
{
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 255));
}

// Combines the doubled row u with the target row where the target is opaque.
void combine(const std::uint8_t* u, std::uint8_t* target, std::int32_t width, expand_step step)
{
    for (std::int32_t x = 0; x < width; ++x, u += 4, target += 4)
        if (target[3] > 0)
            for (int c = 0; c < 3; ++c)
                target[c] = step == expand_step::difference ? clamp_byte(std::int64_t{target[c]} - u[c] + 127)
                                                            : clamp_byte(std::int64_t{u[c]} + target[c] - 127);
}

void combine(const float* u, float* target, std::int32_t width, expand_step step)
{
    // Here 0.5 marks no difference and nothing is clamped, so 0.8 against 0.7 is stored as 0.6 and
    // returns as 0.8 up to float rounding.
    for (std::int32_t x = 0; x < width; ++x, u += 4, target += 4)
        if (target[3] > 0.0f)
            for (int c = 0; c < 3; ++c)
                target[c] = step == expand_step::difference ? 0.5f - u[c] + target[c] : u[c] - 0.5f + target[c];
}

template <typename Channel, typename Sum>
void expand_rows(i_dib& src, i_dib& dst, const expand_row_maker<Channel, Sum>& maker, expand_step step,
                 i_progress* progress)
{
    const std::int32_t width = dst.width();
    const std::int32_t height = dst.height();
    const std::int32_t columns = src.width();
    std::vector<Sum> sums(static_cast<std::size_t>(columns));
    std::vector<Channel> u(static_cast<std::size_t>(width) * 4);
    for (std::int32_t i = 0; i < height; ++i)
    {
        const std::int32_t near_index = i / 2;
        // Odd output rows lean on the next source row and even ones on the previous: row 4 uses 2
        // and 1, row 5 uses 2 and 3. At the top and bottom the clamp may make far equal to near,
        // which leaves that row's own values.
        const std::int32_t far_index = std::clamp(i % 2 ? near_index + 1 : near_index - 1, 0, src.height() - 1);
        {
            const locked_row near(src, near_index);
            const locked_row far(src, far_index);
            maker.vertical(near.as<Channel>(), far.as<Channel>(), sums);
        }
        maker.horizontal(sums[0], sums[0], true, u.data());
        for (std::int32_t j = 1; j < columns; ++j)
        {
            // Each neighbouring pair of columns fills the two output pixels between their centres.
            // For 3 columns and width 6, pixel 1 takes columns 0 and 1, pixel 2 takes 1 and 0,
            // pixel 3 takes 1 and 2, and pixel 4 takes 2 and 1.
            maker.horizontal(sums[j - 1], sums[j], false, u.data() + 4 * (2 * j - 1));
            maker.horizontal(sums[j], sums[j - 1], false, u.data() + 4 * (2 * j));
        }
        // Only an even width has a pixel past the last pair; for an odd width the loop has already
        // written the final one.
        if (width % 2 == 0)
            maker.horizontal(sums[columns - 1], sums[columns - 1], true, u.data() + 4 * (width - 1));
        const locked_row out(dst, i);
        if (step == expand_step::plain)
            std::copy(u.begin(), u.end(), out.as<Channel>());
        else
            combine(u.data(), out.as<Channel>(), width, step);
        if ((i + 1) % 16 == 0)
            set_position(progress, (i + 1) * 100.0 / height);
    }
}
}

dib_ptr reduce_dib(i_dib& src, i_progress* progress)
{
    progress_scope scope(progress, "Reducing of DIB");
    check_four_channels(src);
    // Rounding up keeps a last odd row or column, so a width of 5 becomes 3.
    dib_ptr dst = src.create_same_kind((src.width() + 1) / 2, (src.height() + 1) / 2);
    if (is_float(src))
        reduce_rows<float>(src, *dst, progress);
    else
        reduce_rows<std::uint8_t>(src, *dst, progress);
    return dst;
}

dib_ptr expand_dib(i_dib& src, std::int32_t width, std::int32_t height, dib_ptr target, bool alpha_weighted,
                   expand_step step, i_progress* progress)
{
    progress_scope scope(progress, "");
    check_four_channels(src);
    // Widths 5 and 6 both reduce to 3, so the caller has to state the size wanted. The sum is
    // formed in 64 bits so that the largest width cannot overflow, and the lower bound of 1
    // ensures that expand_rows has a first column to read.
    if (width < 1 || height < 1 || src.width() != (std::int64_t{width} + 1) / 2 ||
        src.height() != (std::int64_t{height} + 1) / 2)
        throw std::invalid_argument("expand_dib: the source is not the reduce of the requested size");
    if (!target)
    {
        if (step != expand_step::plain)
            throw std::invalid_argument("expand_dib: the difference and sum need a target");
        target = src.create_same_kind(width, height);
    }
    if (target->width() != width || target->height() != height || target->bits_per_pixel() != src.bits_per_pixel())
        throw std::invalid_argument("expand_dib: the target does not match the source");
    if (is_float(src))
    {
        if (alpha_weighted)
            expand_rows(src, *target, weighted_float(), step, progress);
        else
            expand_rows(src, *target, plain_float(), step, progress);
    }
    else if (alpha_weighted)
        expand_rows(src, *target, weighted8(), step, progress);
    else
        expand_rows(src, *target, plain8(), step, progress);
    return target;
}
}
