// Private to the SSE2 samplers: the kernel's weighted sum over a window, by the loop that visits the pixels inside the kernel and by the branch-free loop for opaque integer pixels.
#pragma once

#include "TvkKernelWindow.h"
#include "TvkMemBitmap.h"
#include "TvkPixelKindSse2.h"

#include <bit>

// How a window's pixels are summed. Visiting adds the pixels inside the kernel one by one and
// suits every kind. Opaque adds every pixel of the window, those outside the kernel with
// weight 0: for kinds without alpha and with integer samples every product is finite, so a
// zero product changes no sum (the sums start at +0 and never become -0), and the loop runs
// without branches on the kernel's shape.
enum class TvkKernelLoop
{
    Visiting,
    Opaque,
};

constexpr TvkKernelLoop FastestKernelLoop(TvkPixelKind kind)
{
    if (kind == TvkPixelKind::Any)
        return TvkKernelLoop::Visiting;
    const TvkPixelFormat format = kLabelledFormats[static_cast<int>(kind)];
    return !format.HasAlpha() && format.DataType() != vkpf32BitFloat ? TvkKernelLoop::Opaque
                                                                       : TvkKernelLoop::Visiting;
}

// What both loops read: the window, its columns' squared offsets (padded with infinity to
// whole groups of four), its rows and the weight table.
struct TvkKernelView
{
    const TvkKernelWindow& window;
    const float* squares;
    const std::uint8_t* const* rows;
    const float* table;
};

// The weighted colours and weights of a window added in row-major order. The alpha lane of
// colour does not count: the sample takes alpha from the nearest pixel.
struct TvkKernelSums
{
    __m128 colour = _mm_setzero_ps();
    float divisor = 0.0f;
    float alpha = 0.0f;
};

// The kind is formed in each loop rather than passed in, so the layout of a labelled kind is a
// constant there even where the call is not inlined.
template <TvkPixelKind Source>
TvkKernelSums VisitKernelPixels(const TvkKernelView& view, const TvkPixelFormat& sourceFormat, bool normalise)
{
    const TvkPixelKindTraits<Source> kind(sourceFormat);
    const TvkKernelWindow& window = view.window;
    const int width = window.endColumn - window.firstColumn;
    const int height = window.endRow - window.firstRow;
    const int nearestColumn = window.nearestX - window.firstColumn;
    const __m128 limit = _mm_set1_ps(window.limit);
    const std::ptrdiff_t bytesPerPixel = kind.BytesPerPixel();
    // A kind without alpha loads every pixel with the same full alpha.
    const float fullAlpha = FullAlpha(kind.DataType(), normalise);

    TvkKernelSums sums;
    float dy = window.firstDy;
    for (int r = 0; r < height; ++r, dy += window.step)
    {
        const __m128 dy2 = _mm_set1_ps(dy * dy);
        const std::uint8_t* row = view.rows[r] + window.firstColumn * bytesPerPixel;
        const bool nearestRow = window.firstRow + r == window.nearestY;
        for (int group = 0; group < width; group += 4)
        {
            const __m128 squared = _mm_add_ps(_mm_loadu_ps(view.squares + group), dy2);
            int inside = _mm_movemask_ps(_mm_cmplt_ps(squared, limit));
            if (inside == 0)
                continue;
            alignas(16) std::int32_t indices[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(indices), _mm_cvtps_epi32(squared));
            // Lanes in increasing order, so the sums add up as the plain route's do.
            for (; inside != 0; inside &= inside - 1)
            {
                const int k = std::countr_zero(static_cast<unsigned>(inside));
                const int column = group + k;
                const __m128 pixel = LoadColourSse2(row + column * bytesPerPixel, kind, normalise);
                float weight = view.table[indices[k]];
                float pixelAlpha = fullAlpha;
                if (kind.HasAlpha())
                {
                    pixelAlpha = _mm_cvtss_f32(_mm_shuffle_ps(pixel, pixel, _MM_SHUFFLE(3, 3, 3, 3)));
                    weight *= pixelAlpha;
                }
                sums.colour = _mm_add_ps(sums.colour, _mm_mul_ps(pixel, _mm_set1_ps(weight)));
                sums.divisor += weight;
                if (nearestRow && column == nearestColumn)
                    sums.alpha = pixelAlpha;
            }
        }
    }
    return sums;
}

template <TvkPixelKind Source>
TvkKernelSums SumOpaqueKernelPixels(const TvkKernelView& view, const TvkPixelFormat& sourceFormat, bool normalise)
{
    static_assert(FastestKernelLoop(Source) == TvkKernelLoop::Opaque);
    const TvkPixelKindTraits<Source> kind(sourceFormat);
    const TvkKernelWindow& window = view.window;
    const int width = window.endColumn - window.firstColumn;
    const int height = window.endRow - window.firstRow;
    // Whole groups of four columns look their weights up together; the one to three columns
    // after them one at a time, as a padded group would spend four lookups on them.
    const int groupedWidth = width / 4 * 4;
    const __m128 limit = _mm_set1_ps(window.limit);
    const std::ptrdiff_t bytesPerPixel = kind.BytesPerPixel();

    TvkKernelSums sums;
    // weight holds the pixel's weight in every lane.
    const auto addPixel = [&](const std::uint8_t* pixel, __m128 weight) {
        sums.colour = _mm_add_ps(sums.colour, _mm_mul_ps(LoadColourSse2(pixel, kind, normalise), weight));
        sums.divisor += _mm_cvtss_f32(weight);
    };
    const int nearestRow = window.nearestY - window.firstRow;
    float nearestDy2 = 0.0f;
    float dy = window.firstDy;
    for (int r = 0; r < height; ++r, dy += window.step)
    {
        const float dySquared = dy * dy;
        if (r == nearestRow)
            nearestDy2 = dySquared;
        const __m128 dy2 = _mm_set1_ps(dySquared);
        const std::uint8_t* row = view.rows[r] + window.firstColumn * bytesPerPixel;
        int column = 0;
        for (; column < groupedWidth; column += 4)
        {
            const __m128 squared = _mm_add_ps(_mm_loadu_ps(view.squares + column), dy2);
            const __m128 inside = _mm_cmplt_ps(squared, limit);
            // Lanes outside the kernel, NaN among them, look up entry 0 and weigh 0.
            alignas(16) std::int32_t indices[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(indices),
                            _mm_and_si128(_mm_cvtps_epi32(squared), _mm_castps_si128(inside)));
            alignas(16) float weights[4];
            _mm_store_ps(weights, _mm_and_ps(_mm_setr_ps(view.table[indices[0]], view.table[indices[1]],
                                                         view.table[indices[2]], view.table[indices[3]]),
                                             inside));
            for (int k = 0; k < 4; ++k)
                addPixel(row + (column + k) * bytesPerPixel, _mm_set1_ps(weights[k]));
        }
        for (; column < width; ++column)
        {
            const __m128 squared = _mm_add_ss(_mm_load_ss(view.squares + column), dy2);
            const __m128 inside = _mm_cmplt_ss(squared, limit);
            const int index = _mm_cvtss_si32(squared) & _mm_cvtsi128_si32(_mm_castps_si128(inside));
            const __m128 weight = _mm_and_ps(_mm_load_ss(view.table + index), inside);
            addPixel(row + column * bytesPerPixel, _mm_shuffle_ps(weight, weight, _MM_SHUFFLE(0, 0, 0, 0)));
        }
    }
    // The nearest pixel's squared offset by the same addition as in the loop.
    const int nearestColumn = window.nearestX - window.firstColumn;
    const bool nearestInside = nearestRow >= 0 && nearestRow < height && nearestColumn >= 0 &&
                               nearestColumn < width && view.squares[nearestColumn] + nearestDy2 < window.limit;
    sums.alpha = nearestInside ? FullAlpha(kind.DataType(), normalise) : 0.0f;
    return sums;
}

// The kernel's weighted sum over the window of half-side radius around (x, y), as (red,
// green, blue, alpha) in the units of LoadPixelSse2; (0, 0, 0, 0) where no weight adds up to
// more than 0. Every loop gives the same bits; Loop is a choice for tests.
template <TvkPixelKind Source, TvkKernelLoop Loop = FastestKernelLoop(Source)>
__m128 KernelSample(const TvkInterpolator& interpolator, TvkMemBitmap& source, const TvkPixelFormat& sourceFormat,
                    float x, float y, float radius, float distanceScale, bool normalise)
{
    const TvkKernelWindow window = KernelWindowOf(interpolator, source.GetWidth(), source.GetHeight(), x, y,
                                                  radius, distanceScale);
    // Without table entries no pixel lies inside the kernel, and the opaque loop, which looks
    // entry 0 up for the pixels outside it, would read past the table.
    if (window.empty || interpolator.GetFloatTable().Count() == 0)
        return _mm_setzero_ps();
    const TvkWindowColumns columns(window);
    // Mapping a row may call out, and a call in the summing loop would keep the running sums in
    // memory, as every SSE register is caller-saved: the rows are looked up first.
    const int height = window.endRow - window.firstRow;
    TvkWindowBuffer<const std::uint8_t*> rows(height);
    for (int r = 0; r < height; ++r)
        rows.Data()[r] = source.GetLine(window.firstRow + r);
    const TvkKernelView view{window, columns.Squares(), rows.Data(), interpolator.GetFloatTable().Data()};
    TvkKernelSums sums;
    if constexpr (Loop == TvkKernelLoop::Opaque)
        sums = SumOpaqueKernelPixels<Source>(view, sourceFormat, normalise);
    else
        sums = VisitKernelPixels<Source>(view, sourceFormat, normalise);
    if (!(sums.divisor > 0.0f))
        return _mm_setzero_ps();
    return WithAlpha(_mm_div_ps(sums.colour, _mm_set1_ps(sums.divisor)), sums.alpha);
}
