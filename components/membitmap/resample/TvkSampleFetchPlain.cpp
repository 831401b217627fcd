// The plain single-pixel conversion and nearest and bilinear fetchers: one template per family for all 64 pairs.
#include "TvkSampleFetchPlain.h"

#include "TvkMemBitmap.h"
#include "TvkPixelKindPlain.h"

#include <algorithm>
#include <utility>

namespace
{
// The opaque alpha of a data type written as sample index of the pixel.
void StoreOpaque(std::uint8_t* p, int index, TvkPixelDataType type)
{
    // Converting a float 1 lets ConvertSampleTo decide what opaque means in each data type, so no
    // full-scale values are listed here.
    const float one = 1.0f;
    const TvkPixelFormat floatSample{1, vkpf32BitFloat};
    floatSample.ConvertSampleTo(&one, 0, p, index, TvkPixelFormat{1, type});
}

bool IsZeroSample(const std::uint8_t* p, int index, TvkPixelDataType type)
{
    return ReadSamplePlain(p, index, type) == 0.0f;
}
}

// Channel counts alone choose the steps: an even count has alpha as its last sample, an odd count
// has none. Source samples are read again after destination samples are written, so the two pixels
// must not overlap when their layouts differ.
template <TvkPixelKind Source, TvkPixelKind Destination>
void ConvertPixel(const TvkPixelFormat& sourceFormat, const std::uint8_t* source, std::uint8_t* destination,
                  const TvkPixelFormat& destinationFormat)
{
    const TvkPlainLayout<Source> from(sourceFormat);
    const TvkPlainLayout<Destination> to(destinationFormat);
    const TvkPixelFormat fromFormat = from.Format();
    const TvkPixelFormat toFormat = to.Format();
    const int cs = from.channels;
    const int cd = to.channels;
    const auto convert = [&](int i, int j) { fromFormat.ConvertSampleTo(source, i, destination, j, toFormat); };
    // The general loop below would copy samples 0 and 1 here and so put green into the alpha slot.
    if (cs == 4 && cd == 2)
    {
        // Grey takes red and alpha stays alpha, as the samplers store two channels.
        convert(0, 0);
        convert(3, 1);
        return;
    }
    // Some copies are provisional. From two channels to three or four, alpha lands in sample 1
    // until grey overwrites it; from three to two, green lands there until the opaque alpha does.
    for (int i = 0; i < std::min(cs, cd); ++i)
        convert(i, i);
    if (cs < 3 && cd >= 3)
    {
        convert(0, 1);
        convert(0, 2);
    }
    if (cs == 2 && cd == 4)
        convert(1, 3);
    if (cs % 2 == 1 && cd % 2 == 0)
        StoreOpaque(destination, cd - 1, to.type);
    // Only an alpha of exactly zero blanks the pixel; with any other alpha the colour is kept
    // unscaled.
    if (cs % 2 == 0 && cd % 2 == 1 && IsZeroSample(source, cs - 1, from.type))
        StoreZeroPixel(destination, to);
}

template <TvkPixelKind Source, TvkPixelKind Destination>
void FetchNearestX87(TvkMemBitmap& source, const TvkPixelFormat& sourceFormat, float x, float y,
                     std::uint8_t* destination, const TvkPixelFormat& destinationFormat)
{
    const TvkPlainLayout<Source> from(sourceFormat);
    const TvkPlainLayout<Destination> to(destinationFormat);
    // Pixel i has its centre at i + 0.5, so x = 2.9 becomes 2.4 and picks column 2.
    const int ix = RoundToInt(x - 0.5f);
    const int iy = RoundToInt(y - 0.5f);
    // RoundToInt's INT_MIN for NaN and out-of-range values lies outside every bitmap.
    if (iy < 0 || iy >= source.GetHeight() || ix < 0 || ix >= source.GetWidth())
    {
        StoreZeroPixel(destination, to);
        return;
    }
    ConvertPixel<Source, Destination>(sourceFormat,
                                      source.GetLine(iy) + static_cast<std::ptrdiff_t>(ix) * from.BytesPerPixel(),
                                      destination, destinationFormat);
}

template <TvkPixelKind Source, TvkPixelKind Destination>
void FetchBilinearX87(TvkMemBitmap& source, const TvkPixelFormat& sourceFormat, float x, float y,
                      std::uint8_t* destination, const TvkPixelFormat& destinationFormat)
{
    const TvkPlainLayout<Source> from(sourceFormat);
    const TvkPlainLayout<Destination> to(destinationFormat);
    // Integer samples keep their range only between equal data types.
    const bool normalise = from.type != to.type;
    const float px = x - 0.5f;
    const float py = y - 0.5f;
    // The left column and upper row of the 2 x 2 block. For x = 3.2, px is 2.7 and x0 is 2, giving
    // column weights of about 0.3 and 0.7, with column 3 as the nearest.
    const int x0 = RoundToInt(px - 0.5f);
    const int y0 = RoundToInt(py - 0.5f);
    const int width = source.GetWidth();
    const int height = source.GetHeight();
    // A bitmap of width 0 may have a height, but no rows to look up.
    if (y0 >= height || y0 + 1 < 0 || x0 >= width || x0 + 1 < 0 || width <= 0)
    {
        // Reached when the whole block misses the bitmap. An x0 of -1 goes on, because column 0
        // still contributes. Testing the upper bounds first keeps the + 1 from overflowing.
        StoreZeroPixel(destination, to);
        return;
    }
    const float wx0 = static_cast<float>(x0 + 1) - px;
    const float wy0 = static_cast<float>(y0 + 1) - py;
    const float columnWeights[2] = {wx0, 1.0f - wx0};
    const float rowWeights[2] = {wy0, 1.0f - wy0};
    const int nearestX = RoundToInt(px);
    const int nearestY = RoundToInt(py);

    // Sums are formed in double and rounded once per step.
    float sums[3] = {0.0f, 0.0f, 0.0f};
    float weightSum = 0.0f;
    // Stays 0 when the nearest pixel is outside the bitmap, even if others in the block give
    // colour: at x = -0.2 the nearest column is -1, while column 0 still has a weight of about
    // 0.3.
    float alpha = 0.0f;
    for (int r = 0; r < 2; ++r)
    {
        const int iy = y0 + r;
        if (iy < 0 || iy >= height)
            continue;
        const std::uint8_t* row = source.GetLine(iy);
        for (int c = 0; c < 2; ++c)
        {
            const int ix = x0 + c;
            if (ix < 0 || ix >= width)
                continue;
            float pixel[4];
            LoadPixelPlain(row + static_cast<std::ptrdiff_t>(ix) * from.BytesPerPixel(), from, normalise, pixel);
            if (ix == nearestX && iy == nearestY)
                alpha = pixel[3];
            // Weighting by alpha keeps the colour stored in fully transparent pixels from bleeding
            // into the result.
            const float weight = columnWeights[c] * rowWeights[r] * pixel[3];
            for (int k = 0; k < 3; ++k)
                sums[k] = static_cast<float>(static_cast<double>(sums[k]) +
                                             static_cast<double>(pixel[k]) * static_cast<double>(weight));
            weightSum = static_cast<float>(static_cast<double>(weightSum) + static_cast<double>(weight));
        }
    }
    float result[4] = {sums[0], sums[1], sums[2], alpha};
    // Dividing by the gathered weight undoes the alpha scaling and makes up for pixels skipped at
    // the border: if only a weight of 0.6 lies inside, the sum is divided by 0.6 and not darkened.
    // The test avoids 0 / 0 when all contributing pixels are transparent.
    if (weightSum > 0.0f)
    {
        const float reciprocal = 1.0f / weightSum;
        for (int k = 0; k < 3; ++k)
            result[k] *= reciprocal;
    }
    StorePixelPlain(destination, result, to, normalise);
}

namespace
{
template <std::size_t... I>
constexpr TvkPlainPixelTables BuildPlainPixelTables(std::index_sequence<I...>)
{
    // The inverse of the lookup index 8 x source + destination: entry 19 is source kind 2 with
    // destination kind 3. Both lambdas must change together with that formula.
    constexpr auto source = [](std::size_t i) { return static_cast<TvkPixelKind>(i / kPixelKindCount); };
    constexpr auto destination = [](std::size_t i) { return static_cast<TvkPixelKind>(i % kPixelKindCount); };
    return TvkPlainPixelTables{{&ConvertPixel<source(I), destination(I)>...},
                               {&FetchNearestX87<source(I), destination(I)>...},
                               {&FetchBilinearX87<source(I), destination(I)>...}};
}

// Taking the addresses instantiates all three families for every pair, and constexpr fills the
// tables at compile time, so they are ready before any dynamic initialisation runs.
constexpr TvkPlainPixelTables kPlainPixelTables =
    BuildPlainPixelTables(std::make_index_sequence<kPixelPairCount>{});
}

const TvkPlainPixelTables& PlainPixelTables()
{
    return kPlainPixelTables;
}
