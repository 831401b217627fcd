// Private to the Gauss expand node: its row kernels on RGBA float rows premultiplied by alpha,
// in a plain and an SSE2 route that give the same sums.
#pragma once

#include <cstdint>

struct TvkGaussExpandKernels
{
    // dst[k] = src[F - 1 - 2 x0 - k] where that lies in 0 .. width - 1, else 0: the row of
    // columns x0 .. x0 + width - 1 reflected about the middle of a full width F.
    void (*reflect)(const float* src, float* dst, int x0, int width, int fullWidth);
    // a = (r2 + 6 r1 + r0) / 8 and b = (r1 + r0) / 2 over n pixels.
    void (*expandVertical)(const float* r2, const float* r1, const float* r0, float* a, float* b, int n);
    // n finer pixels from coarse pixels c, c[0] being the column left of the first output when
    // that is even (odd false), or the column under it when it is odd.
    void (*expandHorizontal)(const float* c, float* out, int n, bool odd);
    // The latitude-widened expand: row c of n coarse pixels from coarse column x0 (the whole
    // turn F when n = F) into m finer pixels from finer column ox, widened by stretch.
    // scratch holds 16 x (4 n + 2 m) + 16 bytes.
    void (*stretchedExpand)(const float* c, float* out, int x0, int n, int ox, int m, int fullWidth, float stretch,
                            float* scratch);
};

const TvkGaussExpandKernels& PlainGaussExpandKernels();
const TvkGaussExpandKernels& Sse2GaussExpandKernels();

// The blur of the stretched expand over one row of RGBA floats: passes box sums whose widths
// share x times passes; whole turns of a wrapping row (wrap > 0) count as its one-turn sum
// each; beyond x = 1e6 every output is the one-turn (or whole-row) mean. Colour is clamped to
// 0 .. 1e20 (-1e20 .. 1e20 when the row has negative colour), alpha to 0 .. 1. scratch holds
// 32 x max(length, m) bytes, 16-byte aligned.
void StretchedBlurLine(const float* input, float* output, float x, int passes, int length, int offset, int m,
                       int wrap, float* scratch, bool sse2);
