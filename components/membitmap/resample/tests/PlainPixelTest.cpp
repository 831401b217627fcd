// The plain single-pixel conversion and the plain nearest and bilinear fetchers on the cases where their rules decide.
#include "SamplerTestSupport.h"
#include "TvkSampleFetchPlain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace samplertest;
using linetest::kMono32F;
using linetest::kRGB16;
using linetest::kRGB32F;
using linetest::kRGB8;
using linetest::kRGBA16;
using linetest::kRGBA32F;
using linetest::kRGBA8;

using Values = std::vector<double>;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The source kind selects the row of a table and the destination kind the column. The conversion
// table and both fetch tables share this layout, so one index serves them alike.
std::size_t PairIndex(const TvkPixelFormat& source, const TvkPixelFormat& destination)
{
    return static_cast<std::size_t>(KindOf(source)) * kPixelKindCount + static_cast<std::size_t>(KindOf(destination));
}

TEST(ConvertPixel, ChannelRulesAndSampleConversions)
{
    const float k255 = 1.0f / 255.0f;
    const double nan = kNaN;
    const TvkPixelFormat grey8A{2, vkpf8BitInt};
    const TvkPixelFormat grey16A{2, vkpf16BitInt};
    // Alpha 0 or -0.0 clears the pixel when the destination has no alpha, while alpha 1 or NaN
    // leaves the colour whole; a destination with alpha keeps the colour beside alpha 0. Float to
    // integer scales, clamps and rounds: 0.25 * 255 = 63.75 gives 64, 0.75 * 65535 = 49151.25
    // gives 49151, NaN gives 0. A 16-bit sample passes through 8 bits even on its way to float:
    // 1000 becomes 4, then 4 * k255. Widening 8 bits to 16 multiplies by 257, so 10 gives 2570.
    const struct
    {
        TvkPixelFormat from;
        Values pixel;
        TvkPixelFormat to;
        Values expected;
    } cases[] = {
        {kRGBA8, {200, 100, 50, 0}, kRGB32F, {0, 0, 0}},
        {kRGBA8, {200, 100, 50, 1}, kRGB32F, {200 * k255, 100 * k255, 50 * k255}},
        {kRGBA8, {10, 20, 30, 0}, kRGBA32F, {10 * k255, 20 * k255, 30 * k255, 0}},
        {kMono32F, {0.5}, kRGB8, {128, 128, 128}},
        {kMono32F, {0.5}, kRGBA16, {32768, 32768, 32768, 65535}},
        {kMono32F, {1.5}, kRGB8, {255, 255, 255}},
        {kMono32F, {-0.25}, kRGB8, {0, 0, 0}},
        {kMono32F, {0.25}, kRGB8, {64, 64, 64}},
        {kMono32F, {nan}, kRGB8, {0, 0, 0}},
        {kRGB16, {65535, 32768, 127}, kRGB8, {255, 128, 0}},
        {kRGB16, {1000, 0, 0}, kRGB32F, {4 * k255, 0, 0}},
        {kRGBA32F, {0.5, 0.5, 0.5, -0.0}, kRGB8, {0, 0, 0}},
        {kRGBA32F, {0.5, 0.25, 1, nan}, kRGB8, {128, 64, 255}},
        {kRGB8, {10, 20, 30}, grey16A, {2570, 65535}},
        {grey8A, {7, 9}, kRGBA8, {7, 7, 7, 9}},
        {grey8A, {7, 9}, kRGB8, {7, 7, 7}},
        {grey8A, {7, 0}, kRGB8, {0, 0, 0}},
        {kRGB8, {10, 20, 30}, kRGBA8, {10, 20, 30, 255}},
        {kRGBA16, {1, 2, 3, 0}, kMono32F, {0}},
        {kRGB32F, {0.25, 0.5, 0.75}, kMono32F, {0.25}},
        // Four channels into two keep red as grey and the alpha.
        {kRGBA8, {10, 20, 30, 40}, grey8A, {10, 40}},
        {kRGBA32F, {1, 0.5, 0.25, 0.75}, grey16A, {65535, 49151}},
        // A data type beyond the known ones is read as 8-bit.
        {{3, static_cast<TvkPixelDataType>(7)}, {10, 20, 30}, kRGB8, {10, 20, 30}},
    };
    for (const auto& c : cases)
    {
        // Only the packing swaps data type 7 for 8-bit, to lay out the input bytes; the conversion
        // below still receives c.from with the unknown type.
        const TvkPixelFormat from{c.from.NumChannels(), c.from.DataType() == 7 ? vkpf8BitInt : c.from.DataType()};
        const std::vector<std::uint8_t> source = linetest::Pack(from, c.pixel);
        // The fill exposes a byte the conversion leaves unwritten, which a zeroed buffer would
        // hide in the cases that expect 0.
        std::vector<std::uint8_t> destination(c.to.BytesPerPixel(), 0xA5);
        PlainPixelTables().convert[PairIndex(c.from, c.to)](c.from, source.data(), destination.data(), c.to);
        const Values got = linetest::Unpack(c.to, destination);
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(static_cast<float>(got[i]), static_cast<float>(c.expected[i]))
                << linetest::FormatName(c.from) << " -> " << linetest::FormatName(c.to) << " sample " << i;
    }
}

// The value of a one-pixel fetch from a row of pixels, by family.
Values FetchRow(bool bilinear, const TvkPixelFormat& from, int width, const Values& samples, float x,
                const TvkPixelFormat& to, float y = 0.5f)
{
    bitmaptest::TestMemory memory;
    TvkMemBitmap source;
    Fill(source, from, width, 1, samples);
    std::vector<std::uint8_t> destination(to.BytesPerPixel(), 0xA5);
    const auto& table = bilinear ? PlainPixelTables().bilinear : PlainPixelTables().nearest;
    // The member reads the bitmap's pixels, so it has to run between BeginRead and EndRead. The
    // bitmap has a single row, whose centre is the default y of 0.5.
    source.BeginRead();
    table[PairIndex(from, to)](source, from, x, y, destination.data(), to);
    source.EndRead();
    return linetest::Unpack(to, destination);
}

TEST(FetchNearestX87, PositionsRoundToTheNearestCentreTiesToEven)
{
    // Each pixel repeats its column number in its three channels, so a wrong result names the
    // column that was fetched.
    const Values columns = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
    const struct
    {
        float x;
        float y;
        double column; // -1 for the zero pixel
    } cases[] = {
        {2.5f, 0.5f, 2}, {1.49f, 0.5f, 1}, {0.99f, 0.5f, 0}, {1.0f, 0.5f, 0}, {2.0f, 0.5f, 2},
        {3.0f, 0.5f, 2}, {0.0f, 0.5f, 0},  {-0.01f, 0.5f, -1}, {5.0f, 0.5f, 4}, {1e10f, 0.5f, -1},
        {kInf, 0.5f, -1}, {kNaN, 0.5f, -1}, {2.5f, 1.0f, 2}, {2.5f, 1.01f, -1}, {2.5f, kNaN, -1},
    };
    for (const auto& c : cases)
    {
        const Values got = FetchRow(false, kRGB8, 5, columns, c.x, kRGBA8, c.y);
        // The source has no alpha, so a hit is opaque. A miss has alpha 0 too, which tells it from
        // the black pixel of column 0.
        const Values expected = c.column < 0 ? Values{0, 0, 0, 0} : Values{c.column, c.column, c.column, 255};
        EXPECT_EQ(got, expected) << c.x << ", " << c.y;
    }
    // An even width leaves x = width outside.
    EXPECT_EQ(FetchRow(false, kRGB8, 4, Values(12, 9), 4.0f, kRGB8), (Values{0, 0, 0}));
}

TEST(FetchNearestX87, TheZeroPixelHasTheDestinationsSize)
{
    // The source holds 50 throughout, so a fetched pixel cannot pass for the zero one, and a store
    // shorter than the destination's pixel would leave some of FetchRow's 0xA5 behind.
    for (const TvkPixelFormat& to : {kRGBA8, TvkPixelFormat{3, vkpf32BitFloat}, kMono32F, kRGBA16,
                                     TvkPixelFormat{2, vkpf16BitInt}})
        for (bool bilinear : {false, true})
            EXPECT_EQ(FetchRow(bilinear, kRGB8, 3, Values(9, 50), -5.0f, to), Values(to.NumChannels(), 0.0))
                << linetest::FormatName(to) << " " << bilinear;
    // No pixels at all.
    bitmaptest::TestMemory memory;
    TvkMemBitmap empty;
    empty.SetSizeAndFormat(0, 3, kRGB8, false);
    std::uint8_t pixel[4] = {1, 1, 1, 1};
    empty.BeginRead();
    PlainPixelTables().bilinear[PairIndex(kRGB8, kRGBA8)](empty, kRGB8, 0.0f, 1.0f, pixel, kRGBA8);
    empty.EndRead();
    EXPECT_EQ(Values(pixel, pixel + 4), (Values{0, 0, 0, 0}));
}

// The two columns around x - 0.5 are mixed by distance: x = 0.75 gives the right pixel a weight of
// 0.25, so 63.75 becomes 64. Each weight is also multiplied by the pixel's alpha and the colour
// divided by the weight sum, so the transparent blue of redBlue does not tint the red. Alpha is
// not mixed but comes from the nearest pixel: the left one at the tie x = 1.0, the right one at
// 1.25.
TEST(FetchBilinearX87, WeightsByAreaAndAlphaWithTheNearestAlpha)
{
    const Values blackWhite = {0, 0, 0, 255, 255, 255};
    const Values redBlue = {255, 0, 0, 255, 0, 0, 255, 0};
    const TvkPixelFormat greyA8{2, vkpf8BitInt};
    // The mix is scaled once to the destination: 0.5 * 65535 rounds to 32768, where a step through
    // 8 bits would give 128 * 257 = 32896. At 2.25 the weights are 0.25 inside and 0.75 outside,
    // and dividing by the inside part alone keeps 255; at 2.5 the inside part is 0 and so is the
    // pixel. Integer stores clamp at both ends, float ones at 0 only.
    const struct
    {
        TvkPixelFormat from;
        Values samples;
        float x;
        TvkPixelFormat to;
        Values expected;
    } cases[] = {
        {kRGB8, blackWhite, 0.5f, kRGB8, {0, 0, 0}},
        {kRGB8, blackWhite, 1.5f, kRGBA8, {255, 255, 255, 255}},
        {kRGB8, blackWhite, 1.0f, kRGB8, {128, 128, 128}},
        {kRGB8, blackWhite, 1.0f, kRGBA8, {128, 128, 128, 255}},
        {kRGB8, blackWhite, 1.0f, kRGB16, {32768, 32768, 32768}},
        {kRGB8, blackWhite, 1.0f, kRGBA32F, {0.5, 0.5, 0.5, 1}},
        {kRGB8, blackWhite, 1.0f, kMono32F, {0.5}},
        {kRGB8, blackWhite, 0.75f, kRGB8, {64, 64, 64}},
        {kRGB8, blackWhite, 1.25f, kRGB8, {191, 191, 191}},
        {kRGBA8, redBlue, 0.75f, kRGBA8, {255, 0, 0, 255}},
        {kRGBA8, redBlue, 1.0f, kRGBA8, {255, 0, 0, 255}},
        {kRGBA8, redBlue, 1.25f, kRGBA8, {255, 0, 0, 0}},
        {kRGBA8, redBlue, 1.5f, kRGBA8, {0, 0, 0, 0}},
        // Edges: the nearest pixel outside takes the alpha, not the colour.
        {kRGB8, blackWhite, 0.0f, kRGBA8, {0, 0, 0, 255}},
        {kRGB8, blackWhite, -0.25f, kRGBA8, {0, 0, 0, 0}},
        {kRGB8, blackWhite, -0.5f, kRGBA8, {0, 0, 0, 0}},
        {kRGB8, blackWhite, 2.25f, kRGBA8, {255, 255, 255, 0}},
        {kRGB8, blackWhite, 2.0f, kRGBA8, {255, 255, 255, 0}},
        {kRGB8, blackWhite, 2.5f, kRGBA8, {0, 0, 0, 0}},
        {kRGB8, blackWhite, kNaN, kRGBA8, {0, 0, 0, 0}},
        {kRGB8, blackWhite, 1e10f, kRGBA8, {0, 0, 0, 0}},
        // Negative alpha drives the weight sum to 0: colours stay undivided and become 0.
        {kRGBA32F, {0.5, 0.5, 0.5, 1, 0.5, 0.5, 0.5, -1}, 1.0f, kRGBA32F, {0, 0, 0, 1}},
        {kRGB32F, {2, -1, 0.5, 2, -1, 0.5}, 1.0f, kRGBA8, {255, 0, 128, 255}},
        {kRGB32F, {2, -1, 0.5, 2, -1, 0.5}, 1.0f, kRGB32F, {2, 0, 0.5}},
        {kRGB32F, {0.25, 0.5, 0.75, 0.25, 0.5, 0.75}, 1.0f, kMono32F, {0.25}},
        {kRGB16, {0, 0, 0, 65535, 65535, 65535}, 1.5f, kRGBA16, {65535, 65535, 65535, 65535}},
        {kRGB8, blackWhite, 1.5f, kRGBA16, {65535, 65535, 65535, 65535}},
        {greyA8, {100, 255, 200, 0}, 1.25f, kRGB8, {100, 100, 100}},
        {kRGB8, blackWhite, 1.0f, greyA8, {128, 255}},
        {kRGB32F, {2, 2, 2, 2, 2, 2}, 1.0f, TvkPixelFormat{2, vkpf32BitFloat}, {2, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FetchRow(true, c.from, 2, c.samples, c.x, c.to), c.expected)
            << linetest::FormatName(c.from) << " -> " << linetest::FormatName(c.to) << " at " << c.x;
}

// An Any member given a labelled kind's record does what that kind's own member does.
TEST(PlainPixelFamilies, AnyMembersMatchTheLabelledOnes)
{
    bitmaptest::TestMemory memory;
    const std::vector<TvkPixelFormat> formats(std::begin(kLabelledFormats), std::end(kLabelledFormats));
    // On the 4 by 3 bitmap these cover the interior, a pixel with bilinear neighbours outside, a
    // tie on both axes, and points whose nearest pixel is outside on the left and below.
    const float positions[][2] = {{1.3f, 1.7f}, {0.2f, 2.9f}, {3.0f, 2.0f}, {-0.3f, 0.4f}, {3.8f, 3.1f}};
    const std::size_t any = static_cast<std::size_t>(TvkPixelKind::Any);
    for (const TvkPixelFormat& from : formats)
    {
        TvkMemBitmap source;
        const std::vector<std::uint8_t> pixels = bitmaptest::FillRandomly(source, 4, 3, from);
        for (const TvkPixelFormat& to : formats)
        {
            const std::size_t s = static_cast<std::size_t>(KindOf(from));
            const std::size_t d = static_cast<std::size_t>(KindOf(to));
            // Entry 0, the labelled pair, is the reference; then come Any as source, as
            // destination and as both. The 8 has to equal kPixelKindCount, the stride PairIndex
            // uses, or the indexes name other pairs.
            const std::size_t members[] = {s * 8 + d, any * 8 + d, s * 8 + any, any * 8 + any};
            const std::string pair = linetest::FormatName(from) + " -> " + linetest::FormatName(to);
            for (int pixel = 0; pixel < 12; ++pixel)
            {
                std::vector<std::uint8_t> results[4];
                for (int m = 0; m < 4; ++m)
                {
                    results[m].assign(to.BytesPerPixel(), 0xA5);
                    PlainPixelTables().convert[members[m]](from, pixels.data() + pixel * from.BytesPerPixel(),
                                                           results[m].data(), to);
                }
                for (int m = 1; m < 4; ++m)
                    EXPECT_EQ(results[m], results[0]) << pair << " convert " << m;
            }
            source.BeginRead();
            for (const auto& table : {PlainPixelTables().nearest, PlainPixelTables().bilinear})
                for (const auto& at : positions)
                {
                    std::vector<std::uint8_t> results[4];
                    for (int m = 0; m < 4; ++m)
                    {
                        results[m].assign(to.BytesPerPixel(), 0xA5);
                        // The from and to records are the real ones in each call, since a member
                        // for Any can learn the channels and data type only from them.
                        table[members[m]](source, from, at[0], at[1], results[m].data(), to);
                    }
                    for (int m = 1; m < 4; ++m)
                        EXPECT_EQ(results[m], results[0]) << pair << " fetch " << m << " at " << at[0];
                }
            source.EndRead();
        }
    }
}
}
