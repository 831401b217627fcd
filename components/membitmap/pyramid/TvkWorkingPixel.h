// The working pixel of the pyramid row kernels: how samples become four floats (red, green,
// blue, alpha) and finished pixels become samples, shared by both routes; with the row
// positions and scratch sizes the kernels share.
#pragma once

#include "TvkPixelFormat.h"
#include "TvkRounding.h"
#include "TvkByteBuffer.h"

#include <cstdint>
#include <cstring>

namespace workingpixel
{
// How the load rule forms a working pixel from samples: integers times scale, and the alpha
// of pixels whose format has none.
struct SampleRule
{
    float scale;
    float defaultAlpha;
};

// Full scale of the source's own scale: 1.0 once samples are normalised or are floats.
inline float FullScaleOf(TvkPixelDataType sourceType, bool convert)
{
    if (convert)
        return 1.0f;
    return sourceType == vkpf8BitInt ? 255.0f : sourceType == vkpf16BitInt ? 65535.0f : 1.0f;
}

inline SampleRule LoadRuleOf(const TvkPixelFormat& format, bool convert)
{
    const TvkPixelDataType type = format.DataType();
    float scale = 1.0f;
    if (convert && type == vkpf8BitInt)
        scale = 1.0f / 255.0f;
    else if (convert && type == vkpf16BitInt)
        scale = 1.0f / 65535.0f;
    return {scale, FullScaleOf(type, convert)};
}

// Scratch sizes are worked out in 64 bits; one that an int32 size cannot hold is more memory
// than a row may take.
void ReserveScratch(TvkByteBuffer& buffer, std::int64_t size);

template <class Sample>
inline void StoreSample(std::uint8_t* destination, int channel, float value, float fullScale)
{
    // Saturating: NaN fails the first comparison and becomes 0.
    value = value > 0.0f ? value : 0.0f;
    value = value < fullScale ? value : fullScale;
    const auto sample = static_cast<Sample>(RoundToInt(value));
    std::memcpy(destination + sizeof(Sample) * channel, &sample, sizeof sample);
}

// Stores a finished working pixel in the destination format, each value times scale: integer
// samples saturate to the full scale, NaN giving 0; floats are stored as they are. Grey takes
// red, grey with alpha red and alpha.
[[gnu::always_inline]]
inline void StoreFinishedPixel(std::uint8_t* destination, const TvkPixelFormat& format, const float (&rgba)[4],
                               float scale)
{
    const int channels = format.NumChannels();
    const float selected[4] = {rgba[0], channels == 2 ? rgba[3] : rgba[1], rgba[2], rgba[3]};
    for (int c = 0; c < channels; ++c)
    {
        switch (format.DataType())
        {
        case vkpf8BitInt:
            StoreSample<std::uint8_t>(destination, c, selected[c] * scale, 255.0f);
            break;
        case vkpf16BitInt:
            StoreSample<std::uint16_t>(destination, c, selected[c] * scale, 65535.0f);
            break;
        default:
            std::memcpy(destination + 4 * c, &selected[c], sizeof(float));
            break;
        }
    }
}

// Position modulo a positive period, in 0..period-1.
inline std::int64_t WrapPosition(std::int64_t position, std::int64_t period)
{
    const std::int64_t remainder = position % period;
    return remainder < 0 ? remainder + period : remainder;
}
}
