// The row walk that merges one layer into one level of the incremental blender.
#include "TvkIncrementalBlendKernels.h"

#include "TvkMemBitmapImpl.h"
#include "TvkMultiLevelProgress.h"
#include "TvkRowBands.h"
#include "TvkSlabRows.h"

#include <algorithm>
#include <optional>

namespace
{
void Check(bool condition, const char* expression)
{
    // The file and line passed on are those of this helper, so the expression text is what tells
    // one failed check from another.
    if (!condition)
        ThrowAssertionFailure(expression, __FILE__, __LINE__);
}

// Division rounding towards minus infinity, for b above 0. C++ division truncates towards zero, so
// a negative inexact quotient comes out one too high: for -7 / 3, q is -2 and -2 * 3 = -6 lies
// above -7, which gives -3.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return q * b > a ? q - 1 : q;
}

std::int64_t CeilDiv(std::int64_t a, std::int64_t b)
{
    // Rounding up is rounding down of the negated value: for 7 / 3, FloorDiv(-7, 3) is -3, so the
    // result is 3. b must be above 0 here too.
    return -FloorDiv(-a, b);
}

// The rows of a merge go to the workers in bands of this many.
constexpr int kMergeBandRows = 32;

// A level row's pixels at a run's tile and column, from the row's line of every tile column.
std::uint8_t* LevelRun(std::uint8_t* const* tileRows, int pixelBytes, const TvkLayerRun& run)
{
    // The offset is computed in ptrdiff_t so that column times pixel size cannot overflow an int
    // on a wide row.
    return tileRows[run.tile] + std::ptrdiff_t{run.column} * pixelBytes;
}
}

// Walks the level's columns from left to right, tile by tile, and asks which copy of the layer
// covers each. Copy l starts at level column a - l * c, so a larger l lies further left. Example
// with one tile, level and turn 1000 wide, x = 900 and a layer 200 wide: copy 1 starts at -100 and
// gives level columns 0 to 99 from layer columns 100 to 199, then copy 0 gives level columns 900
// to 999 from layer columns 0 to 99.
std::vector<TvkLayerRun> SplitLayerRowIntoRuns(int x, int layerWidth, int fullTurn, int levelWidth, int tileWidth)
{
    std::vector<TvkLayerRun> runs;
    const std::int64_t d = levelWidth;
    const std::int64_t b = layerWidth;
    const std::int64_t c = fullTurn;
    if (d <= 0 || b <= 0)
        return runs;
    // A tile wider than the level counts as one tile of the level's width. The last tile may be
    // narrower: width 1000 with tiles of 300 makes four tiles, the last with 100 columns.
    const std::int64_t e = std::clamp<std::int64_t>(tileWidth, 1, d);
    const std::int64_t tiles = (d - 1) / e + 1;
    std::int64_t a = x;
    std::int64_t l = 0;
    if (c > 0)
    {
        // Centre the layer on the level, by whole turns; half a turn stays on the right.
        std::int64_t g = ((b / 2 + a - d / 2) % c + c) % c;
        // g is the distance from the level's centre to the layer's, first brought into 0 to c - 1.
        // Taking off a turn when the way round the other side is shorter leaves it above -c/2 and
        // at most c/2.
        if (c - g < g)
            g -= c;
        a = g + d / 2 - b / 2;
        // The walk must begin with a copy that starts at or left of column 0, since l only falls
        // from here on. Beginning at copy 0 with a above 0 would lose the part of the layer that
        // wraps round to the level's left edge.
        if (a > 0)
            l = CeilDiv(a, c);
        else if (a + b <= 0)
            l = CeilDiv(a + b + 1, c);
    }
    for (std::int64_t t = 0; t < tiles; ++t)
    {
        const std::int64_t m = t * e;
        const std::int64_t o = std::min(d, (t + 1) * e) - m;
        std::int64_t u = 0;
        for (;;)
        {
            // A copy left of the centred one supplies only one turn's worth of columns.
            const std::int64_t w = b > c && l > 0 ? c : b;
            // The layer column that falls on the current level column. Negative means the copy
            // starts further right, so u jumps ahead to its start; w or more means the copy has
            // already ended, and count is then not positive and no run is made.
            std::int64_t first = m + u - (a - l * c);
            std::int64_t count = w - first;
            if (first < 0)
            {
                u -= first;
                count = w;
                first = 0;
            }
            if (u + count > o)
                count = o - u;
            if (count > 0)
            {
                runs.push_back({static_cast<int>(t), static_cast<int>(u), static_cast<int>(first),
                                static_cast<int>(count)});
                u += count;
            }
            // The tile's end is tested before l moves on, so a copy cut by a tile edge continues
            // in the next tile with the same l. Without a turn there is just the one copy to try
            // per tile.
            if (u >= o || c <= 0)
                break;
            --l;
        }
    }
    return runs;
}

void BlendLayerIntoLevel(int mode, TvkMultiLevelProgress* progress, TvkMemBitmap* levelImage,
                         TvkMemBitmap* levelWeight, TvkMemBitmap* layerImage, TvkMemBitmap* layerMask,
                         TvkMemBitmap* winnerMap, int x, int y, double weightFactor, int fullTurn,
                         std::uint32_t tieKey, int threads)
{
    const bool usesLevelImage = mode != vkbmWinnerMap;
    const bool usesLevelWeight = mode != vkbmTransitionCompose;
    const bool usesLayerImage = mode != vkbmWinnerMap;
    // The bitmap that stands for the level's size and tiling. The winner map mode has no level
    // image, so its weight bitmap serves, and the mask serves as the layer in the same way.
    TvkMemBitmap& level = usesLevelImage ? *levelImage : *levelWeight;
    TvkMemBitmap& layer = usesLayerImage ? *layerImage : *layerMask;
    const int destwidth = level.GetWidth();
    const int destheight = level.GetHeight();
    const int srcwidth = layer.GetWidth();
    const int srcheight = layer.GetHeight();
    const TvkPixelFormat maskpf = layerMask->GetPixelFormat();
    if (usesLevelWeight)
    {
        Check(destwidth == levelWeight->GetWidth(), "destwidth == destmaskbmp->GetWidth()");
        Check(destheight == levelWeight->GetHeight(), "destheight == destmaskbmp->GetHeight()");
    }
    Check(srcwidth == layerMask->GetWidth(), "srcwidth == srcmaskbmp->GetWidth()");
    Check(srcheight == layerMask->GetHeight(), "srcheight == srcmaskbmp->GetHeight()");
    if (usesLayerImage)
        Check(layerImage->GetPixelFormat().HasAlpha(), "srcpf.HasAlpha()");
    if (usesLevelWeight)
        Check(maskpf == levelWeight->GetPixelFormat(), "maskpf == destmaskbmp->GetPixelFormat()");
    if (usesLevelImage)
        Check(levelImage->GetPixelFormat().NumChannels() == 4, "destpf.NumChannels() == 4");
    Check(maskpf.NumChannels() == 1, "maskpf.NumChannels() == 1");
    if (usesLevelImage && usesLevelWeight)
    {
        // The runs are cut once, at the tile width of one level bitmap, and their tile and column
        // index both, so image and weight must be tiled alike.
        Check(levelImage->IsTiled() == levelWeight->IsTiled(), "destistiled == destmaskbmp->IsTiled()");
        Check(levelImage->GetActualTileWidth() == levelWeight->GetActualTileWidth(),
              "desttilewidth == destmaskbmp->GetActualTileWidth()");
    }
    // Layer rows are read as whole lines.
    Check(!layer.IsTiled() && !layerMask->IsTiled(), "!srcbmp->IsTiled()");
    if (mode == vkbmWinnerMap)
        winnerMap->SetSizeAndFormat(srcwidth, srcheight, maskpf, false);

    // Clips the layer to the level's rows, the bottom before the top. For y = -10, 100 layer rows
    // and 50 level rows, rows becomes 60, then skipped is 10 and rows 50: layer rows 10 to 59 land
    // on level rows 0 to 49.
    int rows = srcheight;
    if (std::int64_t{y} + rows > destheight)
        rows = destheight - y;
    int skipped = 0;
    if (y < 0)
    {
        skipped = -y;
        rows -= skipped;
        y = 0;
    }
    const std::vector<TvkLayerRun> runs =
        SplitLayerRowIntoRuns(x, srcwidth, fullTurn, destwidth, level.GetActualTileWidth());
    const float factor = static_cast<float>(weightFactor);

    TvkProgressLevelScope range(progress, rows);
    // Opened in this order and closed in reverse, also when an exception passes.
    std::optional<TvkBitmapAccess> brackets[5];
    auto open = [&](int slot, TvkMemBitmap* bitmap, TvkBitmapAccess::Kind kind) {
        if (bitmap)
            brackets[slot].emplace(*bitmap, kind);
    };
    open(0, usesLayerImage ? layerImage : layerMask, TvkBitmapAccess::Read);
    open(1, usesLayerImage ? layerMask : nullptr, TvkBitmapAccess::Read);
    open(2, usesLevelImage ? levelImage : nullptr, TvkBitmapAccess::Write);
    open(3, usesLevelWeight ? levelWeight : nullptr, TvkBitmapAccess::Write);
    open(4, mode == vkbmWinnerMap ? winnerMap : nullptr, TvkBitmapAccess::Write);

    // The calling thread maps the rows of each slab of bands, of the bitmaps the mode uses: the
    // layer side (image, mask, winner map) by layer row, the level side by level row. The
    // workers merge through pointers, every pixel by the same rule and from the same values as
    // in one walk.
    std::optional<SlabRows> layerSide[3], levelSide[2];
    const auto use = [](std::optional<SlabRows>& rows, TvkMemBitmap* bitmap, bool used, int height) {
        if (used)
            rows.emplace(*bitmap, height);
    };
    use(layerSide[0], &layer, true, srcheight);
    use(layerSide[1], layerMask, usesLayerImage, srcheight);
    use(layerSide[2], winnerMap, mode == vkbmWinnerMap, srcheight);
    use(levelSide[0], levelImage, usesLevelImage, destheight);
    use(levelSide[1], levelWeight, usesLevelWeight, destheight);
    // Moves the mapped window on to the next slab, letting go of the previous one first. Both
    // sides count from the same clipped row but start at different offsets, skipped for the layer
    // and y for the level.
    const auto prepare = [&](int first, int end) {
        range.StepToItem(first);
        for (auto& rows : layerSide)
            if (rows)
            {
                rows->Release();
                rows->MapRange(skipped + first, skipped + end);
            }
        for (auto& rows : levelSide)
            if (rows)
            {
                rows->Release();
                rows->MapRange(y + first, y + end);
            }
    };
    const int layerBytes = layer.GetBytesPerPixel();
    const int maskBytes = maskpf.BytesPerPixel();
    const int levelBytes = usesLevelImage ? levelImage->GetBytesPerPixel() : 0;
    const auto merge = [&](int first, int end) {
        for (int r = first; r < end; ++r)
        {
            const int layerRow = skipped + r;
            const std::uint8_t* layerLine = (*layerSide[0])[layerRow];
            // Without a layer image the layer is the mask itself, which is mapped once and read
            // through the same line.
            const std::uint8_t* maskLine = usesLayerImage ? (*layerSide[1])[layerRow] : layerLine;
            std::uint8_t* winnerLine = mode == vkbmWinnerMap ? (*layerSide[2])[layerRow] : nullptr;
            std::uint8_t* const* imageTiles = usesLevelImage ? levelSide[0]->Tiles(y + r) : nullptr;
            std::uint8_t* const* weightTiles = usesLevelWeight ? levelSide[1]->Tiles(y + r) : nullptr;
            for (const TvkLayerRun& run : runs)
            {
                const std::uint8_t* layerRun = layerLine + std::ptrdiff_t{run.layerColumn} * layerBytes;
                const std::uint8_t* maskRun = maskLine + std::ptrdiff_t{run.layerColumn} * maskBytes;
                switch (mode)
                {
                // Both modes share one kernel. The average gets key 0, because its weights are
                // summed and a key would alter the sums.
                case vkbmStrongestWins:
                case vkbmWeightedAverage:
                    BlendRunByWeight(layerRun, maskRun, LevelRun(imageTiles, levelBytes, run),
                                     LevelRun(weightTiles, maskBytes, run), run.count, layerImage->GetPixelFormat(),
                                     maskpf, levelImage->GetPixelFormat(), factor, mode == vkbmStrongestWins,
                                     mode == vkbmStrongestWins ? tieKey : 0);
                    break;
                case vkbmWinnerMap:
                    // The winner map has the layer's size, so it is written at the layer's column
                    // while the weight is addressed by the level's tile and column.
                    SelectWinningRun(maskRun, winnerLine + std::ptrdiff_t{run.layerColumn} * maskBytes,
                                     LevelRun(weightTiles, maskBytes, run), run.count, maskpf, factor, tieKey);
                    break;
                default:
                    ComposeRunByTransition(layerRun, LevelRun(imageTiles, levelBytes, run), maskRun, run.count,
                                           layerImage->GetPixelFormat(), levelImage->GetPixelFormat(), maskpf);
                    break;
                }
            }
        }
    };
    // The bytes one row touches over the bitmaps of this mode. The winner map counts as much as
    // the layer, which in that mode is the mask whose width and format it was given.
    const std::int64_t rowBytes = RowBytesOf(layer) + (usesLayerImage ? RowBytesOf(*layerMask) : 0) +
                                  (mode == vkbmWinnerMap ? RowBytesOf(layer) : 0) +
                                  (usesLevelImage ? RowBytesOf(*levelImage) : 0) +
                                  (usesLevelWeight ? RowBytesOf(*levelWeight) : 0);
    RunRowBands(rows, kMergeBandRows, rowBytes, threads, prepare, merge);
    for (int slot = 4; slot >= 0; --slot)
        if (brackets[slot])
            brackets[slot]->Close();
}
