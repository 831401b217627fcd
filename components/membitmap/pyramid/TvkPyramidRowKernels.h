// The fixed-kernel row steps of the Gaussian and Laplacian pyramids: horizontal reduce and
// expand of one row, the Laplacian line, the dithered line store and the vertical reduce and
// expand steps, each in a plain and an SSE2 form.
//
// Every entry without the SSE2 suffix makes its checks, then hands the unchanged arguments to
// its SSE2 form when UseSSE2() is set. Working pixels are four floats with colour premultiplied
// by alpha; taps outside a row are transparent. Integer stores saturate, NaN giving 0.
#pragma once

#include "TbqSmartPointer.h"
#include "TvkPixelFormat.h"

#include <cstdint>

// Horizontal reduce: output i is column X0 + i of the reduced level, the alpha-weighted
// 1-4-6-4-1 mean of source columns 2 (X0 + i) - 2 .. 2 (X0 + i) + 2; the source row's first
// pixel is column x0 and it holds w pixels. With F > 0 columns are taken modulo F.
// Throws "应该有相同的通道数" for unequal channel counts and "最多 4 通道" above 4.
void ReduceRow(const void* source, void* destination, const TvkPixelFormat& sourceFormat,
               const TvkPixelFormat& destinationFormat, std::int32_t x0, std::int32_t w, std::int32_t X0,
               std::int32_t n, std::int32_t F);
void ReduceRowSSE(const void* source, void* destination, const TvkPixelFormat& sourceFormat,
                  const TvkPixelFormat& destinationFormat, std::int32_t x0, std::int32_t w, std::int32_t X0,
                  std::int32_t n, std::int32_t F);

// Horizontal expand: destination pixel i is finer column dstX0 + i; an even column 2k is the
// alpha-weighted (1, 6, 1) mean of coarse columns k - 1 .. k + 1, an odd one 2k + 1 the mean of
// k and k + 1. With wrapWidth > 0 coarse columns are taken modulo it.
// Throws "应该有相同的通道数" for unequal channel counts; above 4 the assertion "numchannels <= 4".
void ExpandRow(const void* src, void* dst, const TvkPixelFormat& srcFormat, const TvkPixelFormat& dstFormat,
               std::int32_t srcX0, std::int32_t srcWidth, std::int32_t dstX0, std::int32_t dstWidth,
               std::int32_t wrapWidth);
void ExpandRowSSE(const void* src, void* dst, const TvkPixelFormat& srcFormat, const TvkPixelFormat& dstFormat,
                  std::int32_t srcX0, std::int32_t srcWidth, std::int32_t dstX0, std::int32_t dstWidth,
                  std::int32_t wrapWidth);

// Laplacian line over width pixels: difference sets D = mid + C(A - B), sum sets
// D = B + C⁻¹(A - mid), colour by colour, with C the soft knee that maps a full-scale
// difference to half scale; D takes A's alpha. D may be the buffer of A or of B.
void LaplacianLine(const void* a, const void* b, void* d, const TvkPixelFormat& formatA,
                   const TvkPixelFormat& formatB, const TvkPixelFormat& formatD, std::int32_t width, bool difference);
void LaplacianLineSSE(const void* a, const void* b, void* d, const TvkPixelFormat& formatA,
                      const TvkPixelFormat& formatB, const TvkPixelFormat& formatD, std::int32_t width,
                      bool difference);

// Line store: count pixels from one format into another, scaled between the full scales; into
// a narrower integer type the colours get one random offset in [-0.5, 0.5] per pixel, drawn from
// the caller's Park-Miller state, which is touched only then.
void ConvertFloatLine(const void* src, void* dst, const TvkPixelFormat& srcFormat, const TvkPixelFormat& dstFormat,
                      std::int32_t count, std::uint32_t* randomState);
void ConvertFloatLineSSE(const void* src, void* dst, const TvkPixelFormat& srcFormat,
                         const TvkPixelFormat& dstFormat, std::int32_t count, std::uint32_t* randomState);

// One step of the Park-Miller generator (16807, modulus 2^31 - 1) that the line store uses.
std::uint32_t NextDitherState(std::uint32_t state);
// The state after draws steps of NextDitherState, in logarithmic time: a band of rows stored
// on its own starts where the rows above it left the generator.
std::uint32_t SkipDitherStates(std::uint32_t state, std::uint64_t draws);
// Whether the line store from srcFormat into dstFormat dithers, drawing one state per pixel.
bool LineStoreDithers(const TvkPixelFormat& srcFormat, const TvkPixelFormat& dstFormat);

// Vertical reduce step: takes the next odd and even rows of a level (null: outside it) and
// writes the row centred on the previous call's even row, weights 1, 4, 6, 4, 1. The ring of
// converted rows lives in scratch, sized by the reset call that starts a pass.
void VerticalReduceStep(bool reset, std::int32_t* ringIndex, std::int32_t* oddIndex, const void* oddRow,
                        const void* evenRow, void* out, const TvkPixelFormat& srcFormat,
                        const TvkPixelFormat& outFormat, std::int32_t count, TvkByteBuffer& scratch);
void VerticalReduceStepSSE(bool reset, std::int32_t* ringIndex, std::int32_t* oddIndex, const void* oddRow,
                           const void* evenRow, void* out, const TvkPixelFormat& srcFormat,
                           const TvkPixelFormat& outFormat, std::int32_t count, TvkByteBuffer& scratch);

// Vertical expand step: takes the next row of a coarser level and writes the finer row centred
// on the previous call's row (weights 1, 6, 1) into outEven and the one between the previous
// row and this one (1, 1) into outOdd; either may be null.
void VerticalExpandStep(bool reset, std::int32_t* ringIndex, const void* src, void* outEven, void* outOdd,
                        const TvkPixelFormat& srcFormat, const TvkPixelFormat& outFormat, std::int32_t count,
                        TvkByteBuffer& scratch);
void VerticalExpandStepSSE(bool reset, std::int32_t* ringIndex, const void* src, void* outEven, void* outOdd,
                           const TvkPixelFormat& srcFormat, const TvkPixelFormat& outFormat, std::int32_t count,
                           TvkByteBuffer& scratch);
