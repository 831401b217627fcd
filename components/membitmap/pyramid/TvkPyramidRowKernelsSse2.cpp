// The SSE2 route of the pyramid row kernels: each working pixel in one four-float vector.
#include "TvkPyramidRowImpl.h"
#include "TvkWorkingPixelSse2.h"

namespace
{
using Route = pyramidrow::PyramidRoute<workingpixel::Sse2PixelOps>;
}

// Instantiates the same PyramidRoute template as the plain route, so a change to the row logic
// there reaches both. The formats are not checked here: ReduceRow has already ensured equal counts
// of at most four, and a direct caller must do the same.
void ReduceRowSSE(const void* source, void* destination, const TvkPixelFormat& sourceFormat,
                  const TvkPixelFormat& destinationFormat, std::int32_t x0, std::int32_t w, std::int32_t X0,
                  std::int32_t n, std::int32_t F)
{
    Route::Reduce({static_cast<const std::uint8_t*>(source), static_cast<std::uint8_t*>(destination), sourceFormat,
                   destinationFormat, x0, w, X0, n, F});
}

// Relies on the checks in ExpandRow. As an example, fine column 6 draws on coarse columns 2, 3 and
// 4, and fine column 7 on 3 and 4.
void ExpandRowSSE(const void* src, void* dst, const TvkPixelFormat& srcFormat, const TvkPixelFormat& dstFormat,
                  std::int32_t srcX0, std::int32_t srcWidth, std::int32_t dstX0, std::int32_t dstWidth,
                  std::int32_t wrapWidth)
{
    Route::Expand({static_cast<const std::uint8_t*>(src), static_cast<std::uint8_t*>(dst), srcFormat, dstFormat,
                   srcX0, srcWidth, dstX0, dstWidth, wrapWidth});
}

// Because d may be the buffer of a or b, a pixel's inputs have to be read before its result is
// stored.
void LaplacianLineSSE(const void* a, const void* b, void* d, const TvkPixelFormat& formatA,
                      const TvkPixelFormat& formatB, const TvkPixelFormat& formatD, std::int32_t width,
                      bool difference)
{
    Route::Laplacian({static_cast<const std::uint8_t*>(a), static_cast<const std::uint8_t*>(b),
                      static_cast<std::uint8_t*>(d), formatA, formatB, formatD, width, difference});
}

void ConvertFloatLineSSE(const void* src, void* dst, const TvkPixelFormat& srcFormat,
                         const TvkPixelFormat& dstFormat, std::int32_t count, std::uint32_t* randomState)
{
    Route::LineStore({static_cast<const std::uint8_t*>(src), static_cast<std::uint8_t*>(dst), srcFormat, dstFormat,
                      count, randomState});
}

// Output lags input by one call: the call that brings rows 5 and 6 completes the row centred on 4,
// from rows 2 to 6.
void VerticalReduceStepSSE(bool reset, std::int32_t* ringIndex, std::int32_t* oddIndex, const void* oddRow,
                           const void* evenRow, void* out, const TvkPixelFormat& srcFormat,
                           const TvkPixelFormat& outFormat, std::int32_t count, TvkByteBuffer& scratch)
{
    pyramidrow::VerticalReduceWith<workingpixel::Sse2PixelOps>(reset, ringIndex, oddIndex, oddRow, evenRow, out,
                                                               srcFormat, outFormat, count, scratch);
}

// The call that brings coarse row 3 completes fine row 4 from coarse rows 1 to 3, and fine row 5
// from rows 2 and 3.
void VerticalExpandStepSSE(bool reset, std::int32_t* ringIndex, const void* src, void* outEven, void* outOdd,
                           const TvkPixelFormat& srcFormat, const TvkPixelFormat& outFormat, std::int32_t count,
                           TvkByteBuffer& scratch)
{
    pyramidrow::VerticalExpandWith<workingpixel::Sse2PixelOps>(reset, ringIndex, src, outEven, outOdd, srcFormat,
                                                               outFormat, count, scratch);
}
