// Seam search: the seam region, the error and distance terms, the cut and its coarse-to-fine
// form, and a pair whose only cheap path is a winding corridor.
#include "DibTestSupport.h"
#include "ml_seam_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
using namespace seamweave;
using seamweave_test::pixel_at;

// Sets the seam labels {R, G, B, A} of one pixel.
void label(i_dib& e, std::int32_t x, std::int32_t y, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    seam_pixel::set(pixel_at(e, x, y), r, g, b, a);
}

TEST(SeamSearch, RegionMarginGrowsWithTheArea)
{
    // Rectangles have inclusive edges, so {0, 0, 99, 99} is 100 x 100 pixels.
    struct region_case
    {
        dib_rect zone;
        dib_rect both;
        dib_rect expected;
    };
    const dib_rect wide{-5000, -5000, 5000, 5000};
    // The margin starts at 3 and doubles while the area, quartered at each step, stays above the
    // third argument. A 400 x 400 zone has 160000 pixels, above 81920, so 3 becomes 6; its
    // quarter, 40000, is below, and the doubling stops.
    const region_case cases[] = {
        // 500000 > 81920, 125000 > 81920, 31250: margins 3, 6, 12.
        {{0, 0, 999, 499}, wide, {-12, -12, 1011, 511}},
        {{0, 0, 99, 99}, wide, {-3, -3, 102, 102}},
        {{0, 0, 399, 399}, wide, {-6, -6, 405, 405}},
        // The union clips the margin.
        {{0, 0, 999, 499}, {0, -2, 1005, 499}, {0, -2, 1005, 499}},
    };
    for (const region_case& c : cases)
        EXPECT_EQ(seam_search_region(c.zone, c.both, 81920), c.expected);
    // With a margin of 12 the region has 1024 * 524 = 536576 pixels, more than 4 * 81920 = 327680.
    // The limit steers the choice of the margin and does not cap the size of the region that comes
    // back.
    const dib_rect seam = seam_search_region(cases[0].zone, wide, 81920);
    EXPECT_EQ(seam.width(), 1024);
    EXPECT_EQ(seam.height(), 524);
    EXPECT_GT(std::int64_t{seam.width()} * seam.height(), 4 * 81920);
}

TEST(SeamSearch, ErrorOfTheDocumentedColours)
{
    for (const std::int32_t hi_pass_level : {0, 4})
    {
        dib_ptr d1(new dib_rgba8(3, 3));
        dib_ptr d2(new dib_rgba8(3, 3));
        seamweave_test::fill(*d1, 50, 100, 200, 255);
        seamweave_test::fill(*d2, 50, 110, 190, 255);
        const dib_ptr e(new dib_rgba8(3, 3));
        blend_params options;
        options.hi_pass_level = hi_pass_level;
        // The return value is the number of undecided pixels. Both images are opaque in all 3 x 3
        // places, so it is 9.
        EXPECT_EQ(build_seam_error(d1, d2, e, options, nullptr), 9);
        const std::uint8_t* p = pixel_at(*e, 1, 1);
        // Flat images high-pass to equal 127s: only the direct error, 10, is left.
        EXPECT_EQ(p[seam_pixel::red], hi_pass_level == 0 ? 13 : 8);
        EXPECT_TRUE(seam_pixel::undecided(p));
    }
}

TEST(SeamSearch, LabelsOfPixelsOneImageCovers)
{
    dib_ptr d1(new dib_rgba8(3, 1));
    dib_ptr d2(new dib_rgba8(3, 1));
    seamweave_test::fill(*d1, 0, 0, 40, 255);
    seamweave_test::fill(*d2, 0, 0, 0, 255);
    // Alpha 0 means that the image does not cover the pixel. A is missing at x = 2 and B at x = 0,
    // which leaves x = 1 as the one place where the two compete.
    pixel_at(*d1, 2, 0)[3] = 0;
    pixel_at(*d2, 0, 0)[3] = 0;
    const dib_ptr e(new dib_rgba8(3, 1));
    blend_params options;
    options.hi_pass_level = 0;
    EXPECT_EQ(build_seam_error(d1, d2, e, options, nullptr), 1);
    EXPECT_TRUE(seam_pixel::only_a(pixel_at(*e, 0, 0)));
    EXPECT_TRUE(seam_pixel::undecided(pixel_at(*e, 1, 0)));
    EXPECT_TRUE(seam_pixel::only_b(pixel_at(*e, 2, 0)));
}

TEST(SeamSearch, DistanceTermOfTheDocumentedValues)
{
    blend_params options;  // DER 0.25, DEC 24/255
    // Scaled by inv, the distances 2, 10 and 20 become 0.1, 0.5 and 1. At 1 the error is lowered
    // by the full DER, 100 * (1 - 0.25) = 75, while close to a decided pixel it is raised.
    const float inv = 1.0f / 20.0f;
    EXPECT_EQ(distance_raised_error(100, 2, inv, options), 107);
    EXPECT_EQ(distance_raised_error(100, 10, inv, options), 78);
    EXPECT_EQ(distance_raised_error(100, 20, inv, options), 75);
    EXPECT_EQ(distance_raised_error(250, 0, inv, options), 255);
}

TEST(SeamSearch, DistanceMapCountsStepsToTheNearestDecidedPixel)
{
    dib_rgba8 e(7, 3);
    // Green and blue both at 32 mark an undecided pixel. Green 255 with blue 0 stands for A, green
    // 0 with blue 255 for B, and red carries the error.
    seamweave_test::fill(e, 32, 32, 0, 255);  // undecided
    for (std::int32_t y = 0; y < 3; ++y)
    {
        label(e, 0, y, 255, 255, 0, 255);
        label(e, 6, y, 255, 0, 255, 255);
    }
    const std::vector<std::int32_t> map = seam_distance_map(e, nullptr);
    // A step sideways counts 2. Column 3 is three steps from both decided columns, hence 6.
    const std::int32_t expected[] = {0, 2, 4, 6, 4, 2, 0};
    // The map has a border one cell wide, so a row of 7 pixels takes 9 cells and pixel (0, 0) sits
    // at index 10.
    for (std::int32_t y = 0; y < 3; ++y)
        for (std::int32_t x = 0; x < 7; ++x)
            EXPECT_EQ(map[static_cast<std::size_t>((y + 1) * 9 + x + 1)], expected[x]) << x << "," << y;
    // A border cell holds 0 as a decided pixel does, yet it is no target for the distance: pixel
    // (3, 0) lies next to the border and still expects 6.
    EXPECT_EQ(map[0], 0);
}

TEST(SeamSearch, NoUndecidedPixelLeavesTheErrorAlone)
{
    dib_rgba8 e(4, 2);
    seamweave_test::fill(e, 0, 255, 77, 255);
    const std::vector<std::uint8_t> before = seamweave_test::raw_rows(e);
    add_distance_error(e, blend_params(), nullptr);
    EXPECT_EQ(seamweave_test::raw_rows(e), before);
}

TEST(SeamSearch, CutOfSmallRegions)
{
    struct cut_case
    {
        const char* name;
        // Per pixel: 'a' only A, 'b' only B, 'u' undecided (error in the digit after it).
        std::vector<std::string> rows;
        std::string expected;  // 'a' or 'b' per pixel, row-major
    };
    const cut_case cases[] = {
        // Touching both images gives net zero; with nothing else it goes to B.
        {"net-zero pixel", {"a u0b"}, "abb"},
        {"no neighbour of either image", {"u0u0u0"}, "bbb"},
        // The cheap column (error 0) carries the cut.
        {"cheap column", {"au9u0u0u9b", "au9u0u0u9b"}, "aaabbbaaabbb"},
    };
    for (const cut_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<std::pair<char, int>>> pixels;
        for (const std::string& row : c.rows)
        {
            pixels.emplace_back();
            // One pass reads one pixel, not one character, because a 'u' also uses up its digit:
            // the ten characters of "au9u0u0u9b" make six pixels.
            for (std::size_t i = 0; i < row.size(); ++i)
            {
                if (row[i] == ' ')
                    continue;
                // The factor 25 turns the digit 9 into 225, which still fits the red byte.
                const int error = row[i] == 'u' ? (row[i + 1] - '0') * 25 : 255;
                pixels.back().push_back({row[i], error});
                if (row[i] == 'u')
                    ++i;
            }
        }
        // The first row sets the width, so all rows of a case need the same number of pixels.
        const auto width = static_cast<std::int32_t>(pixels[0].size());
        const auto height = static_cast<std::int32_t>(pixels.size());
        const dib_ptr e(new dib_rgba8(width, height));
        for (std::int32_t y = 0; y < height; ++y)
            for (std::int32_t x = 0; x < width; ++x)
            {
                const auto [kind, error] = pixels[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
                const auto r = static_cast<std::uint8_t>(error);
                label(*e, x, y, r, kind == 'b' ? 0 : (kind == 'a' ? 255 : 32), kind == 'a' ? 0 : (kind == 'b' ? 255 : 32), 255);
            }
        // The labels become a mask in which green 255 means A. In the last case the cut runs
        // between the two columns of error 0, which gives "aaabbb" in both rows.
        const dib_ptr m = labels_to_mask(analyze_seam_region(e, nullptr), nullptr);
        std::string taken;
        for (std::int32_t y = 0; y < height; ++y)
            for (std::int32_t x = 0; x < width; ++x)
                taken += pixel_at(*m, x, y)[seam_pixel::green] == 255 ? 'a' : 'b';
        EXPECT_EQ(taken, c.expected);
    }
}

// A 16 x 16 zone: A on the left, B on the right, an undecided band between.
dib_ptr banded_zone(std::int32_t first_undecided, std::int32_t last_undecided)
{
    const dib_ptr e(new dib_rgba8(16, 16));
    for (std::int32_t y = 0; y < 16; ++y)
        for (std::int32_t x = 0; x < 16; ++x)
        {
            // The error rises by 7 a column: a band over columns 6 to 9 holds 42, 49, 56 and 63,
            // so its left side is the cheapest.
            if (x < first_undecided)
                label(*e, x, y, 255, 255, 0, 255);
            else if (x > last_undecided)
                label(*e, x, y, 255, 0, 255, 255);
            else
                label(*e, x, y, static_cast<std::uint8_t>(x * 7), 32, 32, 255);
        }
    return e;
}

std::int64_t undecided_count(i_dib& m)
{
    std::int64_t count = 0;
    for (std::int32_t y = 0; y < m.height(); ++y)
        for (std::int32_t x = 0; x < m.width(); ++x)
            count += seam_pixel::undecided(pixel_at(m, x, y));
    return count;
}

TEST(SeamSearch, CoarseToFine)
{
    blend_params options;
    {
        SCOPED_TRACE("a band that shrinks below MaxComp is cut at full size");
        // The band has 4 columns of 16 rows, the 64 undecided pixels passed as the second
        // argument. That is above 40, which brings the coarse step into play.
        options.max_comp = 40;
        const dib_ptr m = cut_seam_coarse_to_fine(banded_zone(6, 9), 64, options, nullptr);
        EXPECT_EQ(undecided_count(*m), 0);
        for (std::int32_t y = 0; y < 16; ++y)
        {
            EXPECT_TRUE(seam_pixel::only_a(pixel_at(*m, 0, y)));
            EXPECT_TRUE(seam_pixel::only_b(pixel_at(*m, 15, y)));
        }
    }
    {
        SCOPED_TRACE("a band that does not shrink keeps the coarse labels");
        options.max_comp = 4;
        const dib_ptr m = cut_seam_coarse_to_fine(banded_zone(7, 8), 32, options, nullptr);
        const std::int64_t left = undecided_count(*m);
        // The band of 2 columns and 16 rows starts with 32 undecided pixels, and at least that
        // many are still open in the result.
        EXPECT_GE(left, 32);
        // Those open pixels are settled here, since a mask must give each pixel to one of the
        // images.
        const dib_ptr mask = labels_to_mask(m, nullptr);
        EXPECT_EQ(undecided_count(*mask), 0);
    }
}

// A pair that differs everywhere in the common zone but along a winding corridor.
TEST(SeamSearch, SeamFollowsTheZeroErrorCorridor)
{
    constexpr std::int32_t width = 150;
    constexpr std::int32_t height = 120;
    constexpr std::int32_t xoff = 50;
    // The centre swings between columns 75 and 125, so the corridor stays inside the common
    // columns 50 to 149. It shifts by about 25 / 12 = 2.1 columns a row at most, less than its
    // width of 5, so neighbouring rows overlap and the free path has no break.
    const auto corridor_x = [](std::int32_t y) { return 100 + static_cast<std::int32_t>(std::lround(25 * std::sin(y / 12.0))); };
    const auto in_corridor = [&](std::int32_t x, std::int32_t y) { return std::abs(x - corridor_x(y)) <= 2; };
    dib_rgba8 a(width, height), b(width, height);
    std::mt19937 generator(7);
    std::uniform_int_distribution<int> byte(0, 255);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
        {
            std::uint8_t* pa = pixel_at(a, x, y);
            for (int c = 0; c < 3; ++c)
                pa[c] = static_cast<std::uint8_t>(byte(generator));
            pa[3] = 255;
            std::uint8_t* pb = pixel_at(b, x, y);
            for (int c = 0; c < 3; ++c)
                pb[c] = static_cast<std::uint8_t>(byte(generator));
            pb[3] = 255;
        }
    // Where both cover the corridor they agree.
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = xoff; x < width; ++x)
            if (in_corridor(x, y))
                std::copy(pixel_at(a, x, y), pixel_at(a, x, y) + 4, pixel_at(b, x - xoff, y));
    const dib_rect bbox{xoff, 0, width - 1, height - 1};
    const dib_rect aligned{0, 0, width + xoff - 1, height - 1};
    const dib_ptr mask = search_seam_mask(a, b, xoff, 0, bbox, aligned, blend_params(), nullptr);
    ASSERT_EQ(mask->width(), aligned.width());
    const auto takes_a = [&](std::int32_t x, std::int32_t y) { return pixel_at(*mask, x, y)[seam_pixel::green] == 255; };
    std::int64_t transitions = 0;
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x + 1 < aligned.width(); ++x)
        {
            const bool right = takes_a(x, y) != takes_a(x + 1, y);
            const bool down = y + 1 < height && takes_a(x, y) != takes_a(x, y + 1);
            if (right || down)
            {
                ++transitions;
                // Either pixel of the pair may lie in the corridor, because a cut along its left
                // edge has the left pixel just outside.
                EXPECT_TRUE(in_corridor(x, y) || in_corridor(x + 1, y)) << "transition at " << x << "," << y;
            }
        }
    // Each row begins in columns that a alone covers and ends in columns that b alone covers, so
    // it changes hands at least once.
    EXPECT_GE(transitions, height);
    EXPECT_TRUE(takes_a(0, 0));
    EXPECT_FALSE(takes_a(aligned.width() - 1, 0));
}
}
