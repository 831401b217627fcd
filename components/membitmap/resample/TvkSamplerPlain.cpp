// The plain samplers: one template for all 64 (source, destination) pairs and their table.
#include "TvkKernelWindow.h"
#include "TvkMemBitmap.h"
#include "TvkPixelKindPlain.h"
#include "TvkSampleFetchPlain.h"
#include "TvkSampler.h"

#include <utility>

namespace
{
// The working pixel and weight sum of a window, ready to normalise.
struct KernelSums
{
    // Sums of weight times colour, not yet divided by the weight sum.
    float colour[3] = {0.0f, 0.0f, 0.0f};
    float weight = 0.0f;
    // Alpha of the nearest pixel alone, never weighted or divided; it stays 0 when the nearest
    // pixel is not visited.
    float alpha = 0.0f;
};

// Calls visit(pixel, weight index, is the nearest pixel) for every pixel of the window inside
// the kernel's support, rows and columns in increasing order.
template <typename Visit>
void ForEachKernelPixel(TvkMemBitmap& source, const TvkKernelWindow& window, int bytesPerPixel, Visit&& visit)
{
    // The horizontal part of the squared distance is the same in every row, so it is held per
    // column and only dy2 changes from row to row.
    const TvkWindowColumns columns(window);
    const float* squares = columns.Squares();
    const int width = window.endColumn - window.firstColumn;
    const int nearestColumn = window.nearestX - window.firstColumn;
    float dy = window.firstDy;
    // The vertical distance advances together with the row by adding the step, so both must change
    // in the same place.
    for (int iy = window.firstRow; iy < window.endRow; ++iy, dy += window.step)
    {
        const float dy2 = dy * dy;
        const std::uint8_t* row =
            source.GetLine(iy) + static_cast<std::ptrdiff_t>(window.firstColumn) * bytesPerPixel;
        const bool nearestRow = iy == window.nearestY;
        for (int column = 0; column < width; ++column)
        {
            // The weight tables are indexed by squared distance, which saves a square root per
            // pixel: a sum of 62.4 reads entry 62. The limit has to keep the rounded index inside
            // the table, because the visitors do not check it.
            const float squared = squares[column] + dy2;
            if (squared < window.limit)
                visit(row + static_cast<std::ptrdiff_t>(column) * bytesPerPixel, RoundToInt(squared),
                      nearestRow && column == nearestColumn);
        }
    }
}

// 8-bit colour sources at small radii: raw bytes weighted by the integer table. Sums are
// 64-bit, as a window of hundreds of pixels with weights times alpha overflows 32 bits.
template <TvkPixelKind Source>
KernelSums IntegerKernelSums(const TvkInterpolator& interpolator, TvkMemBitmap& source,
                             const TvkPlainLayout<Source>& kind, const TvkKernelWindow& window, bool normalise)
{
    const std::int32_t* table = interpolator.GetIntegerTable().Data();
    const bool hasAlpha = kind.HasAlpha();
    std::int64_t sums[3] = {0, 0, 0};
    std::int64_t weightSum = 0;
    int alpha = 0;
    ForEachKernelPixel(source, window, kind.BytesPerPixel(), [&](const std::uint8_t* pixel, int index, bool nearest) {
        // Byte 3 belongs to this pixel only when the kind has alpha, so it is not read otherwise.
        // The 255 is just the alpha reported for an opaque pixel; the weight below uses 1 instead,
        // since a constant factor would cancel in the final division.
        const int pixelAlpha = hasAlpha ? pixel[3] : 255;
        // Taken before the exit for zero weights, so the resulting alpha does not depend on the
        // nearest pixel having a weight.
        if (nearest)
            alpha = pixelAlpha;
        // Table weight 127 with alpha 128 gives 16256, and a colour byte of 200 then adds 3251200
        // to its sum. Weights can be negative, so the sums are signed.
        const std::int64_t weight = static_cast<std::int64_t>(table[index]) * (hasAlpha ? pixelAlpha : 1);
        if (weight == 0)
            return;
        for (int k = 0; k < 3; ++k)
            sums[k] += weight * pixel[k];
        weightSum += weight;
    });
    KernelSums result;
    // Colour and alpha are scaled, the weight sum is not: it is only a divisor and has to match
    // the unscaled weights in the colour sums.
    const float scale = normalise ? kExpandScale8 : 1.0f;
    for (int k = 0; k < 3; ++k)
        result.colour[k] = static_cast<float>(sums[k]) * scale;
    result.weight = static_cast<float>(weightSum);
    result.alpha = static_cast<float>(alpha) * scale;
    return result;
}

// The general counterpart of IntegerKernelSums: each pixel is first loaded as four floats, already
// in the units that normalise asks for, so nothing is rescaled at the end. Multiplying by alpha
// keeps transparent pixels from bleeding their colour into the result; an alpha that is the same
// everywhere cancels in the division.
template <TvkPixelKind Source>
KernelSums FloatKernelSums(const TvkInterpolator& interpolator, TvkMemBitmap& source,
                           const TvkPlainLayout<Source>& kind, const TvkKernelWindow& window, bool normalise)
{
    const float* table = interpolator.GetFloatTable().Data();
    KernelSums result;
    ForEachKernelPixel(source, window, kind.BytesPerPixel(), [&](const std::uint8_t* p, int index, bool nearest) {
        float pixel[4];
        LoadPixelPlain(p, kind, normalise, pixel);
        if (nearest)
            result.alpha = pixel[3];
        const float weight = table[index] * pixel[3];
        for (int k = 0; k < 3; ++k)
            result.colour[k] += weight * pixel[k];
        result.weight += weight;
    });
    return result;
}

// The bound is exclusive: a radius of exactly 15 already takes the float path.
constexpr float kIntegerPathRadius = 15.0f;
}

// Nearest and bilinear are handed to fetchers that also store the pixel, so they return early and
// ignore radius and distanceScale. The other kinds go through window, sums, division by the weight
// sum and store.
template <TvkPixelKind Source, TvkPixelKind Destination>
void TvkInterpolator::SampleX87(const TvkInterpolator& interpolator, TvkMemBitmap& source,
                                const TvkPixelFormat& sourceFormat, float x, float y, float radius,
                                float distanceScale, std::uint8_t* destination,
                                const TvkPixelFormat& destinationFormat)
{
    switch (interpolator.GetKind())
    {
    case vkipNearest:
        FetchNearestX87<Source, Destination>(source, sourceFormat, x, y, destination, destinationFormat);
        return;
    case vkipBilinear:
        FetchBilinearX87<Source, Destination>(source, sourceFormat, x, y, destination, destinationFormat);
        return;
    default:
        break;
    }
    const TvkPlainLayout<Source> from(sourceFormat);
    const TvkPlainLayout<Destination> to(destinationFormat);
    const TvkKernelWindow window =
        KernelWindowOf(interpolator, source.GetWidth(), source.GetHeight(), x, y, radius, distanceScale);
    // With no source pixel under the kernel the destination is still written, so the caller never
    // keeps stale bytes.
    if (window.empty)
    {
        StoreZeroPixel(destination, to);
        return;
    }
    // Integer samples keep their range only between equal data types.
    const bool normalise = from.type != to.type;
    // The integer path reads bytes 0 to 2 as colours, hence at least three channels. 8-bit kinds
    // with fewer channels take the float path, where LoadPixelPlain fills in the colours.
    const bool integerPath = from.type == vkpf8BitInt && from.channels >= 3 && radius < kIntegerPathRadius;
    const KernelSums sums = integerPath ? IntegerKernelSums(interpolator, source, from, window, normalise)
                                        : FloatKernelSums(interpolator, source, from, window, normalise);
    float result[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Negative lobes or fully transparent pixels can bring the sum to zero or below. The result
    // then stays zero in all four channels, alpha included, and the division is avoided.
    if (sums.weight > 0.0f)
    {
        const float reciprocal = 1.0f / sums.weight;
        for (int k = 0; k < 3; ++k)
            result[k] = sums.colour[k] * reciprocal;
        result[3] = sums.alpha;
    }
    StorePixelPlain(destination, result, to, normalise);
}

namespace
{
// Splits each index back into its pair, the inverse of TvkSamplerTable::Index: 19 is source kind
// 19 / 8 = 2 and destination kind 19 % 8 = 3.
template <std::size_t... I>
constexpr TvkSamplerTable BuildPlainTable(std::index_sequence<I...>)
{
    return TvkSamplerTable{{&TvkInterpolator::SampleX87<static_cast<TvkPixelKind>(I / kPixelKindCount),
                                                        static_cast<TvkPixelKind>(I % kPixelKindCount)>...}};
}

constexpr TvkSamplerTable kPlainTable = BuildPlainTable(std::make_index_sequence<TvkSamplerTable::kSize>{});
}

const TvkSamplerTable& PlainSamplerTable()
{
    return kPlainTable;
}
