// The sampler families of both routes: one member per (source kind, destination kind) pair, picked before the pixel loop.
#pragma once

#include "TvkInterpolator.h"

#include <array>
#include <cstddef>
#include <cstdint>

// A member computes one destination pixel; see TvkInterpolator::SampleSSE for the arguments.
using TvkSamplerMember = void (*)(const TvkInterpolator& interpolator, TvkMemBitmap& source,
                                  const TvkPixelFormat& sourceFormat, float x, float y, float radius,
                                  float distanceScale, std::uint8_t* destination,
                                  const TvkPixelFormat& destinationFormat);

// The 64 members of one route, at 8 x source kind + destination kind.
struct TvkSamplerTable
{
    static constexpr std::size_t kSize = kPixelKindCount * kPixelKindCount;
    static constexpr std::size_t Index(TvkPixelKind source, TvkPixelKind destination)
    {
        return static_cast<std::size_t>(source) * kPixelKindCount + static_cast<std::size_t>(destination);
    }

    std::array<TvkSamplerMember, kSize> members{};
};

enum class TvkSamplerRoute
{
    Plain,
    Sse2,
};

// The route the process-wide switch picks now.
TvkSamplerRoute CurrentSamplerRoute();

const TvkSamplerTable& PlainSamplerTable();
const TvkSamplerTable& Sse2SamplerTable();

// The member of the route for the pair; a missing member is an assertion failure.
TvkSamplerMember SelectSampler(TvkSamplerRoute route, TvkPixelKind source, TvkPixelKind destination);

// Test hook: SelectSampler answers from table, whatever the route; null restores the routes'
// own tables.
void SetSamplerTableOverride(const TvkSamplerTable* table);
