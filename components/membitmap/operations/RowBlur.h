// Row kernels of the Gaussian and box blurs: explicit convolution, running-sum boxes and their
// cascades, the column accumulators of vertical boxes, and mirroring.
#pragma once

#include "TvkGaussKernel.h"
#include "TvkPixelFormat.h"

#include <cstdint>

// Every filter reads count pixels of src in srcFormat (samples normalised to 0..1) and writes
// count pixels of dst in dstFormat, which must have the same channel count ("通道数应该是相同的!"
// before anything is written). Colour is weighted by alpha, the last channel of a format with
// an even channel count. Integer stores clamp to 0..1 and round ties to even; float stores
// are not clamped. With period >= count a position x outside the row is also looked for at
// x - period and x + period (period == count wraps the row); with a smaller period positions
// outside the row are missing and the weights of the present ones are renormalised.
// keepSourceAlpha gives every output pixel the source's own alpha instead of the filtered one.
// src and dst must not overlap.

// Applies the kernel: its weights, one box of its size, or its cascade. scratch holds count
// pixels in dstFormat.
void BlurRow(const void* src, void* dst, void* scratch, const TvkPixelFormat& srcFormat, const TvkPixelFormat& dstFormat,
             int count, int period, const TvkGaussKernel& kernel, bool keepSourceAlpha);

// The name the blur operations of bitmaps use for BlurRow.
inline void ConvolveLine(const void* src, void* dst, void* scratch, const TvkPixelFormat& srcFormat,
                         const TvkPixelFormat& dstFormat, int count, int period, const TvkGaussKernel& kernel,
                         bool keepSourceAlpha)
{
    BlurRow(src, dst, scratch, srcFormat, dstFormat, count, period, kernel, keepSourceAlpha);
}

// Output x weighs the positions x - (n - 1) / 2 + k with weights[k]. A smoothing kernel (sum
// above 0.00001) divides by the weight present; a kernel whose weights cancel (a derivative)
// gives the weighted sum itself.
void ConvolveRow(const void* src, void* dst, const TvkPixelFormat& srcFormat, const TvkPixelFormat& dstFormat,
                 int count, int period, int n, const float* weights, bool keepSourceAlpha);

// The mean over positions x - (width - 1) / 2 .. x - (width - 1) / 2 + width - 1, by running
// sums: a constant cost per pixel whatever the width. 8-bit sources stay in integers. A width
// below 1 counts as 1.
void BoxFilterRow(const void* src, void* dst, const TvkPixelFormat& srcFormat, const TvkPixelFormat& dstFormat,
                  int count, int period, int width, bool keepSourceAlpha);

// passes boxes whose widths add up to (width + fraction) x passes: each pass takes the rest
// over the passes left, rounded, the last one rounded at random (StochasticRound). Passes
// alternate between dst and scratch (count pixels in dstFormat) so that the last one writes dst.
void BoxCascadeRow(const void* src, void* dst, void* scratch, const TvkPixelFormat& srcFormat,
                   const TvkPixelFormat& dstFormat, int count, int period, int width, int passes, float fraction,
                   bool keepSourceAlpha);

// x rounded to an integer at random, so that the mean of the results is x: floor(x + 0.5),
// moved one step towards x with probability |x - floor(x + 0.5)|, drawn from the calling
// thread's 15-bit generator. INT_MIN for NaN, infinities and results outside int.
int StochasticRound(double x);

// dst pixel count - 1 - i = src pixel i; src and dst must not overlap.
void MirrorLine(const void* src, void* dst, const TvkPixelFormat& format, int count);

// Adds (or with subtract removes) one row to the per-column sums of a vertical box: sums holds
// channels entries per pixel, of normalised samples, colour weighted by alpha and the alpha
// itself when the format has alpha; weights[i] grows by the alpha, or by 1 without alpha.
void AccumulateRowSums(const void* src, float* sums, double* weights, int channels, int dataType, int count,
                       bool subtract);

// The same for 8-bit samples in integers: with 4 channels colour sums grow by alpha x value,
// the alpha sum and counts[i] by alpha (transparent pixels add nothing); with any other channel
// count every channel is summed plainly and counts[i] grows by 1. 64-bit, since a column of
// tens of thousands of rows overflows 32 bits.
void AccumulateRowSums8(const std::uint8_t* src, std::int64_t* sums, std::int64_t* counts, int channels, int count,
                        bool subtract);
