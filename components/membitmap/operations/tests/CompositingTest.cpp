// Compositing and drawing: blends, layer stacks, pasted rectangles, lines, hatches and checkerboards.
#include "BitmapTestSupport.h"
#include "LineConversionSupport.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{
using namespace bitmaptest;
using namespace linetest;

// Repeats one pixel width * height times, so pixel must hold one value per channel of the format,
// in that format's own units: 0 to 255 for 8 bits, 0 to 65535 for 16 bits, and plain floats for
// the float formats.
TvkMemBitmap Filled(const TvkPixelFormat& format, int width, int height, const std::vector<double>& pixel)
{
    std::vector<double> samples;
    for (int i = 0; i < width * height; ++i)
        samples.insert(samples.end(), pixel.begin(), pixel.end());
    TvkMemBitmap bitmap;
    bitmap.SetSizeAndFormat(width, height, format, false);
    WritePixels(bitmap, Pack(format, samples));
    return bitmap;
}

// Unpacks a single pixel to one double per channel, so that an expectation can be written as a
// list of channel values whatever the format is.
std::vector<double> At(TvkMemBitmap& bitmap, int x, int y)
{
    return Unpack(bitmap.GetPixelFormat(), PixelAt(bitmap, x, y));
}

// Blends a uniform 2 x 2 source over a uniform target and compares one pixel. Source alpha and
// opacity multiply into one weight. For "half opacity" this is 255 * 128 / 255 = 128, so a colour
// becomes (200 * 128 + 100 * 127) / 255 = 150. The target alpha of 0 does not alter that mix; it
// grows to 128 on its own.
TEST(Compositing, BlendCases)
{
    const struct
    {
        const char* name;
        TvkPixelFormat from, to;
        std::vector<double> source, target;
        // Held as an int so that the table needs no casts; it must stay within 0 to 255 because
        // the call narrows it to 8 bits.
        int opacity;
        // In target format units. A grey target receives the third source channel, which is why
        // {0.2, 0.4, 0.6} gives 0.6, and a float source of 2, -1 and 0.5 ends as 255, 0 and 128 in
        // 8 bits.
        std::vector<double> expected;
    } cases[] = {
        {"half opacity", pf32bit, pf32bit, {200, 200, 200, 255}, {100, 100, 100, 0}, 128, {150, 150, 150, 128}},
        {"opacity 0", pf32bit, pf24bit, {200, 0, 0, 255}, {1, 2, 3}, 0, {1, 2, 3}},
        {"opaque copy", pf24bit, pf32bit, {9, 8, 7}, {1, 2, 3, 4}, 255, {9, 8, 7, 255}},
        {"source alpha", pf32bit, pf24bit, {255, 0, 0, 51}, {0, 0, 255}, 255, {51, 0, 204}},
        {"blue remains in grey", kRGB32F, kMono32F, {0.2, 0.4, 0.6}, {1}, 255, {0.6}},
        {"float path alpha", kGreyA16, kRGBA32F, {65535, 32768}, {0, 0, 0, 0.5}, 255,
         {32768 / 65535.0, 32768 / 65535.0, 32768 / 65535.0, 0.5 + 0.5 * 32768 / 65535.0}},
        {"float source saturates", kRGB32F, kRGB8, {2, -1, 0.5}, {0, 0, 0}, 255, {255, 0, 128}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TvkMemBitmap source = Filled(c.from, 2, 2, c.source), target = Filled(c.to, 2, 2, c.target);
        target.BlendBitmap(source, 0, 0, TvkRect{0, 0, 2, 2}, static_cast<std::uint8_t>(c.opacity));
        // The last pixel of the 2 x 2 area is read, so a blend that stopped after the first row or
        // column would fail.
        const auto result = At(target, 1, 1);
        ASSERT_EQ(result.size(), c.expected.size());
        // The tolerance leaves room for float rounding but is far below one integer step, so
        // integer formats have to match exactly.
        for (std::size_t i = 0; i < result.size(); ++i)
            EXPECT_NEAR(result[i], c.expected[i], 1e-6) << i;
        ExpectIdle(source);
        ExpectIdle(target);
    }
}

// The rectangle is clipped against the source as well as the target. Cutting columns off the left
// of the rectangle must move the landing point by the same amount: x = 2 with a rectangle starting
// at -1 lands at column 3. The INT_MAX and INT_MIN positions would overflow if a width or height
// were added to them in 32 bits.
TEST(Compositing, BlendChangesOnlyTheOverlap)
{
    TvkMemBitmap source = Filled(pf24bit, 4, 4, {255, 255, 255});
    for (const auto& [x, y, rect, pixels] : {
             std::tuple{2, 3, TvkRect{-1, 0, 3, 9}, 4},      // source {0, 0, 2, 4} lands at (3, 3), clipped to 2 x 2
             std::tuple{-3, -3, TvkRect{0, 0, 4, 4}, 1},     // only source pixel (3, 3) reaches (0, 0)
             std::tuple{INT_MAX, 0, TvkRect{0, 0, 4, 4}, 0}, // far outside
             std::tuple{0, INT_MIN, TvkRect{0, 0, 4, 4}, 0},
         })
    {
        TvkMemBitmap target = Filled(pf24bit, 5, 5, {0, 0, 0});
        target.BlendBitmap(source, x, y, rect, 255);
        int white = 0;
        for (std::uint8_t byte : ReadPixels(target))
            white += byte == 255;
        // White on black makes a changed pixel exactly three bytes of 255, so the count catches
        // pixels written outside the overlap as well as missing ones.
        EXPECT_EQ(white, 3 * pixels) << x << ", " << y;
    }
}

// The back layer covers columns 0 to 3 and the front layer columns 2 to 5. Column 1 therefore
// shows the back alone, column 3 the overlap, and column 5 the front alone.
TEST(Compositing, LayersStackWithTheLastInFront)
{
    TvkMemBitmap back = Filled(pf32bit, 4, 1, {10, 10, 10, 255}), front = Filled(pf32bit, 4, 1, {200, 0, 0, 255});
    TvkMemBitmap* layers[] = {&back, &front};
    // Row offsets come before column offsets in the call. The third array gives each layer a
    // second column offset; here it equals the first, so each layer is drawn once.
    const int ys[] = {0, 0}, xs[] = {0, 2}, seconds[] = {0, 2};
    TvkMemBitmap target = Filled(pf32bit, 6, 1, {1, 1, 1, 255});
    target.ComposeLayers(2, layers, ys, xs, seconds);
    EXPECT_EQ(At(target, 1, 0), (std::vector<double>{10, 10, 10, 255}));
    EXPECT_EQ(At(target, 3, 0), (std::vector<double>{200, 0, 0, 255}));
    EXPECT_EQ(At(target, 5, 0), (std::vector<double>{200, 0, 0, 255}));
    ExpectIdle(target);
    ExpectIdle(back);
}

TEST(Compositing, SecondOffsetDrawsALayerTwiceAndEqualOffsetsOnce)
{
    TvkMemBitmap layer = Filled(pf32bit, 2, 1, {90, 60, 30, 100});
    TvkMemBitmap* layers[] = {&layer};
    const int ys[] = {0};
    // With 12 the two-pixel layer also fills columns 12 and 13, the last two of the target. With 0
    // the second offset equals the first, and -1 marks that there is no second copy to look for.
    for (const auto& [second, drawnAt] : {std::pair{12, 12}, std::pair{0, -1}})
    {
        TvkMemBitmap target = Filled(pf32bit, 14, 1, {0, 0, 0, 0});
        const int xs[] = {0}, seconds[] = {second};
        target.ComposeLayers(1, layers, ys, xs, seconds);
        // Drawn once, a pixel takes the layer as it is; drawn twice it would grow more opaque.
        EXPECT_EQ(At(target, 0, 0), (std::vector<double>{90, 60, 30, 100}));
        if (drawnAt >= 0)
        {
            EXPECT_EQ(At(target, drawnAt + 1, 0), (std::vector<double>{90, 60, 30, 100}));
        }
        // Column 5 lies between the two copies and must stay fully transparent, which shows that
        // the layer is repeated and not stretched or tiled.
        EXPECT_EQ(At(target, 5, 0), (std::vector<double>{0, 0, 0, 0}));
    }
}

// The weights are 128 for the front and the remaining 127 for the back, which together give the
// full alpha of 255. The old target colour of 5 must not show through, although its alpha was 255
// before the call.
TEST(Compositing, LayerBehindAHalfCoveredPixel)
{
    // The alpha is cleared first, so the half-covered pixel comes from a front layer.
    TvkMemBitmap back = Filled(pf32bit, 1, 1, {200, 200, 200, 255}), front = Filled(pf32bit, 1, 1, {100, 100, 100, 128});
    TvkMemBitmap* layers[] = {&back, &front};
    const int zeros[] = {0, 0};
    TvkMemBitmap target = Filled(pf32bit, 1, 1, {5, 5, 5, 255});
    target.ComposeLayers(2, layers, zeros, zeros, zeros);
    // Integer division is intended: 38200 / 255 is cut to 149 before it becomes a double, and the
    // comparison below is exact.
    const double colour = (200 * 127 + 100 * 128) / 255;
    EXPECT_EQ(At(target, 0, 0), (std::vector<double>{colour, colour, colour, 255}));
}

// The unsuitable layer stands second, so it has to be noticed before the target's alpha is cleared
// for the first one. The alpha of 77 makes an early clearing visible in the byte comparison.
TEST(Compositing, RefusedLayersKeepTheAlpha)
{
    TvkMemBitmap good = Filled(pf32bit, 2, 2, {1, 2, 3, 4}), bad = Filled(pf24bit, 2, 2, {1, 2, 3});
    TvkMemBitmap* layers[] = {&good, &bad};
    const int zeros[] = {0, 0};
    TvkMemBitmap target = Filled(pf32bit, 3, 3, {9, 9, 9, 77});
    const auto before = ReadPixels(target);
    EXPECT_NE(MessageOf([&] { target.ComposeLayers(2, layers, zeros, zeros, zeros); }), "");
    EXPECT_EQ(ReadPixels(target), before);
    TvkMemBitmap rgb = Filled(pf24bit, 3, 3, {9, 9, 9});
    // A count of 1 leaves out the 24-bit layer, so this refusal can only come from the target,
    // which has no alpha channel.
    EXPECT_NE(MessageOf([&] { rgb.ComposeLayers(1, layers, zeros, zeros, zeros); }), "");
    ExpectIdle(target);
    ExpectIdle(rgb);
}

TEST(Compositing, PasteRect)
{
    TvkMemBitmap source = Filled(kRGB16, 4, 4, {1000, 2000, 3000});
    for (bool clearRest : {false, true})
    {
        TvkMemBitmap target = Filled(kRGB16, 6, 5, {7, 7, 7});
        // The rectangle is left, top, width and height. Its width of 9 runs past the 4-column
        // source and is cut to columns 1 to 3; the target then drops source row 1, which would
        // land at row -1, and the column that would land at 6.
        target.PasteRect(source, TvkRect{1, 1, 9, 2}, 4, -1, clearRest);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x)
            {
                // Source rows 1..2 at target rows -1..0, columns 1..3 at 4..5 (clipped).
                const bool pasted = y == 0 && x >= 4;
                const std::vector<double> expected = pasted      ? std::vector<double>{1000, 2000, 3000}
                                                     : clearRest ? std::vector<double>{0, 0, 0}
                                                                 : std::vector<double>{7, 7, 7};
                ASSERT_EQ(At(target, x, y), expected) << x << ", " << y << (clearRest ? " clearing" : "");
            }
    }
    TvkMemBitmap other = Filled(kRGB8, 2, 2, {1, 1, 1});
    // The formats are compared before anything is written: even with clearing requested, the
    // target still holds its ones afterwards.
    EXPECT_EQ(MessageOf([&] { other.PasteRect(source, TvkRect{0, 0, 2, 2}, 0, 0, true); }), "Pixelformat 应该相同");
    EXPECT_EQ(At(other, 0, 0), (std::vector<double>{1, 1, 1}));
    ExpectIdle(other);
    ExpectIdle(source);
}

// A step of (0, 0) puts every repetition on the pixel (1, 2), so count becomes the number of
// blends onto the same spot. The colour's low byte goes to the first channel: 0x1E140A is 10, 20,
// 30. At opacity 128 the divisions cut each time, so the first channel runs 0, 5, 7, 8, 9, 9 and
// settles one below 10.
TEST(Compositing, DrawLine)
{
    const struct
    {
        const char* name;
        TvkPixelFormat format;
        std::vector<double> before;
        int count, opacity;
        // For 16 bits the mix is made in 8 bits and widened by 257. The first channel of the last
        // case is (255 * 127 + 10 * 128) / 255 = 132, stored as 33924. The parentheses and the
        // integer divisions in the table reproduce that cutting, so they must not be rearranged.
        // An alpha channel keeps its value.
        std::vector<double> expected;
    } cases[] = {
        {"opaque, five times", kRGBA8, {0, 0, 0, 9}, 5, 255, {10, 20, 30, 9}},
        {"half, five times", kRGB8, {0, 0, 0}, 5, 128, {9, 19, 29}},
        {"16-bit", kRGB16, {0, 0, 0}, 1, 255, {2570, 5140, 7710}},
        {"float grey keeps blue", kGreyA32F, {0, 0.5}, 1, 255, {30 / 255.0, 0.5}},
        {"16-bit blend in 8 bits", kRGB16, {65535, 0, 32768}, 1, 128, {(255 * 127 + 10 * 128) / 255 * 257, 20 / 2 * 257, (128 * 127 + 30 * 128) / 255 * 257}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TvkMemBitmap bitmap = Filled(c.format, 3, 3, c.before);
        bitmap.DrawLine(1, 2, 0, 0, 0x1E140A, c.count, static_cast<std::uint8_t>(c.opacity));
        const auto result = At(bitmap, 1, 2);
        for (std::size_t i = 0; i < result.size(); ++i)
            EXPECT_NEAR(result[i], c.expected[i], 1e-6) << i;
        // The left neighbour must be untouched, which fails if the line is wider than one pixel.
        EXPECT_EQ(At(bitmap, 0, 2), c.before);
        ExpectIdle(bitmap);
    }
}

// Positions outside the bitmap are skipped rather than ending the line. It starts at (-2, -1),
// passes (-1, 0), paints three pixels and leaves below row 3, although ten positions were asked
// for.
TEST(Compositing, DrawLineRunsAcrossAndOutOfTheBitmap)
{
    TvkMemBitmap bitmap = Filled(pf24bit, 5, 4, {0, 0, 0});
    bitmap.DrawLine(-2, -1, 1, 1, 0xFFFFFF, 10, 255); // enters at (-1+1...) along the diagonal
    int white = 0;
    for (std::uint8_t byte : ReadPixels(bitmap))
        white += byte == 255;
    EXPECT_EQ(white, 3 * 3); // (0, 1), (1, 2), (2, 3)
    // Extreme arguments: positions run in 64 bits and never wrap back into the bitmap.
    for (const auto& [x, y, sx, sy] : {std::tuple{INT_MAX, 0, INT_MAX, 0}, std::tuple{0, INT_MIN, 0, INT_MIN},
                                       std::tuple{INT_MIN, INT_MIN, INT_MAX, INT_MAX}})
    {
        TvkMemBitmap other = Filled(pf24bit, 5, 4, {0, 0, 0});
        other.DrawLine(x, y, sx, sy, 0xFFFFFF, 1000, 200);
        ExpectIdle(other);
    }
}

// Pixels whose x + y is odd become mid-grey, 128 in 8 bits and 32768 in 16 bits; the others and
// the alpha stay. The rectangle is clipped to the bitmap first.
TEST(Compositing, HatchRect)
{
    TvkMemBitmap bitmap = Filled(pf32bit, 4, 3, {10, 20, 30, 40});
    bitmap.HatchRect(TvkRect{-5, -5, 100, 100});
    EXPECT_EQ(At(bitmap, 0, 0), (std::vector<double>{10, 20, 30, 40}));
    EXPECT_EQ(At(bitmap, 1, 0), (std::vector<double>{128, 128, 128, 40}));
    EXPECT_EQ(At(bitmap, 0, 1), (std::vector<double>{128, 128, 128, 40}));
    TvkMemBitmap wide = Filled(kRGB16, 3, 3, {0, 0, 0});
    wide.HatchRect(TvkRect{1, 1, 1, 1}); // 1 + 1 is even: nothing changes
    // The parity counts from the bitmap's origin and not from the rectangle's corner: (0, 1) is
    // this rectangle's first pixel and is still painted, because 0 + 1 is odd.
    wide.HatchRect(TvkRect{0, 1, 1, 1});
    EXPECT_EQ(At(wide, 0, 1), (std::vector<double>{32768, 32768, 32768}));
    EXPECT_EQ(At(wide, 1, 1), (std::vector<double>{0, 0, 0}));
}

// The offset is added to the coordinate, the sum is divided by the square size rounding down, and
// an even sum of both square numbers gives the first colour. A size of 0 behaves as 8. Rounding
// down matters for negative offsets: with size 4 and offset -1, column 0 is in square -1 and takes
// colour 2, where division towards zero would give square 0 and colour 1.
TEST(Compositing, CheckerboardPattern)
{
    const std::uint8_t first[3] = {1, 1, 1}, second[3] = {2, 2, 2};
    const struct
    {
        int size, xOffset, yOffset;
        int x, y, expected;
    } cases[] = {
        {0, 0, 0, 7, 7, 1},   {0, 0, 0, 8, 7, 2},    {0, 0, 0, 8, 8, 1},   {0, 0, 0, 0, 8, 2},
        {4, 2, 0, 1, 0, 1},   {4, 2, 0, 2, 0, 2},    {4, -1, 0, 0, 0, 2},  {4, -5, -4, 0, 0, 2},
        {4, -4, 0, 3, 0, 2},  {4, -4, 0, 4, 0, 1},
    };
    for (const auto& c : cases)
    {
        TvkMemBitmap bitmap;
        bitmap.SetSizeAndFormat(16, 16, pf24bit, false);
        bitmap.FillCheckerboard(first, second, c.size, c.xOffset, c.yOffset);
        // Both colours are grey, so the first channel is enough to tell them apart.
        EXPECT_EQ(PixelAt(bitmap, c.x, c.y)[0], c.expected)
            << c.size << " " << c.xOffset << " " << c.yOffset << " at " << c.x << ", " << c.y;
    }
}

// A bitmap without alpha has nothing to flatten and comes back equal to itself. With alpha, the
// result loses that channel and each pixel is mixed with the square it lies on.
TEST(Compositing, FlattenOnCheckerboard)
{
    for (const TvkPixelFormat& format : {kRGB8, kMono32F})
    {
        TvkMemBitmap opaque = Filled(format, 3, 3, std::vector<double>(format.NumChannels(), 0));
        TvkMemBitmap flat = opaque.FlattenOnCheckerboard(true, 8, 0xFFFFFF, 0xC0C0C0);
        EXPECT_FALSE(flat != opaque) << FormatName(format);
    }
    TvkMemBitmap half = Filled(kGreyA16, 2, 1, {0, 32768});
    // With squares of one pixel, column 0 lies on white and column 1 on black. Black at alpha
    // 32768 over white leaves about 32767, and the tolerance of 1 allows for rounding.
    TvkMemBitmap flat = half.FlattenOnCheckerboard(false, 1, 0xFFFFFF, 0x000000);
    EXPECT_EQ(flat.GetPixelFormat(), kRGB16);
    EXPECT_NEAR(At(flat, 0, 0)[0], 65535 * (1 - 32768 / 65535.0), 1.0);
    EXPECT_NEAR(At(flat, 1, 0)[0], 0, 1.0);

    // Wider than 65535: the last column is composited as well.
    TvkMemBitmap wide;
    // A 16-bit column counter would wrap at 65536 and never reach column 69999, where the one
    // opaque pixel of this otherwise transparent image sits.
    wide.SetSizeAndFormat(70000, 2, kRGBA8, false);
    std::vector<std::uint8_t> pixels(70000 * 2 * 4, 0);
    const std::uint8_t opaque[] = {10, 20, 30, 255};
    std::copy(std::begin(opaque), std::end(opaque), pixels.end() - 4);
    WritePixels(wide, pixels);
    TvkMemBitmap wideFlat = wide.FlattenOnCheckerboard(true, 8, 0x0000FF, 0x00FF00);
    EXPECT_EQ(wideFlat.GetPixelFormat(), pf24bit);
    EXPECT_EQ(PixelAt(wideFlat, 69999, 1), (std::vector<std::uint8_t>{10, 20, 30}));
    EXPECT_EQ(PixelAt(wideFlat, 69998, 1), (std::vector<std::uint8_t>{0, 255, 0})); // square 8749: colour 2
    ExpectIdle(wide);
}
}
