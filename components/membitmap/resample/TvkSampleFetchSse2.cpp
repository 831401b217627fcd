// The sixteen SSE2 fetchers: nearest and bilinear for every source kind, and their table.
#include "TvkSampleFetch.h"

#include "TvkSampleFetchSse2.h"

#include <utility>

// Taking the pixel format and building the traits inside gives every kind the same signature, so
// the kinds fit one table. The out pointer must be aligned to 16 bytes, as _mm_store_ps requires,
// and receives red, green, blue, alpha.
template <TvkPixelKind Source>
void FetchNearest(float* out, TvkMemBitmap& source, const TvkPixelFormat& sourceFormat, float x, float y,
                  bool normalise)
{
    _mm_store_ps(out, NearestSample(source, TvkPixelKindTraits<Source>(sourceFormat), x, y, normalise));
}

template <TvkPixelKind Source>
void FetchBilinear(float* out, TvkMemBitmap& source, const TvkPixelFormat& sourceFormat, float x, float y,
                   bool normalise)
{
    _mm_store_ps(out, BilinearSample(source, TvkPixelKindTraits<Source>(sourceFormat), x, y, normalise));
}

namespace
{
template <std::size_t... I>
constexpr TvkFetcherTable BuildFetcherTable(std::index_sequence<I...>)
{
    return TvkFetcherTable{{&FetchNearest<static_cast<TvkPixelKind>(I)>...},
                           {&FetchBilinear<static_cast<TvkPixelKind>(I)>...}};
}

constexpr TvkFetcherTable kSse2Fetchers = BuildFetcherTable(std::make_index_sequence<kPixelKindCount>{});
}

const TvkFetcherTable& Sse2FetcherTable()
{
    return kSse2Fetchers;
}
