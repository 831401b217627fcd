// Helpers of the sampler tests: source bitmaps from sample values and one sampled pixel as values.
#pragma once

#include "BitmapTestSupport.h"
#include "LineConversionSupport.h"
#include "TvkInterpolator.h"
#include "TvkSampleFetch.h"
#include "TvkSampler.h"

#include <array>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace samplertest
{
// A width x height bitmap of the format whose samples are the values, row by row.
inline void Fill(TvkMemBitmap& bitmap, const TvkPixelFormat& format, int width, int height,
                 const std::vector<double>& samples)
{
    bitmap.SetSizeAndFormat(width, height, format, false);
    bitmaptest::WritePixels(bitmap, linetest::Pack(format, samples));
}

// Every pixel the same colour.
inline void FillUniform(TvkMemBitmap& bitmap, const TvkPixelFormat& format, int width, int height,
                        const std::vector<double>& pixel)
{
    std::vector<double> samples;
    for (int i = 0; i < width * height; ++i)
        samples.insert(samples.end(), pixel.begin(), pixel.end());
    Fill(bitmap, format, width, height, samples);
}

struct Window
{
    float x = 0.0f;
    float y = 0.0f;
    float radius = 2.0f;
    float distanceScale = 0.5f;
};

// The destination pixel, as values, that the SSE2 member of the formats' kinds writes.
inline std::vector<double> Sample(const TvkInterpolator& interpolator, TvkMemBitmap& source, const Window& at,
                                  const TvkPixelFormat& destinationFormat)
{
    const TvkPixelFormat sourceFormat = source.GetPixelFormat();
    const TvkSamplerMember member =
        SelectSampler(TvkSamplerRoute::Sse2, KindOf(sourceFormat), KindOf(destinationFormat));
    std::vector<std::uint8_t> pixel(destinationFormat.BytesPerPixel());
    source.BeginRead();
    member(interpolator, source, sourceFormat, at.x, at.y, at.radius, at.distanceScale, pixel.data(),
           destinationFormat);
    source.EndRead();
    return linetest::Unpack(destinationFormat, pixel);
}

// Fills the 16 bytes after every row's last pixel with 0xFF (fill 0) or float NaNs (fill 1).
inline void PoisonRowSlack(TvkMemBitmap& source, int fill)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    source.BeginWrite();
    for (int y = 0; y < source.GetHeight(); ++y)
    {
        std::uint8_t* slack = source.GetLine(y) + bitmaptest::RowBytes(source);
        for (int i = 0; i < 16; i += 4)
        {
            if (fill == 0)
                std::memset(slack + i, 0xFF, 4);
            else
                std::memcpy(slack + i, &nan, 4);
        }
    }
    source.EndWrite();
}

inline constexpr TvkSamplerRoute kSamplerRoutes[] = {TvkSamplerRoute::Sse2, TvkSamplerRoute::Plain};

// Names the instances of a test parameterised by route.
struct SamplerRouteName
{
    template <class ParamInfo>
    std::string operator()(const ParamInfo& info) const
    {
        return info.param == TvkSamplerRoute::Plain ? "Plain" : "Sse2";
    }
};

inline TvkInterpolator InterpolatorOf(int kind, bool clamp = false)
{
    TvkInterpolator interpolator;
    interpolator.SetKind(kind, clamp);
    return interpolator;
}

// What an SSE2 fetcher returns.
inline std::array<float, 4> Fetch(bool bilinear, TvkMemBitmap& source, float x, float y, bool normalise)
{
    const TvkPixelFormat format = source.GetPixelFormat();
    const TvkFetcherTable& table = Sse2FetcherTable();
    const int kind = static_cast<int>(KindOf(format));
    alignas(16) std::array<float, 4> out{};
    source.BeginRead();
    (bilinear ? table.bilinear : table.nearest)[kind](out.data(), source, format, x, y, normalise);
    source.EndRead();
    return out;
}
}
