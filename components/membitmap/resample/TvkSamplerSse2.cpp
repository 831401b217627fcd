// The SSE2 samplers: one template for all 64 (source, destination) pairs and their table.
#include "TvkKernelWindow.h"
#include "TvkSampleFetchSse2.h"
#include "TvkSampler.h"

#include <algorithm>
#include <utility>

namespace
{
// The kernel's weighted sum over the window of half-side radius around (x, y).
template <TvkPixelKind Source>
__m128 KernelSample(const TvkInterpolator& interpolator, TvkMemBitmap& source, const TvkPixelKindTraits<Source>& kind,
                    float x, float y, float radius, float distanceScale, bool normalise)
{
    const TvkKernelWindow window = KernelWindowOf(interpolator, source.GetWidth(), source.GetHeight(), x, y,
                                                  radius, distanceScale);
    if (window.empty)
        return _mm_setzero_ps();
    const float s = window.step;
    const float* table = interpolator.GetFloatTable().Data();
    const __m128 limit = _mm_set1_ps(window.limit);
    const int nearestX = window.nearestX;
    const int nearestY = window.nearestY;
    const int endColumn = window.endColumn;
    float dy = window.firstDy;
    const int bytesPerPixel = kind.BytesPerPixel();

    __m128 colourSum = _mm_setzero_ps();
    float divisor = 0.0f;
    float alpha = 0.0f;
    for (int iy = window.firstRow; iy < window.endRow; ++iy, dy += s)
    {
        const __m128 dy2 = _mm_set1_ps(dy * dy);
        const std::uint8_t* row = source.GetLine(iy);
        float dx = window.firstDx;
        for (int ix = window.firstColumn; ix < endColumn; ix += 4)
        {
            const int lanes = std::min(4, endColumn - ix);
            alignas(16) float offsets[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            for (int k = 0; k < lanes; ++k, dx += s)
                offsets[k] = dx;
            const __m128 d = _mm_load_ps(offsets);
            const __m128 squared = _mm_add_ps(_mm_mul_ps(d, d), dy2);
            const int inside = _mm_movemask_ps(_mm_cmplt_ps(squared, limit)) & ((1 << lanes) - 1);
            if (inside == 0)
                continue;
            alignas(16) std::int32_t indices[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(indices), _mm_cvtps_epi32(squared));
            for (int k = 0; k < lanes; ++k)
            {
                if (!(inside & (1 << k)))
                    continue;
                const __m128 pixel = LoadPixelSse2(row + static_cast<std::ptrdiff_t>(ix + k) * bytesPerPixel, kind,
                                                   normalise);
                const float pixelAlpha = _mm_cvtss_f32(_mm_shuffle_ps(pixel, pixel, _MM_SHUFFLE(3, 3, 3, 3)));
                float weight = table[indices[k]];
                if (kind.HasAlpha())
                    weight *= pixelAlpha;
                colourSum = _mm_add_ps(colourSum, _mm_mul_ps(pixel, _mm_set1_ps(weight)));
                divisor += weight;
                if (ix + k == nearestX && iy == nearestY)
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
        sample = KernelSample(interpolator, source, from, x, y, radius, distanceScale, normalise);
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
