// Private to the warp row kernels: the members of both forms as the table takes them.
#pragma once

#include "TvkWarpRowImpl.h"
#include "TvkWarpRowSse2Impl.h"
#include "TvkWarpRowTableImpl.h"

namespace warprow
{
template <TvkPixelKind Source, TvkPixelKind Destination, class Sampling>
struct PlainForm
{
    static constexpr TvkWarpRowPhotometric Photometric =
        &WarpRowPhotometric<Source, Destination, Sampling, PlainCorrection>;
    static constexpr TvkWarpRowPlain Plain = &WarpRowPlain<Source, Destination, Sampling>;
};

template <TvkPixelKind Source, TvkPixelKind Destination, class Sampling>
struct Sse2Form
{
    static constexpr TvkWarpRowPhotometric Photometric =
        &WarpRowPhotometric<Source, Destination, Sampling, Sse2Correction>;
    static constexpr TvkWarpRowPlain Plain = &WarpRowPlain<Source, Destination, Sampling>;
};

// The plain form of the process, with the built-in samplers.
FormTable BuiltInPlainForm();
// The SSE2 form of the process, with the built-in samplers.
FormTable BuiltInSse2Form();
}
