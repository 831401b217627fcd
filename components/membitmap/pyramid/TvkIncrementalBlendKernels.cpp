// The row walk that merges one layer into one level of the incremental blender.
#include "TvkIncrementalBlendKernels.h"

#include "TvkMemBitmapImpl.h"
#include "TvkMultiLevelProgress.h"

#include <algorithm>
#include <optional>

namespace
{
void Check(bool condition, const char* expression)
{
    if (!condition)
        ThrowAssertionFailure(expression, __FILE__, __LINE__);
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return q * b > a ? q - 1 : q;
}

std::int64_t CeilDiv(std::int64_t a, std::int64_t b)
{
    return -FloorDiv(-a, b);
}

// A level row's pixels at a run's tile and column.
std::uint8_t* LevelRun(TvkMemBitmap& level, const std::vector<std::uint8_t*>& tileRows, const TvkLayerRun& run)
{
    return tileRows[static_cast<std::size_t>(run.tile)] + std::ptrdiff_t{run.column} * level.GetBytesPerPixel();
}

// Maps row y of a level bitmap and points at the row of every tile of it.
void MapLevelRow(TvkMemBitmap& level, int y, std::vector<std::uint8_t*>& tileRows)
{
    if (level.IsTiled())
    {
        level.KeepTiledLineMapped(y);
        for (std::size_t t = 0; t < tileRows.size(); ++t)
            tileRows[t] = level.GetTileLine(static_cast<int>(t), y);
        return;
    }
    level.KeepLineMapped(y);
    tileRows[0] = level.GetLine(y);
}

const std::uint8_t* MapLayerRow(TvkMemBitmap& layer, int y)
{
    layer.KeepLineMapped(y);
    return layer.GetLine(y);
}
}

std::vector<TvkLayerRun> SplitLayerRowIntoRuns(int x, int layerWidth, int fullTurn, int levelWidth, int tileWidth)
{
    std::vector<TvkLayerRun> runs;
    const std::int64_t d = levelWidth;
    const std::int64_t b = layerWidth;
    const std::int64_t c = fullTurn;
    if (d <= 0 || b <= 0)
        return runs;
    const std::int64_t e = std::clamp<std::int64_t>(tileWidth, 1, d);
    const std::int64_t tiles = (d - 1) / e + 1;
    std::int64_t a = x;
    std::int64_t l = 0;
    if (c > 0)
    {
        // Centre the layer on the level, by whole turns; half a turn stays on the right.
        std::int64_t g = ((b / 2 + a - d / 2) % c + c) % c;
        if (c - g < g)
            g -= c;
        a = g + d / 2 - b / 2;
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
                         std::uint32_t tieKey)
{
    const bool usesLevelImage = mode != vkbmWinnerMap;
    const bool usesLevelWeight = mode != vkbmTransitionCompose;
    const bool usesLayerImage = mode != vkbmWinnerMap;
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
        Check(levelImage->IsTiled() == levelWeight->IsTiled(), "destistiled == destmaskbmp->IsTiled()");
        Check(levelImage->GetActualTileWidth() == levelWeight->GetActualTileWidth(),
              "desttilewidth == destmaskbmp->GetActualTileWidth()");
    }
    if (mode == vkbmWinnerMap)
        winnerMap->SetSizeAndFormat(srcwidth, srcheight, maskpf, false);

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

    const auto tileCount = static_cast<std::size_t>(level.IsTiled() ? level.GetNumTilesPerRow() : 1);
    std::vector<std::uint8_t*> imageRows(tileCount), weightRows(tileCount);
    const int layerBytes = layer.GetBytesPerPixel();
    const int maskBytes = maskpf.BytesPerPixel();
    for (int r = 0; r < rows; ++r)
    {
        range.StepToItem(r);
        const int layerRow = skipped + r;
        const std::uint8_t* layerLine = MapLayerRow(*(usesLayerImage ? layerImage : layerMask), layerRow);
        const std::uint8_t* maskLine = usesLayerImage ? MapLayerRow(*layerMask, layerRow) : layerLine;
        std::uint8_t* winnerLine = nullptr;
        if (mode == vkbmWinnerMap)
        {
            winnerMap->KeepLineMapped(layerRow);
            winnerLine = winnerMap->GetLine(layerRow);
        }
        if (usesLevelImage)
            MapLevelRow(*levelImage, y + r, imageRows);
        if (usesLevelWeight)
            MapLevelRow(*levelWeight, y + r, weightRows);
        for (const TvkLayerRun& run : runs)
        {
            const std::uint8_t* layerRun = layerLine + std::ptrdiff_t{run.layerColumn} * layerBytes;
            const std::uint8_t* maskRun = maskLine + std::ptrdiff_t{run.layerColumn} * maskBytes;
            switch (mode)
            {
            case vkbmStrongestWins:
            case vkbmWeightedAverage:
                BlendRunByWeight(layerRun, maskRun, LevelRun(*levelImage, imageRows, run),
                                 LevelRun(*levelWeight, weightRows, run), run.count, layerImage->GetPixelFormat(),
                                 maskpf, levelImage->GetPixelFormat(), factor, mode == vkbmStrongestWins,
                                 mode == vkbmStrongestWins ? tieKey : 0);
                break;
            case vkbmWinnerMap:
                SelectWinningRun(maskRun, winnerLine + std::ptrdiff_t{run.layerColumn} * maskBytes,
                                 LevelRun(*levelWeight, weightRows, run), run.count, maskpf, factor, tieKey);
                break;
            default:
                ComposeRunByTransition(layerRun, LevelRun(*levelImage, imageRows, run), maskRun, run.count,
                                       layerImage->GetPixelFormat(), levelImage->GetPixelFormat(), maskpf);
                break;
            }
        }
    }
    for (int slot = 4; slot >= 0; --slot)
        if (brackets[slot])
            brackets[slot]->Close();
}
