// How far the plain and SSE2 results of one conversion may differ; shared by tests and the fuzz target.
#pragma once

#include "ConvertLineImpl.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace linecompare
{
inline float FloatAt(const std::uint8_t* bytes, std::size_t index)
{
    float value;
    std::memcpy(&value, bytes + 4 * index, 4);
    return value;
}

inline double SampleValue(const TvkPixelFormat& format, const std::uint8_t* bytes, std::size_t index)
{
    switch (format.DataType())
    {
    case vkpf8BitInt:
        return bytes[index];
    case vkpf16BitInt:
    {
        std::uint16_t value;
        std::memcpy(&value, bytes + 2 * index, 2);
        return value;
    }
    default:
        return FloatAt(bytes, index);
    }
}

inline bool SameBits(float a, float b)
{
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, 4) == 0;
}

// Equal numbers (zero of either sign) or both NaN.
inline bool SameValue(float a, float b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

inline bool WithinOneUlp(float a, float b)
{
    if (SameValue(a, b))
        return true;
    if (!std::isfinite(a) || !std::isfinite(b) || std::signbit(a) != std::signbit(b))
        return false;
    std::int32_t ia, ib;
    std::memcpy(&ia, &a, 4);
    std::memcpy(&ib, &b, 4);
    return std::llabs(static_cast<long long>(ia) - ib) <= 1;
}

// Checks plain against SSE2 output of one ConvertLine call. intermediate holds the source
// expanded to RGBA32F with the premultiply option the call really applies (none when both
// options are set); the routes agree on it exactly.
// Alpha and every sample outside the two rules below must be equal (the sign of a zero may
// differ where the plain route multiplies by a zero alpha and SSE2 writes the zero pixel). Unpremultiplied colour
// may differ by one integer step or one float ulp (reciprocal against division); for samples
// outside 0..1 or a denormal alpha it may differ freely, and so may flattened colour outside
// 0..1, as the plain route multiplies before clamping and does not zero alpha <= 0. Returns "" or the first disagreement.
inline std::string CompareRoutes(const float* intermediate, const TvkPixelFormat& srcFormat,
                                 const TvkPixelFormat& dstFormat, int count, bool premultiply, bool unpremultiply,
                                 const std::uint8_t* plain, const std::uint8_t* sse2)
{
    if (!srcFormat.HasAlpha())
        premultiply = false;
    else if (premultiply && unpremultiply)
        premultiply = unpremultiply = false;
    const int channels = dstFormat.NumChannels();
    const bool dstHasAlpha = dstFormat.HasAlpha();
    const bool isFloat = dstFormat.DataType() == vkpf32BitFloat;
    for (int pixel = 0; pixel < count; ++pixel)
    {
        const float* rgba = intermediate + 4 * pixel;
        bool inRange = true;
        for (int i = 0; i < 4; ++i)
            inRange = inRange && rgba[i] >= 0.0f && rgba[i] <= 1.0f;
        const float alpha = rgba[3];
        const bool unpremultiplied = unpremultiply && dstHasAlpha && alpha > 0.0f && alpha < kOpaqueAlpha;
        const bool flattened = !dstHasAlpha && !unpremultiply;
        // A denormal alpha has no finite single-precision reciprocal.
        const bool regular = inRange && std::isfinite(1.0f / alpha);
        for (int channel = 0; channel < channels; ++channel)
        {
            const bool colour = !(dstHasAlpha && channel == channels - 1);
            const std::size_t index = static_cast<std::size_t>(pixel) * channels + channel;
            const bool free = colour && ((unpremultiplied && !regular) || (flattened && !inRange));
            const bool loose = colour && unpremultiplied && regular;
            if (free)
                continue;
            bool agree;
            if (isFloat)
            {
                const float a = FloatAt(plain, index), b = FloatAt(sse2, index);
                agree = loose ? WithinOneUlp(a, b) : SameValue(a, b);
            }
            else
            {
                const double difference =
                    std::fabs(SampleValue(dstFormat, plain, index) - SampleValue(dstFormat, sse2, index));
                agree = difference <= (loose ? 1.0 : 0.0);
            }
            if (!agree)
                return "pixel " + std::to_string(pixel) + " channel " + std::to_string(channel) + ": plain " +
                       std::to_string(SampleValue(dstFormat, plain, index)) + ", SSE2 " +
                       std::to_string(SampleValue(dstFormat, sse2, index));
        }
    }
    return {};
}
}
