// Private to the photometric line correction: the per-row set-up shared by both routes and their member tables.
#pragma once

#include "ConvertLineImpl.h"
#include "TvkCurveLookup.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

struct TvkPhotometricTransform;

// Everything a member reads, decided once per row so that the pixel loop only tests flags.
struct TvkPhotometricRow
{
    TvkPixelFormat srcFormat;
    TvkPixelFormat dstFormat;
    TvkCurveView response;
    TvkCurveView vignetting;
    TvkCurveView inverseResponse;
    // Tables of one entry pass values unchanged, so they are looked up only from two entries.
    bool useResponse = false;
    bool useInverseResponse = false;
    bool useMultipliers = false;
    bool useVignetting = false;
    bool useOffset = false;
    float multipliers[3] = {1.0f, 1.0f, 1.0f};
    float offset = 0.0f;
    float dy2 = 0.0f;
    float step = 0.0f;
    float centerX = 0.0f;
    // Integer samples are multiplied by loadScale when read and by storeScale before the
    // store; both are 1 unless the row is normalised.
    float loadScale = 1.0f;
    float storeScale = 1.0f;
    // Full scale of an integer destination (255 or 65535).
    float fullScale = 0.0f;
};

TvkPhotometricRow MakePhotometricRow(const TvkPixelFormat& srcFormat, const TvkPixelFormat& dstFormat, float dy2,
                                     float step, const TvkPhotometricTransform& t);

using TvkPhotometricLineMember = void (*)(const std::uint8_t* src, std::uint8_t* dst, int count,
                                          const TvkPhotometricRow& row);

// One route: a member for every source kind, destination kind and lookup mode.
class TvkPhotometricLineTable
{
public:
    static constexpr std::size_t kSize = kPixelKindCount * kPixelKindCount * 2;

    template <template <TvkPixelKind, TvkPixelKind, bool> class Member>
    static constexpr TvkPhotometricLineTable Of()
    {
        return Build<Member>(std::make_index_sequence<kSize>{});
    }

    TvkPhotometricLineMember Get(TvkPixelKind src, TvkPixelKind dst, bool nearest) const
    {
        return m_Members[Index(src, dst, nearest)];
    }

    static constexpr std::size_t Index(TvkPixelKind src, TvkPixelKind dst, bool nearest)
    {
        return (static_cast<std::size_t>(src) * kPixelKindCount + static_cast<std::size_t>(dst)) * 2 + nearest;
    }
    static constexpr TvkPixelKind SourceAt(std::size_t index)
    {
        return static_cast<TvkPixelKind>(index / 2 / kPixelKindCount);
    }
    static constexpr TvkPixelKind DestinationAt(std::size_t index)
    {
        return static_cast<TvkPixelKind>(index / 2 % kPixelKindCount);
    }
    static constexpr bool NearestAt(std::size_t index) { return index % 2 != 0; }

private:
    template <template <TvkPixelKind, TvkPixelKind, bool> class Member, std::size_t... I>
    static constexpr TvkPhotometricLineTable Build(std::index_sequence<I...>)
    {
        TvkPhotometricLineTable table;
        table.m_Members = {Member<SourceAt(I), DestinationAt(I), NearestAt(I)>::Run...};
        return table;
    }

    std::array<TvkPhotometricLineMember, kSize> m_Members{};
};

constexpr bool PhotometricIndexRoundTrips()
{
    using T = TvkPhotometricLineTable;
    for (std::size_t i = 0; i < T::kSize; ++i)
        if (T::Index(T::SourceAt(i), T::DestinationAt(i), T::NearestAt(i)) != i)
            return false;
    return T::SourceAt(T::kSize - 1) == TvkPixelKind::Any && T::DestinationAt(T::kSize - 1) == TvkPixelKind::Any;
}
static_assert(PhotometricIndexRoundTrips(), "the table holds every pair of kinds in both lookup modes once");

const TvkPhotometricLineTable& PlainPhotometricLines();
const TvkPhotometricLineTable& Sse2PhotometricLines();
