// The interpolation kernels of every resampling step: their kinds.
#pragma once

#include <cstdint>

// The codes the warper and its sample kernels take.
enum TvkInterpolatorKind : std::int32_t
{
    vkipNearest = 0,
    vkipBilinear = 1,
    vkipLanczos2 = 2,
    vkipLanczos3 = 3,
    vkipLanczos4 = 4,
    vkipBicubicSoft = 5,
    vkipBicubicNormal = 6,
    vkipBicubicSharp = 7,
};
