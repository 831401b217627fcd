// The SSE2 samplers: one template for all 64 (source, destination) pairs and their table.
#include "TvkKernelWindow.h"
#include "TvkSampleFetchSse2.h"
#include "TvkSampler.h"

#include <bit>
#include <utility>

namespace
{
// The kernel's weighted sum over the window of half-side radius around (x, y). The kind is
// formed here rather than passed in, so the layout of a labelled kind is a constant in this
// loop even where the call is not inlined.
template <TvkPixelKind Source>
__m128 KernelSample(const TvkInterpolator& interpolator, TvkMemBitmap& source, const TvkPixelFormat& sourceFormat,
                    float x, float y, float radius, float distanceScale, bool normalise)
{
    const TvkPixelKindTraits<Source> kind(sourceFormat);
    const TvkKernelWindow window = KernelWindowOf(interpolator, source.GetWidth(), source.GetHeight(), x, y,
                                                  radius, distanceScale);
    if (window.empty)
        return _mm_setzero_ps();
    const TvkWindowColumns columns(window);
    const float* squares = columns.Squares();
    const int width = window.endColumn - window.firstColumn;
    // Mapping a row may call out, and a call in the summing loop would keep the running sums in
    // memory, as every SSE register is caller-saved: the rows are looked up first.
    const int height = window.endRow - window.firstRow;
    TvkWindowBuffer<const std::uint8_t*> rows(height);
    for (int r = 0; r < height; ++r)
        rows.Data()[r] = source.GetLine(window.firstRow + r);
    const int nearestColumn = window.nearestX - window.firstColumn;
    const float* table = interpolator.GetFloatTable().Data();
    const __m128 limit = _mm_set1_ps(window.limit);
    const std::ptrdiff_t bytesPerPixel = kind.BytesPerPixel();
    // A kind without alpha loads every pixel with the same full alpha.
    const float fullAlpha = FullAlpha(kind.DataType(), normalise);

    __m128 colourSum = _mm_setzero_ps();
    float divisor = 0.0f;
    float alpha = 0.0f;
    float dy = window.firstDy;
    for (int r = 0; r < height; ++r, dy += window.step)
    {
        const __m128 dy2 = _mm_set1_ps(dy * dy);
        const std::uint8_t* row = rows.Data()[r] + window.firstColumn * bytesPerPixel;
        const bool nearestRow = window.firstRow + r == window.nearestY;
        for (int group = 0; group < width; group += 4)
        {
            const __m128 squared = _mm_add_ps(_mm_loadu_ps(squares + group), dy2);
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
                const __m128 pixel = LoadPixelSse2(row + column * bytesPerPixel, kind, normalise);
                float weight = table[indices[k]];
                float pixelAlpha = fullAlpha;
                if (kind.HasAlpha())
                {
                    pixelAlpha = _mm_cvtss_f32(_mm_shuffle_ps(pixel, pixel, _MM_SHUFFLE(3, 3, 3, 3)));
                    weight *= pixelAlpha;
                }
                colourSum = _mm_add_ps(colourSum, _mm_mul_ps(pixel, _mm_set1_ps(weight)));
                divisor += weight;
                if (nearestRow && column == nearestColumn)
                    alpha = pixelAlpha;
            }
        }
    }
    if (!(divisor > 0.0f))
        return _mm_setzero_ps();
    return WithAlpha(_mm_div_ps(colourSum, _mm_set1_ps(divisor)), alpha);
}
}

template <TvkPixelKind Source, TvkPixelKind Destination>
void TvkInterpolator::SampleSSE(const TvkInterpolator& interpolator, TvkMemBitmap& source,
                                const TvkPixelFormat& sourceFormat, float x, float y, float radius,
                                float distanceScale, std::uint8_t* destination,
                                const TvkPixelFormat& destinationFormat)
{
    const TvkPixelKindTraits<Source> from(sourceFormat);
    const TvkPixelKindTraits<Destination> to(destinationFormat);
    // Integer samples keep their range only between equal data types.
    const bool normalise = from.DataType() != to.DataType();
    __m128 sample;
    switch (interpolator.GetKind())
    {
    case vkipNearest:
        sample = NearestSample(source, from, x, y, normalise);
        break;
    case vkipBilinear:
        sample = BilinearSample(source, from, x, y, normalise);
        break;
    default:
        sample = KernelSample<Source>(interpolator, source, sourceFormat, x, y, radius, distanceScale, normalise);
        break;
    }
    // maxps keeps its second operand for NaN, so NaN becomes 0 with the negatives.
    StorePixelSse2(destination, _mm_max_ps(sample, _mm_setzero_ps()), to, normalise);
}

namespace
{
template <std::size_t... I>
constexpr TvkSamplerTable BuildSse2Table(std::index_sequence<I...>)
{
    return TvkSamplerTable{{&TvkInterpolator::SampleSSE<static_cast<TvkPixelKind>(I / kPixelKindCount),
                                                        static_cast<TvkPixelKind>(I % kPixelKindCount)>...}};
}

constexpr TvkSamplerTable kSse2Table = BuildSse2Table(std::make_index_sequence<TvkSamplerTable::kSize>{});
static_assert(TvkSamplerTable::Index(TvkPixelKind::Any, TvkPixelKind::Any) + 1 == TvkSamplerTable::kSize);
}

const TvkSamplerTable& Sse2SamplerTable()
{
    return kSse2Table;
}
