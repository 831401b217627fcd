// Private to the warp row kernels: how one form's 64 members, each a photometric member with
// its plain twin, are laid into the table, for the built-in samplers or a test's own.
#pragma once

#include "TvkWarpRowKernels.h"

#include <cstddef>
#include <utility>

namespace warprow
{
using FormTable = std::array<std::array<TvkWarpRowMember, kPixelKindCount>, kPixelKindCount>;

constexpr TvkPixelKind SourceAt(std::size_t index)
{
    return static_cast<TvkPixelKind>(index / kPixelKindCount);
}
constexpr TvkPixelKind DestinationAt(std::size_t index)
{
    return static_cast<TvkPixelKind>(index % kPixelKindCount);
}

// Photometric<S, D, Sampling> and Plain<S, D, Sampling> name the members of one form.
template <template <TvkPixelKind, TvkPixelKind, class> class Members, class Sampling, std::size_t... I>
constexpr FormTable BuildForm(std::index_sequence<I...>)
{
    FormTable form{};
    ((form[I / kPixelKindCount][I % kPixelKindCount] =
          TvkWarpRowMember{Members<SourceAt(I), DestinationAt(I), Sampling>::Photometric,
                           Members<SourceAt(I), DestinationAt(I), Sampling>::Plain}),
     ...);
    return form;
}

template <template <TvkPixelKind, TvkPixelKind, class> class Members, class Sampling>
constexpr FormTable BuildForm()
{
    return BuildForm<Members, Sampling>(std::make_index_sequence<kPixelKindCount * kPixelKindCount>{});
}
}
