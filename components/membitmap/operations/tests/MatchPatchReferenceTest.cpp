// The patch search against a plain reference: every candidate window compared pixel by pixel,
// each pixel tested against the bitmap's bounds, the byte sums kept in 64 bits throughout.
// Windows crossing every edge or lying wholly outside, alpha weights down to 0, gains at the
// fraction's limit and the float formats must give the very same score and placement.
#include "BitmapFromSamples.h"
#include "BitmapTestSupport.h"
#include "LineConversionSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <random>

namespace
{
using namespace bitmaptest;
using namespace linetest;

// A bitmap with its samples, read back as the search reads them.
struct Image
{
    // Samples are stored row by row with the channels interleaved, in the format's own range: 0 to
    // 255, 0 to 65535 or 0 to 1.
    TvkPixelFormat format;
    int width;
    int height;
    std::vector<double> samples;

    // There is no bounds check, so callers must reject outside pixels first. In a 48 wide RGBA
    // image, channel 3 of pixel (2, 1) is at (48 + 2) * 4 + 3 = 203.
    double Sample(std::int64_t x, std::int64_t y, int channel) const
    {
        return samples[static_cast<std::size_t>((y * width + x) * format.NumChannels() + channel)];
    }
    // The float multiplication by a reciprocal is deliberate. Scores are compared for equality, so
    // a division or a double here could change the last bit and fail the test.
    float Normalised(std::int64_t x, std::int64_t y, int channel) const
    {
        const float scale = format.DataType() == vkpf8BitInt    ? 1.0f / 255.0f
                            : format.DataType() == vkpf16BitInt ? 1.0f / 65535.0f
                                                                : 1.0f;
        return static_cast<float>(Sample(x, y, channel)) * scale;
    }
    // Formats without alpha count as fully opaque, so the float path can multiply both weights
    // without asking which side has alpha.
    float Alpha(std::int64_t x, std::int64_t y) const
    {
        return format.HasAlpha() ? Normalised(x, y, format.NumChannels() - 1) : 1.0f;
    }
    // Grey 8-bit formats are not included, so they take the float path although their samples are
    // bytes.
    bool IsByteRGB() const { return format == kRGB8 || format == kRGBA8; }
    int Colours() const { return format.NumChannels() - (format.HasAlpha() ? 1 : 0); }
};

// Random samples over the format's whole range; alpha 0 on about a fifth of the pixels.
Image RandomImage(const TvkPixelFormat& format, int width, int height, double brightness, unsigned randomStart)
{
    std::mt19937 generator(randomStart);
    const double top = format.DataType() == vkpf8BitInt ? 255 : format.DataType() == vkpf16BitInt ? 65535 : 1;
    std::uniform_real_distribution<double> unit(0, 1);
    Image image{format, width, height, {}};
    for (int i = 0; i < width * height; ++i)
        for (int c = 0; c < format.NumChannels(); ++c)
        {
            const bool alpha = format.HasAlpha() && c == format.NumChannels() - 1;
            // Brightness scales the colours only, never alpha. With a brightness of 0.02 an 8-bit
            // colour stays below 5.1 and is floored to 0 to 5, which drives the gain towards its
            // limit.
            double value = alpha ? (unit(generator) < 0.2 ? 0 : unit(generator)) : unit(generator) * brightness;
            value = std::min(value, 1.0) * top;
            image.samples.push_back(format.DataType() == vkpf32BitFloat ? value : std::floor(value));
        }
    return image;
}

// The window sum as the search keeps it: added and taken away one strip at a time.
struct StripSum
{
    // These must stay floats. Adding and removing strips leaves rounding residues that depend on
    // type and order, and those residues reach the gain and with it the score.
    float sum = 0, weight = 0;

    // The rectangle is half open: x1 and y1 are the first column and row not included. A sign of
    // -1 takes a strip out again. Coordinates are computed in 64 bits and clamped, so narrowing
    // them to int can't wrap around.
    void Add(TvkMemBitmap& bitmap, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, int n,
             float sign)
    {
        const auto clamp = [](std::int64_t v) {
            return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
        };
        float s = 0, w = 0;
        bitmap.GetWindowSum(clamp(x0), clamp(y0), clamp(x1), clamp(y1), n, &s, &w);
        sum += sign * s;
        weight += sign * w;
    }
    // An empty or black window, or one whose running sum has been rounded down to 0 or less, gets
    // a mean of 1. That keeps the divisions by a mean defined: the gain for such a window is
    // simply the patch's own mean.
    float Mean() const { return sum > 0 && weight > 0 ? sum / weight : 1.0f; }
};

struct Placement
{
    double score = -1;
    int x = 0;
    int y = 0;
};

// Tries the offsets from -radius to radius, row by row, and keeps the lowest score. The bitmaps
// serve only for the window sums, while the pixels are compared through the two Image objects,
// which must hold the same samples.
Placement ReferenceMatch(const Image& source, TvkMemBitmap& sourceBitmap, const Image& patch,
                         TvkMemBitmap& patchBitmap, int centreX, int centreY, int radius)
{
    // This is also the answer when no window qualifies: score -1 at the centre.
    Placement best{-1, centreX, centreY};
    const std::int64_t halfWidth = (patch.width - 1) / 2, halfHeight = (patch.height - 1) / 2;
    // Only channels present on both sides are compared, so grey against RGB uses channel 0 alone.
    const int n = std::min({patch.Colours(), source.Colours(), 3});
    const bool weighted = patch.format.HasAlpha() || source.format.HasAlpha();
    const bool bytePath = patch.IsByteRGB() && source.IsByteRGB();
    // Both bitmaps stay open for reading until the end, since the window sums are fetched
    // throughout the loops. An early return added in between would skip the matching EndRead
    // calls.
    sourceBitmap.BeginRead();
    patchBitmap.BeginRead();
    StripSum patchSum;
    patchSum.Add(patchBitmap, 0, 0, patch.width, patch.height, n, 1.0f);
    const float patchMean = patchSum.Mean();
    StripSum rowStart;
    bool haveScore = false;
    for (std::int64_t dy = -radius; dy <= radius; ++dy)
    {
        // rowStart is the sum of the leftmost window in the current row of candidates. Going down
        // one row removes the line just above the window and adds its new last line: with 9 rows
        // and top moving from 10 to 11, row 10 leaves and row 19 enters.
        const std::int64_t top = centreY - halfHeight + dy, firstLeft = centreX - halfWidth - radius;
        if (dy == -radius)
            rowStart.Add(sourceBitmap, firstLeft, top, firstLeft + patch.width, top + patch.height, n, 1.0f);
        else
        {
            rowStart.Add(sourceBitmap, firstLeft, top - 1, firstLeft + patch.width, top, n, -1.0f);
            rowStart.Add(sourceBitmap, firstLeft, top + patch.height - 1, firstLeft + patch.width, top + patch.height,
                         n, 1.0f);
        }
        // The sideways steps work on a copy, so rowStart still describes the leftmost window when
        // the next row is derived from it.
        StripSum window = rowStart;
        for (std::int64_t dx = -radius; dx <= radius; ++dx)
        {
            const std::int64_t left = centreX - halfWidth + dx;
            if (dx > -radius)
            {
                window.Add(sourceBitmap, left - 1, top, left, top + patch.height, n, -1.0f);
                window.Add(sourceBitmap, left + patch.width - 1, top, left + patch.width, top + patch.height, n, 1.0f);
            }
            const float gain = patchMean / window.Mean();
            int numerator = 0, denominator = 1;
            if (bytePath)
                GainToFraction(gain, &numerator, &denominator, 32767);
            // With fraction terms up to 32767, one difference reaches 255 * 32767 >> 10 = 8159.
            // Three squares times two alphas of 255 make about 1.3e13 per pixel, and a 41 x 41
            // patch about 2.2e16, far beyond 32 bits.
            std::int64_t byteL = 0, byteM = 0;
            float floatL = 0, floatM = 0;
            for (std::int64_t v = 0; v < patch.height; ++v)
                for (std::int64_t u = 0; u < patch.width; ++u)
                {
                    const std::int64_t x = left + u, y = top + v;
                    // Outside pixels add to neither sum, so the score is an average over the
                    // overlap and not a penalty for crossing the edge.
                    if (x < 0 || x >= source.width || y < 0 || y >= source.height)
                        continue;
                    if (bytePath)
                    {
                        std::int64_t squares = 0;
                        for (int k = 0; k < 3; ++k)
                        {
                            // The right shift rounds towards minus infinity: 1 >> 10 is 0 but -1
                            // >> 10 is -1. The operands can't be swapped, or small differences
                            // would square to other values.
                            const std::int64_t d = (static_cast<std::int64_t>(source.Sample(x, y, k)) * numerator -
                                                    static_cast<std::int64_t>(patch.Sample(u, v, k)) * denominator) >>
                                                   10;
                            squares += d * d;
                        }
                        const auto sourceWeight =
                            static_cast<std::int64_t>(source.format.HasAlpha() ? source.Sample(x, y, 3) : 1);
                        const auto patchWeight =
                            static_cast<std::int64_t>(patch.format.HasAlpha() ? patch.Sample(u, v, 3) : 1);
                        const std::int64_t w = weighted ? sourceWeight * patchWeight : 1;
                        byteL += w * squares;
                        byteM += w * n;
                    }
                    else
                    {
                        const float q = source.Alpha(x, y) * patch.Alpha(u, v);
                        for (int k = 0; k < n; ++k)
                        {
                            const float d = gain * source.Normalised(x, y, k) - patch.Normalised(u, v, k);
                            floatL += q * d * d;
                        }
                        floatM += q * static_cast<float>(n);
                    }
                }
            const double l = bytePath ? static_cast<double>(byteL) : floatL;
            const double m = bytePath ? static_cast<double>(byteM) : floatM;
            // Too little weight makes a match meaningless. Without alpha, one RGB pixel weighs 3
            // and is skipped, while two weigh 6 and count.
            if (m < 5)
                continue;
            double candidate = std::sqrt(l / m) / patchMean;
            // Undoes the integer scaling. With numerator and denominator both 32767, a byte
            // difference of 10 becomes 327670 >> 10 = 319, and 319 * 1024 / 255 / 32767 = 0.0391,
            // close to 10 / 255. The order of operations matters for the exact comparison.
            if (bytePath)
                candidate = candidate * 1024 / 255 / denominator;
            // The strict comparison keeps the first of equal scores. The flag is needed because
            // best starts at -1, which no real score could undercut.
            if (!haveScore || candidate < best.score)
            {
                haveScore = true;
                best = {candidate, static_cast<int>(centreX + dx), static_cast<int>(centreY + dy)};
            }
        }
    }
    patchBitmap.EndRead();
    sourceBitmap.EndRead();
    return best;
}

struct SearchCase
{
    const char* name;
    TvkPixelFormat sourceFormat;
    TvkPixelFormat patchFormat;
    int patchSide;
    int centreX;
    int centreY;
    int radius;
    // The patch's samples as a share of the range, against the source's whole range: far
    // brighter or darker patches put the gain's fraction at its limit.
    double patchBrightness;
    double sourceBrightness;
};

constexpr int kWidth = 48, kHeight = 40;

// For the wholly outside case the rightmost window spans x = -39 to -35, so score -1 and the
// centre are expected. The one centred at x = -6 ranges from -16..-8 to -4..4, so it mixes windows
// without any overlap with partly covered ones.
const SearchCase kCases[] = {
    {"inside, RGB", kRGB8, kRGB8, 9, 24, 20, 4, 1, 1},
    {"left edge, both alpha", kRGBA8, kRGBA8, 11, 3, 20, 6, 1, 1},
    {"right edge, source alpha", kRGBA8, kRGB8, 11, kWidth - 2, 17, 6, 1, 1},
    {"top-left corner, patch alpha", kRGB8, kRGBA8, 7, 1, 1, 5, 1, 1},
    {"bottom-right corner, bright patch", kRGBA8, kRGBA8, 9, kWidth - 1, kHeight - 1, 5, 1, 0.02},
    {"right edge, dark patch", kRGBA8, kRGBA8, 9, kWidth - 3, 12, 5, 0.01, 1},
    {"partly wholly left of the bitmap", kRGBA8, kRGBA8, 9, -6, 20, 6, 1, 1},
    {"partly wholly right of the bitmap", kRGB8, kRGBA8, 9, kWidth + 5, 20, 6, 1, 1},
    {"partly wholly above the bitmap", kRGBA8, kRGB8, 9, 20, -6, 6, 1, 1},
    {"wholly outside", kRGBA8, kRGBA8, 5, -40, 20, 3, 1, 1},
    {"large patch at full contrast", kRGBA8, kRGBA8, 41, 24, 20, 3, 1, 1},
    {"16-bit with alpha across an edge", kRGBA16, kRGBA16, 9, 2, kHeight - 2, 5, 1, 1},
    {"float source, byte patch", kRGB32F, kRGBA8, 9, kWidth - 2, 3, 5, 1, 1},
    {"grey and colour", kGrey8, kRGB8, 9, 4, 20, 5, 1, 1},
    {"grey alpha, both 16-bit", kGreyA16, kGreyA16, 7, kWidth - 1, 20, 4, 1, 1},
};

TEST(MatchPatchReference, EveryWindowScoresAsThePlainComparison)
{
    unsigned randomStart = 1;
    for (const SearchCase& search : kCases)
    {
        SCOPED_TRACE(search.name);
        const Image source = RandomImage(search.sourceFormat, kWidth, kHeight, search.sourceBrightness, randomStart++);
        const Image patch =
            RandomImage(search.patchFormat, search.patchSide, search.patchSide, search.patchBrightness, randomStart++);
        TvkMemBitmap sourceBitmap = BitmapFromSamples(source.format, source.width, source.height, source.samples);
        TvkMemBitmap patchBitmap = BitmapFromSamples(patch.format, patch.width, patch.height, patch.samples);
        const Placement expected =
            ReferenceMatch(source, sourceBitmap, patch, patchBitmap, search.centreX, search.centreY, search.radius);
        Placement found;
        sourceBitmap.MatchPatch(patchBitmap, search.centreX, search.centreY, search.radius, found.score, found.x,
                                found.y);
        // Equality of doubles is intended: the search and the reference have to agree to the last
        // bit, not just approximately.
        EXPECT_EQ(found.score, expected.score);
        EXPECT_EQ(found.x, expected.x);
        EXPECT_EQ(found.y, expected.y);
        ExpectIdle(sourceBitmap);
        ExpectIdle(patchBitmap);
    }
}
}
