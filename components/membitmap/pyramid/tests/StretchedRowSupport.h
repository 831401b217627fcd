// Helpers of the stretched-row tests: each kernel called on a chosen route with vectors in and out.
#pragma once

#include "LineConversionSupport.h"
#include "TvkStretchedRowKernels.h"

#include <array>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <vector>

namespace stretchedtest
{
using linetest::Route;

using Pixel = std::array<float, 4>;

// Pixel after pixel with the channels in order, the layout that Pixels turns back.
inline std::vector<float> Flatten(const std::vector<Pixel>& pixels)
{
    std::vector<float> values;
    for (const Pixel& pixel : pixels)
        values.insert(values.end(), pixel.begin(), pixel.end());
    return values;
}

// The division drops an incomplete last pixel: ten values give two pixels and the last two values
// are ignored. The copy is sized by the result, so it does not read past the values.
inline std::vector<Pixel> Pixels(const std::vector<float>& values)
{
    std::vector<Pixel> pixels(values.size() / 4);
    std::memcpy(pixels.data(), values.data(), pixels.size() * sizeof(Pixel));
    return pixels;
}

// Records of the dumps that the Python oracles read: little-endian int32 and float32.
inline void AppendInts(std::ofstream& file, std::initializer_list<std::int32_t> values)
{
    // The bytes go out in the machine's own order, which is little-endian on the x86 processors
    // these SSE2 kernels run on. The stream has to be open in binary mode.
    for (std::int32_t value : values)
        file.write(reinterpret_cast<const char*>(&value), sizeof value);
}

// Writes no count, so a reader has to learn the number of pixels elsewhere, for instance from a
// preceding AppendInts.
inline void AppendPixels(std::ofstream& file, const std::vector<Pixel>& pixels)
{
    file.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size() * sizeof(Pixel)));
}

// The destination starts at -7 in every channel, so outputs the kernel leaves alone can be
// recognised. A negative n gives an empty destination but still reaches the kernel unchanged.
inline std::vector<Pixel> BoxSum(Route route, const std::vector<Pixel>& source, int w, int a, int c0, int n, int S,
                                 const Pixel& initial)
{
    std::vector<Pixel> destination(static_cast<std::size_t>(std::max(n, 0)), Pixel{-7, -7, -7, -7});
    const auto* from = reinterpret_cast<const float*>(source.data());
    auto* to = reinterpret_cast<float*>(destination.data());
    if (route == Route::Plain)
        BoxSumRow(from, to, w, a, c0, n, S, initial.data());
    else
        BoxSumRowSSE(from, to, w, a, c0, n, S, _mm_loadu_ps(initial.data()));
    return destination;
}

inline std::vector<Pixel> Upsample(Route route, const std::vector<float>& samples, const TvkPixelFormat& format,
                                   int n, bool wrap)
{
    // Two outputs per pixel and one spare pixel behind them: n = 3 gives seven, n = -3 gives one.
    // The spare must still be -7 afterwards, or the kernel wrote too far.
    std::vector<Pixel> destination(2 * static_cast<std::size_t>(std::max(n, 0)) + 1, Pixel{-7, -7, -7, -7});
    auto* upsample = route == Route::Plain ? &UpsampleRow : &UpsampleRowSSE;
    upsample(samples.data(), destination.data(), format, TvkPixelFormat(4, vkpf32BitFloat), n, wrap);
    return destination;
}

// The filter from packed source bytes into packed destination bytes.
struct FilterCall
{
    TvkPixelFormat sourceFormat{4, vkpf32BitFloat};
    TvkPixelFormat destinationFormat{4, vkpf32BitFloat};
    float factor = 3.0f;
    int passes = 3;
    int sourceWidth = 0;
    int centre = 0;
    int outputCount = 0;
    int wrapWidth = 0;
};

// Both buffers must fit the formats and counts in the call; nothing is checked here. The scratch
// buffer belongs to the caller, who may pass it to several calls.
inline void RunFilter(Route route, const FilterCall& call, const void* source, void* destination,
                      TvkByteBuffer& scratch)
{
    auto* filter = route == Route::Plain ? &HorizontalFilterStretched : &HorizontalFilterStretchedSSE;
    filter(source, destination, call.sourceFormat.NumChannels(), call.sourceFormat.DataType(),
           call.destinationFormat.NumChannels(), call.destinationFormat.DataType(), call.factor, call.passes,
           call.sourceWidth, call.centre, call.outputCount, call.wrapWidth, scratch);
}

// An RGBA32F row through the filter into RGBA32F.
inline std::vector<Pixel> Filter(Route route, FilterCall call, const std::vector<Pixel>& source)
{
    // The call is a copy, so setting the width from the row does not touch the caller's. Both
    // formats must stay at RGBA32F, as the buffers hold 16 bytes per pixel, and outputCount must
    // not be negative.
    call.sourceWidth = static_cast<int>(source.size());
    std::vector<Pixel> destination(static_cast<std::size_t>(call.outputCount), Pixel{-7, -7, -7, -7});
    TvkByteBuffer scratch;
    RunFilter(route, call, source.data(), destination.data(), scratch);
    return destination;
}
}
