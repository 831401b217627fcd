// Private to the SSE2 samplers: the nearest and bilinear fetch of one sample at a real-valued position.
#pragma once

#include "TvkMemBitmap.h"
#include "TvkPixelKindSse2.h"

// Positions are in source pixels, pixel (i, j) covering [i, i + 1) x [j, j + 1); coordinates
// are rounded in single precision, ties to even. Rows come through GetLine, which maps a row
// only when its pointer is still null. Results are (red, green, blue, alpha) in the units of
// LoadPixelSse2; (0, 0, 0, 0) where nothing is fetched.

// The pixel whose area holds (x, y).
template <TvkPixelKind Source>
__m128 NearestSample(TvkMemBitmap& source, const TvkPixelKindTraits<Source>& kind, float x, float y, bool normalise)
{
    const int ix = RoundToInt(x - 0.5f);
    const int iy = RoundToInt(y - 0.5f);
    // RoundToInt's INT_MIN for NaN and out-of-range values lies outside every bitmap.
    if (iy < 0 || iy >= source.GetHeight() || ix < 0 || ix >= source.GetWidth())
        return _mm_setzero_ps();
    return LoadPixelSse2(source.GetLine(iy) + static_cast<std::ptrdiff_t>(ix) * kind.BytesPerPixel(), kind,
                         normalise);
}

// The 2 x 2 pixels around (x, y): colours renormalised over the pixels inside the bitmap
// (weighted by their alpha where the kind has one); alpha that of the nearest pixel, 0 when
// it lies outside.
template <TvkPixelKind Source>
__m128 BilinearSample(TvkMemBitmap& source, const TvkPixelKindTraits<Source>& kind, float x, float y,
                      bool normalise)
{
    const float px = x - 0.5f;
    const float py = y - 0.5f;
    const int ix0 = RoundToInt(px - 0.5f);
    const int iy0 = RoundToInt(py - 0.5f);
    const int width = source.GetWidth();
    const int height = source.GetHeight();
    // A bitmap of width 0 may have a height, but no rows to look up.
    if (iy0 >= height || iy0 + 1 < 0 || ix0 >= width || ix0 + 1 < 0 || width <= 0)
        return _mm_setzero_ps();
    const float fx = px - static_cast<float>(ix0);
    const float fy = py - static_cast<float>(iy0);
    const float rowWeights[2] = {1.0f - fy, fy};
    const float columnWeights[2] = {1.0f - fx, fx};
    const int nearestX = RoundToInt(px);
    const int nearestY = RoundToInt(py);

    __m128 colourSum = _mm_setzero_ps();
    float weightSum = 0.0f;
    float alpha = 0.0f;
    for (int r = 0; r < 2; ++r)
    {
        const int iy = iy0 + r;
        if (iy < 0 || iy >= height)
            continue;
        const std::uint8_t* row = source.GetLine(iy);
        for (int c = 0; c < 2; ++c)
        {
            const int ix = ix0 + c;
            if (ix < 0 || ix >= width)
                continue;
            const __m128 pixel =
                LoadPixelSse2(row + static_cast<std::ptrdiff_t>(ix) * kind.BytesPerPixel(), kind, normalise);
            const float pixelAlpha = _mm_cvtss_f32(_mm_shuffle_ps(pixel, pixel, _MM_SHUFFLE(3, 3, 3, 3)));
            float weight = columnWeights[c] * rowWeights[r];
            if (kind.HasAlpha())
                weight *= pixelAlpha;
            colourSum = _mm_add_ps(colourSum, _mm_mul_ps(pixel, _mm_set1_ps(weight)));
            weightSum += weight;
            if (ix == nearestX && iy == nearestY)
                alpha = pixelAlpha;
        }
    }
    if (!(weightSum > 0.0f))
        return _mm_setzero_ps();
    return WithAlpha(_mm_div_ps(colourSum, _mm_set1_ps(weightSum)), alpha);
}
