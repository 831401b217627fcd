// The rows of one bitmap that a slab of row bands works on: mapped by the calling thread, which
// alone may use the bitmap's handle, and read and written by the workers through pointers.
#pragma once

#include "TvkMemBitmap.h"
#include "TvkPyramidLevelSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

// The bytes of one row of bitmap, as a slab counts them against its share of memory.
inline std::int64_t RowBytesOf(const TvkMemBitmap& bitmap)
{
    return std::int64_t{bitmap.GetWidth()} * bitmap.GetPixelFormat().BytesPerPixel();
}

// The rows of one bitmap that a slab of bands works on, mapped by the calling thread and kept
// until the next slab, indexed by row; a tiled bitmap's rows as the lines of its tile columns,
// which a worker gathers into its own line.
class SlabRows
{
public:
    SlabRows(TvkMemBitmap& bitmap, int height)
        : m_Bitmap(bitmap), m_Columns(bitmap.IsTiled() ? bitmap.GetNumTilesPerRow() : 1),
          m_TileWidth(bitmap.IsTiled() ? bitmap.GetActualTileWidth() : 0),
          m_Lines(static_cast<std::size_t>(height) * static_cast<std::size_t>(m_Columns))
    {
    }

    // Lets go of the previous slab's rows.
    void Release() { m_Bitmap.UnmapAll(); }
    // Row y for this slab; in a write bracket it counts as written.
    void Map(int y)
    {
        const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(m_Columns);
        if (m_TileWidth == 0)
            m_Lines[at] = m_Bitmap.GetLine(y);
        for (int tx = 0; m_TileWidth > 0 && tx < m_Columns; ++tx)
            m_Lines[at + static_cast<std::size_t>(tx)] = m_Bitmap.GetTileLine(tx, y);
    }
    void MapRange(int first, int end)
    {
        for (int y = std::max(first, 0); y < std::min(end, Height()); ++y)
            Map(y);
    }
    // Row y of an untiled bitmap.
    std::uint8_t* operator[](int y) const { return m_Lines[static_cast<std::size_t>(y)]; }
    // The line of every tile column at row y, left to right; of an untiled bitmap, its row.
    std::uint8_t* const* Tiles(int y) const
    {
        return m_Lines.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_Columns);
    }
    // Row y, gathered into line when the bitmap is tiled.
    const std::uint8_t* Read(int y, pyramidlevel::WorkLine& line) const
    {
        if (m_TileWidth == 0)
            return (*this)[y];
        const std::size_t pixelBytes = static_cast<std::size_t>(m_Bitmap.GetPixelFormat().BytesPerPixel());
        const std::size_t tileBytes = static_cast<std::size_t>(m_TileWidth) * pixelBytes;
        const std::size_t rowBytes = static_cast<std::size_t>(m_Bitmap.GetWidth()) * pixelBytes;
        const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(m_Columns);
        for (std::size_t tx = 0; tx < static_cast<std::size_t>(m_Columns); ++tx)
            std::memcpy(line.Data() + tx * tileBytes, m_Lines[at + tx], std::min(tileBytes, rowBytes - tx * tileBytes));
        return line.Data();
    }

private:
    int Height() const { return static_cast<int>(m_Lines.size() / static_cast<std::size_t>(m_Columns)); }

    TvkMemBitmap& m_Bitmap;
    int m_Columns;
    int m_TileWidth;
    std::vector<std::uint8_t*> m_Lines;
};

