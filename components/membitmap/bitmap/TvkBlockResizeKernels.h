// Private to the block-resize node: the row kernels of its plain and SSE2 routes.
#pragma once

#include "TvkRounding.h"

#include <algorithm>
#include <cstdint>

// Rows are RGBA floats, four per pixel.
struct TvkBlockResizeKernels
{
    // Adds to accumulator pixel i (i < count) the input pixels max(0, g) to
    // min(inputWidth, g + blockWidth) - 1, where g = round(start + i x step) in single
    // precision, ties to even.
    void (*accumulate)(const float* input, int inputWidth, float* accumulator, int count, float start, float step,
                       int blockWidth);
    // Multiplies count accumulator pixels by factor.
    void (*scale)(float* accumulator, int count, float factor);
};

const TvkBlockResizeKernels& PlainBlockResizeKernels();
const TvkBlockResizeKernels& Sse2BlockResizeKernels();

// The input columns [first, end) that output pixel i sums; empty when the block misses the row.
inline void BlockSpan(int i, float start, float step, int blockWidth, int inputWidth, int& first, int& end)
{
    const std::int64_t g = RoundToInt(start + static_cast<float>(i) * step);
    first = static_cast<int>(std::max<std::int64_t>(g, 0));
    end = static_cast<int>(std::min<std::int64_t>(g + blockWidth, inputWidth));
}
