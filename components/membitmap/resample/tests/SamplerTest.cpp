// The SSE2 fetchers and samplers on the cases where their rules decide: edges, alpha, lobes and stores; row slack on both routes.
#include "SamplerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace
{
using namespace samplertest;
using linetest::kGreyA16;
using linetest::kMono32F;
using linetest::kRGB16;
using linetest::kRGB32F;
using linetest::kRGB8;
using linetest::kRGBA16;
using linetest::kRGBA32F;
using linetest::kRGBA8;

using Values = std::vector<double>;

TEST(SampleFetchers, AtAPixelCentreBothReturnThatPixel)
{
    bitmaptest::TestMemory memory;
    for (const TvkPixelFormat& format : linetest::AllFormats())
    {
        TvkMemBitmap source;
        bitmaptest::FillRandomly(source, 5, 4, format);
        for (bool bilinear : {false, true})
        {
            // Alpha 0 would leave a bilinear sample without weight.
            const auto nearest = Fetch(false, source, 2.5f, 1.5f, false);
            if (format.HasAlpha() && nearest[3] == 0.0f)
                continue;
            const auto fetched = Fetch(bilinear, source, 2.5f, 1.5f, false);
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(fetched[c], nearest[c]) << linetest::FormatName(format) << " " << bilinear << " " << c;
        }
    }
}

TEST(SampleFetchers, EdgesOfTheBitmap)
{
    bitmaptest::TestMemory memory;
    TvkMemBitmap source;
    FillUniform(source, kRGB8, 6, 3, {40, 80, 120});
    const struct
    {
        float x;
        bool bilinear;
        std::array<float, 4> expected;
    } cases[] = {
        {-0.4f, false, {0, 0, 0, 0}},       // the pixel at column -1
        {-0.4f, true, {40, 80, 120, 0}},    // column 0 renormalised, its nearest pixel outside
        {6.6f, false, {0, 0, 0, 0}},        // width + 0.6
        {6.6f, true, {0, 0, 0, 0}},         // ix0 = width
        {0.5f, true, {40, 80, 120, 255}},
        {std::numeric_limits<float>::quiet_NaN(), true, {0, 0, 0, 0}},
        {1e10f, false, {0, 0, 0, 0}},
        {-std::numeric_limits<float>::infinity(), true, {0, 0, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Fetch(c.bilinear, source, c.x, 1.5f, false), c.expected) << c.x << " " << c.bilinear;
}

TEST(SampleFetchers, AlphaWeightsColoursAndComesFromTheNearestPixel)
{
    bitmaptest::TestMemory memory;
    TvkMemBitmap source;
    // 2 x 2: one opaque pixel at (1, 1), the others transparent with other colours.
    Fill(source, kRGBA8, 2, 2, {10, 20, 30, 0, 50, 60, 70, 0, 90, 100, 110, 0, 200, 150, 100, 255});
    EXPECT_EQ(Fetch(true, source, 0.9f, 0.9f, false), (std::array<float, 4>{200, 150, 100, 0}));
    EXPECT_EQ(Fetch(true, source, 1.2f, 1.2f, false), (std::array<float, 4>{200, 150, 100, 255}));
    Fill(source, kRGBA8, 2, 2, {10, 20, 30, 0, 50, 60, 70, 0, 90, 100, 110, 0, 200, 150, 100, 0});
    EXPECT_EQ(Fetch(true, source, 1.0f, 1.0f, false), (std::array<float, 4>{0, 0, 0, 0}));
}

TEST(SampleFetchers, NormaliseScalesIntegersOnly)
{
    bitmaptest::TestMemory memory;
    TvkMemBitmap source;
    Fill(source, kRGB8, 1, 1, {255, 128, 0});
    EXPECT_EQ(Fetch(false, source, 0.5f, 0.5f, true), (std::array<float, 4>{1.0f, 0.5019608f, 0.0f, 1.0f}));
    EXPECT_EQ(Fetch(false, source, 0.5f, 0.5f, false), (std::array<float, 4>{255, 128, 0, 255}));
    Fill(source, kRGB16, 1, 1, {65535, 0, 32768});
    EXPECT_EQ(Fetch(false, source, 0.5f, 0.5f, false), (std::array<float, 4>{65535, 0, 32768, 65535}));
    Fill(source, kMono32F, 1, 1, {2.5});
    for (bool normalise : {false, true})
        EXPECT_EQ(Fetch(false, source, 0.5f, 0.5f, normalise), (std::array<float, 4>{2.5f, 2.5f, 2.5f, 1.0f}));
}

// A row of eleven pixels: the window of radius 2 at 10.5 spans columns 8 to 11, and column 8
// lies exactly at the kernel's edge (index 250), so its value must not matter.
TEST(KernelSamplers, APixelAtTheRadiusAddsNothing)
{
    bitmaptest::TestMemory memory;
    const TvkInterpolator interpolator = InterpolatorOf(vkipBicubicNormal);
    for (const auto& [x, edgeColumn] : {std::pair{10.5f, 8}, std::pair{11.5f, 13}})
    {
        Values results[2];
        for (int variant = 0; variant < 2; ++variant)
        {
            Values samples(16, 0.25);
            samples[edgeColumn] = variant == 0 ? 0.0 : 100.0;
            TvkMemBitmap source;
            Fill(source, kMono32F, 16, 1, samples);
            results[variant] = Sample(interpolator, source, {x, 0.5f, 2.0f, 0.5f}, kMono32F);
        }
        EXPECT_EQ(results[0], results[1]) << x;
        EXPECT_FLOAT_EQ(results[0][0], 0.25) << x;
    }
}

TEST(KernelSamplers, CasesOfWindowAlphaAndStore)
{
    bitmaptest::TestMemory memory;
    TvkMemBitmap uniform, opaqueRGBA, lobes, lobes16;
    FillUniform(uniform, kRGB8, 5, 5, {200, 100, 50});
    FillUniform(opaqueRGBA, kRGBA8, 5, 5, {200, 100, 50, 77});
    // One bright pixel among dark ones: Lanczos3's negative lobes undershoot beside it and
    // overshoot on it.
    Values dark(25 * 3, 0.0);
    dark[12 * 3] = 255;
    Fill(lobes, kRGB8, 5, 5, dark);
    Values step(25 * 3, 65535.0);
    for (int i = 0; i < 25; ++i)
        if (i % 5 < 2)
            step[i * 3] = 0;
    Fill(lobes16, kRGB16, 5, 5, step);
    const struct
    {
        const char* name;
        TvkMemBitmap* source;
        int kind;
        Window at;
        TvkPixelFormat destination;
        Values expected;
    } cases[] = {
        {"nearest outside, window inside", &uniform, vkipBicubicNormal, {-0.4f, 2.5f, 3.0f, 0.25f}, kRGBA8,
         {200, 100, 50, 0}},
        {"negative weight sum", &uniform, vkipBicubicNormal, {-0.4f, 2.5f, 2.0f, 0.5f}, kRGBA8, {0, 0, 0, 0}},
        {"RGB8 into RGBA8 is opaque", &uniform, vkipBicubicNormal, {2.3f, 2.6f, 2.0f, 0.5f}, kRGBA8,
         {200, 100, 50, 255}},
        {"alpha is the nearest pixel's", &opaqueRGBA, vkipLanczos3, {2.3f, 2.6f, 3.0f, 1.0f / 3}, kRGBA8,
         {200, 100, 50, 77}},
        {"window wholly outside", &uniform, vkipLanczos2, {2.5f, -1.6f, 2.0f, 0.5f}, kRGBA16, {0, 0, 0, 0}},
        {"radius below one half", &uniform, vkipLanczos2, {2.1f, 2.1f, 0.3f, 1.0f / 0.3f}, kRGBA8, {0, 0, 0, 0}},
        {"overshoot saturates 8-bit", &lobes, vkipLanczos3, {2.5f, 2.5f, 3.0f, 1.0f / 3}, kRGB8, {255, 0, 0}},
        {"undershoot stops at 0", &lobes, vkipLanczos3, {1.5f, 2.5f, 3.0f, 1.0f / 3}, kRGB8, {0, 0, 0}},
        {"overshoot saturates 16-bit", &lobes16, vkipBicubicSharp, {2.5f, 2.5f, 2.0f, 0.5f}, kRGB16,
         {65535, 65535, 65535}},
        {"nearest RGB16 into RGB8", &lobes16, vkipNearest, {2.5f, 0.5f, 2.0f, 0.5f}, kRGB8, {255, 255, 255}},
        {"Mono32F takes the red", &uniform, vkipNearest, {0.5f, 0.5f, 2.0f, 0.5f}, kMono32F, {0.78431374f}},
        {"two 16-bit channels from RGBA8", &opaqueRGBA, vkipNearest, {0.5f, 0.5f, 2.0f, 0.5f}, kGreyA16,
         {51400, 19789}},
    };
    for (const auto& c : cases)
    {
        const TvkInterpolator interpolator = InterpolatorOf(c.kind);
        const Values result = Sample(interpolator, *c.source, c.at, c.destination);
        ASSERT_EQ(result.size(), c.expected.size()) << c.name;
        // Float results may differ from the decimal value in the last bit: 200 x (float)(1/255)
        // is one ulp above (float)(200/255).
        const double tolerance = c.destination.DataType() == vkpf32BitFloat ? 1e-7 : 0.0;
        for (std::size_t i = 0; i < result.size(); ++i)
            EXPECT_NEAR(result[i], c.expected[i], tolerance) << c.name << " " << i;
    }
}

TEST(KernelSamplers, FloatDestinationsKeepOvershoots)
{
    bitmaptest::TestMemory memory;
    TvkMemBitmap source;
    Values dark(25, 0.0);
    dark[12] = 1.0;
    Fill(source, kMono32F, 5, 5, dark);
    const Values result = Sample(InterpolatorOf(vkipLanczos3), source, {2.5f, 2.5f, 3.0f, 1.0f / 3}, kRGB32F);
    EXPECT_GT(result[0], 1.0);
    const Values rgba = Sample(InterpolatorOf(vkipLanczos3), source, {2.5f, 2.5f, 3.0f, 1.0f / 3}, kRGBA32F);
    EXPECT_EQ(rgba[3], 1.0);
}

// A bitmap of width 0 may keep a height but has no rows: nothing may be looked up.
TEST(KernelSamplers, AnImageWithoutPixelsGivesZeros)
{
    bitmaptest::TestMemory memory;
    for (const auto& [width, height] : {std::pair{0, 3}, std::pair{3, 0}})
    {
        TvkMemBitmap source;
        source.SetSizeAndFormat(width, height, kRGBA8, false);
        for (int kind = vkipNearest; kind <= vkipBicubicSharp; ++kind)
            EXPECT_EQ(Sample(InterpolatorOf(kind), source, {-0.2f, 1.2f, 3.0f, 1.0f / 3}, kRGBA32F), Values(4, 0.0))
                << width << " x " << height << " " << kind;
    }
}

// A kernel whose tables were rebuilt with no entries has no pixel inside it: every route gives
// zeros and looks no weight up, not even for the pixels outside the kernel.
TEST(KernelSamplers, AKernelWithoutTableEntriesGivesZeros)
{
    bitmaptest::TestMemory memory;
    TvkInterpolator interpolator = InterpolatorOf(vkipLanczos2);
    interpolator.BuildTables(0);
    for (const TvkPixelFormat& format : {kRGB8, kRGB16, kRGBA8, kGreyA16, kMono32F})
    {
        TvkMemBitmap source;
        bitmaptest::FillRandomly(source, 9, 7, format, 5);
        for (const TvkSamplerRoute route : kSamplerRoutes)
        {
            alignas(16) float pixel[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
            source.BeginRead();
            SelectSampler(route, KindOf(format), KindOf(kRGBA32F))(interpolator, source, format, 4.5f, 3.5f, 2.0f,
                                                                   0.5f, reinterpret_cast<std::uint8_t*>(pixel),
                                                                   kRGBA32F);
            source.EndRead();
            EXPECT_EQ(Values(pixel, pixel + 4), Values(4, 0.0))
                << linetest::FormatName(format) << (route == TvkSamplerRoute::Plain ? " plain" : " SSE2");
        }
    }
}

// Sampling on either route must not depend on the bytes after a row (3-, 6- and 12-byte and
// any-format pixels among them), nor write beyond the destination pixel, wherever that pixel lies.
class RowSlack : public ::testing::TestWithParam<TvkSamplerRoute>
{
};

TEST_P(RowSlack, AndDestinationAddressesDoNotMatter)
{
    bitmaptest::TestMemory memory;
    for (const TvkPixelFormat& format : linetest::AllFormats())
    {
        TvkMemBitmap source;
        bitmaptest::FillRandomly(source, 7, 3, format);
        std::vector<std::vector<std::uint8_t>> results[2];
        for (int fill = 0; fill < 2; ++fill)
        {
            PoisonRowSlack(source, fill);
            for (int kind : {vkipNearest, vkipBilinear, vkipLanczos3})
            {
                const TvkInterpolator interpolator = InterpolatorOf(kind);
                for (const TvkPixelFormat& destination :
                     {kRGBA32F, linetest::kRGBA16, TvkPixelFormat{2, vkpf32BitFloat}, kRGB8})
                {
                    // Odd addresses inside a guarded buffer.
                    std::vector<std::uint8_t> buffer(destination.BytesPerPixel() + 2, 0xA5);
                    source.BeginRead();
                    SelectSampler(GetParam(), KindOf(format), KindOf(destination))(
                        interpolator, source, format, 6.7f, 2.6f, 3.0f, 1.0f / 3, buffer.data() + 1, destination);
                    source.EndRead();
                    EXPECT_EQ(buffer.front(), 0xA5);
                    EXPECT_EQ(buffer.back(), 0xA5);
                    results[fill].push_back(buffer);
                }
            }
        }
        EXPECT_EQ(results[0], results[1]) << linetest::FormatName(format);
    }
}

INSTANTIATE_TEST_SUITE_P(Routes, RowSlack, ::testing::ValuesIn(kSamplerRoutes),
                         SamplerRouteName{});

// Only the window's pixels count, whatever its width against the four lanes of a group and the
// 64 columns or rows a sampler keeps on the stack: every pixel beside the window, where the lanes
// past its last column would read, is changed and must change nothing.
class WindowSides : public ::testing::TestWithParam<TvkSamplerRoute>
{
};

TEST_P(WindowSides, PixelsBesideTheWindowAddNothing)
{
    bitmaptest::TestMemory memory;
    constexpr int kSide = 90;
    const TvkInterpolator interpolator = InterpolatorOf(vkipLanczos3);
    for (const TvkPixelFormat& format : {kRGBA8, kRGB16, kMono32F})
    {
        TvkMemBitmap source, scratch;
        const auto pixels = bitmaptest::FillRandomly(source, kSide, kSide, format, 3);
        const auto outside = bitmaptest::FillRandomly(scratch, kSide, kSide, format, 4);
        const std::size_t bytesPerPixel = static_cast<std::size_t>(format.BytesPerPixel());
        // Windows inside the image and windows clipped by its left and top edges.
        for (int first : {10, -3})
            for (int sideLength : {1, 2, 3, 4, 5, 63, 64, 65, 66, 67, 68, 69})
            {
                // Edges at first + 0.25 and first + 0.25 + sideLength round to the window's
                // first and end pixel; the scale keeps the whole window inside the kernel's
                // positive main lobe.
                const float radius = 0.5f * static_cast<float>(sideLength);
                const float centre = static_cast<float>(first) + 0.25f + radius;
                const int end = first + sideLength;
                std::vector<std::uint8_t> changed = outside;
                for (int y = std::max(first, 0); y < end; ++y)
                    for (int x = std::max(first, 0); x < end; ++x)
                    {
                        const std::size_t at = (static_cast<std::size_t>(y) * kSide + x) * bytesPerPixel;
                        std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(at), bytesPerPixel,
                                    changed.begin() + static_cast<std::ptrdiff_t>(at));
                    }
                std::vector<std::uint8_t> results[2];
                for (int variant = 0; variant < 2; ++variant)
                {
                    bitmaptest::WritePixels(source, variant == 0 ? pixels : changed);
                    results[variant].resize(kRGBA32F.BytesPerPixel());
                    source.BeginRead();
                    SelectSampler(GetParam(), KindOf(format), KindOf(kRGBA32F))(interpolator, source, format, centre,
                                                                                centre, radius, 0.2f / radius,
                                                                                results[variant].data(), kRGBA32F);
                    source.EndRead();
                }
                const std::string name =
                    linetest::FormatName(format) + " " + std::to_string(first) + " " + std::to_string(sideLength);
                EXPECT_EQ(results[0], results[1]) << name;
                // A window wholly outside the image gives zeros whatever lies beside it.
                if (end > 0)
                {
                    EXPECT_NE(results[0], std::vector<std::uint8_t>(results[0].size(), 0)) << name;
                }
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Routes, WindowSides, ::testing::ValuesIn(kSamplerRoutes), SamplerRouteName{});

// Rows at the ends of small chunks, mapped on demand; the sampler maps each chunk once and
// never unmaps.
TEST(KernelSamplers, MapsEachChunkOnceAndNeverUnmaps)
{
    bitmaptest::TestMemory memory;
    TvkMemBitmap source;
    source.SetSwapChunkSize(1);
    bitmaptest::FillRandomly(source, 9, 100, linetest::kRGB32F);
    const int chunks = bitmaptest::ArrayOf(source).GetNumChunks();
    ASSERT_GT(chunks, 2);
    const TvkInterpolator interpolator = InterpolatorOf(vkipLanczos4);
    source.BeginRead();
    source.UnmapAll();
    std::uint8_t pixel[16];
    const TvkSamplerMember member = SelectSampler(TvkSamplerRoute::Sse2, TvkPixelKind::RGB32F, TvkPixelKind::RGBA32F);
    int mapped = 0;
    for (float y = 0.0f; y < 101.0f; y += 0.5f)
    {
        member(interpolator, source, kRGB32F, 8.9f, y, 4.0f, 0.25f, pixel, kRGBA32F);
        const int now = bitmaptest::MappedChunks(source);
        EXPECT_GE(now, mapped) << y;
        mapped = now;
    }
    EXPECT_EQ(mapped, chunks);
    source.EndRead();
}
}
