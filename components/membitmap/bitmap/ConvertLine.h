// The one conversion of a run of pixels between any two pixel formats.
#pragma once

#include "TvkByteBuffer.h"
#include "TvkPixelFormat.h"

// Converts count packed pixels from src (srcFormat) into dst (dstFormat); src and dst do not
// overlap. Integer samples stand for 0..1; float samples are not limited to it.
//
// premultiply: the source carries straight alpha and the result is to carry colour times
// alpha. unpremultiply: the source colour is premultiplied and a destination with alpha is
// to receive straight colour. Both set cancel; premultiply without source alpha is ignored.
//
// Every pair of valid formats (1 to 4 channels, known data type) is converted; anything else
// fails an assertion. The SIMD switch is read on every call. scratch is the caller's work
// buffer (one per stream of lines, and so per thread): grown when a two-stage conversion needs
// it, never shrunk, at most 64,016 bytes. Running out of memory while growing it throws
// std::bad_alloc before anything is written to dst.
void ConvertLine(const void* src, void* dst, const TvkPixelFormat& srcFormat,
                 const TvkPixelFormat& dstFormat, int count, bool premultiply, bool unpremultiply,
                 TvkByteBuffer& scratch);
