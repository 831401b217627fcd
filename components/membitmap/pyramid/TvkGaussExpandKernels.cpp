// The row kernels of the Gauss expand node, each written once over the pixel operations of a
// route and instantiated for the plain and the SSE2 one.
#include "TvkGaussExpandKernels.h"

#include "TvkStretchedRowImpl.h"
#include "TvkWorkingPixelPlain.h"
#include "TvkWorkingPixelSse2.h"

namespace
{
using stretchedrow::BoxSumWith;
using stretchedrow::TurnSum;
using workingpixel::PlainPixelOps;
using workingpixel::Sse2PixelOps;

// Computes the rows of a pyramid expand: reflecting a row, doubling vertically or horizontally,
// and doubling with a latitude-dependent blur. The templates take the pixel type and its
// arithmetic from Ops, and kKernels collects one instantiation per route behind function pointers,
// so a change to a template reaches both routes. The stretched expand chains two steps: Upsample
// doubles the coarse row into scratch, then StretchedBlurWith filters it with repeated box sums.
// Indices count pixels of four floats, and callers supply the rows and scratch space.
template <class Ops>
typename Ops::Pixel At(const float* row, std::int64_t i)
{
    return Ops::Load(row + 4 * i);
}

template <class Ops>
void Put(float* row, std::int64_t i, const typename Ops::Pixel& pixel)
{
    Ops::Store(row + 4 * i, pixel);
}

template <class Ops>
void Reflect(const float* src, float* dst, int x0, int width, int fullWidth)
{
    // Column x0 + k goes to fullWidth - 1 - x0 - k, and subtracting x0 again gives the index into
    // src. With fullWidth 8, x0 2 and width 3, first is 3, outside the row, so dst[0] becomes zero
    // while dst[1] takes src[2].
    const std::int64_t first = std::int64_t{fullWidth} - 1 - 2 * std::int64_t{x0};
    for (int k = 0; k < width; ++k)
    {
        const std::int64_t from = first - k;
        Put<Ops>(dst, k, from >= 0 && from < width ? At<Ops>(src, from) : Ops::Zero());
    }
}

template <class Ops>
void ExpandVertical(const float* r2, const float* r1, const float* r0, float* a, float* b, int n)
{
    for (int k = 0; k < n; ++k)
    {
        const auto middle = At<Ops>(r1, k), newest = At<Ops>(r0, k);
        const auto outer = Ops::Add(At<Ops>(r2, k), newest);
        Put<Ops>(a, k, Ops::Scale(Ops::Add(outer, Ops::Scale(middle, 6.0f)), 0.125f));
        Put<Ops>(b, k, Ops::Scale(Ops::Add(middle, newest), 0.5f));
    }
}

template <class Ops>
void ExpandHorizontal(const float* c, float* out, int n, bool odd)
{
    // i indexes the coarse column left of an even output's centre.
    std::int64_t i = odd ? -1 : 0;
    for (int j = 0; j < n; ++j, odd = !odd)
    {
        // Even outputs weigh three coarse pixels 1, 6, 1 and odd ones average two, so i moves on
        // only after an odd output. Starting even, the outputs read c[0..2], c[1..2], c[1..3],
        // c[2..3]; starting odd, i = -1 makes the first read c[0..1].
        if (odd)
        {
            Put<Ops>(out, j, Ops::Scale(Ops::Add(At<Ops>(c, i + 1), At<Ops>(c, i + 2)), 0.5f));
            ++i;
        }
        else
        {
            const auto outer = Ops::Add(At<Ops>(c, i), At<Ops>(c, i + 2));
            Put<Ops>(out, j, Ops::Scale(Ops::Add(outer, Ops::Scale(At<Ops>(c, i + 1), 6.0f)), 0.125f));
        }
    }
}

template <class Ops>
void Upsample(const float* c, float* u, int n, bool wrap)
{
    for (int k = 0; k < n; ++k)
    {
        const auto here = At<Ops>(c, k);
        // On a full turn the last pixel's right neighbour is the first one; otherwise zero stands
        // in, and the final output is half the last coarse pixel.
        const auto next = k + 1 < n ? At<Ops>(c, k + 1) : wrap ? At<Ops>(c, 0) : Ops::Zero();
        Put<Ops>(u, 2 * std::int64_t{k}, here);
        Put<Ops>(u, 2 * std::int64_t{k} + 1, Ops::Scale(Ops::Add(here, next), 0.5f));
    }
}

template <class Ops>
void StretchedBlurWith(const float* input, float* output, float x, int passes, int length, int offset, int m,
                       int wrap, float* scratch)
{
    if (m <= 0)
        return;
    auto lowest = Ops::Zero();
    for (int k = 0; k < length; ++k)
        lowest = Ops::Min(lowest, At<Ops>(input, k));
    float low[4];
    Ops::Store(low, lowest);
    const bool negative = low[0] < 0 || low[1] < 0 || low[2] < 0;
    float* rows[2] = {scratch, scratch + 4 * std::int64_t{std::max(length, m)}};
    float normaliser = 1.0f;
    const float* filtered;
    // NaN is tested by itself because x > 1e6f is false for it, and it would otherwise reach the
    // width calculation.
    if (x > 1e6f || std::isnan(x))
    {
        // One sum over one turn of a wrapping row, whose margins would otherwise count twice.
        auto sum = Ops::Zero();
        const int count = wrap > 0 ? std::min(length, wrap) : length;
        for (int k = 0; k < count; ++k)
            sum = Ops::Add(sum, At<Ops>(input, k));
        normaliser = static_cast<float>(wrap > 0 ? wrap : m);
        BoxSumWith<Ops>(input, rows[0], 0, length, 0, m, 0, sum);
        filtered = rows[0];
    }
    else
    {
        float budget = x * static_cast<float>(passes);
        const float* from = input;
        int valid = length;
        std::int64_t centre = offset;
        int target = 0;
        for (int k = passes; k >= 1; --k)
        {
            // Each pass takes an odd width, at least 3, near the mean of what the remaining passes
            // still have to cover, so later passes make up for rounding. With x = 4.2 and 3 passes
            // the budget is 12.6 and the widths come out as 5, 3 and 5.
            const std::int64_t width =
                std::max<std::int64_t>(3, 2 * std::int64_t{RoundToInt(budget / static_cast<float>(2 * k) - 0.5f)} + 1);
            budget -= static_cast<float>(width);
            std::int64_t turns = 0, box = width;
            if (wrap > 0)
            {
                turns = width / wrap;
                box = width % wrap;
            }
            const auto initial =
                turns > 0 ? Ops::Scale(TurnSum<Ops>(from, valid, wrap), static_cast<float>(turns)) : Ops::Zero();
            normaliser *= static_cast<float>(width);
            // Width 21 on a wrap of 8 splits into 2 turns, already in initial, and a box of 5.
            // That box sits at the left end of the window -10 .. 10, centred on -10 + 2 = -8,
            // which leaves 16 columns for the 2 turns. Without wrapping the shift is 0.
            BoxSumWith<Ops>(from, rows[target], static_cast<int>(box), valid, centre - width / 2 + box / 2, m, wrap,
                            initial);
            from = rows[target];
            target = 1 - target;
            // From the second pass on the row starts at the first output pixel and holds m of
            // them, so the offset must not be applied again.
            valid = m;
            centre = 0;
        }
        filtered = from;
    }
    const float reciprocal = 1.0f / normaliser;
    const float floor = negative ? -1e20f : 0.0f;
    const float lows[4] = {floor, floor, floor, 0.0f}, highs[4] = {1e20f, 1e20f, 1e20f, 1.0f};
    const auto minimum = Ops::Load(lows), maximum = Ops::Load(highs);
    for (int k = 0; k < m; ++k)
        Put<Ops>(output, k, Ops::Min(Ops::Max(Ops::Scale(At<Ops>(filtered, k), reciprocal), minimum), maximum));
}

template <class Ops>
void StretchedExpand(const float* c, float* out, int x0, int n, int ox, int m, int fullWidth, float stretch,
                     float* scratch)
{
    float* doubled = scratch;
    Upsample<Ops>(c, doubled, n, n == fullWidth);
    float* blurScratch = doubled + 8 * std::int64_t{n};
    // doubled[0] is finer column 2 * x0, hence the offset ox - 2 * x0. A stretch of 1 gives x = 3
    // and so three boxes of width 3.
    StretchedBlurWith<Ops>(doubled, out, 3.0f * stretch, 3, 2 * n, ox - 2 * x0, m, fullWidth > 0 ? 2 * fullWidth : 0,
                           blurScratch);
}

template <class Ops>
const TvkGaussExpandKernels kKernels{&Reflect<Ops>, &ExpandVertical<Ops>, &ExpandHorizontal<Ops>,
                                     &StretchedExpand<Ops>};
}

const TvkGaussExpandKernels& PlainGaussExpandKernels()
{
    return kKernels<PlainPixelOps>;
}

const TvkGaussExpandKernels& Sse2GaussExpandKernels()
{
    return kKernels<Sse2PixelOps>;
}

void StretchedBlurLine(const float* input, float* output, float x, int passes, int length, int offset, int m,
                       int wrap, float* scratch, bool sse2)
{
    if (sse2)
        StretchedBlurWith<Sse2PixelOps>(input, output, x, passes, length, offset, m, wrap, scratch);
    else
        StretchedBlurWith<PlainPixelOps>(input, output, x, passes, length, offset, m, wrap, scratch);
}
