// Merging one layer into one level of the incremental blender: the row walk over tiles and
// copies of the layer around a full turn, and the four pixel rules.
#pragma once

#include "TvkPixelFormat.h"

#include <cstdint>
#include <vector>

class TvkMemBitmap;
class TvkMultiLevelProgress;

enum TvkLevelBlendMode
{
    vkbmStrongestWins = 0,
    vkbmWeightedAverage = 1,
    vkbmWinnerMap = 2,
    vkbmTransitionCompose = 3,
};

// count pixels of one layer row, starting at layerColumn, land in the level row at column
// `column` of tile `tile`.
struct TvkLayerRun
{
    int tile;
    int column;
    int layerColumn;
    int count;

    bool operator==(const TvkLayerRun&) const = default;
};

// Merges the layer whose top-left pixel lies at (x, y) of the level. Modes 0 and 1 read the
// layer image and mask and update level image and weight; mode 2 updates the level weight
// from the mask and sizes and fills the winner map (1 where the layer now holds the strongest
// weight); mode 3 composes the layer image through the transition map passed as mask. Unused
// bitmaps are null. fullTurn is the level's 360-degree width, 0 when it does not wrap. A
// nonzero tieKey enters modes 0 and 2 through WeightWithTieKey. The rows split over up to
// threads workers, the result the same as one's.
void BlendLayerIntoLevel(int mode, TvkMultiLevelProgress* progress, TvkMemBitmap* levelImage,
                         TvkMemBitmap* levelWeight, TvkMemBitmap* layerImage, TvkMemBitmap* layerMask,
                         TvkMemBitmap* winnerMap, int x, int y, double weightFactor, int fullTurn,
                         std::uint32_t tieKey = 0, int threads = 1);

// The bits of tieKey (below 1 << kTieKeyBits) replace the lowest mantissa bits of a weight of
// 0 or more, so that comparing two such weights compares them first and their keys second:
// layers of different keys never tie, whichever reaches a level pixel first. Key 0 keeps the
// weight as it is.
constexpr int kTieKeyBits = 10;
float WeightWithTieKey(float weight, std::uint32_t tieKey);

// The runs of every layer row: the layer moved by whole turns to lie nearest the level's
// centre, cut at the level's edges and tiles, each level column covered at most once and in
// increasing order.
std::vector<TvkLayerRun> SplitLayerRowIntoRuns(int x, int layerWidth, int fullTurn, int levelWidth, int tileWidth);

// Strongest wins (ties to the layer) or the weighted mean of layer and level colour, the
// layer's weight being alpha x mask x factor (with tieKey folded in when strongest wins);
// level alpha only grows.
void BlendRunByWeight(const std::uint8_t* layer, const std::uint8_t* mask, std::uint8_t* level, std::uint8_t* weight,
                      int count, const TvkPixelFormat& layerFormat, const TvkPixelFormat& maskFormat,
                      const TvkPixelFormat& levelFormat, float weightFactor, bool strongestWins,
                      std::uint32_t tieKey = 0);

// Where mask x factor (with tieKey folded in where above 0) beats the level weight strictly,
// the weight takes it and the winner sample is 1; elsewhere the winner sample is 0.
void SelectWinningRun(const std::uint8_t* mask, std::uint8_t* winner, std::uint8_t* weight, int count,
                      const TvkPixelFormat& maskFormat, float weightFactor, std::uint32_t tieKey = 0);

// Level colour moves towards the layer colour by transition x layer alpha (the transition
// counting as 1 where the level is transparent); level alpha only grows.
void ComposeRunByTransition(const std::uint8_t* layer, std::uint8_t* level, const std::uint8_t* transition, int count,
                            const TvkPixelFormat& layerFormat, const TvkPixelFormat& levelFormat,
                            const TvkPixelFormat& transitionFormat);
