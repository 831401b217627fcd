// Rotating bitmaps by multiples of 90 degrees: row copies for half turns, square blocks for quarter turns.
#include "TvkMemBitmap.h"

#include "TvkMemBitmapImpl.h"
#include "TvkMultiLevelProgress.h"
#include "TvkTranslation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace
{
// The angle in 0..359; 64-bit, so negating INT_MIN cannot overflow.
int ReduceAngle(int angle)
{
    const std::int64_t a = angle;
    if (a < 0)
        return static_cast<int>(359 - (-a - 1) % 360);
    return static_cast<int>(a % 360);
}

// Calls work with the pixel size as a compile-time constant, so pixel moves become plain
// loads and stores of that many bytes.
template <class Work>
void WithPixelSize(int bytes, Work&& work)
{
    switch (bytes)
    {
    case 1: work(std::integral_constant<int, 1>{}); break;
    case 2: work(std::integral_constant<int, 2>{}); break;
    case 3: work(std::integral_constant<int, 3>{}); break;
    case 4: work(std::integral_constant<int, 4>{}); break;
    case 6: work(std::integral_constant<int, 6>{}); break;
    case 8: work(std::integral_constant<int, 8>{}); break;
    case 12: work(std::integral_constant<int, 12>{}); break;
    case 16: work(std::integral_constant<int, 16>{}); break;
    default: ThrowAssertionFailure("bytes per pixel 1, 2, 3, 4, 6, 8, 12 or 16", __FILE__, __LINE__);
    }
}

// Destination pixel x = source pixel count - 1 - x.
template <int Bytes>
void MirrorPixels(const std::uint8_t* source, std::uint8_t* destination, int count)
{
    for (int x = 0; x < count; ++x)
        std::memcpy(destination + static_cast<std::size_t>(x) * Bytes,
                    source + static_cast<std::size_t>(count - 1 - x) * Bytes, Bytes);
}

// Pixel step x step of a source line into a block column: block pixel (column, r) for r < count.
template <int Bytes>
void GatherColumn(const std::uint8_t* line, int first, int step, std::uint8_t* block, int blockSide, int column,
                  int count)
{
    for (int r = 0; r < count; ++r)
        std::memcpy(block + (static_cast<std::size_t>(r) * blockSide + column) * Bytes,
                    line + static_cast<std::size_t>(first + r * step) * Bytes, Bytes);
}
}

void TvkMemBitmap::RotateFrom(TvkMemBitmap& source, int angle)
{
    RequireOtherRecord(source);
    const int reduced = ReduceAngle(angle);
    if (reduced % 90 != 0)
        throw TvkException(TranslateText(wxString::FromUTF8("仅旋转在 90°的倍数")));
    const bool quarterTurn = reduced == 90 || reduced == 270;
    // Quarter turns address lines as whole image rows in both bitmaps.
    if (quarterTurn && (IsTiled() || source.IsTiled()))
        ThrowBitmapIsTiled();
    TvkBitmapAccess writing(*this, TvkBitmapAccess::Write);
    TvkProgressLevelScope level(m_Progress, 1);
    TvkBitmapAccess reading(source, TvkBitmapAccess::Read);
    const int sourceWidth = source.GetWidth(), sourceHeight = source.GetHeight();
    SetSizeAndFormat(quarterTurn ? sourceHeight : sourceWidth, quarterTurn ? sourceWidth : sourceHeight,
                     source.GetPixelFormat(), false);
    if (quarterTurn)
        RotateInBlocks(source, reduced == 90);
    else
        RotateRowWise(source, reduced == 180);
    reading.Close();
    writing.Close();
}

void TvkMemBitmap::RotateRowWise(TvkMemBitmap& source, bool halfTurn)
{
    const int width = GetWidth();
    const int rows = IsEmpty() ? 0 : GetHeight();
    WithPixelSize(GetBytesPerPixel(), [&](auto size) {
        constexpr int bytes = decltype(size)::value;
        for (int y = 0; y < rows; ++y)
        {
            if (m_Progress)
                m_Progress->StepTo((y + 1) * 100.0 / rows);
            const int sourceRow = halfTurn ? rows - 1 - y : y;
            KeepLineMapped(y);
            source.KeepLineMapped(sourceRow);
            const std::uint8_t* sourceLine = source.GetLine(sourceRow);
            std::uint8_t* line = GetLine(y);
            if (halfTurn)
                MirrorPixels<bytes>(sourceLine, line, width);
            else
                std::memcpy(line, sourceLine, static_cast<std::size_t>(width) * bytes);
        }
    });
}

void TvkMemBitmap::RotateInBlocks(TvkMemBitmap& source, bool clockwise)
{
    if (IsEmpty())
        return;
    const int width = GetWidth(), height = GetHeight();
    const int sourceWidth = source.GetWidth(), sourceHeight = source.GetHeight();
    const int bytesPerPixel = GetBytesPerPixel();
    // The destination stays mapped whole; the source keeps the rows of one block column.
    MapAllLines();
    const int side = std::max(8, static_cast<int>(std::floor(std::sqrt(65536.0 / bytesPerPixel))));
    std::vector<std::uint8_t> block(static_cast<std::size_t>(side) * side * bytesPerPixel);
    const int blockColumns = (width - 1) / side + 1;
    WithPixelSize(bytesPerPixel, [&](auto size) {
        constexpr int bytes = decltype(size)::value;
        for (int bx = 0; bx < blockColumns; ++bx)
        {
            if (m_Progress)
                m_Progress->StepTo((bx + 1) * 100.0 / blockColumns);
            const int x0 = bx * side;
            const int columns = std::min(side, width - x0);
            for (int y0 = 0; y0 < height; y0 += side)
            {
                const int rows = std::min(side, height - y0);
                // Destination (X, Y) is source (Y, sourceHeight - 1 - X) clockwise, else
                // source (sourceWidth - 1 - Y, X): each destination column is a source row.
                for (int k = 0; k < columns; ++k)
                {
                    const int x = x0 + k;
                    if (clockwise)
                        GatherColumn<bytes>(source.GetLine(sourceHeight - 1 - x), y0, 1, block.data(), side, k,
                                            rows);
                    else
                        GatherColumn<bytes>(source.GetLine(x), sourceWidth - 1 - y0, -1, block.data(), side, k,
                                            rows);
                }
                for (int r = 0; r < rows; ++r)
                    std::memcpy(GetLine(y0 + r) + static_cast<std::size_t>(x0) * bytes,
                                block.data() + static_cast<std::size_t>(r) * side * bytes,
                                static_cast<std::size_t>(columns) * bytes);
            }
            source.CheckMemoryBudget();
        }
    });
}

void TvkMemBitmap::Rotate(int angle)
{
    if (ReduceAngle(angle) == 0)
        return;
    TvkMemBitmap turned;
    turned.RotateFrom(*this, angle);
    TakeOver(turned);
}
