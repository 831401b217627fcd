// Clearing and filling: rectangles, selected channels in every format, saturation, alpha, tiles and the placeholder.
#include "BitmapTestSupport.h"
#include "LineConversionSupport.h"
#include "RouteComparison.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace bitmaptest;
using namespace linetest;

// Channel values of a pixel as doubles, whatever the sample type.
std::vector<double> ValuesAt(TvkMemBitmap& bitmap, int x, int y)
{
    const auto bytes = PixelAt(bitmap, x, y);
    const TvkPixelFormat format = bitmap.GetPixelFormat();
    std::vector<double> values;
    // Samples come out in the format's own scale, not normalised: full red reads 255 in 8 bits,
    // 65535 in 16 bits and 1.0 in float, which is how the tables below state their expectations.
    for (int c = 0; c < format.NumChannels(); ++c)
        values.push_back(linecompare::SampleValue(format, bytes.data(), c));
    return values;
}

TEST(MemBitmapFill, RectanglesAreClippedToTheBitmap)
{
    const struct
    {
        int x, y, width, height;
        // Counted after clipping to 6 x 4. The first case, x -2 width 4 and y -1 height 3, leaves
        // columns 0 to 1 and rows 0 to 1, so 4 pixels. With x = INT_MAX - 1 or a width of INT_MAX,
        // x + width exceeds a 32-bit int, so the clip must not rest on a wrapped sum.
        int filled; // pixels that change
    } cases[] = {
        {-2, -1, 4, 3, 2 * 2}, {3, 2, 10, 10, 3 * 2}, {0, 0, 6, 4, 24}, {6, 0, 3, 3, 0},
        {0, 4, 6, 1, 0},       {2, 1, 0, 2, 0},       {-10, -10, 5, 5, 0}, {INT_MAX - 1, 0, 10, 10, 0},
        {1, 1, INT_MAX, INT_MAX, 5 * 3},
    };
    for (const auto& c : cases)
    {
        TvkMemBitmap bitmap;
        bitmap.SetSize(6, 4);
        // Red is the low byte of the colour, so 0x030201 stores the bytes 1, 2, 3. A freshly sized
        // bitmap reads zero, so pixels outside the rectangle cannot be counted by mistake.
        bitmap.FillRectRGB(0x030201, 0, c.x, c.y, c.width, c.height, true, false);
        const auto pixels = ReadPixels(bitmap);
        int filled = 0;
        for (std::size_t i = 0; i < pixels.size(); i += 3)
            filled += pixels[i] == 1 && pixels[i + 1] == 2 && pixels[i + 2] == 3;
        EXPECT_EQ(filled, c.filled) << c.x << ", " << c.y << ", " << c.width << ", " << c.height;
        ExpectIdle(bitmap);
    }
}

TEST(MemBitmapFill, FillColourInEveryFormat)
{
    const struct
    {
        TvkPixelFormat format;
        // The colour 255 is pure red. Formats with alpha also get full alpha although the top byte
        // of the colour is zero, and a one-channel format or the grey of a grey-alpha pair takes
        // red.
        std::vector<double> pixel;
    } cases[] = {
        {pf24bit, {255, 0, 0}},     {pf32bit, {255, 0, 0, 255}},       {kRGBA16, {65535, 0, 0, 65535}},
        {pfFloat, {1.0}},           {kGreyA8, {255, 255}},             {kRGB32F, {1, 0, 0}},
        {kGrey16, {65535}},
    };
    for (const auto& c : cases)
    {
        TvkMemBitmap bitmap;
        bitmap.SetSizeAndFormat(3, 2, c.format, false);
        bitmap.FillColour(255);
        // Column 2 of row 1 is the last pixel of the 3 x 2 image, so a fill that stops early is
        // caught.
        EXPECT_EQ(ValuesAt(bitmap, 2, 1), c.pixel) << FormatName(c.format);
    }
}

// Unselected channels keep their values in every format; integer stores saturate and NaN stores 0.
TEST(MemBitmapFill, SelectedChannelsOnly)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        TvkPixelFormat format;
        float r, g, b, a;
        bool colour, alpha;
        // Integer stores scale by the full value and round to nearest: 0.5 x 255 = 127.5 gives
        // 128, 0.25 x 65535 = 16383.75 gives 16384, and 128 / 255 in 16 bits gives 128 x 257 =
        // 32896. Float formats keep 2.0 and -1.0 unclamped.
        std::vector<double> expected; // from a start of 7 in every channel
    } cases[] = {
        {pf32bit, 0.5f, 1.5f, -0.2f, 0.25f, false, true, {7, 7, 7, 64}},
        {pf32bit, 0.5f, 1.5f, -0.2f, 0.25f, true, false, {128, 255, 0, 7}},
        {pf32bit, 0.5f, 1.5f, nan, 0.25f, true, true, {128, 255, 0, 64}},
        {pf24bit, 0.5f, 1.5f, -0.2f, 0.25f, true, true, {128, 255, 0}},
        {kRGBA16, 0.5f, 0.25f, 1.0f, 0.0f, true, false, {32768, 16384, 65535, 7}}, // alpha kept
        {kRGBA16, 0.5f, 0.25f, 1.0f, 128 / 255.0f, false, true, {7, 7, 7, 32896}},
        {kRGBA32F, 0.5f, 2.0f, -1.0f, 128 / 255.0f, false, true, {7, 7, 7, 128 / 255.0f}},
        {kRGBA32F, 0.5f, 2.0f, -1.0f, 0.5f, true, false, {0.5, 2.0, -1.0, 7}},
        {kGreyA8, 0.2f, 0.9f, 0.9f, 1.0f, true, false, {51, 7}},
        {kGreyA16, nan, 0.9f, 0.9f, 3.0f, true, true, {0, 65535}},
        {kGrey8, 1.5f, 0.0f, 0.0f, 0.0f, true, true, {255}},
        {kRGB16, 0.5f, 0.5f, 0.5f, 0.0f, false, true, {7, 7, 7}}, // no alpha to set
        {kMono32F, 0.75f, 0.0f, 0.0f, 0.0f, false, false, {7}},
    };
    for (const auto& c : cases)
    {
        TvkMemBitmap bitmap;
        bitmap.SetSizeAndFormat(2, 2, c.format, false);
        std::vector<std::uint8_t> start(RowBytes(bitmap) * 2);
        // Setting one byte of a zeroed 16-bit sample yields 7 where the low byte comes first; a
        // float 7 has a different bit pattern and is copied whole.
        for (std::size_t i = 0; i < start.size(); i += c.format.BytesPerSample())
        {
            if (c.format.DataType() == vkpf32BitFloat)
            {
                const float seven = 7;
                std::memcpy(start.data() + i, &seven, 4);
            }
            else
                start[i] = 7;
        }
        WritePixels(bitmap, start);
        // Just the bottom right pixel of the 2 x 2 image is filled, so pixel (0, 0) must still
        // hold the starting 7.
        bitmap.FillRect(c.r, c.g, c.b, c.a, 1, 1, 1, 1, c.colour, c.alpha);
        const auto values = ValuesAt(bitmap, 1, 1);
        ASSERT_EQ(values.size(), c.expected.size());
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_FLOAT_EQ(static_cast<float>(values[i]), static_cast<float>(c.expected[i]))
                << FormatName(c.format) << " channel " << i << " colour " << c.colour << " alpha " << c.alpha;
        EXPECT_EQ(ValuesAt(bitmap, 0, 0)[0], 7) << "outside the rectangle";
    }
}

TEST(MemBitmapFill, SetAlphaTouchesOnlyAlpha)
{
    const struct
    {
        TvkPixelFormat format;
        // From the low byte up the colour is 16, 32, 48. Sixteen-bit samples are 257 times the
        // 8-bit value, since 65535 / 255 = 257. FillColour leaves alpha full, so a SetAlpha
        // without effect would show.
        std::vector<double> expected; // after FillColour (0x302010) then SetAlpha (128)
    } cases[] = {
        {pf32bit, {16, 32, 48, 128}},
        {pf24bit, {16, 32, 48}},
        {kRGBA16, {16 * 257, 32 * 257, 48 * 257, 32896}},
        {kRGBA32F, {16 / 255.0, 32 / 255.0, 48 / 255.0, 0.50196081}},
    };
    for (const auto& c : cases)
    {
        TvkMemBitmap bitmap;
        bitmap.SetSizeAndFormat(2, 1, c.format, false);
        bitmap.FillColour(0x302010);
        bitmap.SetAlpha(128);
        const auto values = ValuesAt(bitmap, 1, 0);
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_FLOAT_EQ(static_cast<float>(values[i]), static_cast<float>(c.expected[i]))
                << FormatName(c.format) << " channel " << i;
    }
}

// Width 10 in tiles of 4 needs three tile columns, so the 9 rows are held as 27 lines. Fills
// refuse that layout, while Clear can treat all lines alike.
TEST(MemBitmapFill, TiledBitmapsRefuseFillsButClearEveryTile)
{
    TvkMemBitmap bitmap;
    bitmap.SetTileWidth(4);
    FillRandomly(bitmap, 10, 9, pf32bit);
    EXPECT_EQ(MessageOf([&] { bitmap.FillColour(255); }), "位图是平铺");
    EXPECT_EQ(MessageOf([&] { bitmap.SetAlpha(1); }), "位图是平铺");
    EXPECT_EQ(MessageOf([&] { bitmap.FillRect(0, 0, 0, 0, 0, 0, 1, 1, true, true); }), "位图是平铺");
    // Nothing of the rectangle lies inside: no row is reached, so nothing fails.
    EXPECT_EQ(MessageOf([&] { bitmap.FillRect(0, 0, 0, 0, 10, 0, 1, 1, true, true); }), "");
    EXPECT_EQ(MessageOf([&] { bitmap.CreatePlaceholder(2, 2); }), "位图是平铺");
    ExpectIdle(bitmap);
    CountedProgress counted;
    bitmap.Clear(counted.progress.get());
    EXPECT_EQ(ReadPixels(bitmap), std::vector<std::uint8_t>(10 * 9 * 4, 0));
    EXPECT_EQ(counted.Steps(), 3 * 9) << "one step per line of every tile";
    EXPECT_EQ(counted.Depth(), 1u);
    EXPECT_EQ(bitmap.m_Progress, nullptr) << "the progress object is lent for one call";
}

TEST(MemBitmapFill, ClearingAnEmptyBitmapReportsNothing)
{
    TvkMemBitmap bitmap;
    CountedProgress counted;
    // Progress is attached through the member here, where the tiled test hands it to Clear as an
    // argument. With no lines to clear, no step may be reported.
    bitmap.m_Progress = counted.progress.get();
    bitmap.Clear();
    EXPECT_EQ(counted.Steps(), 0);
    EXPECT_EQ(counted.Depth(), 1u);
    ExpectIdle(bitmap);
}

TEST(MemBitmapFill, PlaceholderHasTwoColoursByQuadrant)
{
    TvkMemBitmap bitmap;
    bitmap.SetSizeAndFormat(3, 3, kRGBA16, false);
    bitmap.CreatePlaceholder(4, 2);
    EXPECT_EQ(bitmap.GetPixelFormat(), pf24bit);
    const std::vector<std::uint8_t> blue{0, 0, 255}, white{255, 255, 255};
    // The halves split at column 2 and row 1: blue in the left half of the top and the right half
    // of the bottom, white elsewhere.
    const std::vector<std::uint8_t> expected[2][4] = {{blue, blue, white, white}, {white, white, blue, blue}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(PixelAt(bitmap, x, y), expected[y][x]) << x << ", " << y;
    EXPECT_EQ(MessageOf([&] { bitmap.CreatePlaceholder(-1, 2); }), "位图尺寸不能为负数!");
    // The negative size is refused before anything changes, so the 4 x 2 placeholder keeps its
    // width.
    EXPECT_EQ(bitmap.GetWidth(), 4);
    ExpectIdle(bitmap);
}
}
