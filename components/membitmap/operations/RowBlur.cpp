// Row kernels of the Gaussian and box blurs.
#include "RowBlur.h"

#include "Random15.h"
#include "TvkMemBitmapImpl.h"
#include "TvkRounding.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// The widest box a pass takes: 2^29 - 1, as kernels are built.
constexpr double kLargestWidth = 536870911.0;

// Where a position of the row, or its partner one period away, lies in the row; -1 when missing.
struct RowPositions
{
    // Pixels in the row; present positions map to indices 0 .. count - 1.
    std::int64_t count;
    // Distance to the partner position. Below count it plays no part, as Find then looks inside
    // the row only.
    std::int64_t period;

    bool Wraps() const { return period >= count; }
    // Looks one period away at most, in one direction. With count 5 and period 8, q = -4 finds
    // pixel 4 and q = 8 finds pixel 0, while q = -1 leads to 7, which is past the row, and gives
    // -1.
    std::int64_t Find(std::int64_t q) const
    {
        if (q >= 0 && q < count)
            return q;
        if (!Wraps())
            return -1;
        const std::int64_t partner = q < 0 ? q + period : q - period;
        return partner >= 0 && partner < count ? partner : -1;
    }
    // Positions outside [First, Last] are never present.
    std::int64_t First() const { return Wraps() ? -period : 0; }
    // Last position whose partner is in the row: with count 5 and period 8 it is 12, which maps to
    // pixel 4. RunBox clips its initial fill to this range.
    std::int64_t Last() const { return Wraps() ? count - 1 + period : count - 1; }
};

void RequireEqualChannels(const TvkPixelFormat& srcFormat, const TvkPixelFormat& dstFormat)
{
    if (srcFormat.NumChannels() != dstFormat.NumChannels())
        ThrowChannelCountsDiffer();
}

// Every sample of the row normalised to 0..1.
std::vector<float> NormalisedRow(const void* src, const TvkPixelFormat& format, int count)
{
    const auto* pixel = static_cast<const std::uint8_t*>(src);
    const int channels = format.NumChannels();
    const TvkPixelDataType type = format.DataType();
    // The cast comes before the multiplication, so that the size of a long row is not formed in
    // int.
    std::vector<float> samples(static_cast<std::size_t>(count) * channels);
    for (int i = 0; i < count; ++i, pixel += format.BytesPerPixel())
        for (int c = 0; c < channels; ++c)
            samples[static_cast<std::size_t>(i) * channels + c] = NormalisedSample(pixel, type, c);
    return samples;
}

void StorePixel(std::uint8_t* pixel, const TvkPixelFormat& format, const double* values)
{
    for (int c = 0; c < format.NumChannels(); ++c)
        StoreNormalisedSample(pixel, format.DataType(), c, static_cast<float>(values[c]));
}

// A width of the cascade as an int: at least 1, at most the widest box, NaN giving 1.
int PassWidth(double width)
{
    // NaN fails the comparison and ends up at 1. The limit is applied before the cast because
    // converting a double beyond the int range is undefined.
    return width >= 1.0 ? static_cast<int>(std::min(width, kLargestWidth)) : 1;
}

// The running sums of a box over normalised samples.
struct FloatBox
{
    int channels;
    bool alpha;
    double sums[4] = {};
    // What the colour sums are divided by: the sum of alpha when there is alpha, otherwise the
    // number of pixels in the box.
    double weight = 0.0;
    // Counted with alpha only, as the divisor of the mean alpha; stays 0 otherwise.
    std::int64_t pixels = 0;

    // One pixel in (sign 1) or out (sign -1).
    void Add(const float* v, int sign)
    {
        if (!alpha)
        {
            for (int c = 0; c < channels; ++c)
                sums[c] += sign * static_cast<double>(v[c]);
            weight += sign;
            return;
        }
        // Colour enters multiplied by its alpha, so a transparent pixel adds no colour but still
        // counts in pixels. Opaque 0.8 beside transparent 0.2 averages to colour 0.8 with alpha
        // 0.5.
        const double a = v[channels - 1];
        for (int c = 0; c < channels - 1; ++c)
            sums[c] += sign * a * v[c];
        sums[channels - 1] += sign * a;
        weight += sign * a;
        pixels += sign;
    }

    void Mean(double* out, const float* sourcePixel, bool keepSourceAlpha) const
    {
        // Adding and removing floating-point values can leave a tiny residue where the true weight
        // is 0. Dividing by such a residue would give meaningless colours, so the pixel becomes
        // all zeros instead.
        if (weight <= 1e-10)
        {
            std::fill(out, out + channels, 0.0);
            return;
        }
        const int colours = alpha ? channels - 1 : channels;
        for (int c = 0; c < colours; ++c)
            out[c] = sums[c] / weight;
        if (!alpha)
            return;
        if (keepSourceAlpha)
            out[channels - 1] = sourcePixel[channels - 1];
        else
            out[channels - 1] = pixels >= 1 ? sums[channels - 1] / static_cast<double>(pixels) : 0.0;
    }
};

// The running sums of a box over 8-bit samples: alpha-weighted colour for RGBA, plain sums for
// every other channel count.
struct ByteBox
{
    // First member, so that ByteBox{channels} sets it and leaves the sums at their zero defaults.
    int channels;
    std::int64_t sums[4] = {};
    std::int64_t weight = 0;
    // Kept apart from sums, whose fourth entry stays 0 for RGBA.
    std::int64_t alphaSum = 0;
    std::int64_t pixels = 0;

    void Add(const std::uint8_t* v, int sign)
    {
        // Integer sums are exact: removing a pixel undoes its addition completely, and no residue
        // builds up along the row as it can in FloatBox.
        if (channels == 4)
        {
            const std::int64_t a = v[3];
            for (int c = 0; c < 3; ++c)
                sums[c] += sign * a * v[c];
            weight += sign * a;
            alphaSum += sign * a;
        }
        else
        {
            for (int c = 0; c < channels; ++c)
                sums[c] += sign * std::int64_t{v[c]};
            weight += sign;
        }
        pixels += sign;
    }

    // The rounded integer means of an 8-bit destination.
    void Mean8(std::uint8_t* out, const std::uint8_t* sourcePixel, bool keepSourceAlpha) const
    {
        // For RGBA this means that every pixel in the window is transparent. The window always
        // contains x itself, so the source alpha is 0 as well and the zeros also hold for
        // keepSourceAlpha.
        if (weight < 1)
        {
            std::fill(out, out + channels, 0);
            return;
        }
        // Adding half the divisor rounds to nearest with halves going up: a sum of 10 over weight
        // 4 gives (10 + 2) / 4 = 3. For RGBA the loop writes 0 to the fourth sample, which the
        // alpha step below replaces, so that step has to come after it.
        for (int c = 0; c < channels; ++c)
            out[c] = static_cast<std::uint8_t>((sums[c] + weight / 2) / weight);
        if (channels == 4)
            out[3] = static_cast<std::uint8_t>(pixels >= 1 ? (alphaSum + pixels / 2) / pixels : 0);
        if (keepSourceAlpha && channels % 2 == 0)
            out[channels - 1] = sourcePixel[channels - 1];
    }

    // The exact means of 16-bit and float destinations, normalised.
    void Mean(double* out, const std::uint8_t* sourcePixel, bool keepSourceAlpha) const
    {
        if (weight < 1)
        {
            std::fill(out, out + channels, 0.0);
            return;
        }
        // The quotient is still on the 0..255 scale; the division by 255 brings it to the 0..1
        // that StorePixel takes.
        for (int c = 0; c < channels; ++c)
            out[c] = static_cast<double>(sums[c]) / static_cast<double>(weight) / 255.0;
        if (channels == 4)
            out[3] = pixels >= 1 ? static_cast<double>(alphaSum) / static_cast<double>(pixels) / 255.0 : 0.0;
        if (keepSourceAlpha && channels % 2 == 0)
            out[channels - 1] = sourcePixel[channels - 1] / 255.0;
    }
};

// Runs the window of every output x over the positions x - r .. x - r + width - 1, adding the
// position that enters and removing the one that leaves; positions that can never be present
// are skipped, so a box wider than the row costs no more than the row. emit (x) reads the box.
template <class Box, class PixelAt, class Emit>
void RunBox(Box& box, const RowPositions& row, int width, PixelAt pixelAt, Emit emit)
{
    // An even width reaches one pixel further to the right: width 4 gives r = 1 and the window x -
    // 1 .. x + 2.
    const std::int64_t r = (width - 1) / 2;
    const auto move = [&](std::int64_t q, int sign) {
        // Find gives the same answer when a position enters and when it leaves, so exactly what
        // was added is removed. In a wrapping row a wide box may hold one pixel several times:
        // count 3, period 3 and width 5 cover pixels 1, 2, 0, 1, 2 at x = 0, and each occurrence
        // counts.
        const std::int64_t j = row.Find(q);
        if (j >= 0)
            box.Add(pixelAt(j), sign);
    };
    const std::int64_t fillFirst = std::max(-r, row.First());
    // The fill stops one short of the window of x = 0, because the loop adds the entering position
    // before it emits. Width 5 fills -2 .. 1, then x = 0 adds 2. Width 1 fills nothing.
    const std::int64_t fillLast = std::min(-r + width - 2, row.Last());
    for (std::int64_t q = fillFirst; q <= fillLast; ++q)
        move(q, 1);
    for (std::int64_t x = 0; x < row.count; ++x)
    {
        // The order matters: the entering position goes in, the full window is read, and only then
        // is the first position taken out, ready for x + 1.
        move(x - r + width - 1, 1);
        emit(x);
        move(x - r, -1);
    }
}

void BoxFilterBytes(const std::uint8_t* src, std::uint8_t* dst, const TvkPixelFormat& dstFormat,
                    const RowPositions& row, int width, bool keepSourceAlpha)
{
    const int channels = dstFormat.NumChannels();
    // One byte per sample, so a source pixel takes as many bytes as it has channels; the
    // destination has its own step.
    const std::size_t srcBytes = channels;
    const std::size_t dstBytes = dstFormat.BytesPerPixel();
    ByteBox box{channels};
    // Pixels are read from src a second time when they leave the box, after outputs to their right
    // or at their place have been written. Were dst the same memory, blurred values would be
    // subtracted from sums of the originals.
    const auto pixelAt = [&](std::int64_t j) { return src + j * srcBytes; };
    if (dstFormat.DataType() == vkpf8BitInt)
    {
        RunBox(box, row, width, pixelAt,
               [&](std::int64_t x) { box.Mean8(dst + x * dstBytes, pixelAt(x), keepSourceAlpha); });
        return;
    }
    // Wider destinations take the unrounded mean, so the precision gained by averaging is not lost
    // to 8 bits.
    RunBox(box, row, width, pixelAt, [&](std::int64_t x) {
        double mean[4];
        box.Mean(mean, pixelAt(x), keepSourceAlpha);
        StorePixel(dst + x * dstBytes, dstFormat, mean);
    });
}

void BoxFilterFloats(const void* src, std::uint8_t* dst, const TvkPixelFormat& srcFormat,
                     const TvkPixelFormat& dstFormat, const RowPositions& row, int width, bool keepSourceAlpha)
{
    const int channels = srcFormat.NumChannels();
    // The row is converted once up front, since each pixel is needed both on entering and on
    // leaving the box.
    const std::vector<float> samples = NormalisedRow(src, srcFormat, static_cast<int>(row.count));
    const std::size_t dstBytes = dstFormat.BytesPerPixel();
    FloatBox box{channels, srcFormat.HasAlpha()};
    const auto pixelAt = [&](std::int64_t j) { return samples.data() + j * channels; };
    RunBox(box, row, width, pixelAt, [&](std::int64_t x) {
        double mean[4];
        box.Mean(mean, pixelAt(x), keepSourceAlpha);
        StorePixel(dst + x * dstBytes, dstFormat, mean);
    });
}
}

void BlurRow(const void* src, void* dst, void* scratch, const TvkPixelFormat& srcFormat, const TvkPixelFormat& dstFormat,
             int count, int period, const TvkGaussKernel& kernel, bool keepSourceAlpha)
{
    // Zero passes marks a kernel with explicit weights. Only the cascade uses scratch. The default
    // kernel, one box of width 1, still goes through BoxFilterRow, which converts the row to
    // dstFormat.
    if (kernel.GetPasses() == 0)
        ConvolveRow(src, dst, srcFormat, dstFormat, count, period, kernel.GetSize(), kernel.GetWeights(),
                    keepSourceAlpha);
    else if (kernel.GetPasses() == 1)
        BoxFilterRow(src, dst, srcFormat, dstFormat, count, period, kernel.GetSize(), keepSourceAlpha);
    else
        BoxCascadeRow(src, dst, scratch, srcFormat, dstFormat, count, period, kernel.GetSize(), kernel.GetPasses(),
                      kernel.GetFraction(), keepSourceAlpha);
}

void ConvolveRow(const void* src, void* dst, const TvkPixelFormat& srcFormat, const TvkPixelFormat& dstFormat,
                 int count, int period, int n, const float* weights, bool keepSourceAlpha)
{
    // Checked before the empty-row exit, so differing channel counts throw even for a row of no
    // pixels.
    RequireEqualChannels(srcFormat, dstFormat);
    if (count <= 0)
        return;
    const int channels = srcFormat.NumChannels();
    const bool alpha = srcFormat.HasAlpha();
    const int colours = alpha ? channels - 1 : channels;
    const std::vector<float> samples = NormalisedRow(src, srcFormat, count);
    const RowPositions row{count, period};
    double weightSum = 0.0;
    for (int k = 0; k < n; ++k)
        weightSum += weights[k];
    // Decides for the whole row whether colours are divided by the weight present or left as plain
    // weighted sums. A derivative kernel has a sum near 0, and dividing by that would blow the
    // result up.
    const bool smoothing = weightSum > 0.00001;
    const std::int64_t half = (n - 1) / 2;
    auto* out = static_cast<std::uint8_t*>(dst);
    for (std::int64_t x = 0; x < count; ++x, out += dstFormat.BytesPerPixel())
    {
        double sums[4] = {};
        double present = 0.0;     // E: the weight the colour is divided by
        double alphaWeight = 0.0; // G: the weight the alpha is divided by
        for (int k = 0; k < n; ++k)
        {
            // With n = 3 the positions are x - 1, x and x + 1; with n = 4 they are x - 1 .. x + 2.
            const std::int64_t j = row.Find(x - half + k);
            if (j < 0)
                continue;
            const float* v = samples.data() + j * channels;
            const double w = weights[k];
            const double colourWeight = alpha ? v[channels - 1] * w : w;
            for (int c = 0; c < colours; ++c)
                sums[c] += colourWeight * v[c];
            // Missing positions never reach this sum, which is what renormalises the edges:
            // weights 0.25, 0.5, 0.25 at x = 0 without wrapping leave 0.75, and the colour is
            // divided by that.
            present += colourWeight;
            if (alpha)
            {
                sums[channels - 1] += colourWeight;
                alphaWeight += w;
            }
        }
        double result[4] = {};
        // A smoothing window without any weight, such as one of transparent pixels, keeps the
        // zeros of result, which also avoids 0 / 0.
        if (!smoothing || present > 0.0)
        {
            for (int c = 0; c < colours; ++c)
                result[c] = smoothing ? sums[c] / present : sums[c];
            if (alpha)
            {
                const double filtered = alphaWeight > 0.0 ? sums[channels - 1] / alphaWeight : 0.0;
                result[channels - 1] = keepSourceAlpha ? samples[x * channels + channels - 1]
                                       : smoothing     ? std::min(filtered, 1.0)
                                                       : filtered;
            }
        }
        StorePixel(out, dstFormat, result);
    }
}

void BoxFilterRow(const void* src, void* dst, const TvkPixelFormat& srcFormat, const TvkPixelFormat& dstFormat,
                  int count, int period, int width, bool keepSourceAlpha)
{
    RequireEqualChannels(srcFormat, dstFormat);
    if (count <= 0)
        return;
    // A window of no pixels would blank the row.
    width = std::max(width, 1);
    const RowPositions row{count, period};
    auto* out = static_cast<std::uint8_t*>(dst);
    if (srcFormat.DataType() == vkpf8BitInt)
        BoxFilterBytes(static_cast<const std::uint8_t*>(src), out, dstFormat, row, width, keepSourceAlpha);
    else
        BoxFilterFloats(src, out, srcFormat, dstFormat, row, width, keepSourceAlpha);
}

void BoxCascadeRow(const void* src, void* dst, void* scratch, const TvkPixelFormat& srcFormat,
                   const TvkPixelFormat& dstFormat, int count, int period, int width, int passes, float fraction,
                   bool keepSourceAlpha)
{
    RequireEqualChannels(srcFormat, dstFormat);
    // Total width still to be spent, held as a double so that the fraction survives until the last
    // pass.
    double total = (width + static_cast<double>(fraction)) * passes;
    const void* input = src;
    TvkPixelFormat inputFormat = srcFormat;
    for (int pass = 0; pass < passes; ++pass)
    {
        const int left = passes - pass;
        const bool last = left == 1;
        // Width 3, fraction 0.25 and 3 passes make a total of 9.75. The first pass takes 3 (9.75 /
        // 3 = 3.25), the second 3 (6.75 / 2 = 3.375), and the last has 3.75 left, which becomes 4
        // about three times in four and 3 otherwise.
        const int passWidth = PassWidth(last ? StochasticRound(total / left) : std::floor(total / left + 0.5));
        // Chosen by the passes still to come: three passes write dst, scratch, dst, and two write
        // scratch, dst. Input and output thus always differ, as BoxFilterRow requires.
        void* output = (left - 1) % 2 == 0 ? dst : scratch;
        BoxFilterRow(input, output, inputFormat, dstFormat, count, period, passWidth, keepSourceAlpha);
        // Subtracts the width actually used, so the rounding of one pass is made up for by the
        // later ones.
        total -= passWidth;
        input = output;
        // From the second pass on the data is what the previous pass stored, in dstFormat; with an
        // 8-bit destination every pass therefore works on 8-bit samples.
        inputFormat = dstFormat;
    }
}

int StochasticRound(double x)
{
    double r = std::floor(x + 0.5);
    // A whole x returns without drawing, so it does not advance the generator.
    if (x != r)
    {
        const double draw = platform::NextRandom15() / 32767.0;
        // For x = 3.75, r is 4 and the distance 0.25: a draw below 0.25 moves the result down to
        // 3. For NaN the comparison is false and r goes to RoundToInt as it is.
        if (draw < std::abs(x - r))
            r += x > r ? 1.0 : -1.0;
    }
    return RoundToInt(r);
}

void MirrorLine(const void* src, void* dst, const TvkPixelFormat& format, int count)
{
    const std::size_t bytes = format.BytesPerPixel();
    const auto* from = static_cast<const std::uint8_t*>(src);
    auto* to = static_cast<std::uint8_t*>(dst);
    // Whole pixels are copied, so the order of the channels inside each pixel is unchanged.
    for (int i = 0; i < count; ++i)
        std::memcpy(to + (static_cast<std::size_t>(count) - 1 - i) * bytes, from + i * bytes, bytes);
}

void AccumulateRowSums(const void* src, float* sums, double* weights, int channels, int dataType, int count,
                       bool subtract)
{
    const TvkPixelFormat format(channels, static_cast<TvkPixelDataType>(dataType));
    const auto* pixel = static_cast<const std::uint8_t*>(src);
    // Subtracting a row cancels its earlier addition only if the samples are the same as they were
    // then.
    const float sign = subtract ? -1.0f : 1.0f;
    const bool alpha = format.HasAlpha();
    for (int i = 0; i < count; ++i, pixel += format.BytesPerPixel(), sums += channels)
    {
        if (!alpha)
        {
            for (int c = 0; c < channels; ++c)
                sums[c] += sign * NormalisedSample(pixel, format.DataType(), c);
            weights[i] += sign;
            continue;
        }
        const float a = NormalisedSample(pixel, format.DataType(), channels - 1);
        for (int c = 0; c < channels - 1; ++c)
            sums[c] += sign * (a * NormalisedSample(pixel, format.DataType(), c));
        // The alpha sum and weights[i] grow by the same amount, one in float and the other in
        // double. The number of rows is not recorded here, so a mean alpha needs it from
        // elsewhere.
        sums[channels - 1] += sign * a;
        weights[i] += sign * a;
    }
}

void AccumulateRowSums8(const std::uint8_t* src, std::int64_t* sums, std::int64_t* counts, int channels, int count,
                        bool subtract)
{
    const std::int64_t sign = subtract ? -1 : 1;
    for (int i = 0; i < count; ++i, src += channels, sums += channels)
    {
        if (channels != 4)
        {
            for (int c = 0; c < channels; ++c)
                sums[c] += sign * src[c];
            counts[i] += sign;
            continue;
        }
        // One row adds at most 255 x 255 = 65025 to a colour sum, so 33,026 opaque white rows
        // already exceed a signed 32-bit sum.
        const std::int64_t a = src[3];
        for (int c = 0; c < 3; ++c)
            sums[c] += sign * a * src[c];
        sums[3] += sign * a;
        counts[i] += sign * a;
    }
}
