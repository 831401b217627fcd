// Tiled bitmaps: row round trips through tile lines, the chunks kept mapped, and relayout between tile widths.
#include "BitmapTestSupport.h"
#include "LineConversionSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using namespace bitmaptest;

// tilesPerRow is the expected column count, width over tileWidth rounded up: 100 pixels in tiles
// of 32 need 4 columns, the last holding 4 pixels.
struct TileCase
{
    // Becomes part of the gtest name, so it must be unique in the table and use nothing but
    // letters, digits and underscores.
    const char* name;
    int width, height, tileWidth, tilesPerRow;
};

// 503 pixels in tiles of 5 make 101 columns, the one row past the limit of 100 where ReadLine is
// expected to keep a single chunk.
const TileCase kTileCases[] = {
    {"OneColumn", 64, 23, 64, 1},
    {"FourColumns", 100, 23, 32, 4},
    {"HundredAndOneColumns", 503, 13, 5, 101},
    {"TileWiderThanImage", 30, 23, 64, 1},
};

class MemBitmapTiles : public testing::TestWithParam<TileCase>
{
protected:
    // Budget 0: every chunk that is not mapped goes to disk at the next load.
    TestMemory m_Memory{0};
    // Declared after m_Memory, so it is destroyed first, while the test memory still exists.
    TvkMemBitmap m_Bitmap;

    // Sets chunk size and tile width before FillRandomly gives the bitmap its size, and returns
    // the pixels as untiled rows for comparison.
    std::vector<std::uint8_t> MakeTiled()
    {
        const TileCase& c = GetParam();
        m_Bitmap.SetSwapChunkSize(512);
        m_Bitmap.SetTileWidth(c.tileWidth);
        auto pixels = FillRandomly(m_Bitmap, c.width, c.height, linetest::kRGB16);
        EXPECT_EQ(m_Bitmap.GetNumTilesPerRow(), c.tilesPerRow);
        // With just a few chunks the checks on which ones stay mapped would prove little.
        EXPECT_GT(ArrayOf(m_Bitmap).GetNumChunks(), 4);
        return pixels;
    }

    std::set<int> MappedChunkSet() const
    {
        const TvkIndexSelection& mapped = m_Bitmap.GetAccessor().GetMappedChunks();
        std::set<int> chunks;
        for (int k = 0; k < mapped.GetNumSelectedElements(); ++k)
            chunks.insert(mapped.GetSelectedElement(k));
        return chunks;
    }

    // Each tile column has its own tile line for row y. Dividing its index by the rows per chunk
    // gives the chunk, and the set merges columns that share one.
    std::set<int> ChunksOfRow(int y) const
    {
        std::set<int> chunks;
        for (int tx = 0; tx < GetParam().tilesPerRow; ++tx)
            chunks.insert(m_Bitmap.GetTileLineIndex(tx, y) / ArrayOf(m_Bitmap).GetRowsPerChunk());
        return chunks;
    }
};

TEST_P(MemBitmapTiles, RowsRoundTripThroughTheTiles)
{
    const auto pixels = MakeTiled();
    EXPECT_GT(m_Memory.files->transfers.load(), 0) << "the rows went through the swap file";
    EXPECT_EQ(ReadPixels(m_Bitmap), pixels);
    // Row spans land in the tile lines of the layout.
    const TileCase& c = GetParam();
    // The last column may be cut off by the image edge: with 100 pixels and tiles of 32, x is 96
    // and 4 pixels of 6 bytes are compared.
    const int y = c.height - 2, tx = c.tilesPerRow - 1, x = tx * m_Bitmap.GetActualTileWidth();
    m_Bitmap.BeginRead();
    EXPECT_EQ(std::memcmp(m_Bitmap.GetTileLine(tx, y), pixels.data() + y * RowBytes(m_Bitmap) + x * 6,
                          static_cast<std::size_t>(c.width - x) * 6),
              0);
    m_Bitmap.EndRead();
    ExpectIdle(m_Bitmap);
}

TEST_P(MemBitmapTiles, KeepTiledLineMappedLeavesExactlyTheRowsChunks)
{
    MakeTiled();
    m_Bitmap.BeginRead();
    for (int y : {0, GetParam().height / 2, GetParam().height - 1})
    {
        // Mapping everything first forces the next call to release chunks, so one left over from
        // the previous row cannot go unnoticed.
        m_Bitmap.MapAllLines();
        m_Bitmap.KeepTiledLineMapped(y);
        EXPECT_EQ(MappedChunkSet(), ChunksOfRow(y)) << "row " << y;
    }
    m_Bitmap.EndRead();
}

TEST_P(MemBitmapTiles, ReadLineOfManyTileColumnsKeepsOneChunk)
{
    MakeTiled();
    std::vector<std::uint8_t> row(RowBytes(m_Bitmap));
    m_Bitmap.BeginRead();
    m_Bitmap.MapAllLines();
    m_Bitmap.ReadLine(3, row.data());
    if (GetParam().tilesPerRow > 100)
        EXPECT_EQ(MappedChunks(m_Bitmap), 1);
    else
        EXPECT_EQ(MappedChunks(m_Bitmap), ArrayOf(m_Bitmap).GetNumChunks());
    m_Bitmap.EndRead();
}

INSTANTIATE_TEST_SUITE_P(Layouts, MemBitmapTiles, testing::ValuesIn(kTileCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MemBitmapRelayout, EveryTileWidthKeepsEveryByte)
{
    TestMemory memory{0};
    TvkMemBitmap bitmap;
    bitmap.SetSwapChunkSize(1024);
    const auto pixels = FillRandomly(bitmap, 300, 70, linetest::kRGBA8);
    // Must differ from the 300 expected after a relayout, or the reset could not be seen.
    bitmap.GetRecord().m_XResolution = 72;
    // The steps run on one bitmap, each starting from the layout the previous one left. 300 pixels
    // need 2 tiles of 256 or 9 of 37.
    const struct
    {
        int tileWidth, tilesPerRow;
    } steps[] = {{256, 2}, {37, 9}, {0, 1}};
    for (const auto& step : steps)
    {
        bitmap.RelayoutTiles(step.tileWidth);
        EXPECT_EQ(bitmap.IsTiled(), step.tileWidth != 0);
        EXPECT_EQ(bitmap.GetNumTilesPerRow(), step.tilesPerRow);
        EXPECT_EQ(bitmap.GetPixelFormat(), linetest::kRGBA8);
        EXPECT_EQ(ReadPixels(bitmap), pixels) << "tile width " << step.tileWidth;
        EXPECT_EQ(bitmap.GetRecord().m_XResolution, 300) << "a relayout gets a new record's properties";
        ExpectIdle(bitmap);
    }
}

// The refused conversion must leave format, pixels and idle state as they were.
TEST(MemBitmapRelayout, TiledBitmapsConvertOnlyAfterUntiling)
{
    TvkMemBitmap bitmap;
    bitmap.SetTileWidth(16);
    const auto pixels = FillRandomly(bitmap, 40, 20, pf24bit);
    EXPECT_EQ(MessageOf([&] { bitmap.ConvertPixelFormat(4, vkpf8BitInt); }), "位图是平铺");
    EXPECT_EQ(bitmap.GetPixelFormat(), pf24bit);
    EXPECT_EQ(ReadPixels(bitmap), pixels);
    ExpectIdle(bitmap);
    bitmap.SetTileWidth(0);
    bitmap.ConvertPixelFormat(4, vkpf8BitInt);
    // Pixel (39, 19) is the last of 40 x 20, so its colour is the last three bytes; the added
    // alpha is opaque.
    EXPECT_EQ(PixelAt(bitmap, 39, 19),
              (std::vector<std::uint8_t>{pixels[pixels.size() - 3], pixels[pixels.size() - 2], pixels.back(), 255}));
}

// The resolution staying at 72 shows that no relayout ran, since that would have reset it to 300.
TEST(MemBitmapRelayout, SetTileWidthOfAnEmptyBitmapOnlyStoresIt)
{
    TvkMemBitmap bitmap;
    bitmap.GetRecord().m_XResolution = 72;
    bitmap.SetTileWidth(8);
    EXPECT_TRUE(bitmap.IsTiled());
    EXPECT_EQ(bitmap.GetRecord().m_XResolution, 72);
    bitmap.SetSize(20, 3);
    EXPECT_EQ(bitmap.GetNumTilesPerRow(), 3);
}
}
