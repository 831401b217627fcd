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

// Where a bilinear sample reads and with which weights: the 2 x 2 pixels from (ix0, iy0), and
// the nearest pixel, whose alpha the sample takes. Empty where none of the four lies inside.
struct TvkBilinearTaps
{
    bool empty = true;
    int ix0 = 0;
    int iy0 = 0;
    float rowWeights[2] = {};
    float columnWeights[2] = {};
    int nearestX = 0;
    int nearestY = 0;
};

inline TvkBilinearTaps BilinearTapsOf(float x, float y, int width, int height)
{
    TvkBilinearTaps taps;
    const float px = x - 0.5f;
    const float py = y - 0.5f;
    taps.ix0 = RoundToInt(px - 0.5f);
    taps.iy0 = RoundToInt(py - 0.5f);
    // A bitmap of width 0 may have a height, but no rows to look up.
    if (taps.iy0 >= height || taps.iy0 + 1 < 0 || taps.ix0 >= width || taps.ix0 + 1 < 0 || width <= 0)
        return taps;
    taps.empty = false;
    const float fx = px - static_cast<float>(taps.ix0);
    const float fy = py - static_cast<float>(taps.iy0);
    taps.rowWeights[0] = 1.0f - fy;
    taps.rowWeights[1] = fy;
    taps.columnWeights[0] = 1.0f - fx;
    taps.columnWeights[1] = fx;
    taps.nearestX = RoundToInt(px);
    taps.nearestY = RoundToInt(py);
    return taps;
}

// The sample from the taps that lie inside the bitmap: colours renormalised over them
// (weighted by their alpha where the kind has one); alpha that of the nearest pixel, 0 when it
// lies outside. Pixels are added row by row, left to right. The sums form the kind themselves,
// so a labelled kind's layout is a constant in them even where they are not inlined.
template <TvkPixelKind Source>
__m128 SumClippedBilinearTaps(TvkMemBitmap& source, const TvkPixelFormat& sourceFormat, const TvkBilinearTaps& taps,
                              bool normalise)
{
    const TvkPixelKindTraits<Source> kind(sourceFormat);
    const int width = source.GetWidth();
    const int height = source.GetHeight();
    __m128 colourSum = _mm_setzero_ps();
    float weightSum = 0.0f;
    float alpha = 0.0f;
    for (int r = 0; r < 2; ++r)
    {
        const int iy = taps.iy0 + r;
        if (iy < 0 || iy >= height)
            continue;
        const std::uint8_t* row = source.GetLine(iy);
        for (int c = 0; c < 2; ++c)
        {
            const int ix = taps.ix0 + c;
            if (ix < 0 || ix >= width)
                continue;
            const __m128 pixel =
                LoadPixelSse2(row + static_cast<std::ptrdiff_t>(ix) * kind.BytesPerPixel(), kind, normalise);
            const float pixelAlpha = _mm_cvtss_f32(_mm_shuffle_ps(pixel, pixel, _MM_SHUFFLE(3, 3, 3, 3)));
            float weight = taps.columnWeights[c] * taps.rowWeights[r];
            if (kind.HasAlpha())
                weight *= pixelAlpha;
            colourSum = _mm_add_ps(colourSum, _mm_mul_ps(pixel, _mm_set1_ps(weight)));
            weightSum += weight;
            if (ix == taps.nearestX && iy == taps.nearestY)
                alpha = pixelAlpha;
        }
    }
    if (!(weightSum > 0.0f))
        return _mm_setzero_ps();
    return WithAlpha(_mm_div_ps(colourSum, _mm_set1_ps(weightSum)), alpha);
}

// The same sample where all four taps lie inside: the same products added in the same order,
// without a bounds test per pixel, and without alpha lanes where the kind has none.
template <TvkPixelKind Source>
__m128 SumInteriorBilinearTaps(TvkMemBitmap& source, const TvkPixelFormat& sourceFormat, const TvkBilinearTaps& taps,
                               bool normalise)
{
    const TvkPixelKindTraits<Source> kind(sourceFormat);
    const std::ptrdiff_t bytesPerPixel = kind.BytesPerPixel();
    const std::uint8_t* rows[2] = {source.GetLine(taps.iy0) + taps.ix0 * bytesPerPixel,
                                   source.GetLine(taps.iy0 + 1) + taps.ix0 * bytesPerPixel};
    __m128 pixels[2][2];
    __m128 colourSum = _mm_setzero_ps();
    float weightSum = 0.0f;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
        {
            pixels[r][c] = LoadColourSse2(rows[r] + c * bytesPerPixel, kind, normalise);
            float weight = taps.columnWeights[c] * taps.rowWeights[r];
            if (kind.HasAlpha())
                weight *= _mm_cvtss_f32(_mm_shuffle_ps(pixels[r][c], pixels[r][c], _MM_SHUFFLE(3, 3, 3, 3)));
            colourSum = _mm_add_ps(colourSum, _mm_mul_ps(pixels[r][c], _mm_set1_ps(weight)));
            weightSum += weight;
        }
    if (!(weightSum > 0.0f))
        return _mm_setzero_ps();
    // As in the clipped sum, alpha stays 0 where the nearest pixel is none of the four.
    const unsigned nearestColumn = static_cast<unsigned>(taps.nearestX) - static_cast<unsigned>(taps.ix0);
    const unsigned nearestRow = static_cast<unsigned>(taps.nearestY) - static_cast<unsigned>(taps.iy0);
    float alpha = 0.0f;
    if (nearestColumn < 2 && nearestRow < 2)
    {
        const __m128 nearest = pixels[nearestRow][nearestColumn];
        alpha = kind.HasAlpha() ? _mm_cvtss_f32(_mm_shuffle_ps(nearest, nearest, _MM_SHUFFLE(3, 3, 3, 3)))
                                : FullAlpha(kind.DataType(), normalise);
    }
    return WithAlpha(_mm_div_ps(colourSum, _mm_set1_ps(weightSum)), alpha);
}

// The 2 x 2 pixels around (x, y), as SumClippedBilinearTaps gives them.
template <TvkPixelKind Source>
__m128 BilinearSample(TvkMemBitmap& source, const TvkPixelKindTraits<Source>& kind, float x, float y,
                      bool normalise)
{
    const int width = source.GetWidth();
    const int height = source.GetHeight();
    const TvkBilinearTaps taps = BilinearTapsOf(x, y, width, height);
    if (taps.empty)
        return _mm_setzero_ps();
    if (taps.ix0 >= 0 && taps.ix0 + 1 < width && taps.iy0 >= 0 && taps.iy0 + 1 < height)
        return SumInteriorBilinearTaps<Source>(source, kind.format, taps, normalise);
    return SumClippedBilinearTaps<Source>(source, kind.format, taps, normalise);
}
