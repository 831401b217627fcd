// TIFF sample rows: the horizontal and floating-point predictors and the byte swapping of big-endian files.
#pragma once

#include "TvkByteBuffer.h"
#include "TvkPixelFormat.h"

#include <cstdint>

// One row of width pixels of channels samples. Integers (predictor 2): decoding adds each
// sample to the one a pixel to its left, encoding subtracts from the right end back, so src
// and dst may be the same row. Floats (predictor 3): decoding only ("不支持" otherwise) turns
// the row's byte planes, most significant plane first, into floats in machine order.
void TiffPredictor(const std::uint8_t* src, std::uint8_t* dst, int channels, TvkPixelDataType dataType, int width,
                   bool encode, TvkByteBuffer& scratch);
inline void ApplyTIFFPredictor(const std::uint8_t* src, std::uint8_t* dst, int channels, TvkPixelDataType dataType,
                               int width, bool encode, TvkByteBuffer& scratch)
{
    TiffPredictor(src, dst, channels, dataType, width, encode, scratch);
}

// Reverses the bytes of each 16 or 32-bit sample of width x channels samples; 8-bit
// samples are copied unless src and dst are the same row.
void SwapSampleBytes(const std::uint8_t* src, std::uint8_t* dst, int width, TvkPixelDataType dataType, int channels);
