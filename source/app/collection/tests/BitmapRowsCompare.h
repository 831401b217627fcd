// Whether two bitmaps hold the same pixels, compared every `step`-th row.
#pragma once

#include "TvkMemBitmap.h"

#include <cstdint>
#include <vector>

// Reads matching rows of both bitmaps as raw bytes once width, height and bytes per pixel agree;
// the pixel format itself is not compared.
inline bool SameRows(TvkMemBitmap a, TvkMemBitmap b, int step = 1)
{
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetBytesPerPixel() != b.GetBytesPerPixel())
        return false;
    std::vector<std::uint8_t> lineA(static_cast<std::size_t>(a.GetWidth()) * a.GetBytesPerPixel());
    std::vector<std::uint8_t> lineB(lineA.size());
    a.BeginRead();
    b.BeginRead();
    bool same = true;
    // The step must be positive: with 0, equal rows would be read forever.
    for (int y = 0; y < a.GetHeight() && same; y += step)
    {
        a.ReadLine(y, lineA.data());
        b.ReadLine(y, lineB.data());
        same = lineA == lineB;
    }
    b.EndRead();
    a.EndRead();
    return same;
}
