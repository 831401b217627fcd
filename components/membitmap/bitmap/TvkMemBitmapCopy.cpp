// Copying bitmaps: rectangles with format conversion and fill, byte-exact copies, and rescaling by block averaging.
#include "TvkMemBitmap.h"

#include "ConvertCopiedPixels.h"
#include "TvkBlockResizeBitmapStreamer.h"
#include "TvkMemBitmapImpl.h"
#include "TvkMultiLevelProgress.h"
#include "TvkRounding.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// side x factor in single precision, rounded ties to even, at least 1. A factor that is NaN,
// infinite or not above 0 gives 1.
int ScaledSide(int side, float factor)
{
    // The negated test is what catches NaN, because each comparison with NaN is false; factor <=
    // 0.0f would let it through.
    if (!(factor > 0.0f) || std::isinf(factor))
        return 1;
    const float scaled = static_cast<float>(static_cast<double>(side) * factor);
    // The limit is 2 to the power 31, the first float an int cannot hold. ScaleFrom evaluates this
    // before it calls SetSizeFrom, so an oversized result throws while the target is still
    // unchanged.
    if (scaled >= 2147483648.0f)
        ThrowBitmapSizeTooLarge();
    // Side 5 at factor 0.5 gives 2.5 and rounds to 2, side 3 gives 1.5 and also rounds to 2. Side
    // 1 gives 0.5, rounds to 0 and is lifted to 1.
    return std::max(1, RoundToInt(scaled));
}
}

void TvkMemBitmap::RequireOtherRecord(const TvkMemBitmap& source) const
{
    // The write lock would wait for the read lock this thread holds on the source, or the
    // source would be resized away while it is read.
    if (m_Data.SharesWith(source.m_Data))
        ThrowAssertionFailure("m_Data != source.m_Data", __FILE__, __LINE__);
}

// Makes this bitmap exactly rect.width by rect.height. The part of rect that overlaps the source
// is copied or converted row by row, and the rest takes fillColour. The rectangle may reach past
// any edge of the source.
void TvkMemBitmap::CopyRectFrom(TvkMemBitmap& source, const TvkRect& rect, int fillColour, bool keepOwnFormat)
{
    RequireOtherRecord(source);
    TvkProgressLevelScope level(m_Progress, 1);
    TvkBitmapAccess reading(source, TvkBitmapAccess::Read);
    TvkBitmapAccess writing(*this, TvkBitmapAccess::Write);
    const TvkPixelFormat sourceFormat = source.GetPixelFormat();
    // Chosen before SetSizeAndFormat runs, since that call replaces the format GetPixelFormat
    // would report.
    const TvkPixelFormat format = keepOwnFormat ? GetPixelFormat() : sourceFormat;
    SetSizeAndFormat(rect.width, rect.height, format, false);
    TvkRect from = rect, margins;
    // Afterwards from is the overlap in source coordinates, and margins.x and margins.y say where
    // it starts in this bitmap. With rect.x at -10, source column 0 has to land in column 10.
    TvkRect::ClipTo(margins, from, TvkRect{0, 0, source.GetWidth(), source.GetHeight()});
    // Without any overlap the whole bitmap is filled with alpha 255, whereas FillUncovered gives
    // the borders of a partial overlap alpha 0.
    if (from.IsEmpty())
        FillRectRGB(fillColour, 255, 0, 0, GetWidth(), GetHeight(), true, true);
    else
    {
        if (sourceFormat == format)
            CopyRows(source, from, margins.x, margins.y);
        else
            ConvertRows(source, from, margins.x, margins.y);
        FillUncovered(TvkRect{margins.x, margins.y, from.width, from.height}, fillColour);
    }
    writing.Close();
    reading.Close();
}

// Needs equal formats on both sides, since one pixel size serves for both offsets, and a rectangle
// already clipped to both bitmaps. The caller holds the read and write accesses.
void TvkMemBitmap::CopyRows(TvkMemBitmap& source, const TvkRect& from, int toX, int toY)
{
    const std::size_t bytesPerPixel = GetBytesPerPixel();
    const std::size_t bytes = from.width * bytesPerPixel;
    for (int k = from.height - 1; k >= 0; --k)
    {
        source.KeepLineMapped(from.y + k);
        const std::uint8_t* sourceLine = source.GetLine(from.y + k);
        KeepLineMapped(toY + k);
        std::memcpy(GetLine(toY + k) + toX * bytesPerPixel, sourceLine + from.x * bytesPerPixel, bytes);
    }
}

// Counterpart of CopyRows for differing formats: each side's column offset uses its own pixel
// size, and progress is reported per row.
void TvkMemBitmap::ConvertRows(TvkMemBitmap& source, const TvkRect& from, int toX, int toY)
{
    const TvkPixelFormat sourceFormat = source.GetPixelFormat();
    const TvkPixelFormat format = GetPixelFormat();
    for (int k = 0; k < from.height; ++k)
    {
        source.KeepLineMapped(from.y + k);
        KeepLineMapped(toY + k);
        // Counting from k + 1 makes the last row report exactly 100; with 50 rows the first
        // reports 2.
        if (m_Progress)
            m_Progress->StepTo((k + 1) * 100.0 / from.height);
        const std::uint8_t* sourceLine = source.GetLine(from.y + k);
        std::uint8_t* line = GetLine(toY + k);
        ConvertCopiedPixels(sourceLine + static_cast<std::size_t>(from.x) * sourceFormat.BytesPerPixel(),
                            line + static_cast<std::size_t>(toX) * format.BytesPerPixel(), sourceFormat, format,
                            from.width);
    }
}

void TvkMemBitmap::FillUncovered(const TvkRect& covered, int fillColour)
{
    // Removing one rectangle from another leaves at most four pieces, one per side.
    TvkRect parts[4];
    const int count = TvkRect::Subtract(TvkRect{0, 0, GetWidth(), GetHeight()}, covered, parts);
    for (int i = 0; i < count; ++i)
        FillRectRGB(fillColour, 0, parts[i].x, parts[i].y, parts[i].width, parts[i].height, true, true);
}

void TvkMemBitmap::CopyFrom(TvkMemBitmap& source, bool keepOwnFormat)
{
    RequireOtherRecord(source);
    // The rectangle equals the source bounds, so no border remains and fill colour 0 never reaches
    // a pixel. File properties are not copied on this path; CopyPixelsFrom does that.
    CopyRectFrom(source, TvkRect{0, 0, source.GetWidth(), source.GetHeight()}, 0, keepOwnFormat);
}

void TvkMemBitmap::CopyPixelsFrom(TvkMemBitmap* source)
{
    // Another handle of the same record already has these pixels, so this is a silent no-op here,
    // not an assertion failure as in the other copies.
    if (source && m_Data.SharesWith(source->m_Data))
        return;
    TvkBitmapAccess writing(*this, TvkBitmapAccess::Write);
    // A null source empties the bitmap to 0 by 0 in 24-bit format.
    if (!source)
    {
        SetSizeAndFormat(0, 0, pf24bit, false);
        writing.Close();
        return;
    }
    TvkBitmapAccess reading(*source, TvkBitmapAccess::Read);
    SetSizeAndFormat(source->GetWidth(), source->GetHeight(), source->GetPixelFormat(), false);
    // Computed after the resize, so width and pixel size already match the source and one length
    // fits both rows.
    const std::size_t rowBytes = static_cast<std::size_t>(GetWidth()) * GetBytesPerPixel();
    const int rows = IsEmpty() ? 0 : GetHeight();
    for (int y = 0; y < rows; ++y)
    {
        KeepLineMapped(y);
        source->KeepLineMapped(y);
        const std::uint8_t* sourceLine = source->GetLine(y);
        std::memcpy(GetLine(y), sourceLine, rowBytes);
    }
    // Done while the write access is still open, because the record's fields may change only under
    // its write lock.
    CopyFileProperties(*source);
    reading.Close();
    writing.Close();
}

// The target size is the size this bitmap already has; callers wanting another size go through
// SetSizeFrom or ScaleFrom.
void TvkMemBitmap::ResizeFrom(TvkMemBitmap& source, bool keepOwnFormat)
{
    RequireOtherRecord(source);
    if (GetWidth() <= 0 || GetHeight() <= 0)
        return;
    if (!keepOwnFormat)
        SetSizeAndFormat(GetWidth(), GetHeight(), source.GetPixelFormat(), false);
    // An empty source leaves zeroed pixels at the current size, and returning here also keeps the
    // divisions below from dividing by zero.
    if (source.GetWidth() <= 0 || source.GetHeight() <= 0)
    {
        Clear();
        return;
    }
    TvkBlockResizeBitmapStreamer resizer;
    // Factors are target over source: 50 columns from 200 give 0.25.
    resizer.SetResizeFactors(static_cast<float>(GetWidth()) / static_cast<float>(source.GetWidth()),
                             static_cast<float>(GetHeight()) / static_cast<float>(source.GetHeight()), -1, -1);
    resizer.ProcessBitmap(source, *this, m_Progress);
}

void TvkMemBitmap::SetSizeFrom(int width, int height, TvkMemBitmap& source, bool keepOwnFormat)
{
    // Checked before the resize, which would otherwise destroy the source's pixels if both handles
    // shared a record.
    RequireOtherRecord(source);
    SetSizeAndFormat(width, height, keepOwnFormat ? GetPixelFormat() : source.GetPixelFormat(), false);
    // The format was settled one line above, so ResizeFrom is told to keep it.
    ResizeFrom(source, true);
}

void TvkMemBitmap::ScaleFrom(float factor, TvkMemBitmap& source, bool keepOwnFormat)
{
    RequireOtherRecord(source);
    // ScaledSide never returns 0, so an empty source needs its own branch to give an empty result.
    // A 200 by 3 source at factor 0.1 becomes 20 by 1.
    if (source.GetWidth() != 0 && source.GetHeight() != 0)
        SetSizeFrom(ScaledSide(source.GetWidth(), factor), ScaledSide(source.GetHeight(), factor), source,
                    keepOwnFormat);
    else
        SetSizeAndFormat(0, 0, keepOwnFormat ? GetPixelFormat() : source.GetPixelFormat(), false);
}
