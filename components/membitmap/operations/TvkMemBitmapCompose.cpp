// Compositing: one bitmap blended over another, layers stacked by alpha, raw rectangles pasted.
#include "TvkMemBitmap.h"

#include "TvkMemBitmapImpl.h"
#include "TvkMultiLevelProgress.h"
#include "TvkTranslation.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace
{
// Pins a sum of offsets to the int range. Plain int addition could overflow and bring a far-off
// rectangle back into view.
int SaturatedInt(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

// Clips source rectangle from, placed at (toX, toY), to both bitmaps; returns the destination
// rectangle, of the same size as from afterwards.
TvkRect ClipPlacement(TvkRect& from, const TvkRect& sourceBounds, int toX, int toY, const TvkRect& bounds)
{
    // The first clip moves the destination along with the source's corner, and the second is
    // applied back to the source through Grow. A source starting at x -10 and placed at 5
    // therefore begins at 0 and lands at 15.
    TvkRect cut;
    TvkRect::ClipTo(cut, from, sourceBounds);
    TvkRect to{SaturatedInt(std::int64_t{toX} + cut.x), SaturatedInt(std::int64_t{toY} + cut.y), from.width,
               from.height};
    TvkRect change;
    TvkRect::ClipTo(change, to, bounds);
    TvkRect::Grow(from, change);
    return to;
}

// a = 255: copy; a = 0: keep; otherwise a weighted mean; alpha grows by the covered share.
void BlendBytes(const std::uint8_t* s, const TvkPixelFormat& from, std::uint8_t* d, const TvkPixelFormat& to,
                int opacity)
{
    // The pixel's alpha scales the opacity, rounded down: opacity 128 and alpha 200 give 25600 /
    // 255 = 100.
    const int a = from.HasAlpha() ? opacity * s[3] / 255 : opacity;
    if (a == 0)
        return;
    if (a == 255)
    {
        std::memcpy(d, s, 3);
        if (to.HasAlpha())
            d[3] = 255;
        return;
    }
    // The weights add up to 255, so the result stays within a byte. With d 100, s 200 and a 100 it
    // is (15500 + 20000) / 255 = 139.
    for (int c = 0; c < 3; ++c)
        d[c] = static_cast<std::uint8_t>((d[c] * (255 - a) + s[c] * a) / 255);
    // Only the still transparent part can be covered: alpha 100 with a 100 becomes 100 + 155 * 100
    // / 255 = 160, and 255 cannot be exceeded.
    if (to.HasAlpha())
        d[3] = static_cast<std::uint8_t>(d[3] + ((255 - d[3]) * a) / 255);
}

// Handles the format pairs that BlendBytes does not, by converting samples to normalised floats
// and back. A grey source supplies its one channel for red, green and blue.
void BlendFloats(const std::uint8_t* s, const TvkPixelFormat& from, std::uint8_t* d, const TvkPixelFormat& to,
                 int opacity)
{
    const float a = static_cast<float>((from.HasAlpha() ? NormalisedSample(s, from.DataType(), from.NumChannels() - 1)
                                                        : 1.0f) *
                                       (opacity / 255.0));
    const bool greySource = from.NumChannels() <= 2, greyTarget = to.NumChannels() <= 2;
    // All three results are computed before the first store, because a grey target reads its
    // channel 0 for each of them.
    float results[3];
    for (int k = 0; k < 3; ++k)
        results[k] = NormalisedSample(s, from.DataType(), greySource ? 0 : k) * a +
                     NormalisedSample(d, to.DataType(), greyTarget ? 0 : k) * (1.0f - a);
    // A grey target receives red, green and blue one after the other, so blue remains.
    for (int k = 0; k < 3; ++k)
        StoreNormalisedSample(d, to.DataType(), greyTarget ? 0 : k, results[k]);
    if (to.HasAlpha())
    {
        const float alpha = NormalisedSample(d, to.DataType(), to.NumChannels() - 1);
        StoreNormalisedSample(d, to.DataType(), to.NumChannels() - 1, alpha + a * (1.0f - alpha));
    }
}

// The destination in front of the layer: covered pixels stay, empty ones take the layer,
// partly covered ones let the layer show through their transparency.
void ComposePixel(const std::uint8_t* s, std::uint8_t* d)
{
    // k is the layer's alpha and l the destination's. The cases that need no mixing return early,
    // and the l == 0 case also keeps the divisor t below from being zero.
    const int k = s[3], l = d[3];
    if (k == 0 || l == 255)
        return;
    if (l == 0)
    {
        std::memcpy(d, s, 4);
        return;
    }
    if (k == 255)
    {
        // An opaque layer fills whatever the destination leaves open. With l 100, s 200 and d 50
        // the colour is (31000 + 5000) / 255 = 141.
        for (int c = 0; c < 3; ++c)
            d[c] = static_cast<std::uint8_t>((s[c] * (255 - l) + d[c] * l) / 255);
        d[3] = 255;
        return;
    }
    // m is the layer's share, 255 times too large; n is that share as a byte and t the combined
    // alpha. For k 128 and l 100, m = 19840, n = 77 and t = 177. Colours s 200 and d 50 then give
    // (15560 + 5000) / 177 = 116.
    const int m = (255 - l) * k, n = m / 255, t = n + l;
    for (int c = 0; c < 3; ++c)
        d[c] = static_cast<std::uint8_t>(((s[c] * m) / 255 + d[c] * l) / t);
    d[3] = static_cast<std::uint8_t>(l + n);
}
}

// from is taken by value because clipping changes it. Parts outside either bitmap are dropped, and
// a rectangle that misses leaves the pixels alone.
void TvkMemBitmap::BlendBitmap(TvkMemBitmap& source, int toX, int toY, TvkRect from, std::uint8_t opacity)
{
    RequireOtherRecord(source);
    const TvkRect to = ClipPlacement(from, TvkRect{0, 0, source.GetWidth(), source.GetHeight()}, toX, toY,
                                     TvkRect{0, 0, GetWidth(), GetHeight()});
    const int rows = from.IsEmpty() ? 0 : from.height;
    TvkProgressLevelScope level(m_Progress, rows);
    TvkBitmapAccess reading(source, TvkBitmapAccess::Read);
    TvkBitmapAccess writing(*this, TvkBitmapAccess::Write);
    const TvkPixelFormat sourceFormat = source.GetPixelFormat(), format = GetPixelFormat();
    // The format pair is the same for every pixel, so the routine is picked once. BlendBytes
    // addresses three colour bytes directly and therefore needs both sides to be byte RGB.
    const auto blend = IsByteRGB(sourceFormat) && IsByteRGB(format) ? &BlendBytes : &BlendFloats;
    for (int i = 0; i < rows; ++i)
    {
        level.StepToItem(i);
        source.KeepLineMapped(from.y + i);
        const std::uint8_t* s =
            source.GetLine(from.y + i) + static_cast<std::size_t>(from.x) * sourceFormat.BytesPerPixel();
        KeepLineMapped(to.y + i);
        std::uint8_t* d = GetLine(to.y + i) + static_cast<std::size_t>(to.x) * format.BytesPerPixel();
        for (int x = 0; x < from.width; ++x, s += sourceFormat.BytesPerPixel(), d += format.BytesPerPixel())
            blend(s, sourceFormat, d, format, opacity);
    }
    writing.Close();
    reading.Close();
}

// Draws from the last layer to the first, and ComposePixel puts each new layer behind what is
// there. The layer with the highest index thus ends up in front, and pixels that are already
// opaque are skipped quickly.
void TvkMemBitmap::ComposeLayers(int count, TvkMemBitmap* const* layers, const int* yOffsets, const int* xOffsets,
                                 const int* secondXOffsets)
{
    // Every format is checked before the alpha is cleared, so a refused call changes nothing.
    if (GetPixelFormat() != pf32bit)
        ThrowAssertionFailure("GetPixelFormat() == pf32bit", __FILE__, __LINE__);
    for (int i = 0; i < count; ++i)
    {
        RequireOtherRecord(*layers[i]);
        if (layers[i]->GetPixelFormat() != pf32bit)
            ThrowAssertionFailure("bmp->GetPixelFormat() == pf32bit", __FILE__, __LINE__);
    }
    TvkProgressLevelScope level(m_Progress, count);
    TvkBitmapAccess writing(*this, TvkBitmapAccess::Write);
    // Zero alpha marks each pixel as empty, so the first layer pixel that is not transparent
    // replaces the old colour completely.
    SetAlpha(0);
    const std::int64_t width = GetWidth(), height = GetHeight();
    for (int i = count - 1; i >= 0; --i)
    {
        level.StepToItem(count - 1 - i);
        TvkMemBitmap& layer = *layers[i];
        TvkBitmapAccess reading(layer, TvkBitmapAccess::Read);
        const std::int64_t y = yOffsets[i];
        // Limits the layer's rows to those that land in this bitmap. A layer of 100 rows at y -30
        // in a height of 50 uses rows 30 to 79, which fall on 0 to 49. If nothing overlaps the
        // range is empty.
        const std::int64_t firstRow = std::max<std::int64_t>(0, -y);
        const std::int64_t endRow = std::min<std::int64_t>(layer.GetHeight(), height - y);
        for (std::int64_t row = firstRow; row < endRow; ++row)
        {
            std::uint8_t* destination = GetLine(static_cast<int>(row + y));
            layer.KeepLineMapped(static_cast<int>(row));
            const std::uint8_t* source = layer.GetLine(static_cast<int>(row));
            for (int pass = 0; pass < 2; ++pass)
            {
                // A layer crossing a full-turn seam is drawn once more a turn away.
                if (pass == 1 && secondXOffsets[i] == xOffsets[i])
                    break;
                const std::int64_t x = pass == 0 ? xOffsets[i] : secondXOffsets[i];
                // Columns are cut the same way. In a width of 1000, a 100 wide layer at 950 and
                // again at -50 draws columns 0 to 49 in the first pass and 50 to 99 in the second.
                const std::int64_t endColumn = std::min<std::int64_t>(layer.GetWidth(), width - x);
                for (std::int64_t column = std::max<std::int64_t>(0, -x); column < endColumn; ++column)
                    ComposePixel(source + 4 * column, destination + 4 * (column + x));
            }
        }
        reading.Close();
    }
    writing.Close();
}

// Copies bytes without blending, alpha included, which is why both formats must be equal.
void TvkMemBitmap::PasteRect(TvkMemBitmap& source, TvkRect from, int toX, int toY, bool clearRest)
{
    RequireOtherRecord(source);
    if (source.GetPixelFormat() != GetPixelFormat())
        throw TvkException(TranslateText(wxString::FromUTF8("Pixelformat 应该相同")));
    const TvkRect to = ClipPlacement(from, TvkRect{0, 0, source.GetWidth(), source.GetHeight()}, toX, toY,
                                     TvkRect{0, 0, GetWidth(), GetHeight()});
    const bool pasting = !from.IsEmpty();
    // With clearRest every row is written, else only the rows of the rectangle.
    const int firstRow = clearRest ? 0 : to.y;
    // With nothing to paste and no clearing, the end equals the start and no row is touched.
    const int endRow = clearRest ? GetHeight() : pasting ? to.y + to.height : to.y;
    TvkProgressLevelScope level(m_Progress, endRow - firstRow);
    TvkBitmapAccess reading(source, TvkBitmapAccess::Read);
    TvkBitmapAccess writing(*this, TvkBitmapAccess::Write);
    const std::size_t bytes = GetBytesPerPixel();
    const std::size_t rowBytes = bytes * GetWidth();
    for (int y = firstRow; y < endRow; ++y)
    {
        level.StepToItem(y - firstRow);
        KeepLineMapped(y);
        std::uint8_t* line = GetLine(y);
        // Reached just with clearRest, since otherwise the loop covers the rectangle's rows alone.
        if (!pasting || y < to.y || y >= to.y + to.height)
        {
            std::memset(line, 0, rowBytes);
            continue;
        }
        source.KeepLineMapped(y - to.y + from.y);
        const std::uint8_t* sourceLine = source.GetLine(y - to.y + from.y);
        const std::size_t left = bytes * to.x, span = bytes * to.width;
        // Only the parts beside the rectangle are cleared, as the copy fills the middle. With 4
        // bytes, width 100, x 10 and rectangle width 30, that is 40 bytes on the left and 400 - 40
        // - 120 = 240 on the right.
        if (clearRest)
        {
            std::memset(line, 0, left);
            std::memset(line + left + span, 0, rowBytes - left - span);
        }
        std::memcpy(line + left, sourceLine + bytes * from.x, span);
    }
    writing.Close();
    reading.Close();
}
