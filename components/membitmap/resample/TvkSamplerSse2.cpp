// The SSE2 samplers: one template for all 64 (source, destination) pairs and their table.
#include "TvkKernelSampleSse2.h"
#include "TvkSampleFetchSse2.h"
#include "TvkSampler.h"

#include <utility>

// All three cases leave the sample in the same form, red, green, blue, alpha in the units chosen
// by normalise, so one clamp and one store at the end serve them all. Radius and distanceScale
// matter only to the kernel case. The kind is a run-time switch, while both pixel formats are
// fixed by the template arguments.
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
// Must number the pairs as TvkSamplerTable::Index does, source kind in the quotient and
// destination kind in the remainder; otherwise SelectSampler would return the member of another
// pair.
template <std::size_t... I>
constexpr TvkSamplerTable BuildSse2Table(std::index_sequence<I...>)
{
    return TvkSamplerTable{{&TvkInterpolator::SampleSSE<static_cast<TvkPixelKind>(I / kPixelKindCount),
                                                        static_cast<TvkPixelKind>(I % kPixelKindCount)>...}};
}

constexpr TvkSamplerTable kSse2Table = BuildSse2Table(std::make_index_sequence<TvkSamplerTable::kSize>{});
// Any has to be the last kind: with 8 kinds it has value 7, and 7 * 8 + 7 + 1 = 64. A kind added
// behind it, or a count left unchanged, stops the build here.
static_assert(TvkSamplerTable::Index(TvkPixelKind::Any, TvkPixelKind::Any) + 1 == TvkSamplerTable::kSize);
}

const TvkSamplerTable& Sse2SamplerTable()
{
    return kSse2Table;
}
