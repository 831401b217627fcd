// The photometric correction of one row of pixels, in a plain and an SSE2 form.
#pragma once

#include "TvkPixelFormat.h"

struct TvkPhotometricTransform;

// Corrects count pixels of src (srcFormat) into dst (dstFormat, the same channel count): the
// transform's response table, the channel multipliers, the vignetting factor, the offset and
// the inverse response table, in this order, on red, green and blue; alpha passes unchanged.
// Integer samples are taken to 0..1 only when a table or the offset needs it or the data types
// differ. Negative results and NaN become 0; integer stores saturate at full scale.
//
// dy2 is the row's squared vertical distance from the vignetting centre and step the inverse
// radius scale, both formed by the caller; pixel x lies (x + 0.5 - centre x) x step from the
// centre horizontally. dst may be src when both formats are equal. No byte beyond the run is
// read or written. Returns the number of pixels corrected (0 for a count below 1).
int PhotometricCorrectLineX87(const void* src, void* dst, int count, const TvkPixelFormat& srcFormat,
                              const TvkPixelFormat& dstFormat, float dy2, float step, const TvkPhotometricTransform& t);

// The same four pixels at a time; the horizontal distances are advanced per group of four, so
// results may differ from the plain form in the last bit of a vignetting factor.
int PhotometricCorrectLineSSE(const void* src, void* dst, int count, const TvkPixelFormat& srcFormat,
                              const TvkPixelFormat& dstFormat, float dy2, float step, const TvkPhotometricTransform& t);
