// Both sampler routes on identical inputs: every pair of kinds, every interpolator kind, edge and non-finite positions, radii and scales.
#include "SamplerRouteRules.h"
#include "SamplerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <sstream>

namespace
{
using namespace samplertest;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// One format per kind, with unlabelled records for Any.
std::vector<TvkPixelFormat> RouteFormats()
{
    // Any covers formats with different channels and data types, so three records represent it,
    // one for each data type.
    std::vector<TvkPixelFormat> formats(std::begin(kLabelledFormats), std::end(kLabelledFormats));
    for (const TvkPixelFormat any : {TvkPixelFormat{2, vkpf8BitInt}, TvkPixelFormat{1, vkpf16BitInt},
                                     TvkPixelFormat{2, vkpf32BitFloat}})
        formats.push_back(any);
    return formats;
}

// The pixel the plain member writes, then the SSE2 one, on the same input.
std::array<std::vector<std::uint8_t>, 2> OnBothRoutes(const TvkInterpolator& interpolator, TvkMemBitmap& source,
                                                      const TvkPixelFormat& from, const TvkPixelFormat& to,
                                                      const Window& at)
{
    std::array<std::vector<std::uint8_t>, 2> bytes;
    for (int route = 0; route < 2; ++route)
    {
        bytes[route].assign(to.BytesPerPixel(), 0xA5);
        // Index 0 of the result is the plain route and index 1 the SSE2 one, an order the callers
        // rely on. The caller must have the source between BeginRead and EndRead, as nothing here
        // opens it.
        SelectSampler(route == 0 ? TvkSamplerRoute::Plain : TvkSamplerRoute::Sse2, KindOf(from), KindOf(to))(
            interpolator, source, from, at.x, at.y, at.radius, at.distanceScale, bytes[route].data(), to);
    }
    return bytes;
}

TEST(SamplerRoutes, PlainAgreesWithSse2OnEveryPair)
{
    bitmaptest::TestMemory memory;
    const std::vector<TvkPixelFormat> formats = RouteFormats();
    // The values straddle the edges of the 7 by 5 bitmap. For nearest, 7.0 - 0.5 = 6.5 rounds to
    // column 6, still inside, while 7.4 gives 6.9 and column 7, outside.
    const float xs[] = {-1.3f, -0.5f, -0.4f, 0.0f, 0.5f, 1.0f, 1.25f, 2.5f, 3.7f, 6.5f, 7.0f, 7.4f, 7.6f, kNaN, 1e10f};
    const float ys[] = {-0.2f, 0.5f, 2.0f, 2.5f, 2.6f, 4.9f, 5.5f};
    // 14.99 and 15.0 lie on the two sides of the change from the integer path to the float path,
    // and -1 makes the window empty.
    const float radii[] = {0.3f, 1.0f, 2.5f, 14.99f, 15.0f, -1.0f};
    // Proves at the end that the nested loops ran, since an empty list of formats or kinds would
    // otherwise let the test pass without a comparison.
    int checked = 0;
    for (const TvkPixelFormat& from : formats)
    {
        TvkMemBitmap source;
        bitmaptest::FillRandomly(source, 7, 5, from);
        source.BeginRead();
        for (const TvkPixelFormat& to : formats)
            for (int kind = vkipNearest; kind <= vkipBicubicSharp; ++kind)
            {
                const TvkInterpolator interpolator = InterpolatorOf(kind);
                for (float radius : radii)
                    for (float x : xs)
                        for (float y : ys)
                        {
                            // The negative radius also carries the NaN scale, so that case covers
                            // a bad radius and a bad scale together. The exact comparison works
                            // because radius is a copy of the same literal.
                            const float scale = radius == -1.0f ? kNaN : 1.0f / radius;
                            const auto bytes = OnBothRoutes(interpolator, source, from, to, {x, y, radius, scale});
                            // How far the routes may differ depends on the formats, the kind, the
                            // radius and whether the window lies inside the bitmap, so the
                            // comparison is given these along with the two pixels.
                            const samplerrules::Sampled sampled{
                                from, to, kind, radius,
                                samplerrules::WindowInside(x, y, radius, source.GetWidth(), source.GetHeight())};
                            const std::string fault =
                                samplerrules::ComparePixels(sampled, bytes[0].data(), bytes[1].data());
                            ++checked;
                            // The first difference ends the test. Each pair and kind has 15 * 7 *
                            // 6 = 630 samples, so a broken rule would otherwise flood the log.
                            // EndRead has to be called by hand before the early return.
                            if (!fault.empty())
                            {
                                std::ostringstream message;
                                message << linetest::FormatName(from) << " -> " << linetest::FormatName(to)
                                        << " kind " << kind << " radius " << radius << " at " << x << ", " << y
                                        << ": " << fault;
                                ADD_FAILURE() << message.str();
                                source.EndRead();
                                return;
                            }
                        }
            }
        source.EndRead();
    }
    EXPECT_GT(checked, 0);
}
// The integer path where its bound holds: windows of radius 12 and more wholly inside a
// noisy 8-bit image, into every destination.
TEST(SamplerRoutes, IntegerPathStaysNearSse2InsideTheImage)
{
    bitmaptest::TestMemory memory;
    // The image must be wider and higher than two radii, or the loops below have no positions. At
    // radius 14.99, y runs from 14.99 to below 34 - 14.99 = 19.01, which leaves five rows of
    // positions.
    const int width = 40, height = 34;
    for (const TvkPixelFormat& from : {linetest::kRGB8, linetest::kRGBA8})
    {
        TvkMemBitmap source;
        bitmaptest::FillRandomly(source, width, height, from);
        source.BeginRead();
        for (const TvkPixelFormat& to : RouteFormats())
            for (int kind = vkipLanczos2; kind <= vkipBicubicSharp; ++kind)
            {
                const TvkInterpolator interpolator = InterpolatorOf(kind);
                // The radii stay below 15, where the float path would take over. The steps of 0.83
                // and 0.71 are not whole pixels, so the window's offset to the pixel centres
                // changes from one position to the next.
                for (float radius : {12.0f, 13.1f, 14.99f})
                    for (float y = radius; y < height - radius; y += 0.83f)
                        for (float x = radius; x < width - radius; x += 0.71f)
                        {
                            const auto bytes =
                                OnBothRoutes(interpolator, source, from, to, {x, y, radius, 1.0f / radius});
                            const samplerrules::Sampled sampled{from, to, kind, radius,
                                                                samplerrules::WindowInside(x, y, radius, width, height)};
                            // A position the bound does not cover would prove nothing about it, so
                            // it fails here rather than being compared under another rule.
                            ASSERT_TRUE(samplerrules::IntegerPathBounded(sampled)) << x << ", " << y;
                            const std::string fault =
                                samplerrules::ComparePixels(sampled, bytes[0].data(), bytes[1].data());
                            if (!fault.empty())
                            {
                                // FAIL returns from the test at once, so the read has to be ended
                                // first.
                                source.EndRead();
                                FAIL() << linetest::FormatName(from) << " -> " << linetest::FormatName(to)
                                       << " kind " << kind << " radius " << radius << " at " << x << ", " << y
                                       << ": " << fault;
                            }
                        }
            }
        source.EndRead();
    }
}
}

// Nearest 16-bit samples near zero: the plain conversion's 8-bit step takes 128 to 1 and 127
// to 0, the SSE2 route takes 128 / 65535 x 255 = 0.498 to 0 and 127 to 127 / 65535 in float.
// Both are the conversions' own rules, within the pair's bound, and one pixel is all zero.
TEST(SamplerRoutes, NearestSixteenBitNearZeroMayBeAllZeroOnOneRoute)
{
    bitmaptest::TestMemory memory;
    struct Case
    {
        TvkPixelFormat from, to;
        std::vector<double> pixel;
        int zeroRoute; // 0 plain, 1 SSE2
    };
    // The 9000s in green and blue show that only red, and alpha where the destination has it,
    // reach a one- or two-channel pixel: were they used, the zero route would not write zero. With
    // 127 into float, the plain route's 8-bit step gives 0 while the SSE2 route keeps 127 / 65535,
    // about 0.0019.
    const Case cases[] = {
        {linetest::kRGB16, linetest::kRGB8, {128, 128, 128}, 1},
        {linetest::kRGBA16, linetest::kRGBA8, {128, 128, 128, 128}, 1},
        {TvkPixelFormat{1, vkpf16BitInt}, TvkPixelFormat{1, vkpf8BitInt}, {128}, 1},
        {linetest::kRGBA16, TvkPixelFormat{2, vkpf8BitInt}, {128, 9000, 9000, 128}, 1},
        {linetest::kRGB16, linetest::kRGB32F, {127, 127, 127}, 0},
        {linetest::kRGBA16, linetest::kRGBA32F, {127, 127, 127, 127}, 0},
        {linetest::kRGB16, linetest::kMono32F, {127, 9000, 9000}, 0},
    };
    const TvkInterpolator interpolator = InterpolatorOf(vkipNearest);
    for (const Case& c : cases)
    {
        TvkMemBitmap source;
        FillUniform(source, c.from, 1, 1, c.pixel);
        source.BeginRead();
        const auto bytes = OnBothRoutes(interpolator, source, c.from, c.to, {0.5f, 0.5f, 1.0f, 1.0f});
        source.EndRead();
        const std::string name = linetest::FormatName(c.from) + " -> " + linetest::FormatName(c.to);
        const std::vector<std::uint8_t> zero(c.to.BytesPerPixel(), 0);
        // Both halves are needed: one route writes zero and the other must not, or the case would
        // no longer show the difference it is here for.
        EXPECT_EQ(bytes[c.zeroRoute], zero) << name;
        EXPECT_NE(bytes[1 - c.zeroRoute], zero) << name;
        // The inside flag is set by hand, as nearest reads only the pixel under the position and
        // that one exists. The comparison must accept the pair although one pixel is zero.
        const samplerrules::Sampled sampled{c.from, c.to, vkipNearest, 1.0f, true};
        EXPECT_EQ(samplerrules::ComparePixels(sampled, bytes[0].data(), bytes[1].data()), "") << name;
    }
}

// Sharp bicubic at (5.284132, 1.8744977), radius 1.0520015, scale 0.95056903 visits four
// pixels with the table entries 171, 42, 227 and 99: float weights -0.0587, 0.1766, -0.0060
// and -0.1066 sum to 0.00526, the integer ones -7 + 22 - 1 - 14 to 0. The integer path thus
// writes the all-zero pixel where the float sum saturates, with the window inside the image:
// the integer path's bound cannot hold for small windows.
TEST(SamplerRoutes, IntegerWeightsCancelWhereFloatWeightsDoNot)
{
    bitmaptest::TestMemory memory;
    std::vector<double> samples(8 * 8 * 3, 0.0);
    // Rows hold 8 pixels of 3 samples, so row 1, column 4 starts at sample (8 + 4) * 3 = 36.
    // Pixels not set stay black.
    const auto set = [&](int row, int column, std::vector<double> pixel) {
        std::copy(pixel.begin(), pixel.end(), samples.begin() + (row * 8 + column) * 3);
    };
    set(1, 4, {77, 253, 19});
    set(1, 5, {210, 125, 215});
    set(2, 4, {66, 138, 194});
    set(2, 5, {77, 7, 180});
    TvkMemBitmap source;
    Fill(source, linetest::kRGB8, 8, 8, samples);
    // Columns run from 5.284 - 1.052 = 4.232, rounded to 4, up to but without 6.336, rounded to 6;
    // rows likewise are 1 and 2. These are exactly the four pixels set above.
    const Window at{5.284132f, 1.8744977f, 1.0520015f, 0.95056903f};
    ASSERT_TRUE(samplerrules::WindowInside(at.x, at.y, at.radius, 8, 8));
    source.BeginRead();
    const auto bytes = OnBothRoutes(InterpolatorOf(vkipBicubicSharp), source, linetest::kRGB8, linetest::kRGB8, at);
    source.EndRead();
    // A weight sum of 0 cannot be divided by, so the plain route stores zero. In float, red is
    // about -4.5 + 37.1 - 0.4 - 8.2 = 24, and 24 / 0.00526 is far beyond 255, so it clamps.
    EXPECT_EQ(bytes[0], (std::vector<std::uint8_t>{0, 0, 0}));
    EXPECT_EQ(bytes[1], (std::vector<std::uint8_t>{255, 255, 255}));
}
