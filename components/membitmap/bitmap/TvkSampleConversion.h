// Conversions of runs of samples, or single samples, between 8-bit, 16-bit and float samples.
#pragma once

#include "TvkPixelFormat.h"

#include <cstdint>

// One table rules every routine, so a sample gets the same value whichever converts it:
// 8 -> 16 is v x 257; 8 -> float is v x (float)(1/255); 16 -> 8 is (v - (v >> 8) + 128) >> 8,
// and 16-bit samples reach float through that 8-bit value; float -> integer gives 0 at or
// below 0 and for NaN, full scale at or above 1, else v x full scale rounded to a float and
// then to the nearest integer, ties to even. Runs convert count samples, the single forms
// sample sourceIndex into sample destinationIndex; the by-type forms read only the data type
// of the format (anything but 16-bit and float counts as 8-bit).

void CopySamples(const std::uint8_t* source, std::uint8_t* destination, int count);
void ConvertSamples8To16(const std::uint8_t* source, std::uint16_t* destination, int count);
void ConvertSamples8ToFloat(const std::uint8_t* source, float* destination, int count);
void ConvertSamples8To(const std::uint8_t* source, void* destination, int count, const TvkPixelFormat& format);

void ConvertSamples16To8(const std::uint16_t* source, std::uint8_t* destination, int count);
void CopySamples16(const std::uint16_t* source, std::uint16_t* destination, int count);
void ConvertSamples16ToFloat(const std::uint16_t* source, float* destination, int count);
void ConvertSamples16To(const std::uint16_t* source, void* destination, int count, const TvkPixelFormat& format);

void ConvertSamplesFloatTo8(const float* source, std::uint8_t* destination, int count);
void ConvertSampleFloatTo8(const float* source, int sourceIndex, std::uint8_t* destination, int destinationIndex);
void ConvertSamplesFloatTo16(const float* source, std::uint16_t* destination, int count);
void ConvertSampleFloatTo16(const float* source, int sourceIndex, std::uint16_t* destination,
                            int destinationIndex);
void CopySamplesFloat(const float* source, float* destination, int count);
void ConvertSamplesFloatTo(const float* source, void* destination, int count, const TvkPixelFormat& format);
void ConvertSampleFloatTo(const float* source, int sourceIndex, void* destination, int destinationIndex,
                          const TvkPixelFormat& format);
