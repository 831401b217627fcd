// Feeds arbitrary pixels, formats, kinds, positions, radii and scales to the samplers of both
// routes: each must write exactly its destination pixel, and zeros wherever the position lies far
// outside. Inputs shaped as the callers shape them (float samples in 0..1, distance scale
// 1 / radius) must also give pixels of the two routes within the route tests' bounds.
#include "SamplerRouteRules.h"
#include "TvkInterpolator.h"
#include "TvkMemBitmap.h"
#include "TvkSampler.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr std::uint8_t kUntouched = 0xA5;
constexpr std::size_t kHeaderBytes = 21;

TvkPixelFormat FormatFrom(std::uint8_t code)
{
    return {code % 4 + 1, static_cast<TvkPixelDataType>(code / 4 % 3)};
}

float FloatAt(const std::uint8_t* data)
{
    float value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "SamplerFuzzer: %s\n", what);
    __builtin_trap();
}

// The pixels repeat the input's bytes from its start; every float is replaced by a finite one,
// or, for unitFloats, by its fraction in 0..1 cut to a multiple of 1/65536: a denormal alpha,
// or a weight sum made of one, has no finite reciprocal, where the routes' division and
// reciprocal part ways.
void FillSource(TvkMemBitmap& source, const std::uint8_t* bytes, std::size_t count, bool unitFloats)
{
    if (source.IsEmpty())
        return;
    source.BeginWrite();
    const std::size_t rowBytes = static_cast<std::size_t>(source.GetWidth()) * source.GetBytesPerPixel();
    std::size_t next = 0;
    for (int y = 0; y < source.GetHeight(); ++y)
    {
        std::uint8_t* row = source.GetLine(y);
        for (std::size_t i = 0; i < rowBytes; ++i)
            row[i] = count ? bytes[next++ % count] : 0;
        if (source.GetPixelFormat().DataType() == vkpf32BitFloat)
            for (std::size_t i = 0; i < rowBytes; i += 4)
            {
                float value = std::isfinite(FloatAt(row + i)) ? FloatAt(row + i) : 0.5f;
                if (unitFloats)
                    value = std::floor((value - std::floor(value)) * 65536.0f) / 65536.0f;
                std::memcpy(row + i, &value, sizeof value);
            }
    }
    source.EndWrite();
}
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < kHeaderBytes)
        return 0;
    const TvkPixelFormat sourceFormat = FormatFrom(data[0]);
    const TvkPixelFormat destinationFormat = FormatFrom(data[1]);
    const int kind = data[2] % 8;
    const int width = data[3] % 9;
    const int height = data[4] % 9;
    const float x = FloatAt(data + 5);
    const float y = FloatAt(data + 9);
    float radius = FloatAt(data + 13);
    // Bit 4 of the kind byte asks for inputs as the callers give them.
    const bool asCallersGive = (data[2] & 16) != 0;
    // Finite radii beyond a million only cost time: the offsets before the image are walked by addition.
    if (std::isfinite(radius) && std::fabs(radius) > 1e6f)
        radius = std::copysign(1e6f, radius);
    const float distanceScale = asCallersGive ? 1.0f / radius : FloatAt(data + 17);

    TvkMemBitmap source;
    source.SetSizeAndFormat(width, height, sourceFormat, false);
    FillSource(source, data + kHeaderBytes, size - kHeaderBytes, asCallersGive);
    TvkInterpolator interpolator;
    interpolator.SetKind(kind, (data[2] & 8) != 0);

    const std::size_t pixelBytes = destinationFormat.BytesPerPixel();
    const bool farOutside = !(std::fabs(x) < 1e8f) || !(std::fabs(y) < 1e8f);
    std::vector<std::uint8_t> destinations[2];
    for (const TvkSamplerRoute route : {TvkSamplerRoute::Plain, TvkSamplerRoute::Sse2})
    {
        std::vector<std::uint8_t>& destination = destinations[route == TvkSamplerRoute::Sse2];
        destination.assign(pixelBytes + 32, kUntouched);
        std::uint8_t* pixel = destination.data() + 16;
        const TvkSamplerMember member = SelectSampler(route, KindOf(sourceFormat), KindOf(destinationFormat));
        source.BeginRead();
        member(interpolator, source, sourceFormat, x, y, radius, distanceScale, pixel, destinationFormat);
        source.EndRead();
        for (std::size_t i = 0; i < destination.size(); ++i)
            if ((i < 16 || i >= 16 + pixelBytes) && destination[i] != kUntouched)
                Fail("a byte outside the destination pixel was written");
        if (farOutside)
            for (std::size_t i = 0; i < pixelBytes; ++i)
                if (pixel[i] != 0)
                    Fail("a position far outside the source gave a pixel that is not zero");
    }
    if (asCallersGive)
    {
        const samplerrules::Sampled sampled{sourceFormat, destinationFormat, kind, radius,
                                            samplerrules::WindowInside(x, y, radius, width, height)};
        const std::string fault =
            samplerrules::ComparePixels(sampled, destinations[0].data() + 16, destinations[1].data() + 16);
        if (!fault.empty())
            Fail(("the routes differ: " + fault).c_str());
    }
    return 0;
}
