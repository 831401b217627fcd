// The SSE2 route of the block-resize node: one RGBA pixel per register, summed in the plain route's order.
#include "TvkBlockResizeKernels.h"

#include <emmintrin.h>

#include <cstddef>

namespace
{
void AccumulateSse2(const float* input, int inputWidth, float* accumulator, int count, float start, float step,
                    int blockWidth)
{
    for (int i = 0; i < count; ++i, accumulator += 4)
    {
        int first, end;
        BlockSpan(i, start, step, blockWidth, inputWidth, first, end);
        // The aligned load needs an accumulator that starts on a 16-byte boundary; steps of four
        // floats keep it there. Input rows may start anywhere, so their pixels are loaded
        // unaligned.
        __m128 sum = _mm_load_ps(accumulator);
        // With g = -2 and a block of 4 the span is columns 0 and 1; an empty span stores the old
        // sum back.
        for (int x = first; x < end; ++x)
            sum = _mm_add_ps(sum, _mm_loadu_ps(input + 4 * static_cast<std::size_t>(x)));
        _mm_store_ps(accumulator, sum);
    }
}

void ScaleSse2(float* accumulator, int count, float factor)
{
    const __m128 scale = _mm_set1_ps(factor);
    for (int i = 0; i < count; ++i, accumulator += 4)
        _mm_store_ps(accumulator, _mm_mul_ps(_mm_load_ps(accumulator), scale));
}
}

const TvkBlockResizeKernels& Sse2BlockResizeKernels()
{
    static const TvkBlockResizeKernels kernels{&AccumulateSse2, &ScaleSse2};
    return kernels;
}
