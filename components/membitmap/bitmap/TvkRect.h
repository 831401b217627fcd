// Integer rectangles of the bitmap operations and the aspect-preserving fit of a size into a box.
#pragma once

// Covers columns x .. x + width - 1 and rows y .. y + height - 1; empty when width or height
// is <= 0. Used as a margin it moves the left edge by x, the top edge by y and the size by
// width and height. Edges are summed in 64 bits, and results that leave the int range
// saturate, so no operation overflows.
struct TvkRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const TvkRect&) const = default;

    bool IsEmpty() const { return width <= 0 || height <= 0; }

    // Applies margin to r; the right edge moves by margin.x + margin.width.
    static TvkRect& Grow(TvkRect& r, const TvkRect& margin);
    // The common part of a and b, or {0, 0, 0, 0} when they do not overlap (touching edges do not).
    static TvkRect& Intersect(TvkRect& result, const TvkRect& a, const TvkRect& b);
    // Clips r to bounds in place; margins receives what Grow would apply to the old r to give
    // the new one, so margins.x and margins.y tell how much was cut from the left and top.
    // An r wholly outside bounds comes out empty.
    static TvkRect& ClipTo(TvkRect& margins, TvkRect& r, const TvkRect& bounds);
    // The part of a that b does not cover as at most four disjoint rectangles (top, left,
    // right, bottom, each only when not empty); returns their count. All four entries of
    // out are written, unused ones with {0, 0, 0, 0}.
    static int Subtract(const TvkRect& a, const TvkRect& b, TvkRect out[4]);
};

// Whether rect is exactly the whole of a width x height bitmap, (0, 0, width, height).
inline bool IsFullRect(const TvkRect& rect, int width, int height)
{
    return rect == TvkRect{0, 0, width, height};
}

// Clips a copy rectangle rect against a source of size.width x size.height, moving the
// destination offset along with every edge cut on the left or top. The width or height may
// come out zero or negative: nothing to copy. Sums are taken in 64 bits and saturate.
void ClipRect(TvkRect& rect, int sizeWidth, int sizeHeight, int& offsetX, int& offsetY);
// The margins left when cut is taken out of rect: TvkRect::Subtract, except that an empty
// rect has no margins at all (0), where Subtract would hand it back.
int SubtractRect(const TvkRect& rect, const TvkRect& cut, TvkRect out[4]);
// Clips rect, a region of a source to be copied to (dstX, dstY) of a destination, first
// against the source and then against the destination, keeping both positions in step.
void ClipCopyRects(TvkRect& rect, int srcWidth, int srcHeight, int& dstX, int& dstY, int dstWidth, int dstHeight);

// Fits srcWidth x srcHeight into boxWidth x boxHeight keeping the aspect ratio. An empty box
// gives 0 x 0; an empty source gives the box (0 x 0 with noEnlarge); with noEnlarge a source
// that already fits keeps its size. The computed side is rounded in single precision, ties to even.
void FitSize(int srcWidth, int srcHeight, int boxWidth, int boxHeight, bool noEnlarge, int& outWidth,
             int& outHeight);
