// Pyramid blending: level count and aligned region, build and collapse in both pixel forms,
// the weighted blend's coverage rules, and pairs of mixed kinds.
#include "DibTestSupport.h"
#include "ml_pen.h"
#include "ml_pyramid_blend.h"
#include "ml_region_filters.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace seamweave;
using seamweave_test::pixel_at;

// Both outputs of align_blend_region are checked together, the level count and the region grown to
// suit it. The right and bottom edges of a rectangle are inclusive, so {100, 50, 199, 149} is 100
// x 100 pixels.
TEST(PyramidBlend, LevelCountAndAlignedRegion)
{
    struct align_case
    {
        const char* name;
        dib_rect region;
        dib_rect both;
        std::int32_t min_size;
        std::int32_t levels;
        dib_rect aligned;
    };
    // In the first row 6 levels go with a step of 2^5 = 32: the left edge moves from 100 to 68,
    // and 68 to 199 + 32 = 231 is 164 wide, which rounds up to 192 = 6 x 32 and so ends at 259.
    // With 1 level the step is 1 and each side grows by one pixel. In the last two rows the second
    // rectangle stops the growth.
    const align_case cases[] = {
        {"100 x 100 with MinSize 4", {100, 50, 199, 149}, {0, 0, 999, 999}, 4, 6, {68, 18, 259, 209}},
        {"MinSize above the shorter side", {100, 50, 199, 149}, {0, 0, 999, 999}, 100, 1, {99, 49, 200, 150}},
        {"MinSize 0 with one pixel", {5, 5, 5, 5}, {5, 5, 5, 5}, 0, 3, {5, 5, 5, 5}},
        {"the union clips", {0, 0, 9, 9}, {0, 0, 9, 9}, 1, 4, {0, 0, 9, 9}},
    };
    for (const align_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dib_rect aligned;
        std::int32_t levels = 0;
        align_blend_region(c.region, c.both, c.min_size, aligned, levels);
        EXPECT_EQ(levels, c.levels);
        EXPECT_EQ(aligned, c.aligned);
    }
    // MinSize 0 reaches 33 levels on the largest region without overflowing.
    EXPECT_EQ(pyramid_level_count(0, {0, 0, 2147483646, 2147483646}), 33);
}

// A smooth picture, or one with hard black and white edges, partly transparent.
dib_ptr picture(bool is_float, bool hard_edges)
{
    dib_ptr dib = is_float ? dib_ptr(new dib_rgba_f32(37, 29)) : dib_ptr(new dib_rgba8(37, 29));
    const pen_handle pen = dib->create_pen();
    for (std::int32_t y = 0; y < 29; ++y)
    {
        pen->move_to(0, y);
        for (std::int32_t x = 0; x < 37; ++x, pen->next())
        {
            // x reaches 36 and y reaches 28, so the value runs from 100 to 164 and the cast to a
            // byte loses nothing.
            const auto smooth = static_cast<std::uint8_t>(100 + x + y);
            // The integer divisions make a checkerboard of 3 x 3 squares: (2, 0) gives 0 and (3,
            // 0) gives 255.
            const std::uint8_t value = hard_edges ? ((x / 3 + y / 3) % 2 ? 255 : 0) : smooth;
            // Columns 30 to 36 get alpha 0 but still carry colour, so the rebuilt image is also
            // compared where it is transparent.
            pen->set_byte4({value, static_cast<std::uint8_t>(255 - value), smooth, static_cast<std::uint8_t>(x < 30 ? 255 : 0)});
        }
    }
    return dib;
}

// The largest gap in one channel, alpha included. Both images are read as floats, so 8-bit and
// float pictures share one scale for the limits. The loops use the size of a, so b must be at
// least as large.
double largest_difference(i_dib& a, i_dib& b)
{
    const pen_handle pa = a.create_pen();
    const pen_handle pb = b.create_pen();
    double largest = 0;
    for (std::int32_t y = 0; y < a.height(); ++y)
    {
        pa->move_to(0, y);
        pb->move_to(0, y);
        for (std::int32_t x = 0; x < a.width(); ++x, pa->next(), pb->next())
        {
            const float4 u = pa->get_float4();
            const float4 v = pb->get_float4();
            for (int c = 0; c < 4; ++c)
                largest = std::max(largest, static_cast<double>(std::fabs(u[static_cast<std::size_t>(c)] - v[static_cast<std::size_t>(c)])));
        }
    }
    return largest;
}

TEST(PyramidBlend, CollapseRebuildsTheImage)
{
    struct rebuild_case
    {
        const char* name;
        bool is_float;
        bool hard_edges;
        std::int32_t levels;
        // The difference must lie between least and most. A least above 0 demands a loss, so the
        // last row fails if the image comes back unchanged.
        double most;
        double least;
    };
    const rebuild_case cases[] = {
        {"one level is the image itself", false, true, 1, 0, 0},
        {"8-bit without clamping", false, false, 5, 0, 0},
        {"float with hard edges", true, true, 5, 1e-5, 0},
        // The 8-bit difference clamps at 0 and 255, so hard edges lose contrast.
        {"8-bit with hard edges", false, true, 5, 1, 0.01},
    };
    for (const rebuild_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const dib_ptr original = picture(c.is_float, c.hard_edges);
        dib_pyramid pyramid;
        // The pyramid gets a clone because the original is still needed for the comparison below.
        build_laplacian_pyramid(pyramid, original->clone(), c.levels, nullptr);
        // A fatal check, since back() on an empty pyramid would be undefined.
        ASSERT_EQ(pyramid.size(), static_cast<std::size_t>(c.levels));
        // Each level halves the width and rounds up, so 5 levels go 37, 19, 10, 5, 3, and the
        // formula gives (37 + 15) >> 4 = 3. With 1 level it stays 37.
        EXPECT_EQ(pyramid.back()->width(), (37 + (1 << (c.levels - 1)) - 1) >> (c.levels - 1));
        const dib_ptr rebuilt = collapse_laplacian_pyramid(pyramid, nullptr);
        // Collapsing uses the pyramid up: the levels are gone afterwards and a second collapse
        // would need a new build.
        EXPECT_TRUE(pyramid.empty());
        const double difference = largest_difference(*rebuilt, *original);
        EXPECT_LE(difference, c.most);
        EXPECT_GE(difference, c.least);
    }
}

TEST(PyramidBlend, WeightedBlendFollowsCoverageAndWeight)
{
    struct blend_case
    {
        const char* name;
        std::uint8_t a1;
        std::uint8_t a2;
        std::uint8_t green;
        std::uint8_t blue;
        std::array<std::uint8_t, 4> expected;  // B, G, R, A of L1 afterwards
    };
    // Coverage is decided before weight: in the first row green 255 would favour A, but A has
    // alpha 0 there, so B is taken with its own alpha. Where both cover and the mask has neither
    // green nor blue, the result is (10 + 40) / 2 = 25.
    const blend_case cases[] = {
        {"only B covers: B whatever the mask", 0, 200, 255, 0, {40, 40, 40, 200}},
        {"only A covers: A whatever the mask", 90, 0, 0, 255, {10, 10, 10, 90}},
        {"weight 255 keeps A", 255, 255, 255, 0, {10, 10, 10, 255}},
        {"weight 0 takes B", 255, 255, 0, 255, {40, 40, 40, 255}},
        {"neither label: half and half", 255, 255, 0, 0, {25, 25, 25, 255}},
    };
    for (const blend_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        dib_rgba8 l1(1, 1), l2(1, 1), mask(1, 1);
        seamweave_test::fill(l1, 10, 10, 10, c.a1);
        seamweave_test::fill(l2, 40, 40, 40, c.a2);
        // fill takes blue before green, the reverse of the order in blend_case.
        seamweave_test::fill(mask, c.blue, c.green, 0, 255);
        blend_weighted(l1, l2, mask, nullptr);
        const std::uint8_t* p = pixel_at(l1, 0, 0);
        EXPECT_EQ((std::array<std::uint8_t, 4>{p[0], p[1], p[2], p[3]}), c.expected);
    }
}

// A on the left, B overlapping it by 40 columns, both smooth but of different brightness.
struct layer_pair
{
    dib_ptr a;
    dib_ptr b;
};

// The pair holds no positions. The overlap comes from the offset given to blend_region: at 60, B
// starts at A's column 60 and shares columns 60 to 99.
layer_pair overlapping_pair()
{
    layer_pair pair{dib_ptr(new dib_rgba8(100, 60)), dib_ptr(new dib_rgba8(100, 60))};
    seamweave_test::fill(*pair.a, 40, 80, 120, 255);
    seamweave_test::fill(*pair.b, 60, 100, 140, 255);
    return pair;
}

TEST(PyramidBlend, RegionOfAnOverlappingPair)
{
    const layer_pair pair = overlapping_pair();
    dib_rect zone;
    const dib_ptr blended = blend_region(*pair.a, *pair.b, 60, 0, zone, blend_params(), nullptr);
    ASSERT_TRUE(blended);
    EXPECT_EQ(blended->width(), zone.width());
    EXPECT_EQ(blended->bits_per_pixel(), 32);
    // The blend moves from A's colour on the left to B's on the right.
    EXPECT_EQ(pixel_at(*blended, 0, 30)[2], 120);
    EXPECT_EQ(pixel_at(*blended, zone.width() - 1, 30)[2], 140);
}

TEST(PyramidBlend, NoCommonOpaquePixelGivesNoRegion)
{
    const layer_pair pair = overlapping_pair();
    // A recognisable value, so that the last check can tell whether a failed call wrote to the
    // zone.
    dib_rect zone{7, 7, 7, 7};
    // At offset 100 B begins just past A's last column, 99, so the two layers touch without
    // sharing a pixel.
    EXPECT_FALSE(blend_region(*pair.a, *pair.b, 100, 0, zone, blend_params(), nullptr));
    // Now the rectangles do overlap at offset 60, but B has no opaque pixel in the shared part.
    seamweave_test::fill(*pair.b, 0, 0, 0, 0);
    EXPECT_FALSE(blend_region(*pair.a, *pair.b, 60, 0, zone, blend_params(), nullptr));
    EXPECT_EQ(zone, (dib_rect{7, 7, 7, 7}));
}

TEST(PyramidBlend, SecondLayerTakesTheFirstLayersKind)
{
    const layer_pair pair = overlapping_pair();
    dib_rgba_f32 b_float(100, 60);
    // b_float holds the same picture as B in float form, so the kind of the second layer is the
    // one thing that differs between the two blends.
    copy_dib(*pair.b, b_float, 0, 0, nullptr);
    dib_rect zone_bytes, zone_mixed;
    const dib_ptr bytes = blend_region(*pair.a, *pair.b, 60, 0, zone_bytes, blend_params(), nullptr);
    const dib_ptr mixed = blend_region(*pair.a, b_float, 60, 0, zone_mixed, blend_params(), nullptr);
    ASSERT_TRUE(mixed);
    EXPECT_EQ(zone_mixed, zone_bytes);
    EXPECT_EQ(mixed->bits_per_pixel(), 32);
    // The mixed blend must equal the 8-bit one byte for byte, not just within a tolerance.
    EXPECT_EQ(seamweave_test::raw_rows(*mixed), seamweave_test::raw_rows(*bytes));
}
}
