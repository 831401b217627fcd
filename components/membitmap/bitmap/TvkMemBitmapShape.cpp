// Shaping a bitmap: size and format changes, the line layout, tile relayout and moving an image between records.
#include "TvkMemBitmap.h"

#include "TvkBitmapSize.h"
#include "TvkMemBitmapImpl.h"
#include "TvkMultiLevelProgress.h"
#include "TvkVMArray.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <vector>

namespace
{
std::atomic<std::int64_t> g_AreaLimit{0};

// Line bytes with the array's row padding, and line counts, must fit 32 bits, and so must
// the rows and chunks once the array has rounded them up to whole disk sectors.
void CheckLayoutFits(TvkVMArray& array, std::int64_t width, std::int64_t height, int bytesPerPixel, int tileWidth)
{
    const std::int64_t tiles = TilesPerRow(tileWidth, static_cast<int>(width));
    if (width > MaxBitmapWidth(bytesPerPixel) || height * tiles > INT32_MAX)
        ThrowBitmapSizeTooLarge();
    const std::int64_t areaLimit = g_AreaLimit.load();
    if (areaLimit > 0 && width * height > areaLimit)
        ThrowBitmapSizeTooLarge();
    const int lineBytes = EffectiveTileWidth(tileWidth, static_cast<int>(width)) * bytesPerPixel;
    if (!array.CanHold(static_cast<std::int32_t>(height * tiles), lineBytes))
        ThrowBitmapSizeTooLarge();
}
}

int MaxBitmapWidth(int bytesPerPixel)
{
    // The array pads every line by up to 31 bytes.
    return (INT32_MAX - 31) / std::max(bytesPerPixel, 1);
}

void SetBitmapAreaLimit(std::int64_t pixels)
{
    g_AreaLimit.store(pixels);
}

void TvkMemBitmap::LayOutLines(int width, int height)
{
    TvkMemBitmapData& data = *m_Data;
    const int bytesPerPixel = data.m_PixelFormat.BytesPerPixel();
    if (width < 0 || height < 0)
        ThrowNegativeBitmapSize();
    CheckLayoutFits(*data.m_VMArray, width, height, bytesPerPixel, data.m_TileWidth);
    if (width > 0 && height > 0)
        data.m_VMArray->SetSize(height * TilesPerRow(data.m_TileWidth, width),
                                EffectiveTileWidth(data.m_TileWidth, width) * bytesPerPixel);
    data.m_Width = width;
    data.m_Height = height;
}

void TvkMemBitmap::SetSizeAndFormat(int width, int height, int channels, TvkPixelDataType dataType,
                                    bool keepContents)
{
    TvkMemBitmapData& data = *m_Data;
    const TvkPixelFormat format(channels, dataType);
    if (width == data.m_Width && height == data.m_Height && format == data.m_PixelFormat)
        return;
    if (width < 0 || height < 0)
        ThrowNegativeBitmapSize();
    TVK_ASSERT(format.IsValid());
    CheckLayoutFits(*data.m_VMArray, width, height, format.BytesPerPixel(), data.m_TileWidth);
    if (keepContents && width > 0 && height > 0)
    {
        // The old pixels are converted into a new record, which then replaces this one's
        // contents; a failure before the move leaves the bitmap as it was.
        TvkMemBitmap converted;
        converted.SetPixelFormat(channels, dataType);
        converted.CopyRectFrom(*this, TvkRect{0, 0, width, height}, 0, true);
        TakeOver(converted);
        return;
    }
    TvkBitmapAccess access(*this, TvkBitmapAccess::Write);
    data.m_VMArray->SetSize(0, 0);
    data.m_Width = 0;
    data.m_Height = 0;
    data.m_PixelFormat = format;
    LayOutLines(width, height);
    access.Close();
}

void TvkMemBitmap::RelayoutTiles(int tileWidth)
{
    TVK_ASSERT(tileWidth >= 0);
    const bool wasTiled = IsTiled();
    TvkMemBitmap relaid;
    relaid.m_Data->m_TileWidth = tileWidth;
    relaid.SetSizeAndFormat(GetWidth(), GetHeight(), GetPixelFormat(), false);
    if (GetWidth() > 0)
    {
        std::vector<std::uint8_t> row(static_cast<std::size_t>(GetWidth()) * GetBytesPerPixel());
        TvkProgressLevelScope level(m_Progress, 1);
        TvkBitmapAccess reading(*this, TvkBitmapAccess::Read);
        TvkBitmapAccess writing(relaid, TvkBitmapAccess::Write);
        for (int y = 0; y < GetHeight(); ++y)
        {
            wasTiled ? KeepTiledLineMapped(y) : KeepLineMapped(y);
            ReadLine(y, row.data());
            tileWidth > 0 ? relaid.KeepTiledLineMapped(y) : relaid.KeepLineMapped(y);
            relaid.WriteLine(y, row.data());
        }
        writing.Close();
        reading.Close();
    }
    TakeOver(relaid);
}

void TvkMemBitmap::SetTileWidth(int tileWidth)
{
    TVK_ASSERT(tileWidth >= 0);
    if (GetWidth() != 0 || GetHeight() != 0)
        RelayoutTiles(tileWidth);
    else
        m_Data->m_TileWidth = tileWidth;
}

void TvkMemBitmap::TakeOver(TvkMemBitmap& other, bool /*changed*/)
{
    if (m_Data.SharesWith(other.m_Data))
        return;
    // Both locks first: handles of either record on other threads must not see the arrays
    // while they are emptied and moved.
    TvkBitmapAccess mine(*this, TvkBitmapAccess::Write);
    TvkBitmapAccess theirs(other, TvkBitmapAccess::Write);
    TvkMemBitmapData& to = *m_Data;
    TvkMemBitmapData& from = *other.m_Data;
    to.m_VMArray->SetSize(0, 0);
    to.m_Width = 0;
    to.m_Height = 0;
    to.m_PixelFormat = from.m_PixelFormat;
    to.m_TileWidth = from.m_TileWidth;
    CopyFileProperties(other);
    to.m_VMArray->TakeOver(*from.m_VMArray);
    // The size follows the rows, so a failed move never leaves a size without rows.
    to.m_Width = from.m_Width;
    to.m_Height = from.m_Height;
    from.m_Width = 0;
    from.m_Height = 0;
    from.m_ICCProfile.Clear();
    theirs.Close();
    mine.Close();
}
