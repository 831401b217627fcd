// Private to the stretched row kernels: each kernel written once over the pixel operations of
// a route, instantiated with the plain operations (four floats) and the SSE2 ones (one vector).
//
// Both routes take the same steps in the same order on single-precision values, so they agree
// bit for bit everywhere except where a route's Unpremultiply divides: the plain one multiplies
// by the reciprocal, the SSE2 one divides.
#pragma once

#include "TvkException.h"
#include "TvkPixelKind.h"
#include "TvkRounding.h"
#include "TvkStretchedRowKernels.h"
#include "TvkWorkingPixel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

namespace stretchedrow
{
using workingpixel::FullScaleOf;
using workingpixel::LoadRuleOf;
using workingpixel::ReserveScratch;
using workingpixel::WrapPosition;
using workingpixel::SampleRule;

// The load step of one source kind: a single pass converting, gathering the statistics,
// premultiplying and summing.
template <class Ops, TvkPixelKind Kind>
void LoadPremultipliedRowWith(const void* source, const TvkPixelFormat* format, int n, float* row, float* minimum,
                              float* maximum, float* sums, bool convert)
{
    if (n <= 0)
        return;
    TvkPixelFormat sourceFormat = MemberFormat<Kind>({});
    if constexpr (Kind == TvkPixelKind::Any)
    {
        // A pixel is read into four floats by its channel count.
        TVK_ASSERT(format->IsValid());
        sourceFormat = *format;
    }
    const SampleRule rule = LoadRuleOf(sourceFormat, convert);
    const int bytesPerPixel = sourceFormat.BytesPerPixel();
    const auto* pixel = static_cast<const std::uint8_t*>(source);
    auto lowest = Ops::Load(minimum), highest = Ops::Load(maximum), sum = Ops::Load(sums);
    for (int i = 0; i < n; ++i, pixel += bytesPerPixel)
    {
        auto working = Ops::Read(pixel, sourceFormat, rule);
        lowest = Ops::MinColour(working, lowest);
        highest = Ops::MaxColour(working, highest);
        working = Ops::Premultiply(working);
        Ops::Store(row + 4 * static_cast<std::ptrdiff_t>(i), working);
        sum = Ops::Add(sum, working);
    }
    Ops::Store(minimum, lowest);
    Ops::Store(maximum, highest);
    Ops::Store(sums, sum);
}

template <class Ops, std::size_t... Kinds>
constexpr TvkRowLoadTable RowLoadTableOf(std::index_sequence<Kinds...>)
{
    return {&LoadPremultipliedRowWith<Ops, static_cast<TvkPixelKind>(Kinds)>...};
}

template <class Ops>
constexpr TvkRowLoadTable RowLoadTableOf()
{
    return RowLoadTableOf<Ops>(std::make_index_sequence<kPixelKindCount>{});
}

// The running box sum: one addition and at most one subtraction per step, whatever w is.
// Positions are int64, so centres and widths near the int32 limits cannot wrap.
template <class Ops>
void BoxSumWith(const float* source, float* destination, int w, int a, std::int64_t c0, int n, int S,
                typename Ops::Pixel initial)
{
    if (n <= 0)
        return;
    if (w <= 0)
    {
        for (int k = 0; k < n; ++k)
            Ops::Store(destination + 4 * static_cast<std::ptrdiff_t>(k), initial);
        return;
    }
    const std::int64_t width = w;
    std::int64_t leading = c0 - width / 2;
    std::int64_t trailing = leading - width;
    if (S > 0)
    {
        leading = WrapPosition(leading, S);
        trailing = WrapPosition(trailing, S);
    }
    auto pixelAt = [source](std::int64_t position) { return Ops::Load(source + 4 * position); };
    auto accumulator = initial;
    const std::int64_t steps = std::int64_t{n} + width - 1;
    float* output = destination;
    for (std::int64_t step = 0; step < steps; ++step)
    {
        if (step >= width && trailing >= 0 && trailing < a)
            accumulator = Ops::Sub(accumulator, pixelAt(trailing));
        if (leading >= 0 && leading < a)
            accumulator = Ops::Add(accumulator, pixelAt(leading));
        if (step >= width - 1)
        {
            Ops::Store(output, accumulator);
            output += 4;
        }
        ++leading;
        ++trailing;
        if (S > 0)
        {
            if (leading == S)
                leading = 0;
            if (trailing == S)
                trailing = 0;
        }
    }
}

// Row doubling of one float source kind; each source pixel is read once and its
// half-weighted value carried to the next step.
template <class Ops, TvkPixelKind Kind>
void UpsampleMember(const std::uint8_t* source, float* destination, const TvkPixelFormat& anyFormat, int n,
                    bool wrap)
{
    TvkPixelFormat sourceFormat = anyFormat;
    if constexpr (Kind != TvkPixelKind::Any)
        sourceFormat = MemberFormat<Kind>({});
    const SampleRule rule{1.0f, 1.0f};
    const int bytesPerPixel = sourceFormat.BytesPerPixel();
    const auto halfWeighted = [](typename Ops::Pixel pixel) { return Ops::Scale(Ops::Premultiply(pixel), 0.5f); };
    const auto first = Ops::Read(source, sourceFormat, rule);
    auto previousHalf = halfWeighted(first);
    Ops::Store(destination, first);
    for (int i = 1; i <= n; ++i)
    {
        const auto pixel =
            i < n ? Ops::Read(source + static_cast<std::ptrdiff_t>(i) * bytesPerPixel, sourceFormat, rule)
                  : (wrap ? first : Ops::Zero());
        const auto half = halfWeighted(pixel);
        float* pair = destination + 8 * static_cast<std::ptrdiff_t>(i);
        Ops::Store(pair - 4, Ops::Unpremultiply(Ops::Add(previousHalf, half)));
        if (i < n)
            Ops::Store(pair, pixel);
        previousHalf = half;
    }
}

template <class Ops>
void UpsampleWith(const void* source, void* destination, const TvkPixelFormat& sourceFormat,
                  const TvkPixelFormat& destinationFormat, int n, bool wrap)
{
    if (n <= 0)
        return;
    // Only float rows of 1 to 4 channels are read as the kernel reads them.
    TVK_ASSERT(sourceFormat.IsValid() && sourceFormat.DataType() == vkpf32BitFloat);
    TVK_ASSERT(destinationFormat == TvkPixelFormat(4, vkpf32BitFloat));
    const auto* from = static_cast<const std::uint8_t*>(source);
    auto* to = static_cast<float*>(destination);
    switch (KindOf(sourceFormat))
    {
    case TvkPixelKind::RGB32F:
        return UpsampleMember<Ops, TvkPixelKind::RGB32F>(from, to, sourceFormat, n, wrap);
    case TvkPixelKind::RGBA32F:
        return UpsampleMember<Ops, TvkPixelKind::RGBA32F>(from, to, sourceFormat, n, wrap);
    case TvkPixelKind::Mono32F:
        return UpsampleMember<Ops, TvkPixelKind::Mono32F>(from, to, sourceFormat, n, wrap);
    default:
        return UpsampleMember<Ops, TvkPixelKind::Any>(from, to, sourceFormat, n, wrap);
    }
}

// The sum of pixels 0 .. min(valid, S) - 1: one turn of a wrapping row.
template <class Ops>
typename Ops::Pixel TurnSum(const float* row, int valid, int S)
{
    auto sum = Ops::Zero();
    const int count = std::min(valid, S);
    for (int i = 0; i < count; ++i)
        sum = Ops::Add(sum, Ops::Load(row + 4 * static_cast<std::ptrdiff_t>(i)));
    return sum;
}

template <class Ops>
void FilterStretchedWith(const void* source, void* destination, std::int32_t sourceChannels,
                         TvkPixelDataType sourceDataType, std::int32_t destinationChannels,
                         TvkPixelDataType destinationDataType, float factor, int passes, int sourceWidth, int centre,
                         int outputCount, int wrapWidth, TvkByteBuffer& scratch)
{
    const TvkPixelFormat sourceFormat(sourceChannels, sourceDataType);
    const TvkPixelFormat destinationFormat(destinationChannels, destinationDataType);
    TVK_ASSERT(sourceFormat.IsValid());
    TVK_ASSERT(destinationFormat.IsValid());
    const int n = outputCount, S = wrapWidth;
    const std::int64_t rowPixels = std::max({std::int64_t{sourceWidth}, std::int64_t{n}, std::int64_t{0}});
    ReserveScratch(scratch, 32 * rowPixels + 16);
    const auto address = reinterpret_cast<std::uintptr_t>(scratch.Data());
    float* rowA = reinterpret_cast<float*>(scratch.Data() + (-address & 15u));
    float* rowB = rowA + 4 * rowPixels;

    const bool convert = sourceDataType != destinationDataType;
    float minimum[4] = {}, maximum[4] = {}, sums[4] = {};
    if (sourceWidth > 0)
    {
        Ops::Store(minimum, Ops::Read(static_cast<const std::uint8_t*>(source), sourceFormat,
                                      LoadRuleOf(sourceFormat, convert)));
        std::copy(minimum, minimum + 4, maximum);
    }
    Ops::LoadMembers()[static_cast<int>(KindOf(sourceFormat))](source, &sourceFormat, sourceWidth, rowA, minimum,
                                                               maximum, sums, convert);
    minimum[3] = 0.0f;
    maximum[3] = FullScaleOf(sourceDataType, convert);

    float normaliser = 1.0f;
    const float* filtered = rowA;
    if (factor > 1e6f || std::isnan(factor))
    {
        // One sum over the whole row, or over one turn of a wrapping row, whose margins
        // would otherwise count twice.
        const auto rowSum = S > 0 ? TurnSum<Ops>(rowA, sourceWidth, S) : Ops::Load(sums);
        normaliser = static_cast<float>(S > 0 ? S : n);
        BoxSumWith<Ops>(rowA, rowB, 0, sourceWidth, centre, n, S, rowSum);
        filtered = rowB;
    }
    else if (passes > 0)
    {
        float budget = factor * static_cast<float>(passes);
        float* from = rowA;
        float* to = rowB;
        int valid = sourceWidth;
        std::int64_t passCentre = centre;
        for (int k = 0; k < passes; ++k)
        {
            const std::int64_t passesLeft = std::int64_t{passes} - k;
            const float half = budget / static_cast<float>(2 * passesLeft) - 0.5f;
            const int rounded = RoundToInt(half);
            // RoundToInt gives INT_MIN for values it cannot hold; those widths are at least 3 too.
            const std::int64_t width = std::max<std::int64_t>(3, 2 * std::int64_t{rounded} + 1);
            budget = budget - static_cast<float>(width);
            std::int64_t turns = 0, boxWidth = width;
            if (S > 0)
            {
                turns = width / S;
                boxWidth = width % S;
            }
            // A window wider than the turn holds whole turns, counted through this pass's own
            // row once each, and the rest: the first width mod S of its positions.
            const auto initial =
                turns > 0 ? Ops::Scale(TurnSum<Ops>(from, valid, S), static_cast<float>(turns)) : Ops::Zero();
            const std::int64_t restCentre = passCentre - width / 2 + boxWidth / 2;
            normaliser = normaliser * static_cast<float>(width);
            BoxSumWith<Ops>(from, to, static_cast<int>(boxWidth), valid, restCentre, n, S, initial);
            std::swap(from, to);
            valid = n;
            passCentre = 0;
        }
        filtered = from;
    }
    else if (n > sourceWidth)
    {
        // Unfiltered outputs beyond the loaded pixels are transparent taps, not stale scratch.
        std::fill(rowA + 4 * std::max(sourceWidth, 0), rowA + 4 * static_cast<std::ptrdiff_t>(n), 0.0f);
    }

    const float reciprocal = 1.0f / normaliser;
    const auto lowest = Ops::Load(minimum), highest = Ops::Load(maximum);
    const float storeScale = !convert                               ? 1.0f
                             : destinationDataType == vkpf8BitInt  ? 255.0f
                             : destinationDataType == vkpf16BitInt ? 65535.0f
                                                                   : 1.0f;
    auto* output = static_cast<std::uint8_t*>(destination);
    const int bytesPerPixel = destinationFormat.BytesPerPixel();
    for (int i = 0; i < n; ++i, output += bytesPerPixel)
    {
        auto pixel = Ops::Scale(Ops::Load(filtered + 4 * static_cast<std::ptrdiff_t>(i)), reciprocal);
        pixel = Ops::Clamp(Ops::Unpremultiply(pixel), lowest, highest);
        Ops::StoreFinished(output, destinationFormat, pixel, storeScale);
    }
}
}
