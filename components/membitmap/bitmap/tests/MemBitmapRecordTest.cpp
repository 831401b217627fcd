// The pixel-data record and row access: defaults, tile layout, write marks, mapping, identity and small helpers.
#include "BitmapTestSupport.h"
#include "LineConversionSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace bitmaptest;
using linetest::kGreyA16;
using linetest::kRGB16;
using linetest::kRGBA32F;

// Other tests build on these defaults, above all the 24-bit format that SetSize uses when none was
// chosen.
TEST(MemBitmapRecord, NewBitmapHasTheDefaults)
{
    TvkMemBitmap bitmap;
    const TvkMemBitmapData& record = bitmap.GetRecord();
    EXPECT_EQ(bitmap.GetWidth(), 0);
    EXPECT_EQ(bitmap.GetHeight(), 0);
    EXPECT_EQ(bitmap.GetPixelFormat(), pf24bit);
    EXPECT_FALSE(bitmap.IsTiled());
    EXPECT_EQ(record.m_XResolution, 300.0);
    EXPECT_EQ(record.m_YResolution, 300.0);
    EXPECT_EQ(record.m_JpegQuality, 95);
    EXPECT_FALSE(record.m_JpegProgressive);
    EXPECT_EQ(record.m_WriteThreadCount, -1);
    EXPECT_EQ(record.m_TiffCompression, 0);
    EXPECT_EQ(record.m_AlphaMode, 2);
    EXPECT_FALSE(record.m_HonorExifOrientation);
    EXPECT_FALSE(record.m_ICCProfile.HasData());
    EXPECT_TRUE(bitmap.GetSoftwareText().empty());
    EXPECT_TRUE(bitmap.IsEmpty());
    // Untiled counts as one tile per row, which lets height times tiles per row give the number of
    // stored lines in both layouts.
    EXPECT_EQ(bitmap.GetNumTilesPerRow(), 1);
    EXPECT_EQ(bitmap.m_Progress, nullptr);
    // A bracket on it maps nothing.
    bitmap.BeginWrite();
    bitmap.MapAllLines();
    EXPECT_EQ(MappedChunks(bitmap), 0);
    bitmap.EndWrite();
    ExpectIdle(bitmap);
}

// Tiles are as high as they are wide. A line index is the lines of the full bands above, plus the
// lines of the tiles to the left in this band, plus the row inside the tile; in the last case,
// with 1 x 1 tiles, that is 10 x 9 + 9 + 0 = 99.
TEST(MemBitmapRecord, TileLayoutOfLinesAndBands)
{
    const struct
    {
        int width, height, tileWidth;
        int tilesPerRow, actualTileWidth;
        int tx, y, line;
    } cases[] = {
        {1000, 600, 256, 4, 256, 3, 300, 1836}, // 4 x 256 x 1 + 256 x 3 + 44
        {1000, 600, 256, 4, 256, 3, 520, 2320}, // last band of 88 rows: 4 x 256 x 2 + 88 x 3 + 8
        {1000, 600, 256, 4, 256, 0, 0, 0},
        {100, 30, 400, 1, 100, 0, 29, 29},      // a tile wider than the image
        {100, 30, 0, 1, 100, 0, 17, 17},        // untiled: line = row
        {10, 10, 1, 10, 1, 9, 9, 99},
    };
    for (const auto& c : cases)
    {
        TvkMemBitmap bitmap;
        bitmap.SetTileWidth(c.tileWidth);
        bitmap.SetSize(c.width, c.height);
        EXPECT_EQ(bitmap.GetNumTilesPerRow(), c.tilesPerRow) << c.width << "/" << c.tileWidth;
        EXPECT_EQ(bitmap.GetActualTileWidth(), c.actualTileWidth);
        // The getter reports the width in effect, not the one asked for: 400 on an image 100 wide
        // gives 100, and so does 0. IsTiled still follows the request, so one tile covering the
        // image counts as tiled.
        EXPECT_EQ(bitmap.GetTileWidth(), c.actualTileWidth);
        EXPECT_EQ(bitmap.IsTiled(), c.tileWidth != 0);
        EXPECT_EQ(bitmap.GetTileLineIndex(c.tx, c.y), c.line);
        EXPECT_EQ(ArrayOf(bitmap).GetNumRows(), c.height * c.tilesPerRow);
        // Lines of the last tile column have the full length too: 1000 = 3 x 256 + 232, yet each
        // line takes 768 bytes.
        EXPECT_EQ(ArrayOf(bitmap).GetRowBytes(), c.actualTileWidth * 3);
    }
}

TEST(MemBitmapRecord, TileLineNeedsATiledBitmapWithAWidth)
{
    TvkMemBitmap bitmap;
    bitmap.SetSize(0, 5);
    bitmap.BeginRead();
    // Zero width returns null before the layout is checked; the same untiled bitmap fails once it
    // has a width.
    EXPECT_EQ(bitmap.GetTileLine(0, 0), nullptr);
    bitmap.EndRead();
    bitmap.SetSize(4, 5);
    bitmap.BeginRead();
    EXPECT_EQ(MessageOf([&] { bitmap.GetTileLine(0, 0); }), "位图不是平铺");
    EXPECT_EQ(MessageOf([&] { bitmap.KeepTiledLineMapped(0); }), "位图不是平铺");
    EXPECT_EQ(MessageOf([&] { bitmap.KeepOneTileLineMapped(0, 0); }), "位图不是平铺");
    bitmap.EndRead();
    TvkMemBitmap tiled;
    tiled.SetTileWidth(2);
    tiled.SetSize(4, 5);
    tiled.BeginRead();
    EXPECT_EQ(MessageOf([&] { tiled.KeepLineMapped(0); }), "位图是平铺");
    EXPECT_EQ(MessageOf([&] { tiled.KeepLinesMapped(0, 1); }), "位图是平铺");
    EXPECT_EQ(tiled.GetTileLine(1, 3), tiled.GetLine(tiled.GetTileLineIndex(1, 3)));
    tiled.EndRead();
    ExpectIdle(tiled);
}

TEST(MemBitmapRecord, OnlyWriteBracketsMarkLinesWritten)
{
    TvkMemBitmap bitmap;
    bitmap.SetSize(8, 6);
    bitmap.BeginRead();
    bitmap.GetLine(1);
    bitmap.EndRead();
    EXPECT_FALSE(ArrayOf(bitmap).IsRowDirty(1));
    bitmap.BeginWrite();
    bitmap.GetLine(2);
    bitmap.EndWrite();
    EXPECT_TRUE(ArrayOf(bitmap).IsRowDirty(2));
    EXPECT_FALSE(ArrayOf(bitmap).IsRowDirty(1));
}

TEST(MemBitmapRecord, NestedReadInWriteMarksNothingUntilItCloses)
{
    TvkMemBitmap bitmap;
    bitmap.SetSize(8, 6);
    bitmap.BeginWrite();
    bitmap.BeginRead();
    bitmap.GetLine(3);
    bitmap.EndRead();
    bitmap.GetLine(4);
    EXPECT_EQ(bitmap.GetAccessCount(), 1);
    bitmap.EndWrite();
    EXPECT_FALSE(ArrayOf(bitmap).IsRowDirty(3));
    EXPECT_TRUE(ArrayOf(bitmap).IsRowDirty(4));
    ExpectIdle(bitmap);
}

TEST(MemBitmapRecord, MapAllLinesNeedsABracket)
{
    TestMemory memory;
    TvkMemBitmap bitmap;
    bitmap.SetSwapChunkSize(1024);
    bitmap.SetSize(100, 40);
    EXPECT_EQ(MessageOf([&] { bitmap.MapAllLines(); }), "内部错误: BeginRead 或 BeginWrite 省略");
    // Several chunks are needed so that mapping all of them can be told apart from keeping one.
    ASSERT_GT(ArrayOf(bitmap).GetNumChunks(), 3);
    bitmap.BeginRead();
    bitmap.MapAllLines();
    EXPECT_EQ(MappedChunks(bitmap), ArrayOf(bitmap).GetNumChunks());
    bitmap.CheckMemoryBudget(); // far below the 100 MiB every handle may keep
    EXPECT_EQ(MappedChunks(bitmap), ArrayOf(bitmap).GetNumChunks());
    // KeepLineMapped releases the other chunks, so pointers into them from earlier GetLine calls
    // must not be used afterwards. UnmapAll drops the last one too while the bracket stays open.
    bitmap.KeepLineMapped(39);
    EXPECT_EQ(MappedChunks(bitmap), 1);
    bitmap.UnmapAll();
    EXPECT_EQ(MappedChunks(bitmap), 0);
    bitmap.EndRead();
    EXPECT_EQ(bitmap.GetSwapChunkSize(), 1024);
}

// Comparison is by record, not by content: two handles of one record are equal after a write, and
// a pixel-for-pixel copy still differs.
TEST(MemBitmapRecord, HandlesDifferWhenTheirRecordsDo)
{
    TvkMemBitmap a;
    a.SetSize(3, 3);
    TvkMemBitmap shared(a);
    FillRandomly(shared, 3, 3, pf24bit);
    EXPECT_FALSE(a != shared);
    TvkMemBitmap other;
    other.CopyPixelsFrom(&a);
    EXPECT_EQ(ReadPixels(other), ReadPixels(a));
    EXPECT_TRUE(a != other);
}

TEST(MemBitmapRecord, Megapixels)
{
    const struct
    {
        int width, height;
        // Whole millions of pixels, cut off: 999 x 1000 = 999000 gives 0. A divisor of 2^20 would
        // turn the 12 into 11.
        std::int64_t megapixels;
    } cases[] = {{4000, 3000, 12}, {999, 1000, 0}, {0, 0, 0}};
    for (const auto& c : cases)
    {
        TvkMemBitmap bitmap;
        bitmap.SetSizeAndFormat(c.width, c.height, 1, vkpf8BitInt, false);
        EXPECT_EQ(bitmap.GetMegapixels(), c.megapixels);
    }
}

TEST(MemBitmapRecord, GainToFractionKeepsTheLargerPartAtTheLimit)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float gain;
        // The larger of the two parts takes the limit and the other is rounded: 2.0 gives 32767
        // over 16383.5, stored as 16384, and -3.0 gives -100 over 33. The denominator is at least
        // 1, so 1e9 and infinity end at 100 / 1, and NaN counts as zero.
        int limit, numerator, denominator;
    } cases[] = {
        {2.0f, 32767, 32767, 16384}, {-0.5f, 32767, -16384, 32767}, {1.0f, 100, 100, 100},
        {0.0f, 100, 0, 100},         {-3.0f, 100, -100, 33},        {1e9f, 100, 100, 1},
        {inf, 100, 100, 1},          {nan, 100, 0, 100},            {0.004f, 100, 0, 100},
    };
    for (const auto& c : cases)
    {
        // Starting from 7 exposes an output that is not written.
        int numerator = 7, denominator = 7;
        GainToFraction(c.gain, &numerator, &denominator, c.limit);
        EXPECT_EQ(numerator, c.numerator) << c.gain;
        EXPECT_EQ(denominator, c.denominator) << c.gain;
        TvkMemBitmap::RatioToFraction(c.gain, numerator, denominator, c.limit);
        EXPECT_EQ(numerator, c.numerator) << c.gain;
    }
}

TEST(MemBitmapRecord, ColourToPixelWritesAsManyChannelsAsTheFormatHas)
{
    const float kUnit = 1.0f / 255.0f;
    const struct
    {
        TvkPixelFormat format;
        std::vector<float> samples;
    } cases[] = {
        {pf24bit, {10, 20, 30}},
        {pf32bit, {10, 20, 30, 40}},
        {kRGB16, {2570, 5140, 7710}},
        {kGreyA16, {2570, 5140}}, // channels 0 and 1 take red and green
        // Times the single-precision 1/255, which is not always the nearest float to c / 255.
        {kRGBA32F, {10 * kUnit, 20 * kUnit, 30 * kUnit, 40 * kUnit}},
        {pfFloat, {10 * kUnit}},
    };
    for (const auto& c : cases)
    {
        // The largest pixel has 16 bytes, so at least four bytes of the 0xEE pattern remain behind
        // it to reveal an overrun.
        std::uint8_t pixel[20];
        std::memset(pixel, 0xEE, sizeof pixel);
        ColourToPixel(10, 20, 30, 40, pixel, c.format);
        for (int i = 0; i < c.format.NumChannels(); ++i)
        {
            const std::uint8_t* sample = pixel + i * c.format.BytesPerSample();
            float value;
            if (c.format.DataType() == vkpf8BitInt)
                value = *sample;
            else if (c.format.DataType() == vkpf16BitInt)
            {
                std::uint16_t s;
                std::memcpy(&s, sample, 2);
                value = s;
            }
            else
                std::memcpy(&value, sample, 4);
            EXPECT_EQ(value, c.samples[i]) << linetest::FormatName(c.format) << " channel " << i;
        }
        EXPECT_EQ(pixel[c.format.BytesPerPixel()], 0xEE) << "wrote past the pixel";
    }
}

TEST(MemBitmapRecord, WindowSumWeightsByAlphaAndClips)
{
    TvkMemBitmap bitmap;
    bitmap.SetSizeAndFormat(3, 2, pf32bit, false);
    // Row 0: (255, 0, 0, 255), (0, 255, 0, 0), (51, 51, 51, 51); row 1 zeros.
    std::vector<std::uint8_t> pixels(3 * 2 * 4, 0);
    const std::uint8_t row0[] = {255, 0, 0, 255, 0, 255, 0, 0, 51, 51, 51, 51};
    std::memcpy(pixels.data(), row0, sizeof row0);
    WritePixels(bitmap, pixels);
    bitmap.BeginRead();
    float sum = -1, weight = -1;
    // The window is cut to row 0. Each colour sample counts with its pixel's alpha, here 1, 0 and
    // 0.2, so the weight is 3 x 1.2 = 3.6 and the sum is 1 + 0 + 3 x 0.2 x 0.2 = 1.12.
    bitmap.GetWindowSum(-5, -5, 10, 1, 3, &sum, &weight);
    EXPECT_FLOAT_EQ(weight, 3 * (1.0f + 0.2f));
    EXPECT_FLOAT_EQ(sum, 1.0f + 3 * 0.2f * 0.2f);
    // A zero weight is a legal result, so a caller that divides by it must check first.
    bitmap.SumRegion(1, 1, 3, 2, 2, sum, weight); // only transparent zeros
    EXPECT_EQ(sum, 0);
    EXPECT_EQ(weight, 0);
    bitmap.SumRegion(2, 0, 1, 2, 3, sum, weight); // an inverted rectangle holds nothing
    EXPECT_EQ(weight, 0);
    bitmap.EndRead();

    TvkMemBitmap grey;
    grey.SetSizeAndFormat(2, 1, pfFloat, false);
    const float values[] = {0.25f, 2.0f};
    WritePixels(grey, std::vector<std::uint8_t>(reinterpret_cast<const std::uint8_t*>(values),
                                                reinterpret_cast<const std::uint8_t*>(values) + 8));
    grey.BeginRead();
    grey.SumRegion(0, 0, 2, 1, 1, sum, weight);
    grey.EndRead();
    // Without alpha each sample weighs 1, and float values above 1 are added unclamped: 0.25 + 2.0
    // = 2.25.
    EXPECT_EQ(sum, 2.25f);
    EXPECT_EQ(weight, 2.0f);
}

TEST(MemBitmapRecord, FilePropertiesAreCopiedAsAGroup)
{
    TvkMemBitmap source;
    TvkMemBitmapData& from = source.GetRecord();
    const std::uint8_t icc[] = {1, 2, 3, 4};
    from.m_ICCProfile.SetData(icc, 4);
    // The values differ from the defaults and the two resolutions from each other, so a field that
    // is missed or swapped shows up.
    from.m_XResolution = 72;
    from.m_YResolution = 96;
    from.m_JpegQuality = 80;
    from.m_TiffCompression = 2;
    from.m_JpegProgressive = true;
    from.m_WriteThreadCount = 3;
    from.m_AlphaMode = 3;
    from.m_SoftwareText.Set(wxString::FromUTF8("Orvex 测试"));
    source.SetHonorExifOrientation(true);
    source.SetSize(5, 5);
    TvkMemBitmap target;
    target.CopyFileProperties(source);
    const TvkMemBitmapData& to = target.GetRecord();
    EXPECT_TRUE(to.m_ICCProfile.IsEqual(from.m_ICCProfile));
    EXPECT_EQ(to.m_XResolution, 72);
    EXPECT_EQ(to.m_YResolution, 96);
    EXPECT_EQ(to.m_JpegQuality, 80);
    EXPECT_EQ(to.m_TiffCompression, 2);
    EXPECT_TRUE(to.m_JpegProgressive);
    EXPECT_EQ(to.m_WriteThreadCount, 3);
    EXPECT_EQ(to.m_AlphaMode, 3);
    EXPECT_TRUE(to.m_HonorExifOrientation);
    EXPECT_EQ(target.GetSoftwareText(), wxString::FromUTF8("Orvex 测试"));
    EXPECT_TRUE(target.IsEmpty()); // size, format and rows are not properties
}
}
