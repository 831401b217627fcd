// The plain samplers: their window and store rules, both routes on the same inputs, and rows mapped on demand.
#include "SamplerTestSupport.h"
#include "TbqSimdSwitch.h"
#include "TvkRounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{
using namespace samplertest;
using linetest::kRGB16;
using linetest::kRGB32F;
using linetest::kRGB8;
using linetest::kRGBA16;
using linetest::kRGBA32F;
using linetest::kRGBA8;

using Values = std::vector<double>;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The kinds are given apart from the formats, so a test can ask for an Any member and still pass
// it a labelled record. The source must already be open for reading.
std::vector<std::uint8_t> SampleBytes(TvkSamplerRoute route, TvkPixelKind sourceKind, TvkPixelKind destinationKind,
                                      const TvkInterpolator& interpolator, TvkMemBitmap& source,
                                      const TvkPixelFormat& from, const Window& at, const TvkPixelFormat& to)
{
    std::vector<std::uint8_t> pixel(to.BytesPerPixel(), 0xA5);
    SelectSampler(route, sourceKind, destinationKind)(interpolator, source, from, at.x, at.y, at.radius,
                                                       at.distanceScale, pixel.data(), to);
    return pixel;
}

// Opens the source for one sample and uses the member that the two formats' own kinds select, so
// callers need no BeginRead of their own.
Values SamplePlain(const TvkInterpolator& interpolator, TvkMemBitmap& source, const Window& at,
                   const TvkPixelFormat& to)
{
    const TvkPixelFormat from = source.GetPixelFormat();
    source.BeginRead();
    const auto bytes = SampleBytes(TvkSamplerRoute::Plain, KindOf(from), KindOf(to), interpolator, source, from, at, to);
    source.EndRead();
    return linetest::Unpack(to, bytes);
}

TEST(SampleX87, WindowEdgesLobesAndStores)
{
    bitmaptest::TestMemory memory;
    TvkMemBitmap uniform;
    // On a uniform image, weights divided by their sum give back the same colour whatever the
    // kernel, so the expected numbers need no knowledge of the table. Only edges, empty windows
    // and stores can change them.
    FillUniform(uniform, kRGB8, 5, 5, {200, 100, 50});
    const TvkInterpolator bicubic = InterpolatorOf(vkipBicubicNormal);
    // The window covers the columns from x - radius to x + radius, both rounded, the last one
    // excluded. At x = 2.3 with radius 0.1, 2.2 and 2.4 both round to 2 and nothing is left;
    // radius -1 puts the end before the start. At x = -0.4 the nearest column is -1, so alpha is
    // 0, yet radius 3 still reaches columns 0 to 2 for the colour.
    const struct
    {
        Window at;
        TvkPixelFormat to;
        Values expected;
    } cases[] = {
        // The nearest pixel outside: colour from the inside, alpha 0.
        {{-0.4f, 2.5f, 3.0f, 0.25f}, kRGBA8, {200, 100, 50, 0}},
        // Negative lobes outweigh the rest: nothing.
        {{-0.4f, 2.5f, 2.0f, 0.5f}, kRGBA8, {0, 0, 0, 0}},
        {{2.5f, 2.5f, 2.0f, 0.5f}, kRGBA8, {200, 100, 50, 255}},
        {{2.5f, 2.5f, 2.0f, 0.5f}, kRGBA16, {200 * 257, 100 * 257, 50 * 257, 65535}},
        {{2.5f, 2.5f, 2.0f, 0.5f}, linetest::kMono32F, {200.0f / 255.0f}},
        // Radius 15 takes the float path, with the same result on a uniform source.
        {{2.5f, 2.5f, 15.0f, 1.0f / 15}, kRGBA8, {200, 100, 50, 255}},
        // An empty window, a window beyond the bitmap, non-finite positions and scales.
        {{2.3f, 2.5f, 0.1f, 0.5f}, kRGBA8, {0, 0, 0, 0}},
        {{2.5f, 2.5f, -1.0f, 0.5f}, kRGBA8, {0, 0, 0, 0}},
        {{-2.6f, 2.5f, 2.0f, 0.5f}, kRGBA8, {0, 0, 0, 0}},
        {{1e10f, 2.5f, 2.0f, 0.5f}, kRGBA8, {0, 0, 0, 0}},
        {{kNaN, 2.5f, 2.0f, 0.5f}, kRGBA8, {0, 0, 0, 0}},
        {{2.5f, kInf, 2.0f, 0.5f}, kRGBA8, {0, 0, 0, 0}},
        {{2.5f, 2.5f, kNaN, 0.5f}, kRGBA8, {0, 0, 0, 0}},
        {{2.5f, 2.5f, 2.0f, kNaN}, kRGBA8, {0, 0, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SamplePlain(bicubic, uniform, c.at, c.to), c.expected)
            << c.at.x << ", " << c.at.y << " radius " << c.at.radius << " " << linetest::FormatName(c.to);

    // Overshoots of a float source: integers saturate, floats keep them, negatives become 0.
    TvkMemBitmap peak;
    // One bright pixel between two black ones: red lies above 1, green below 0, and blue at 0.5,
    // which is 127.5 in 8 bits and stored as 128.
    Fill(peak, kRGB32F, 3, 1, {0, 0, 0, 2, -3, 0.5, 0, 0, 0});
    const TvkInterpolator lanczos = InterpolatorOf(vkipLanczos3);
    const Window centre{1.5f, 0.5f, 3.0f, 1.0f / 3};
    EXPECT_EQ(SamplePlain(lanczos, peak, centre, kRGB8), (Values{255, 0, 128}));
    const Values kept = SamplePlain(lanczos, peak, centre, kRGB32F);
    // The black neighbours add nothing to the colour, but their weights count in the sum it is
    // divided by. A result above 2 shows that they are negative on balance.
    EXPECT_GT(kept[0], 2.0);
    EXPECT_EQ(kept[1], 0.0);
}

// The window a brute-force loop visits: every row and column of it, outside ones included,
// each offset advanced by one addition per step.
Values BruteForce(const TvkInterpolator& interpolator, const Values& samples, int width, int height, const Window& at)
{
    // The bounds are half open: x = 2.3 with radius 2 gives 0.3 and 4.3, so columns 0 to 3.
    const int x0 = RoundToInt(at.x - at.radius);
    const int x1 = RoundToInt(at.x + at.radius);
    const int y0 = RoundToInt(at.y - at.radius);
    const int y1 = RoundToInt(at.y + at.radius);
    // Turns a distance in pixels into table units. The table is indexed by the squared distance,
    // so no square root is taken.
    const float s = interpolator.GetTableScale() * at.distanceScale;
    // Below this limit the squared distance rounds to at most the last entry, Count() - 1, which
    // keeps the table read in range.
    const float limit = static_cast<float>(interpolator.GetFloatTable().Count()) - 0.5f;
    float sum = 0.0f;
    float weightSum = 0.0f;
    // The offset of the row's centre from the position, in table units. It starts at the window's
    // first row, even one above the bitmap, because the repeated additions build up rounding that
    // an exact comparison sees.
    float dy = (static_cast<float>(y0) - (at.y - 0.5f)) * s;
    for (int iy = y0; iy < y1; ++iy, dy += s)
    {
        float dx = (static_cast<float>(x0) - (at.x - 0.5f)) * s;
        for (int ix = x0; ix < x1; ++ix, dx += s)
        {
            const float squared = dx * dx + dy * dy;
            // Written as a negated comparison so that a NaN distance is skipped too. The continue
            // still runs dx += s, so skipped pixels keep the offset in step.
            if (iy < 0 || iy >= height || ix < 0 || ix >= width || !(squared < limit))
                continue;
            const float weight = interpolator.GetFloatTable()[RoundToInt(squared)] * 1.0f;
            sum += weight * static_cast<float>(samples[iy * width + ix]);
            weightSum += weight;
        }
    }
    // Covers an empty window, lobes that outweigh the centre, and a NaN sum.
    if (!(weightSum > 0.0f))
        return {0};
    // Multiplies by the reciprocal, since a plain division can differ in the last bit and the
    // results are compared for equality.
    const float value = sum * (1.0f / weightSum);
    return {value > 0.0f ? value : 0.0f};
}

TEST(SampleX87, BoundedWindowEqualsTheWholeWindowLoop)
{
    bitmaptest::TestMemory memory;
    const int width = 6;
    const int height = 5;
    Values samples;
    // The values vary between 0 and 2 without a short pattern, so a shifted window or a wrong
    // weight changes the result.
    for (int i = 0; i < width * height; ++i)
        samples.push_back(std::sin(0.7 * i) + 1.0);
    TvkMemBitmap source;
    Fill(source, linetest::kMono32F, width, height, samples);
    const float positions[][2] = {{2.3f, 1.9f}, {-3.1f, 4.6f}, {7.4f, -0.2f}};
    for (int kind : {vkipLanczos2, vkipLanczos4, vkipBicubicSharp})
    {
        const TvkInterpolator interpolator = InterpolatorOf(kind);
        for (float radius : {0.3f, 0.9f, 2.0f, 3.7f, 11.0f, 40.0f})
            for (const auto& at : positions)
            {
                // The scale maps the window's edge onto the kernel's own radius. With radius 40
                // the loop walks 80 by 80 offsets to find the 30 pixels of the bitmap, while the
                // sampler has to give the identical float.
                const Window window{at[0], at[1], radius, static_cast<float>(TvkInterpolator::GetRadius(kind)) / radius};
                EXPECT_EQ(SamplePlain(interpolator, source, window, linetest::kMono32F),
                          BruteForce(interpolator, samples, width, height, window))
                    << kind << " radius " << radius << " at " << at[0] << ", " << at[1];
            }
    }
}

TEST(SampleX87, AHugeRadiusCompletes)
{
    bitmaptest::TestMemory memory;
    TvkMemBitmap source;
    FillUniform(source, kRGB16, 4, 3, {1000, 2000, 3000});
    const TvkInterpolator interpolator = InterpolatorOf(vkipLanczos3);
    // The window spans about two million rows and as many columns, so visiting each offset is not
    // an option and the walk must be limited to the bitmap. Getting 1000 back also shows that no
    // 8-bit step is involved, which would turn it into 4 * 257 = 1028.
    const Values got = SamplePlain(interpolator, source, {1.5f, 1.5f, 1e6f, 1e-6f}, kRGB16);
    EXPECT_EQ(got, (Values{1000, 2000, 3000}));
}

// The any-format members given a labelled record write what the labelled members write.
TEST(SampleX87, AnyMembersMatchTheLabelledOnes)
{
    bitmaptest::TestMemory memory;
    for (const TvkPixelFormat& from : kLabelledFormats)
    {
        TvkMemBitmap source;
        bitmaptest::FillRandomly(source, 5, 4, from);
        for (const TvkPixelFormat& to : kLabelledFormats)
            for (int kind : {vkipNearest, vkipBilinear, vkipLanczos3, vkipBicubicSoft})
            {
                const TvkInterpolator interpolator = InterpolatorOf(kind);
                // Radius 2 takes the integer path for 8-bit sources and radius 15 the float path,
                // so the Any members are compared on both.
                for (float radius : {2.0f, 15.0f})
                {
                    const Window at{2.2f, 1.7f, radius, 1.0f / radius};
                    const TvkPixelKind s = KindOf(from);
                    const TvkPixelKind d = KindOf(to);
                    const TvkPixelKind any = TvkPixelKind::Any;
                    source.BeginRead();
                    const auto fixed = SampleBytes(TvkSamplerRoute::Plain, s, d, interpolator, source, from, at, to);
                    for (const auto& [sk, dk] : {std::pair{any, d}, std::pair{s, any}, std::pair{any, any}})
                        EXPECT_EQ(SampleBytes(TvkSamplerRoute::Plain, sk, dk, interpolator, source, from, at, to), fixed)
                            << linetest::FormatName(from) << " -> " << linetest::FormatName(to) << " kind " << kind
                            << " radius " << radius;
                    source.EndRead();
                }
            }
    }
}

TEST(SampleX87, ARecordWithoutChannelsFailsBeforeAnyPixel)
{
    bitmaptest::TestMemory memory;
    TvkMemBitmap source;
    FillUniform(source, kRGB8, 3, 3, {1, 2, 3});
    const TvkInterpolator interpolator = InterpolatorOf(vkipLanczos2);
    std::uint8_t pixel[16] = {};
    source.BeginRead();
    // The destination kind is Any, so the channel count is taken from the record, and 0 and 5 are
    // refused. The buffer starts as zeros and is checked after both throws.
    for (int channels : {0, 5})
        EXPECT_THROW(SelectSampler(TvkSamplerRoute::Plain, TvkPixelKind::RGB8, TvkPixelKind::Any)(
                         interpolator, source, kRGB8, 1.5f, 1.5f, 2.0f, 0.5f, pixel, TvkPixelFormat{channels, vkpf8BitInt}),
                     TvkException);
    source.EndRead();
    EXPECT_EQ(Values(pixel, pixel + 16), Values(16, 0.0));
}

// Rows of small chunks, mapped on demand: a row's first fetch maps its chunk, later fetches
// from that chunk map nothing, nothing is unmapped.
TEST(SampleX87, MapsEachChunkOnceAndNeverUnmaps)
{
    bitmaptest::TestMemory memory;
    TvkMemBitmap source;
    // Set before the bitmap gets its size, so that its 100 rows are spread over several chunks;
    // the assertion on the count guards that.
    source.SetSwapChunkSize(1);
    bitmaptest::FillRandomly(source, 9, 100, kRGB32F);
    const int chunks = bitmaptest::ArrayOf(source).GetNumChunks();
    ASSERT_GT(chunks, 2);
    for (int kind : {vkipNearest, vkipBilinear, vkipLanczos4})
    {
        const TvkInterpolator interpolator = InterpolatorOf(kind);
        const TvkSamplerMember member = SelectSampler(TvkSamplerRoute::Plain, TvkPixelKind::RGB32F, TvkPixelKind::RGBA8);
        source.BeginRead();
        // Starts each kind with no chunk mapped, so the count below comes from the fetches alone.
        source.UnmapAll();
        std::uint8_t pixel[4];
        int mapped = 0;
        // Half-pixel steps downwards pass each of the 100 rows, so chunks are first needed in
        // order and the count can only stay or grow.
        for (float y = 0.0f; y < 101.0f; y += 0.5f)
        {
            member(interpolator, source, kRGB32F, 8.9f, y, 4.0f, 0.25f, pixel, kRGBA8);
            const int now = bitmaptest::MappedChunks(source);
            EXPECT_GE(now, mapped) << y;
            mapped = now;
            // The same y with another x needs the same rows, so the mapped count must not move.
            member(interpolator, source, kRGB32F, 3.1f, y, 4.0f, 0.25f, pixel, kRGBA8);
            EXPECT_EQ(bitmaptest::MappedChunks(source), mapped) << "a second fetch mapped again at " << y;
        }
        // Reaching the full number at the end also shows that no chunk was given back on the way.
        EXPECT_EQ(mapped, chunks) << kind;
        source.EndRead();
    }
}

TEST(SampleX87, AFailedSwapReadPassesThroughWithTheDestinationUnwritten)
{
    bitmaptest::TestMemory memory(0);
    TvkMemBitmap source;
    source.SetSwapChunkSize(1);
    bitmaptest::FillRandomly(source, 9, 60, kRGBA16);
    for (int kind : {vkipNearest, vkipBilinear, vkipLanczos3})
    {
        const TvkInterpolator interpolator = InterpolatorOf(kind);
        source.BeginRead();
        // Without this the rows could still be mapped and the fetch would have no swap read that
        // can fail.
        source.UnmapAll();
        std::uint8_t pixel[16];
        std::memset(pixel, 0xA5, sizeof pixel);
        // Makes the very next transfer fail, which is the one the fetch needs for the rows around
        // y = 50.5.
        memory.files->failingTransfer = memory.files->transfers + 1;
        EXPECT_THROW(SelectSampler(TvkSamplerRoute::Plain, TvkPixelKind::RGBA16, TvkPixelKind::RGBA32F)(
                         interpolator, source, kRGBA16, 4.5f, 50.5f, 2.0f, 0.5f, pixel, kRGBA32F),
                     TvkException)
            << kind;
        memory.files->failingTransfer = 0;
        // The 16 bytes are one whole RGBA32F pixel. They keep the fill because the pixel is stored
        // only after the rows have been read.
        EXPECT_EQ(Values(pixel, pixel + 16), Values(16, 0xA5)) << kind;
        source.EndRead();
    }
}
}
