// Integer rectangles of the bitmap operations and the aspect-preserving fit of a size into a box.
#include "TvkRect.h"

#include "TvkRounding.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace
{
// The clamp happens in 64 bits, before the narrowing cast, so the cast cannot change the value:
// 2147483650 comes out as INT_MAX.
int SaturateToInt(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

// The column just past the last one. x is widened before the sum, so x = INT_MAX with width 1
// gives 2147483648 instead of overflowing.
std::int64_t Right(const TvkRect& r)
{
    return std::int64_t{r.x} + r.width;
}

std::int64_t Bottom(const TvkRect& r)
{
    return std::int64_t{r.y} + r.height;
}

// count is both the number of entries filled and the index of the next one; out holds four, so a
// caller may append at most four times.
void AppendIfNotEmpty(const TvkRect& candidate, TvkRect out[4], int& count)
{
    if (!candidate.IsEmpty())
        out[count++] = candidate;
}

// The fitted side: the quotient is taken to single precision and rounded ties to even. It
// never exceeds the box side it was fitted against, which also keeps it inside int.
int RoundFittedSide(double exact, int boxSide)
{
    const float single = static_cast<float>(exact);
    // INT_MAX becomes 2147483648.0f here and the next lower float is 2147483520, so whatever
    // passes this test fits in int.
    if (single >= static_cast<float>(boxSide))
        return boxSide;
    return RoundToInt(single);
}
}

TvkRect& TvkRect::Grow(TvkRect& r, const TvkRect& margin)
{
    r.x = SaturateToInt(std::int64_t{r.x} + margin.x);
    r.width = SaturateToInt(std::int64_t{r.width} + margin.width);
    r.y = SaturateToInt(std::int64_t{r.y} + margin.y);
    r.height = SaturateToInt(std::int64_t{r.height} + margin.height);
    return r;
}

// result is written only after every edge has been read, so it may be the same object as a or b.
TvkRect& TvkRect::Intersect(TvkRect& result, const TvkRect& a, const TvkRect& b)
{
    const std::int64_t left = std::max(a.x, b.x);
    const std::int64_t top = std::max(a.y, b.y);
    const std::int64_t right = std::min(Right(a), Right(b));
    const std::int64_t bottom = std::min(Bottom(a), Bottom(b));
    // An empty a or b also ends here, because its right edge is not beyond its left or its bottom
    // not beyond its top.
    if (right <= left || bottom <= top)
        result = TvkRect{};
    else // the overlap lies inside a, so its size fits in int
        result = TvkRect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                         static_cast<int>(bottom - top)};
    return result;
}

// margins is written before r is grown, so the two must be different objects. Example: r {-3, 0,
// 10, 5} in bounds {0, 0, 4, 5} gives margins {3, 0, -6, 0} and r {0, 0, 4, 5}.
TvkRect& TvkRect::ClipTo(TvkRect& margins, TvkRect& r, const TvkRect& bounds)
{
    std::int64_t left = 0, top = 0, width = 0, height = 0;
    if (r.x < bounds.x)
    {
        left = std::int64_t{bounds.x} - r.x;
        // Moving the left edge alone would shift the right edge too; the width shrinks by the same
        // amount to hold it in place.
        width = -left;
    }
    if (r.y < bounds.y)
    {
        top = std::int64_t{bounds.y} - r.y;
        height = -top;
    }
    // Replaces the width set for the left cut, so that cut is subtracted again here: 4 - 7 - 3 =
    // -6 in the example above.
    if (Right(bounds) < Right(r))
        width = Right(bounds) - Right(r) - left;
    if (Bottom(bounds) < Bottom(r))
        height = Bottom(bounds) - Bottom(r) - top;
    margins = TvkRect{SaturateToInt(left), SaturateToInt(top), SaturateToInt(width), SaturateToInt(height)};
    Grow(r, margins);
    return margins;
}

// The top and bottom strips take the full width of a, the left and right ones only the rows of the
// overlap, so none share a pixel. Example: {0, 0, 10, 10} without {2, 3, 4, 5} gives {0, 0, 10,
// 3}, {0, 3, 2, 5}, {6, 3, 4, 5} and {0, 8, 10, 2}.
int TvkRect::Subtract(const TvkRect& a, const TvkRect& b, TvkRect out[4])
{
    // Clears out before a and b are read, so neither may be an entry of out.
    std::fill(out, out + 4, TvkRect{});
    TvkRect c;
    Intersect(c, a, b);
    if (c.IsEmpty())
    {
        out[0] = a;
        return 1;
    }
    // c lies inside a, so every size below fits in int; only an edge beyond INT_MAX saturates.
    int count = 0;
    AppendIfNotEmpty({a.x, a.y, a.width, c.y - a.y}, out, count);
    AppendIfNotEmpty({a.x, c.y, c.x - a.x, c.height}, out, count);
    AppendIfNotEmpty({SaturateToInt(Right(c)), c.y, static_cast<int>(Right(a) - Right(c)), c.height}, out, count);
    AppendIfNotEmpty({a.x, SaturateToInt(Bottom(c)), a.width, static_cast<int>(Bottom(a) - Bottom(c))}, out,
                     count);
    return count;
}

namespace
{
// A negative start on one axis moves the start to 0, shrinks the extent and moves the
// partner position the same way.
void CutNegativeStart(int& start, int& extent, int& partner)
{
    if (start >= 0)
        return;
    // start is negative, so subtracting it moves partner forward: start -3, extent 10, partner 5
    // become 0, 7, 8. start is reset last because both sums need its old value.
    partner = SaturateToInt(std::int64_t{partner} - start);
    extent = SaturateToInt(std::int64_t{extent} + start);
    start = 0;
}

// Only the extent changes, as a cut at the end moves no position. A start beyond size leaves it
// negative: start 12, extent 5, size 10 give -2.
void CutAtEnd(int start, int& extent, int size)
{
    if (std::int64_t{start} + extent > size)
        extent = SaturateToInt(std::int64_t{size} - start);
}
}

void ClipRect(TvkRect& rect, int sizeWidth, int sizeHeight, int& offsetX, int& offsetY)
{
    CutNegativeStart(rect.x, rect.width, offsetX);
    CutNegativeStart(rect.y, rect.height, offsetY);
    CutAtEnd(rect.x, rect.width, sizeWidth);
    CutAtEnd(rect.y, rect.height, sizeHeight);
}

int SubtractRect(const TvkRect& rect, const TvkRect& cut, TvkRect out[4])
{
    if (rect.IsEmpty())
    {
        std::fill(out, out + 4, TvkRect{});
        return 0;
    }
    return TvkRect::Subtract(rect, cut, out);
}

void ClipCopyRects(TvkRect& rect, int srcWidth, int srcHeight, int& dstX, int& dstY, int dstWidth, int dstHeight)
{
    ClipRect(rect, srcWidth, srcHeight, dstX, dstY);
    CutAtEnd(dstX, rect.width, dstWidth);
    CutAtEnd(dstY, rect.height, dstHeight);
    // The roles are swapped against ClipRect: the destination position is now the start and the
    // source position the partner. With dstX -4, width 10 and rect.x 1 the copy becomes dstX 0,
    // width 6, rect.x 5.
    CutNegativeStart(dstX, rect.width, rect.x);
    CutNegativeStart(dstY, rect.height, rect.y);
}

void FitSize(int srcWidth, int srcHeight, int boxWidth, int boxHeight, bool noEnlarge, int& outWidth,
             int& outHeight)
{
    if (boxWidth <= 0 || boxHeight <= 0)
    {
        outWidth = outHeight = 0;
        return;
    }
    if (srcWidth <= 0 || srcHeight <= 0)
    {
        outWidth = noEnlarge ? 0 : boxWidth;
        outHeight = noEnlarge ? 0 : boxHeight;
        return;
    }
    if (noEnlarge && boxWidth >= srcWidth && boxHeight >= srcHeight)
    {
        outWidth = srcWidth;
        outHeight = srcHeight;
        return;
    }
    // All four sizes are positive from here on, so no division meets a zero.
    const double aspect = static_cast<double>(srcWidth) / srcHeight;
    // The box is relatively no wider than the source, so its width is the limit: 400 x 200 into
    // 100 x 100 gives 100 x 50. A very flat source can round to height 0, as 1000 x 1 does in the
    // same box.
    if (static_cast<double>(boxWidth) / boxHeight <= aspect)
    {
        outWidth = boxWidth;
        outHeight = RoundFittedSide(boxWidth / aspect, boxHeight);
    }
    else
    {
        outWidth = RoundFittedSide(aspect * boxHeight, boxWidth);
        outHeight = boxHeight;
    }
}
