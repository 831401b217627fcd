// Private to the line conversion: the member tables of both routes and the rules' constants.
#pragma once

#include "TvkPixelKind.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

// Rules shared by both routes; the scales of the samples are those of TvkPixelKind.h.
inline constexpr float kOpaqueAlpha = 0.999995f;

// A member converts count pixels from src to dst; the RGBA32F side is four floats per pixel,
// the other side is in the member's format (anyFormat for Any, ignored otherwise).
using TvkLineMember = void (*)(const std::uint8_t* src, std::uint8_t* dst, TvkPixelFormat anyFormat,
                               int count);

// One family of one route: every kind, with and without its option, for every alignment of
// source and destination. Members without an aligned form fill those slots with the
// unaligned one.
class TvkLineMemberTable
{
public:
    static constexpr std::size_t kSize = kPixelKindCount * 2 * 2 * 2;

    template <template <TvkPixelKind, bool, bool, bool> class Member>
    static constexpr TvkLineMemberTable Of()
    {
        return Build<Member>(std::make_index_sequence<kSize>{});
    }

    TvkLineMember Get(TvkPixelKind kind, bool option, bool sourceAligned, bool destinationAligned) const
    {
        return m_Members[Index(kind, option, sourceAligned, destinationAligned)];
    }

    static constexpr std::size_t Index(TvkPixelKind kind, bool option, bool sourceAligned,
                                       bool destinationAligned)
    {
        return static_cast<std::size_t>(kind) * 8 + option * 4 + sourceAligned * 2 + destinationAligned;
    }
    static constexpr TvkPixelKind KindAt(std::size_t index) { return static_cast<TvkPixelKind>(index / 8); }
    static constexpr bool OptionAt(std::size_t index) { return index / 4 % 2 != 0; }
    static constexpr bool SourceAlignedAt(std::size_t index) { return index / 2 % 2 != 0; }
    static constexpr bool DestinationAlignedAt(std::size_t index) { return index % 2 != 0; }

private:
    template <template <TvkPixelKind, bool, bool, bool> class Member, std::size_t... I>
    static constexpr TvkLineMemberTable Build(std::index_sequence<I...>)
    {
        TvkLineMemberTable table;
        table.m_Members = {Member<KindAt(I), OptionAt(I), SourceAlignedAt(I), DestinationAlignedAt(I)>::Run...};
        return table;
    }

    std::array<TvkLineMember, kSize> m_Members{};
};

constexpr bool LineMemberIndexRoundTrips()
{
    using T = TvkLineMemberTable;
    for (std::size_t i = 0; i < T::kSize; ++i)
        if (T::Index(T::KindAt(i), T::OptionAt(i), T::SourceAlignedAt(i), T::DestinationAlignedAt(i)) != i)
            return false;
    return T::KindAt(T::kSize - 1) == TvkPixelKind::Any;
}
static_assert(LineMemberIndexRoundTrips(), "the table holds every kind, option and alignment once");

// The expand family (one kind to RGBA32F, option premultiply) and the reduce family
// (RGBA32F to one kind, option unpremultiply) of one route.
struct TvkLineRouteTables
{
    TvkLineMemberTable expand;
    TvkLineMemberTable reduce;
};

const TvkLineRouteTables& PlainLineTables();
const TvkLineRouteTables& Sse2LineTables();

// Test hook: makes ConvertLine treat the caller's source or destination as unaligned, so
// tests reach the unaligned SSE2 variants with aligned buffers. Off by default.
enum class TvkLineAlignmentOverride
{
    None,
    SourceUnaligned,
    DestinationUnaligned,
    BothUnaligned,
};
void SetLineAlignmentOverride(TvkLineAlignmentOverride alignmentOverride);
