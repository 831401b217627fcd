// Float images for the pyramid and blender tests: made from a function, read back as floats.
#pragma once

#include "BitmapTestSupport.h"
#include "TvkGaussianPyramid.h"

#include <cstring>
#include <functional>
#include <vector>

namespace pyramidtest
{
// A width x height float bitmap of the channel count whose sample c of pixel (x, y) is value(x, y, c).
inline TvkMemBitmap FloatImage(int width, int height, int channels, const std::function<float(int, int, int)>& value)
{
    TvkMemBitmap bitmap;
    bitmap.SetSizeAndFormat(width, height, channels, vkpf32BitFloat, false);
    std::vector<float> samples;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                samples.push_back(value(x, y, c));
    std::vector<std::uint8_t> bytes(samples.size() * 4);
    if (!bytes.empty()) // an empty vector's data() may be null, which memcpy must never get
        std::memcpy(bytes.data(), samples.data(), bytes.size());
    bitmaptest::WritePixels(bitmap, bytes);
    return bitmap;
}

// A smooth opaque RGBA image with some detail: colours in 0.1 .. 0.9.
inline TvkMemBitmap SmoothImage(int width, int height)
{
    return FloatImage(width, height, 4, [](int x, int y, int c) {
        if (c == 3)
            return 1.0f;
        return 0.5f + 0.2f * std::sin(0.21f * x + 0.7f * c) * std::cos(0.17f * y - 0.3f * c) +
               0.2f * std::sin(0.05f * (x + 2 * y));
    });
}

inline std::vector<float> FloatSamples(TvkMemBitmap& bitmap)
{
    const std::vector<std::uint8_t> bytes = bitmaptest::ReadPixels(bitmap);
    std::vector<float> samples(bytes.size() / 4);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
    return samples;
}

inline TvkMemBitmap EmptyBitmap(const TvkPixelFormat& format)
{
    TvkMemBitmap bitmap;
    bitmap.SetSizeAndFormat(0, 0, format, false);
    return bitmap;
}
}
