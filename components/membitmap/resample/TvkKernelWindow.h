// The square window of a kernel sample, shared by both routes so they visit the same pixels with the same offsets.
#pragma once

#include "TvkInterpolator.h"
#include "TvkRounding.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <memory>

// Window edges, offsets and weight indices are single precision. Only rows and columns inside
// the image are visited; the offsets of the first of them are reached by the same additions
// that would have crossed the outside ones. A pixel counts while its squared scaled distance
// is below limit, which also leaves out NaN and infinite distances.
struct TvkKernelWindow
{
    bool empty = true;
    int firstRow = 0;
    int endRow = 0;
    int firstColumn = 0;
    int endColumn = 0;
    // The scaled offset step and the scaled offsets of the first visited row and column.
    float step = 0.0f;
    float firstDy = 0.0f;
    float firstDx = 0.0f;
    float limit = 0.0f;
    int nearestX = 0;
    int nearestY = 0;
};

// Moves a scaled offset across steps columns or rows by repeated addition, as the summing
// loop would, so every route reaches the same values. Stops early once an addition no longer
// changes the value, which is exact and keeps huge windows cheap.
inline float AdvanceOffset(float offset, float step, long long steps)
{
    for (long long k = 0; k < steps; ++k)
    {
        const float next = offset + step;
        if (next == offset)
            break;
        offset = next;
    }
    return offset;
}

inline TvkKernelWindow KernelWindowOf(const TvkInterpolator& interpolator, int width, int height, float x, float y,
                                      float radius, float distanceScale)
{
    TvkKernelWindow window;
    const int x0 = RoundToInt(x - radius);
    const int x1 = RoundToInt(x + radius);
    const int y0 = RoundToInt(y - radius);
    const int y1 = RoundToInt(y + radius);
    // RoundToInt's INT_MIN for NaN and overflow makes x1 or y1 fail here. A bitmap of width 0
    // may have a height, but no rows to look up.
    if (y0 >= height || y1 <= 0 || x0 >= width || x1 <= 0 || x0 >= x1 || width <= 0)
        return window;

    window.empty = false;
    window.step = interpolator.GetTableScale() * distanceScale;
    window.limit = static_cast<float>(interpolator.GetFloatTable().Count()) - 0.5f;
    const float px = x - 0.5f;
    const float py = y - 0.5f;
    window.nearestX = RoundToInt(px);
    window.nearestY = RoundToInt(py);
    window.firstRow = std::max(y0, 0);
    window.endRow = std::min(y1, height);
    window.firstColumn = std::max(x0, 0);
    window.endColumn = std::min(x1, width);
    const float s = window.step;
    window.firstDy =
        AdvanceOffset((static_cast<float>(y0) - py) * s, s, static_cast<long long>(window.firstRow) - y0);
    window.firstDx =
        AdvanceOffset((static_cast<float>(x0) - px) * s, s, static_cast<long long>(window.firstColumn) - x0);
    return window;
}

// Values for each column or row of a window: on the stack for the windows of ordinary radii,
// from the heap for huge ones.
template <class T>
class TvkWindowBuffer
{
public:
    explicit TvkWindowBuffer(int count)
    {
        if (count > kInlineCount)
        {
            m_Heap = std::make_unique<T[]>(static_cast<std::size_t>(count));
            m_Data = m_Heap.get();
        }
    }
    TvkWindowBuffer(const TvkWindowBuffer&) = delete;
    TvkWindowBuffer& operator=(const TvkWindowBuffer&) = delete;

    T* Data() { return m_Data; }
    const T* Data() const { return m_Data; }

private:
    static constexpr int kInlineCount = 64;
    T m_Inline[kInlineCount];
    std::unique_ptr<T[]> m_Heap;
    T* m_Data = m_Inline;
};

// The squared scaled offsets of a window's columns, counted from its first column: formed once
// per window by the same additions every row of the summing loops would repeat. Padded with
// infinity to whole groups of four, so a padding lane never lies inside the kernel.
class TvkWindowColumns
{
public:
    explicit TvkWindowColumns(const TvkKernelWindow& window)
        : m_Squares(PaddedCount(window.endColumn - window.firstColumn))
    {
        const int columns = window.endColumn - window.firstColumn;
        float* squares = m_Squares.Data();
        float dx = window.firstDx;
        for (int c = 0; c < columns; ++c, dx += window.step)
            squares[c] = dx * dx;
        for (int c = columns; c < PaddedCount(columns); ++c)
            squares[c] = std::numeric_limits<float>::infinity();
    }

    const float* Squares() const { return m_Squares.Data(); }

private:
    static int PaddedCount(int columns) { return (columns + 3) / 4 * 4; }

    TvkWindowBuffer<float> m_Squares;
};
