// The warp row kernels as the row rendering sees them: one argument list and one table of
// members by instruction form, source kind and destination kind.
#pragma once

#include "TvkPixelFormat.h"
#include "TvkPixelKind.h"

#include <array>
#include <cstdint>

class TvkInterpolator;
class TvkRectPyramid;
class TvkWarpLevelMap;
struct TvkPhotometricTransform;

// Renders count consecutive destination pixels of one row from their source positions xs and
// ys. With skipUncovered, a destination pixel with alpha whose alpha is below half is zeroed
// unsampled. Without a level map every pixel samples level 0 with radius; with one, the
// kernel steps its cursor once per pixel and samples the cell's level at the positions times
// levelScales[level]. With budget the sampled bitmap's memory is checked after pixels 0, 32,
// 64, ... The photometric members also apply transform, its vignetting looked up at the
// squared distance times vignettingFactor.
using TvkWarpRowPhotometric = void (*)(int count, const float* xs, const float* ys, bool skipUncovered,
                                       const TvkPixelFormat& sourceFormat, const TvkPixelFormat& destinationFormat,
                                       TvkRectPyramid& source, std::uint8_t* destination,
                                       const TvkInterpolator& interpolator, float radius, bool budget,
                                       const TvkPhotometricTransform* transform, float vignettingFactor,
                                       TvkWarpLevelMap* levelMap, const float* levelScales);
// The plain twin: the photometric member's call less the transform and the vignetting factor.
using TvkWarpRowPlain = void (*)(int count, const float* xs, const float* ys, bool skipUncovered,
                                 const TvkPixelFormat& sourceFormat, const TvkPixelFormat& destinationFormat,
                                 TvkRectPyramid& source, std::uint8_t* destination,
                                 const TvkInterpolator& interpolator, float radius, bool budget,
                                 TvkWarpLevelMap* levelMap, const float* levelScales);

struct TvkWarpRowMember
{
    TvkWarpRowPhotometric photometric = nullptr;
    TvkWarpRowPlain plain = nullptr;
};

enum TvkWarpRowForm : int
{
    vkwfPlain = 0, // plain scalar code on float
    vkwfSSE2 = 1,
    vkwfFormCount = 2,
};

// [form][source kind][destination kind]; an empty member is a programming error.
using TvkWarpRowTable =
    std::array<std::array<std::array<TvkWarpRowMember, kPixelKindCount>, kPixelKindCount>, vkwfFormCount>;

// The table in use: the built-in members unless a test installed its own.
const TvkWarpRowTable& GetWarpRowTable();
// Installs table for every later rendering; null restores the built-in table. The table must
// outlive its use.
void SetWarpRowTable(const TvkWarpRowTable* table);
