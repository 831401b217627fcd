// The pipeline node that resizes rows by block averaging, or by repeating rows and columns when enlarging.
#pragma once

#include "TvkBitmapStreamer.h"

struct TvkBlockResizeKernels;

// Takes RGBA float rows premultiplied by alpha. Each output pixel of a reduction is the mean
// of the block of source pixels that starts half a block before the source pixel nearest to
// the output pixel's centre; rows between blocks are never read. An enlargement repeats the
// nearest source row and column.
class TvkBlockResizeBitmapStreamer : public TvkBitmapStreamer
{
public:
    TvkBlockResizeBitmapStreamer() = default;

    // Factors are output size / input size, both above 0. Blocks are max(1, floor(1 / factor))
    // pixels, limited to maxBlockWidth / maxBlockHeight when those are above 0.
    void SetResizeFactors(float horizontal, float vertical, int maxBlockWidth, int maxBlockHeight);

    TvkRect GetRequiredInputRect() override;
    void GetInputPixelFormat(TvkPixelFormat& format, bool& premultiplied) override;
    void ProcessLine(int input, const std::uint8_t* row, const TvkPixelFormat& format, bool premultiplied, int y,
                     int& next) override;
    // Sizes the accumulator and picks the plain or SSE2 kernels for this run.
    void Begin() override;

private:
    void StartOutputRow(int row);

    float m_HorzFactor = 1.0f;
    float m_HorzReciprocal = 1.0f;
    float m_VertFactor = 1.0f;
    float m_VertReciprocal = 1.0f;
    int m_BlockWidth = 1;
    int m_BlockHeight = 1;
    // RGBA floats per output pixel, used from a 16-byte boundary; grows only.
    TvkByteBuffer m_AccumulatorBuffer;
    float* m_Accumulator = nullptr;
    int m_NextRequiredSourceLine = 0;
    int m_LastBlockLine = 0;
    int m_OutputRow = 0;
    const TvkBlockResizeKernels* m_Kernels = nullptr;
};
