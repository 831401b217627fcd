// Multi-resolution blending: weight maps, the pyramid builds on the worker pool, the weighted
// combination of one level and the collapse of the combined levels.
#include "TvkMultiBandBlender.h"

#include "TvkException.h"
#include "TvkMemBitmapImpl.h"
#include "TvkMultiBandBlenderThreadPool.h"
#include "TvkMultiLevelProgress.h"
#include "TvkRowTransform.h"
#include "TvkTranslation.h"

#include <cmath>
#include <numbers>

namespace
{
// The text is UTF-8 and is translated at the moment of throwing, so callers pass the untranslated
// literal. Being noreturn, it lets the checks below go on without an else branch.
[[noreturn]] void ThrowBlendFailure(const char* text)
{
    throw TvkException(TranslateText(wxString::FromUTF8(text)));
}

// What AddWeighted keeps per covering entry while it walks one destination row: rows shifted
// so that destination column x addresses the entry's column x - x offset.
struct CoveringRow
{
    // Both pointers address column 0 of the entry's own row. They are not shifted: CombineRow
    // subtracts first from the destination column before it indexes them.
    const std::uint8_t* image;
    const std::uint8_t* mask;
    TvkPixelFormat imageFormat;
    TvkPixelDataType maskType;
    int imageBytes;
    int maskBytes;
    // Half-open range of destination columns the entry covers. It may reach past the destination
    // on either side: an offset of -5 with width 20 gives -5 to 15, of which columns 0 to 14 are
    // visited.
    int first;
    int end;
};

// Runs before AddWeighted opens access to a bitmap, so a refused call leaves the destination
// untouched. An empty list passes. Image formats may differ from each other and from the
// destination, because CombineRow works on normalised samples.
void CheckEntries(const TvkMemBitmap& destination, const std::vector<TvkBlendEntry>& entries)
{
    const int channels = destination.GetPixelFormat().NumChannels();
    if (channels != 3 && channels != 4)
        ThrowBlendFailure("目标位图应该有 3 或 4 个通道");
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        const TvkMemBitmap& image = *entries[i].image;
        const TvkMemBitmap& mask = *entries[i].mask;
        const TvkPixelFormat& first = entries[0].mask->GetPixelFormat();
        // Testing the first mask is enough, since the next check makes the others match its
        // channel count and data type.
        if (i == 0 && first.NumChannels() != 1)
            ThrowBlendFailure("蒙版应该是单色的");
        if (i > 0 && (mask.GetPixelFormat().NumChannels() != first.NumChannels() ||
                      mask.GetPixelFormat().DataType() != first.DataType()))
            ThrowBlendFailure("加权位图应该有相同的 pixelformat");
        if (mask.GetWidth() != image.GetWidth() || mask.GetHeight() != image.GetHeight())
            ThrowBlendFailure("蒙版应该有相同的尺寸像位图一样");
        const int imageChannels = image.GetPixelFormat().NumChannels();
        if (imageChannels != 3 && imageChannels != 4)
            ThrowBlendFailure("位图应该有 3 或 4 个通道");
    }
}

// The entries that cover destination row y, their rows mapped.
void CollectCoveringRows(const std::vector<TvkBlendEntry>& entries, int y, std::vector<CoveringRow>& rows)
{
    rows.clear();
    for (const TvkBlendEntry& entry : entries)
    {
        TvkMemBitmap& image = *entry.image;
        TvkMemBitmap& mask = *entry.mask;
        // An entry with y offset 10 and height 5 gives rows 0 to 4 for destination rows 10 to 14
        // and is skipped elsewhere.
        const int row = y - entry.yOffset;
        if (row < 0 || row >= image.GetHeight() || image.GetWidth() <= 0)
            continue;
        // The line pointers taken below stay in use until CombineRow has finished the row, after
        // the lines of the other entries were fetched too, so each line is kept mapped before its
        // address is taken.
        image.KeepLineMapped(row);
        mask.KeepLineMapped(row);
        CoveringRow covering{};
        covering.imageFormat = image.GetPixelFormat();
        covering.maskType = mask.GetPixelFormat().DataType();
        covering.imageBytes = image.GetBytesPerPixel();
        covering.maskBytes = mask.GetBytesPerPixel();
        // Pointer arithmetic outside the row would be undefined; the offset is applied per pixel.
        covering.image = image.GetLine(row);
        covering.mask = mask.GetLine(row);
        covering.first = entry.xOffset;
        covering.end = entry.xOffset + image.GetWidth();
        // Rows keep the order of the entries, which decides ties in CombineRow.
        rows.push_back(covering);
    }
}

void CombineRow(std::uint8_t* out, int width, const TvkPixelFormat& format, const std::vector<CoveringRow>& rows,
                bool maxMode, float minimumWeight)
{
    const int channels = format.NumChannels();
    const TvkPixelDataType type = format.DataType();
    const int bytes = format.BytesPerPixel();
    for (int x = 0; x < width; ++x, out += bytes)
    {
        // Reset for each pixel, so a column that no entry covers is written as zero colour and
        // zero alpha, not left as it was.
        float best = 0, alphaOut = 0, sum = 0;
        float colour[3] = {0, 0, 0};
        for (const CoveringRow& row : rows)
        {
            if (x < row.first || x >= row.end)
                continue;
            const int column = x - row.first;
            const std::uint8_t* pixel = row.image + static_cast<std::ptrdiff_t>(column) * row.imageBytes;
            const float m = NormalisedSample(row.mask + static_cast<std::ptrdiff_t>(column) * row.maskBytes,
                                             row.maskType, 0);
            // The floor applies to the mask alone, before alpha: a masked-out pixel can still fill
            // a gap, but a fully transparent one keeps weight 0. A NaN mask value fails the
            // comparison and also becomes minimumWeight.
            const float w = m > minimumWeight ? m : minimumWeight;
            const float a = NormalisedAlpha(pixel, row.imageFormat);
            const float weight = w * a;
            if (weight == 0)
                continue;
            const TvkPixelDataType imageType = row.imageFormat.DataType();
            if (maxMode)
            {
                // Strictly greater, so among equal weights the earliest entry wins and the result
                // depends on the order of the entries.
                if (weight > best)
                {
                    for (int c = 0; c < 3; ++c)
                        colour[c] = NormalisedSample(pixel, imageType, c);
                    best = weight;
                    alphaOut = a;
                }
                continue;
            }
            for (int c = 0; c < 3; ++c)
                colour[c] += weight * NormalisedSample(pixel, imageType, c);
            sum += weight;
            // Alpha is the largest contributing one, not an average, so an opaque entry keeps the
            // blend opaque where a translucent one overlaps it.
            alphaOut = std::max(alphaOut, a);
        }
        // Three channels have no room for alpha, so the colour is darkened by it instead: 0.8 at
        // alpha 0.5 is stored as 0.4. Scaling before the division below gives the same result as
        // scaling after it.
        if (channels == 3 && alphaOut != 1)
            for (float& c : colour)
                c *= alphaOut;
        // With nothing accumulated the divisor is 1, which keeps the colour at 0 where 0 / 0 would
        // give NaN.
        if (!maxMode)
            for (float& c : colour)
                c /= sum > 0 ? sum : 1;
        // Integer stores saturate (NaN gives 0); floats are stored as they are.
        for (int c = 0; c < 3; ++c)
            StoreNormalisedSample(out, type, c, colour[c]);
        if (channels == 4)
            StoreNormalisedSample(out, type, 3, alphaOut);
    }
}
}

// Nulling the pointers makes a repeated call harmless. Each bitmap must belong to one plane only,
// or it would be deleted twice. The pyramids stay, but Blend refuses a plane whose weights are
// gone.
void TvkMultiBandBlender::DeletePlaneBitmaps(bool images, bool weights)
{
    for (const auto& plane : planes)
    {
        if (images)
        {
            delete plane->image;
            plane->image = nullptr;
        }
        if (weights)
        {
            delete plane->weights;
            plane->weights = nullptr;
        }
    }
}

// The pool receives plain pointers while the planes vector keeps ownership, so planes must not be
// added or removed until Run returns.
void TvkMultiBandBlender::RunPool(TvkMultiLevelProgress* progress, const TvkBlendPoolTask& task, int workers)
{
    std::vector<TvkBlendPlane*> list;
    for (const auto& plane : planes)
        list.push_back(plane.get());
    TvkMultiBandBlenderThreadPool pool(list, task);
    pool.SetThreadCount(workers);
    pool.Run(progress);
}

void TvkMultiBandBlender::ComputeWeights(TvkMultiLevelProgress* progress, int first, int end, bool hintA, bool hintB,
                                         float mean, float width)
{
    // The fields are filled by position: the two zeros are the level count and the image level
    // type, which weight maps do not need.
    TvkBlendPoolTask task{vkbpWeightMaps, first, end, 0, hintA, hintB, 0, mean, width};
    // Weight maps take one worker per processor, whatever the pyramid builds are given.
    RunPool(progress, task, -1);
}

void TvkMultiBandBlender::BuildImagePyramids(TvkMultiLevelProgress* progress, int first, int end, int imageLevelType,
                                             int levelCount, bool hintA, bool hintB)
{
    RunPool(progress, {vkbpImagePyramids, first, end, levelCount, hintA, hintB, imageLevelType}, threadCount);
}

void TvkMultiBandBlender::BuildWeightPyramids(TvkMultiLevelProgress* progress, int first, int end, int levelCount,
                                              bool hintA, bool hintB)
{
    RunPool(progress, {vkbpWeightPyramids, first, end, levelCount, hintA, hintB}, threadCount);
}

// Builds image and weight pyramids in one pool run, both with the same level count, as Blend
// requires their levels to match.
void TvkMultiBandBlender::BuildPyramids(TvkMultiLevelProgress* progress, int first, int end, int imageLevelType,
                                        int levelCount, bool hintA, bool hintB)
{
    RunPool(progress, {vkbpBothPyramids, first, end, levelCount, hintA, hintB, imageLevelType}, threadCount);
}

// With mean 0.5 and width 0.2 the target sum is 1.5 and sigma 0.6: a pixel summing to 1.5 gets 1 /
// (0.6 x 2.507), about 0.665, and a black one about 0.029. Densities can exceed 1 when sigma is
// small.
void TvkMultiBandBlender::ComputeWeightMap(TvkMultiLevelProgress* progress, TvkMemBitmap& image,
                                           TvkMemBitmap& weights, float mean, float width)
{
    float sigma = 3 * width;
    // A zero or negative width would otherwise make the divisions below fail or turn the norm
    // negative.
    if (sigma < 0.001f)
        sigma = 0.001f;
    const float target = 3 * mean;
    // The sum reads three channels: a grey image would be read past its pixels.
    if (image.GetPixelFormat().NumChannels() < 3)
        ThrowBlendFailure("位图应该有 3 或 4 个通道");
    const float twoSigmaSquared = 2 * sigma * sigma;
    const float norm = sigma * static_cast<float>(std::sqrt(2 * std::numbers::pi));
    const int height = image.GetHeight();
    const int width0 = image.GetWidth();
    weights.SetSizeAndFormat(width0, height, 1, vkpf32BitFloat, false);
    const TvkPixelFormat format = image.GetPixelFormat();
    const TvkPixelDataType type = format.DataType();
    TransformRows(progress, image, weights, [&](const std::uint8_t* pixel, std::uint8_t* row) {
        auto* out = reinterpret_cast<float*>(row);
        for (int x = 0; x < width0; ++x, pixel += format.BytesPerPixel())
        {
            float s = 0;
            for (int c = 0; c < 3; ++c)
                s += NormalisedSample(pixel, type, c);
            const float d = s - target;
            const float density = std::exp(-(d * d) / twoSigmaSquared) / norm;
            // Far from the target the exponential underflows to 0; the floor keeps every weight
            // positive, so a pixel badly exposed in all images still has a usable average. A NaN
            // density ends up at the floor as well.
            out[x] = density > 1e-10f ? density : 1e-10f;
        }
    });
}

void TvkMultiBandBlender::AddWeighted(TvkMultiLevelProgress* progress, TvkMemBitmap& destination,
                                      const std::vector<TvkBlendEntry>& entries, bool maxMode, float minimumWeight)
{
    CheckEntries(destination, entries);
    TvkBitmapAccess writing(destination, TvkBitmapAccess::Write);
    std::vector<std::unique_ptr<TvkBitmapAccess>> reading;
    for (const TvkBlendEntry& entry : entries)
    {
        reading.push_back(std::make_unique<TvkBitmapAccess>(*entry.image, TvkBitmapAccess::Read));
        reading.push_back(std::make_unique<TvkBitmapAccess>(*entry.mask, TvkBitmapAccess::Read));
    }
    const TvkPixelFormat format = destination.GetPixelFormat();
    const int height = destination.GetHeight();
    const int width = destination.GetWidth();
    {
        TvkProgressLevelScope level(progress, 0);
        std::vector<CoveringRow> rows;
        for (int y = 0; y < height && width > 0; ++y)
        {
            level.StepTo((y + 1) * 100.0 / height);
            destination.KeepLineMapped(y);
            std::uint8_t* out = destination.GetLine(y);
            CollectCoveringRows(entries, y, rows);
            CombineRow(out, width, format, rows, maxMode, minimumWeight);
        }
    }
    for (auto& access : reading)
        access->Close();
    writing.Close();
}

// Checks every plane, combines the coarsest level into destination, then repeatedly expands that
// result and joins it with the next finer combined band. The pyramids and weights must have been
// built beforehand.
void TvkMultiBandBlender::Blend(TvkMultiLevelProgress* progress, TvkMemBitmap& destination,
                                const TvkPyramidProjectionParams& params, bool maxMode, float minimumWeight)
{
    const std::size_t levels = planes.empty() ? 0 : planes[0]->pyramid.Laplacians.size();
    for (const auto& plane : planes)
    {
        if (plane->pyramid.Laplacians.size() != levels)
            ThrowBlendFailure("应该有相同的数字等级!");
        // Level 0 of the weights is the weights bitmap itself, so a plane without one has
        // no complete weight pyramid either.
        if (plane->weightPyramid.Gaussians.size() + 1 != levels || !plane->weights)
            ThrowBlendFailure("加权位图应该有相同的数字等级!");
        if (plane->pyramid.Laplacians[0].GetWidth() != destination.GetWidth())
            ThrowAssertionFailure("blendplane->pyramid.Laplacians[0].GetWidth() == destwidth",
                                  "components/misc/TvkMultiBandBlender", 82);
        if (plane->pyramid.Laplacians[0].GetHeight() != destination.GetHeight())
            ThrowAssertionFailure("blendplane->pyramid.Laplacians[0].GetHeight() == destheight",
                                  "components/misc/TvkMultiBandBlender", 83);
    }
    // An empty plane list also ends here, before planes[0] is used.
    if (levels < 2)
        ThrowBlendFailure("Pyramid 仍未构造!");
    const int e = static_cast<int>(levels);
    // Entry k holds the parameters halved k times, matching the scale of level k.
    std::vector<TvkPyramidProjectionParams> records{params};
    for (int k = 1; k < e; ++k)
    {
        records.push_back(records.back());
        HalveProjectionParams(records.back());
    }
    // Level k weighs 4^(E-1-k), its share of the pixels.
    double total = 0;
    // Three levels give 1 + 4 + 16 = 21, so progress stands at about 4.8% for the coarsest level,
    // 23.8% after the middle one and 100% after the finest.
    for (int k = 0; k < e; ++k)
        total += std::pow(4.0, k);
    TvkProgressLevelScope level(progress, 0);
    level.StepTo(100 / total);

    const TvkGaussianPyramid& firstPyramid = planes[0]->pyramid;
    const TvkMemBitmap& coarsest = firstPyramid.Laplacians.back();
    // From here destination is the working image and shrinks to the coarsest size, so its
    // dimensions had to be checked earlier.
    destination.SetSizeAndFormat(coarsest.GetWidth(), coarsest.GetHeight(), destination.GetPixelFormat(), false);
    auto entriesOf = [&](int u) {
        std::vector<TvkBlendEntry> entries;
        for (const auto& plane : planes)
        {
            // Weight levels are stored one index lower than image levels: level 3 uses
            // Gaussians[2].
            TvkMemBitmap* mask = u == 0 ? plane->weights : &plane->weightPyramid.Gaussians[u - 1];
            entries.push_back({&plane->pyramid.Laplacians[u], mask, 0, 0});
        }
        return entries;
    };
    AddWeighted(progress, destination, entriesOf(e - 1), false, minimumWeight);

    double done = 1, weight = 4;
    // At the start of each turn destination holds the collapsed result of level u + 1.
    for (int u = e - 2; u >= 0; --u)
    {
        const TvkMemBitmap& band = firstPyramid.Laplacians[u];
        TvkMemBitmap combined;
        combined.SetSizeAndFormat(band.GetWidth(), band.GetHeight(), destination.GetPixelFormat(), false);
        level.StepTo((done + weight / 3) * 100 / total);
        AddWeighted(progress, combined, entriesOf(u), maxMode, minimumWeight);
        TvkMemBitmap expanded;
        expanded.SetSizeAndFormat(band.GetWidth(), band.GetHeight(), destination.GetPixelFormat(), false);
        level.StepTo((done + weight) * 100 / total);
        // Only the first plane's origins are used, so the pyramids of all planes must have been
        // built with the same placement.
        TvkGaussianPyramid::ExpandBitmap(destination, expanded, &combined, true, firstPyramid.Origins[u + 1],
                                         firstPyramid.Origins[u], band.GetWidth(), band.GetHeight(), records[u],
                                         progress);
        // The expanded image becomes the input of the next finer level; after level 0 it is the
        // final result at the original size.
        destination.TakeOver(expanded);
        done += weight;
        weight *= 4;
    }
}
