// Private to the warp row kernels: the walk along a row that every member shares, the plain
// members of both routes and the photometric members of the plain route. The sampler and the
// memory budget come from a policy, so tests can render with a sampler of their own.
#pragma once

#include "TvkCurveLookup.h"
#include "TvkMemBitmap.h"
#include "TvkPhotometricTransform.h"
#include "TvkPixelKindPlain.h"
#include "TvkRectPyramid.h"
#include "TvkSampler.h"
#include "TvkWarpLevelMap.h"
#include "TvkWarpRowKernels.h"
#include "TvkWorkingPixel.h"

#include <cstdint>
#include <cstring>

namespace warprow
{
// Samples with the members of one route's sampler table and keeps the source within its
// memory allowance.
template <TvkSamplerRoute Route>
struct TableSampling
{
    template <TvkPixelKind Source, TvkPixelKind Destination>
    static void Sample(const TvkInterpolator& interpolator, TvkMemBitmap& source, const TvkPixelFormat& sourceFormat,
                       float x, float y, float radius, float distanceScale, std::uint8_t* destination,
                       const TvkPixelFormat& destinationFormat)
    {
        const TvkSamplerTable& table = Route == TvkSamplerRoute::Sse2 ? Sse2SamplerTable() : PlainSamplerTable();
        table.members[TvkSamplerTable::Index(Source, Destination)](interpolator, source, sourceFormat, x, y, radius,
                                                                   distanceScale, destination, destinationFormat);
    }
    static void CheckBudget(TvkMemBitmap& bitmap) { bitmap.CheckMemoryBudget(); }
};

// The arguments of a plain member.
struct RowCall
{
    int count;
    const float* xs;
    const float* ys;
    bool skipUncovered;
    const TvkPixelFormat& sourceFormat;
    const TvkPixelFormat& destinationFormat;
    TvkRectPyramid& source;
    std::uint8_t* destination;
    const TvkInterpolator& interpolator;
    float radius;
    bool budget;
    TvkWarpLevelMap* levelMap;
    const float* levelScales;
};

// Where and how one destination pixel is sampled.
struct RowPixel
{
    int index;
    TvkMemBitmap* bitmap;
    float x, y;
    float radius, inverseRadius;
    std::uint8_t* destination;
};

// Whether the coverage alpha a destination pixel holds shows less than half: NaN does.
template <TvkPixelKind Destination>
bool IsUncovered(const std::uint8_t* pixel, const TvkPlainLayout<Destination>& layout)
{
    if (!layout.HasAlpha())
        return false;
    const float alpha = ReadSamplePlain(pixel, layout.channels - 1, layout.type);
    const float half = layout.type == vkpf16BitInt ? 32768.0f : layout.type == vkpf32BitFloat ? 0.5f : 128.0f;
    return !(alpha >= half);
}

// Walks the row: per pixel the level map's step, the coverage test (an uncovered pixel is
// zeroed unsampled), render for the others, and the budget check after pixels 0, 32, 64, ...
// on the bitmap of that pixel, zeroed or not.
template <class Sampling, TvkPixelKind Destination, class Render>
void WalkRow(const RowCall& call, const TvkPlainLayout<Destination>& layout, Render&& render)
{
    const int pixelBytes = layout.BytesPerPixel();
    const float inverseRadius = 1.0f / call.radius;
    TvkMemBitmap& base = call.source.GetLevel(0);
    std::uint8_t* out = call.destination;
    for (int i = 0; i < call.count; ++i, out += pixelBytes)
    {
        RowPixel pixel{i, &base, call.xs[i], call.ys[i], call.radius, inverseRadius, out};
        if (call.levelMap)
        {
            const TvkWarpLevelCell cell = call.levelMap->StepPixel();
            const float scale = call.levelScales[cell.level];
            pixel.bitmap = &call.source.GetLevel(cell.level);
            pixel.radius = call.radius * cell.radiusFactor;
            pixel.inverseRadius = cell.inverseRadiusFactor * inverseRadius;
            pixel.x *= scale;
            pixel.y *= scale;
        }
        if (call.skipUncovered && IsUncovered(out, layout))
            std::memset(out, 0, static_cast<std::size_t>(pixelBytes));
        else
            render(pixel);
        if (call.budget && i % 32 == 0)
            Sampling::CheckBudget(*pixel.bitmap);
    }
}

// The plain member of either route: the sampler writes the destination pixel.
template <TvkPixelKind Source, TvkPixelKind Destination, class Sampling>
void WarpRowPlain(int count, const float* xs, const float* ys, bool skipUncovered, const TvkPixelFormat& sourceFormat,
                  const TvkPixelFormat& destinationFormat, TvkRectPyramid& source, std::uint8_t* destination,
                  const TvkInterpolator& interpolator, float radius, bool budget, TvkWarpLevelMap* levelMap,
                  const float* levelScales)
{
    if (count <= 0)
        return;
    const RowCall call{count,       xs,          ys,     skipUncovered, sourceFormat, destinationFormat, source,
                       destination, interpolator, radius, budget,        levelMap,     levelScales};
    const TvkPlainLayout<Destination> layout(destinationFormat);
    WalkRow<Sampling>(call, layout, [&](const RowPixel& pixel) {
        Sampling::template Sample<Source, Destination>(interpolator, *pixel.bitmap, sourceFormat, pixel.x, pixel.y,
                                                       pixel.radius, pixel.inverseRadius, pixel.destination,
                                                       destinationFormat);
    });
}

// A destination pixel whose raw source x is not below this has no source.
inline constexpr float kNoSource = 1e10f;

// What the photometric members apply, settled once per call.
struct Correction
{
    Correction(const TvkPhotometricTransform& t, float q)
        : linearise(LookupTableOf(t.response)), vignetting(LookupTableOf(t.vignetting)),
          delinearise(LookupTableOf(t.inverseResponse)), useMultipliers(t.HasChannelMultipliers()),
          useOffset(t.offset != 0.0f), nearest(t.nearestLookup),
          multipliers{t.redMultiplier, t.greenMultiplier, t.blueMultiplier}, offset(t.offset), centerX(t.centerX),
          centerY(t.centerY), q(q)
    {
    }

    // Tables of fewer than two entries leave values unchanged.
    float LookUp(const TvkCurveView& table, float v) const
    {
        if (table.count < 2)
            return v;
        return nearest ? LookUpCurve<true>(table, v) : LookUpCurve<false>(table, v);
    }
    // The factor at raw full-resolution position (x, y); a one-entry table gives its entry.
    float VignettingFactor(float x, float y) const
    {
        const float dx = x - centerX;
        const float dy = y - centerY;
        const float rho = (dx * dx + dy * dy) * q;
        return vignetting.count == 1 ? vignetting.values[0] : LookUp(vignetting, rho);
    }

    // The pixel-to-linear table is applied first, its inverse last.
    TvkCurveView linearise;
    TvkCurveView vignetting;
    TvkCurveView delinearise;
    bool useMultipliers;
    bool useOffset;
    bool nearest;
    float multipliers[3];
    float offset;
    float centerX, centerY, q;
};

// Corrects the colour channels of a working pixel of the destination's channel count: the
// first three, or the first alone for grey.
inline void CorrectPixel(const Correction& c, float* work, int channels, float rawX, float rawY)
{
    const int colours = channels >= 3 ? 3 : 1;
    for (int k = 0; k < colours; ++k)
        work[k] = c.LookUp(c.linearise, work[k]);
    if (c.vignetting.count > 0)
    {
        const float factor = c.VignettingFactor(rawX, rawY);
        for (int k = 0; k < colours; ++k)
            work[k] *= factor;
    }
    if (c.useMultipliers)
        for (int k = 0; k < colours; ++k)
            work[k] *= c.multipliers[k];
    if (c.useOffset)
        for (int k = 0; k < colours; ++k)
            work[k] += c.offset;
    for (int k = 0; k < colours; ++k)
        work[k] = c.LookUp(c.delinearise, work[k]);
}

// Stores a working pixel laid out as the destination: negative and NaN become 0; integers are
// scaled, saturated and rounded ties to even; floats keep values above 1.
template <TvkPixelKind Destination>
void StoreWorkingPixel(std::uint8_t* pixel, const float* work, const TvkPlainLayout<Destination>& layout)
{
    for (int k = 0; k < layout.channels; ++k)
    {
        const float v = work[k] > 0.0f ? work[k] : 0.0f;
        switch (layout.type)
        {
        case vkpf8BitInt:
            workingpixel::StoreSample<std::uint8_t>(pixel, k, v * 255.0f, 255.0f);
            break;
        case vkpf16BitInt:
            workingpixel::StoreSample<std::uint16_t>(pixel, k, v * 65535.0f, 65535.0f);
            break;
        default:
            std::memcpy(pixel + 4 * k, &v, sizeof v);
            break;
        }
    }
}

// The photometric rows of the plain route: samples into floats of the destination's channel
// count, corrects them and stores them.
template <TvkPixelKind Source, TvkPixelKind Destination, class Sampling>
struct PlainCorrection
{
    static void Run(const RowCall& call, const TvkPlainLayout<Destination>& layout, const Correction& correction)
    {
        const TvkPixelFormat sampleFormat{layout.channels, vkpf32BitFloat};
        WalkRow<Sampling>(call, layout, [&](const RowPixel& pixel) {
            float work[4] = {};
            const float rawX = call.xs[pixel.index];
            if (rawX < kNoSource)
            {
                Sampling::template Sample<Source, TvkPixelKind::Any>(
                    call.interpolator, *pixel.bitmap, call.sourceFormat, pixel.x, pixel.y, pixel.radius,
                    pixel.inverseRadius, reinterpret_cast<std::uint8_t*>(work), sampleFormat);
                CorrectPixel(correction, work, layout.channels, rawX, call.ys[pixel.index]);
            }
            StoreWorkingPixel(pixel.destination, work, layout);
        });
    }
};

// A photometric member: rows whose transform changes nothing go whole to the plain twin;
// the others are corrected by the route's Corrected<Source, Destination, Sampling>::Run.
template <TvkPixelKind Source, TvkPixelKind Destination, class Sampling,
          template <TvkPixelKind, TvkPixelKind, class> class Corrected>
void WarpRowPhotometric(int count, const float* xs, const float* ys, bool skipUncovered,
                        const TvkPixelFormat& sourceFormat, const TvkPixelFormat& destinationFormat,
                        TvkRectPyramid& source, std::uint8_t* destination, const TvkInterpolator& interpolator,
                        float radius, bool budget, const TvkPhotometricTransform* transform, float q,
                        TvkWarpLevelMap* levelMap, const float* levelScales)
{
    if (!transform->NeedsCorrection())
    {
        WarpRowPlain<Source, Destination, Sampling>(count, xs, ys, skipUncovered, sourceFormat, destinationFormat,
                                                    source, destination, interpolator, radius, budget, levelMap,
                                                    levelScales);
        return;
    }
    // A destination record the system never passes is refused before the count is looked at.
    const TvkPlainLayout<Destination> layout(destinationFormat);
    if (count <= 0)
        return;
    const RowCall call{count,       xs,          ys,     skipUncovered, sourceFormat, destinationFormat, source,
                       destination, interpolator, radius, budget,        levelMap,     levelScales};
    Corrected<Source, Destination, Sampling>::Run(call, layout, Correction(*transform, q));
}
}
