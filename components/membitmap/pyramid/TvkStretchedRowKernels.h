// Horizontal row kernels of the latitude-stretched pyramid filters: row loading, running box
// sums, row doubling, the stretched filter and its reduce and expand drivers, plain and SSE2.
//
// Working rows hold four floats per pixel, colour premultiplied by alpha. Taps outside a row
// are transparent. A wrap width S > 0 closes rows on themselves with period S.
#pragma once

#include "TvkByteBuffer.h"
#include "TvkPixelFormat.h"
#include "TvkPixelKind.h"

#include <emmintrin.h>

#include <array>
#include <cstdint>

// Load step: converts n source pixels into premultiplied working pixels and updates the
// statistics: minimum and maximum of red, green and blue before premultiplying (element 3 is
// left alone) and the sums of the four working channels. With convert set, integer samples
// are normalised to 0..1; pixels without alpha get the full scale of the source's scale as
// alpha. format is read only by the any-format member; float members ignore convert.
using TvkRowLoadMember = void (*)(const void* source, const TvkPixelFormat* format, int n, float* row,
                                  float* minimum, float* maximum, float* sums, bool convert);

// The plain members, one per source kind.
extern const TvkRowLoadMember LoadPremultipliedRowRGB8;
extern const TvkRowLoadMember LoadPremultipliedRowRGBA8;
extern const TvkRowLoadMember LoadPremultipliedRowRGB16;
extern const TvkRowLoadMember LoadPremultipliedRowRGBA16;
extern const TvkRowLoadMember LoadPremultipliedRowRGB32F;
extern const TvkRowLoadMember LoadPremultipliedRowRGBA32F;
extern const TvkRowLoadMember LoadPremultipliedRowMono32F;
extern const TvkRowLoadMember LoadPremultipliedRowAny;

// The members of each route in the fixed kind order; the two tables give equal results.
using TvkRowLoadTable = std::array<TvkRowLoadMember, kPixelKindCount>;
const TvkRowLoadTable& PlainRowLoadMembers();
const TvkRowLoadTable& Sse2RowLoadMembers();

// Running box sum: output k (of n) is initial plus the sum of the w source pixels centred on
// c0 + k (one more left than right when w is even), positions taken modulo S when S > 0 and
// counting as zero outside 0..a-1. With w <= 0 every output is the initial accumulator.
// Both forms give the same results.
void BoxSumRow(const float* source, float* destination, int w, int a, int c0, int n, int S, const float* initial);
void BoxSumRowSSE(const float* source, float* destination, int w, int a, int c0, int n, int S, __m128 initial);

// Row doubling: n float pixels (1 to 4 channels) into 2n RGBA32F pixels; output 2i is source
// pixel i as it is, output 2i + 1 the alpha-weighted midpoint of pixels i and i + 1, where
// pixel n is pixel 0 with wrap and transparent without. The destination format must be
// RGBA32F. The forms differ only in the last bit of odd outputs' colour.
void UpsampleRow(const void* source, void* destination, const TvkPixelFormat& sourceFormat,
                 const TvkPixelFormat& destinationFormat, int n, bool wrap);
void UpsampleRowSSE(const void* source, void* destination, const TvkPixelFormat& sourceFormat,
                    const TvkPixelFormat& destinationFormat, int n, bool wrap);

// Latitude-stretched low-pass filter of one row: passes box sums of about factor pixels each,
// on alpha-weighted colour, from sourceWidth valid pixels into outputCount outputs, output 0
// centred on source position centre; beyond a factor of 1e6 every output is the alpha-weighted
// row mean. Colours stay within the source row's range. scratch grows as needed and is kept.
// The forms differ only in the last bit of the colour after the alpha division.
void HorizontalFilterStretched(const void* source, void* destination, std::int32_t sourceChannels,
                               TvkPixelDataType sourceDataType, std::int32_t destinationChannels,
                               TvkPixelDataType destinationDataType, float factor, int passes, int sourceWidth,
                               int centre, int outputCount, int wrapWidth, TvkByteBuffer& scratch);
void HorizontalFilterStretchedSSE(const void* source, void* destination, std::int32_t sourceChannels,
                                  TvkPixelDataType sourceDataType, std::int32_t destinationChannels,
                                  TvkPixelDataType destinationDataType, float factor, int passes, int sourceWidth,
                                  int centre, int outputCount, int wrapWidth, TvkByteBuffer& scratch);

// Stretched horizontal reduce: filters the source row (columns sourceX onwards of its level)
// with three passes of 3 * stretch and keeps every second pixel, destination pixel i being
// centred on source column 2 * (destinationX + i). wrapWidth is the source level's full turn.
void ReduceRowStretched(const void* source, void* destination, const TvkPixelFormat& sourceFormat,
                        const TvkPixelFormat* destinationFormat, int sourceX, int sourceWidth, int destinationX,
                        int destinationWidth, int wrapWidth, float stretch, TvkByteBuffer& filterScratch,
                        TvkByteBuffer& filteredRow);

// Stretched horizontal expand: doubles a float row of the coarser level (wrapping when it is
// the whole turn coarseFullWidth) and filters it into the finer row, destination pixel j
// centred on finer column destinationX + j.
void ExpandRowStretched(const void* source, void* destination, const TvkPixelFormat& sourceFormat,
                        const TvkPixelFormat* destinationFormat, int sourceX, int sourceWidth, int destinationX,
                        int destinationWidth, int coarseFullWidth, float stretch, TvkByteBuffer& doubledRow,
                        TvkByteBuffer& filterScratch);
