// The incremental blender: level allocation, merging a layer level by level, and the result.
#include "TvkIncrementalBlender.h"

#include "TvkBitmapSize.h"
#include "TvkIncrementalBlendKernels.h"
#include "TvkMemBitmapImpl.h"
#include "TvkPyramidLevelSupport.h"

#include <cmath>
#include <optional>

using namespace pyramidlevel;

namespace
{
// A rectangle of one resolution with the projection record of that resolution.
struct Placement
{
    // The rectangle and params must describe the same resolution; Reduce keeps them in step.
    int x, y, width, height;
    TvkPyramidProjectionParams params;

    void Reduce(int steps = 1)
    {
        for (int s = 0; s < steps; ++s)
        {
            // The rectangle is reduced with the params of the resolution it is leaving, so they
            // are halved only afterwards. Zero steps leave the placement as it is.
            ReducePyramidRect(x, y, width, height, params);
            HalveProjectionParams(params);
        }
    }
    TvkPyramidOrigin Origin() const { return {x, y}; }
};

// A nonzero key of kTieKeyBits bits from the layer's place in the panorama: two layers with
// equal weights on a level pixel are told apart by their places, not by which of the workers
// adding them got there first.
std::uint32_t LayerTieKey(int x, int y, int width, int height)
{
    std::uint32_t h = 2166136261u;
    for (int value : {x, y, width, height})
        h = (h ^ static_cast<std::uint32_t>(value)) * 16777619u;
    // Folds the high bits into the low ones and maps the result to 1 to 1023. Zero has to stay
    // out, because WeightWithTieKey takes it to mean no key, and a larger value would be cut to
    // ten bits.
    return 1 + (h ^ (h >> 16)) % ((1u << kTieKeyBits) - 1);
}

// Runs merge in the layer's turn at level; without turns, no order is kept. A merge that
// fails passes nothing: the caller's turns then give up the order for all.
template <typename Merge>
void InTurn(TvkLevelTurns* turns, int level, const Merge& merge)
{
    if (turns)
        turns->Take(level);
    merge();
    if (turns)
        turns->Pass(level);
}

TvkMemBitmap NewBitmap(const TvkPixelFormat& format)
{
    TvkMemBitmap bitmap;
    bitmap.SetSizeAndFormat(0, 0, format, false);
    return bitmap;
}
}

// Widens the tiles of very wide levels to hold down the number of tile columns. Width 60000 with
// tiles of 256 gives 234, above 100, so the tiles become 59999 / 100 + 1 = 600 wide and there are
// 100. The test divides whole numbers, so 25700 / 256 counts as 100 and keeps its 101 tiles.
// tileWidth must not be 0.
int TvkIncrementalBlender::LevelTileWidth(int width, int tileWidth)
{
    return width / tileWidth > 100 ? (width - 1) / 100 + 1 : tileWidth;
}

// Only records the settings; the levels are made when the first layer or the result is asked for.
// Once they exist the call is refused, since their sizes and format follow from these values.
void TvkIncrementalBlender::Setup(int numLevels, int levelOffset, TvkPixelDataType dataType, int width, int height,
                                  bool noClear, bool, const TvkPyramidProjectionParams& params, int,
                                  bool topStrongestWins, bool logDomain)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (!m_Pyramid.Laplacians.empty())
        ThrowTranslated("已初始化");
    RequirePixels(width, height);
    m_NumLevels = numLevels;
    m_LevelOffset = levelOffset;
    m_DataType = dataType;
    m_Width = width;
    m_Height = height;
    m_NoClear = noClear;
    m_BlendedProjectionParams = params;
    m_TopStrongestWins = topStrongestWins;
    m_LogDomain = logDomain;
}

void TvkIncrementalBlender::AllocateLevels()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    // Layers added at the same time all come through here. The lock lets the first build the
    // levels, and the others then find them and return.
    if (!m_Pyramid.Laplacians.empty() || m_NumLevels < 0)
        return;
    // Built aside and kept only when complete: a swap file failing while the levels are cleared
    // must not leave a partial pyramid that the next layer would index past.
    std::vector<TvkMemBitmap> images, weights;
    std::vector<TvkPyramidOrigin> origins;
    TvkPyramidOrigin level0WeightOrigin;
    Placement place{0, 0, m_Width, m_Height, m_BlendedProjectionParams};
    for (int i = 0; i <= m_NumLevels; ++i)
    {
        // With a level offset, the finest level spans several halvings. For an offset of 2 steps
        // is 3: the image of level 0 has full size, its weight is halved twice, and level 1 starts
        // after the third halving.
        const int steps = i == 0 && m_LevelOffset > 0 ? m_LevelOffset + 1 : 1;
        // Image and weight of a level get the same tile width, which BlendLayerIntoLevel demands
        // when it updates both in one call.
        const int tileWidth = i == m_NumLevels ? 0 : LevelTileWidth(place.width, m_TileWidth);
        TvkMemBitmap image;
        image.SetTileWidth(tileWidth);
        image.SetSizeAndFormat(place.width, place.height, 4, m_DataType, false);
        if (!m_NoClear)
            image.Clear();
        images.push_back(image);
        origins.push_back(place.Origin());
        place.Reduce(steps - 1);
        // The finest weight may be coarser than its image and then has an origin of its own,
        // needed to place a reduced mask on it. On the other levels steps is 1 and the image's
        // origin holds for both.
        if (i == 0)
            level0WeightOrigin = place.Origin();
        TvkMemBitmap weight;
        weight.SetTileWidth(tileWidth);
        weight.SetSizeAndFormat(place.width, place.height, pfFloat, false);
        // Zero weight means that no layer has reached the pixel yet, so the first layer with a
        // positive weight wins it.
        if (!m_NoClear)
            weight.Clear();
        weights.push_back(weight);
        place.Reduce();
    }
    m_Pyramid.LevelOffset = m_LevelOffset;
    m_Pyramid.Laplacians = std::move(images);
    m_Pyramid.Origins = std::move(origins);
    m_Level0WeightOrigin = level0WeightOrigin;
    m_WeightLevels = std::move(weights);
}

// Splits the layer into bands and merges each into its level: the image is reduced, the detail
// lost by that becomes the band, and the reduced image goes on to the next level. The top level
// takes what is left of the image itself. The weights are reduced alongside, so that each band
// meets a mask of the resolution its level needs.
void TvkIncrementalBlender::AddBitmap(TvkMultiLevelProgress* progress, TvkMemBitmap& bitmap, TvkMemBitmap& mask,
                                      bool consume, int x, int y, double weightFactor,
                                      const TvkPyramidProjectionParams& params, TvkLevelTurns* turns, int threads)
{
    if (m_NumLevels < 1)
        ThrowTranslated("首先设置数字等级!");
    AllocateLevels();
    // Weights released by FreeWorkBitmaps would be indexed below.
    TVK_ASSERT(m_WeightLevels.size() == m_Pyramid.Laplacians.size());
    const int width = bitmap.GetWidth();
    const int height = bitmap.GetHeight();
    if (width != mask.GetWidth())
        ThrowAssertionFailure("width == maskbmp->GetWidth()", __FILE__, __LINE__);
    if (height != mask.GetHeight())
        ThrowAssertionFailure("height == maskbmp->GetHeight()", __FILE__, __LINE__);
    // The layer's turn width is what wraps its columns round the level, so it must equal the
    // blender's own.
    if (m_BlendedProjectionParams.full360width != params.full360width)
        ThrowAssertionFailure("m_BlendedProjectionParams.full360width == projectionparams.full360width", __FILE__,
                              __LINE__);
    if (m_BlendedProjectionParams.horzstretchmode != params.horzstretchmode)
        ThrowAssertionFailure("m_BlendedProjectionParams.horzstretchmode == projectionparams.horzstretchmode",
                              __FILE__, __LINE__);
    if (width == 0 || height == 0)
        return;

    // Local handles, replaced by the reduced bitmaps from level to level without reassigning the
    // caller's.
    TvkMemBitmap image = bitmap;
    TvkMemBitmap weights = mask;
    Placement place{x, y, width, height, params};
    const float factor = static_cast<float>(weightFactor);
    // Taken once from the full-size placement, so that the layer carries the same key on every
    // level.
    const std::uint32_t tieKey = LayerTieKey(x, y, width, height);
    TvkProgressLevelScope range(progress, 0);
    // A level has about a quarter of the pixels of the one before, so the shares run 1, 0.25,
    // 0.0625 and so on. The log conversion counts as much as the finest level.
    double total = LevelWeightSum(m_NumLevels + 1) + (m_LogDomain ? 1 : 0);
    double done = 0;
    auto stepBy = [&](double share) {
        done += share;
        StepTo(progress, done * 100 / total);
    };
    if (m_LogDomain)
    {
        stepBy(1);
        // When the layer may be consumed, the target is the image itself and ConvertLogDomain
        // works in place, overwriting the caller's pixels. Otherwise an empty target is sized
        // there and the caller's bitmap stays as it was.
        TvkMemBitmap target = consume ? image : TvkMemBitmap();
        ConvertLogDomain(progress, image, target, true);
        image = target;
    }
    for (int i = 0; i <= m_NumLevels; ++i)
    {
        const auto index = static_cast<std::size_t>(i);
        // Must follow the same rule as in AllocateLevels, or the layer's reduced placements would
        // no longer match the levels.
        const int steps = i == 0 && m_LevelOffset > 0 ? m_LevelOffset + 1 : 1;
        stepBy(std::pow(0.25, i));
        // Handles of this thread's own: other layers merge through theirs at the same time.
        TvkMemBitmap levelImage = m_Pyramid.Laplacians[index];
        TvkMemBitmap levelWeight = m_WeightLevels[index];
        const TvkPyramidOrigin levelOrigin = m_Pyramid.Origins[index];
        const int xr = place.x - levelOrigin.x;
        const int yr = place.y - levelOrigin.y;
        if (i == m_NumLevels)
        {
            if (steps != 1)
                ThrowAssertionFailure("numstepsforthislevel == 1", __FILE__, __LINE__);
            InTurn(turns, i, [&] {
                BlendLayerIntoLevel(m_TopStrongestWins ? vkbmStrongestWins : vkbmWeightedAverage, progress,
                                    &levelImage, &levelWeight, &image, &weights, nullptr, xr, yr, weightFactor,
                                    place.params.full360width, tieKey, threads);
            });
            break;
        }
        TvkProgressLevelScope levelRange(progress, 0);
        StepTo(progress, 33);
        TvkMemBitmap reduced = NewBitmap(TvkPixelFormat(4, m_DataType));
        TvkMemBitmap band = NewBitmap(TvkPixelFormat(4, m_DataType));
        TvkPyramidOrigin reducedOrigin;
        TvkGaussianPyramid::ReduceBitmapMultipleLevels(steps, image, reduced, &band, true, progress, place.Origin(),
                                                       reducedOrigin, place.params, threads);
        image = reduced;
        // The image handle has already moved on to the reduced bitmap, so the caller's full-size
        // one can be emptied here.
        if (consume && i == 0)
            bitmap.SetWidth(0);
        StepTo(progress, 67);
        if (steps == 1)
            InTurn(turns, i, [&] {
                BlendLayerIntoLevel(vkbmStrongestWins, progress, &levelImage, &levelWeight, &band, &weights, nullptr,
                                    xr, yr, weightFactor, place.params.full360width, tieKey, threads);
            });
        else
            MergeFinestThroughTransition(progress, band, weights, place.Origin(), {xr, yr}, steps, factor,
                                         place.params, tieKey, turns, threads);
        band = TvkMemBitmap();
        StepTo(progress, 100);
        // The placement of the weights as they are now: after MergeFinestThroughTransition they
        // are already steps - 1 halvings down. One more reduction brings them level with the
        // image, which went down all the steps at once. With one step the placement is unchanged.
        Placement reducedPlace = place;
        reducedPlace.Reduce(steps - 1);
        TvkMemBitmap nextWeights = NewBitmap(weights.GetPixelFormat());
        TvkPyramidOrigin nextOrigin;
        TvkGaussianPyramid::ReduceBitmap(weights, nextWeights, nullptr, true, progress, reducedPlace.Origin(),
                                         nextOrigin, reducedPlace.params, threads);
        weights = nextWeights;
        if (consume && i == 0)
            mask.SetWidth(0);
        place = reducedPlace;
        place.Reduce();
    }
}

// Merges the finest band when the level's weight is coarser than its image. The mask is reduced to
// the weight's resolution, the pixels the layer wins there are marked, and that map is expanded to
// the band's size, where it steers the mixing of colours. Expects steps above 1 and leaves the
// reduced mask in mask for the caller to go on with.
void TvkIncrementalBlender::MergeFinestThroughTransition(TvkMultiLevelProgress* progress, TvkMemBitmap& band,
                                                         TvkMemBitmap& mask, TvkPyramidOrigin layerOrigin,
                                                         TvkPyramidOrigin levelPosition, int steps,
                                                         float weightFactor, const TvkPyramidProjectionParams& params,
                                                         std::uint32_t tieKey, TvkLevelTurns* turns, int threads)
{
    const int k = steps - 1;
    TvkProgressLevelScope range(progress, 0);
    StepTo(progress, 33);
    TvkMemBitmap reducedMask = NewBitmap(mask.GetPixelFormat());
    TvkPyramidOrigin reducedOrigin;
    TvkGaussianPyramid::ReduceBitmapMultipleLevels(k, mask, reducedMask, nullptr, true, progress, layerOrigin,
                                                   reducedOrigin, params, threads);
    // The turn width has to be that of the reduced resolution, or the layer would wrap at the
    // wrong column of the weight.
    TvkPyramidProjectionParams reducedParams = params;
    for (int s = 0; s < k; ++s)
        HalveProjectionParams(reducedParams);
    TvkMemBitmap levelImage = m_Pyramid.Laplacians[0];
    TvkMemBitmap levelWeight = m_WeightLevels[0];
    // Without turns the winner map and the compose act as one step against other layers. With
    // them each keeps the layers' order by itself, so a layer's winner map may follow the
    // previous layer's while that one still composes.
    std::optional<TvkBitmapAccess> holding;
    if (!turns)
        holding.emplace(levelImage, TvkBitmapAccess::Write);
    StepTo(progress, 45);
    TvkMemBitmap winners = NewBitmap(mask.GetPixelFormat());
    InTurn(turns, 0, [&] {
        // Updates the stored weights at once, so a layer that takes its turn later competes with
        // this one's weights.
        BlendLayerIntoLevel(vkbmWinnerMap, progress, nullptr, &levelWeight, nullptr, &reducedMask, &winners,
                            reducedOrigin.x - m_Level0WeightOrigin.x, reducedOrigin.y - m_Level0WeightOrigin.y,
                            weightFactor, reducedParams.full360width, tieKey, threads);
    });
    StepTo(progress, 78);
    TvkMemBitmap transition = NewBitmap(winners.GetPixelFormat());
    // Where the expanded map lies strictly between 0 and 1, the compose step mixes layer and level
    // colours instead of replacing them.
    TvkGaussianPyramid::ExpandBitmapMultipleLevels(k, winners, transition, nullptr, true, reducedOrigin, layerOrigin,
                                                   mask.GetWidth(), mask.GetHeight(), params, progress, threads);
    // Only now may mask change: the expansion above took its target size from the full-size mask.
    mask = reducedMask;
    StepTo(progress, 100);
    InTurn(turns, ColourTurn(), [&] {
        BlendLayerIntoLevel(vkbmTransitionCompose, progress, &levelImage, nullptr, &band, &transition, nullptr,
                            levelPosition.x, levelPosition.y, weightFactor, params.full360width, 0, threads);
    });
    if (holding)
        holding->Close();
}

void TvkIncrementalBlender::GetResult(TvkMultiLevelProgress* progress, TvkMemBitmap& destination, bool freeLevels,
                                      int threads)
{
    // Makes the levels even if no layer was added, so that there is a pyramid to collapse.
    AllocateLevels();
    TvkProgressLevelScope range(progress, 0);
    // In the log domain the last fifth of the progress is kept for converting the result back.
    StepTo(progress, m_LogDomain ? 80 : 100);
    m_Pyramid.Collapse(progress, destination, &m_BlendedProjectionParams, freeLevels, threads);
    if (!m_LogDomain)
        return;
    StepTo(progress, 100);
    ConvertLogDomain(progress, destination, destination, false);
}

void TvkIncrementalBlender::FreeWorkBitmaps()
{
    // The pyramid stays, so GetResult still works, but AddBitmap asserts from here on because the
    // weights are missing.
    m_WeightLevels.clear();
}

void TvkIncrementalBlender::Clear()
{
    // Weights and pyramid go together, as AddBitmap expects the same number of levels in both.
    m_WeightLevels.clear();
    m_Pyramid.Clear();
}

void ConvertLogDomain(TvkMultiLevelProgress* progress, TvkMemBitmap& source, TvkMemBitmap& target, bool toLog)
{
    const TvkPixelFormat pf = source.GetPixelFormat();
    TVK_ASSERT(pf.DataType() == vkpf32BitFloat);
    // If source and target are the same bitmap, it is neither resized nor opened for reading; the
    // write access serves both.
    const bool inPlace = !(target != source);
    if (!inPlace)
        target.SetSizeAndFormat(source.GetWidth(), source.GetHeight(), pf, false);
    TvkBitmapAccess writing(target, TvkBitmapAccess::Write);
    TvkMemBitmap reader = source;
    std::optional<TvkBitmapAccess> reading;
    if (!inPlace)
        reading.emplace(reader, TvkBitmapAccess::Read);
    const int width = source.GetWidth();
    const int height = source.GetHeight();
    const int channels = pf.NumChannels();
    const int colours = ColourChannelCount(pf);
    TvkProgressLevelScope range(progress, height);
    for (int row = 0; row < height; ++row)
    {
        range.StepToItem(row);
        target.KeepLineMapped(row);
        auto* out = reinterpret_cast<float*>(target.GetLine(row));
        const float* in = out;
        if (!inPlace)
        {
            reader.KeepLineMapped(row);
            in = reinterpret_cast<const float*>(reader.GetLine(row));
        }
        // i counts samples, not pixels. With four channels of which three are colours, sample 7
        // has remainder 3, so it is alpha and is copied unchanged.
        for (int i = 0; i < width * channels; ++i)
        {
            // The floor of 1e-15 keeps the logarithm finite for black and negative samples. A NaN
            // fails the comparison and takes the floor as well.
            const float v = in[i];
            if (i % channels >= colours)
                out[i] = v;
            else if (toLog)
                out[i] = std::log(v > 1e-15f ? v : 1e-15f);
            else
            {
                // The cut-off lies slightly above the floor used on the way in, so a black sample
                // comes back as exactly 0 even if rounding has raised it a little.
                const float e = std::exp(v);
                out[i] = e < 1.1e-15f ? 0.0f : e;
            }
        }
    }
    if (reading)
        reading->Close();
    writing.Close();
}
