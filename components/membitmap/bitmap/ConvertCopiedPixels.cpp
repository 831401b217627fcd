// The pixel conversion of bitmap copies between formats: byte RGB(A) shortcuts, grey floats and the general rule.
#include "ConvertCopiedPixels.h"

#include "TvkMemBitmapImpl.h"

#include <cstring>

namespace
{
// Bounds the shortcuts: a format that passes has three or four one-byte channels, so a pixel fits
// the four-byte buffer in CopyByteColour.
bool IsByteColour(const TvkPixelFormat& format)
{
    return format == pf24bit || format == pf32bit;
}

void CopyByteColour(const std::uint8_t* source, std::uint8_t* destination, int sourceChannels,
                    int destinationChannels, int count)
{
    for (int i = 0; i < count; ++i, source += sourceChannels, destination += destinationChannels)
    {
        // Set afresh for each pixel, so a three-byte source leaves the 255 in place: 10, 20, 30
        // becomes 10, 20, 30, 255.
        std::uint8_t pixel[4] = {0, 0, 0, 255};
        std::memcpy(pixel, source, sourceChannels);
        std::memcpy(destination, pixel, destinationChannels);
    }
}

void ByteColourToGrey(const std::uint8_t* source, std::uint8_t* destination, int sourceChannels, int count)
{
    for (int i = 0; i < count; ++i, source += sourceChannels)
    {
        // The bytes add up as int, so the sum can't wrap; 255 three times gives 765 and exactly
        // 1.0. A fourth source byte is skipped unread.
        const float grey = static_cast<float>(source[0] + source[1] + source[2]) / 765.0f;
        std::memcpy(destination + 4 * i, &grey, sizeof grey);
    }
}

void GreyToByteColour(const std::uint8_t* source, std::uint8_t* destination, int destinationChannels, int count)
{
    for (int i = 0; i < count; ++i, destination += destinationChannels)
    {
        float value;
        // Copied bytewise because the row pointer carries no promise of float alignment.
        std::memcpy(&value, source + 4 * i, sizeof value);
        const float t = value * 255.0f + 0.5f;
        // The negated test also catches NaN, and both limits are checked before the cast, which is
        // undefined for values a byte can't hold. A value of 0.5 gives t = 128.0 and stores 128.
        const std::uint8_t byte = !(t > 0.0f) ? 0 : (t >= 255.0f ? 255 : static_cast<std::uint8_t>(t));
        destination[0] = destination[1] = destination[2] = byte;
        if (destinationChannels == 4)
            destination[3] = 255;
    }
}

void ConvertGenerally(const std::uint8_t* source, std::uint8_t* destination, const TvkPixelFormat& from,
                      const TvkPixelFormat& to, int count)
{
    const int sourceChannels = from.NumChannels(), destinationChannels = to.NumChannels();
    const TvkPixelDataType sourceType = from.DataType(), destinationType = to.DataType();
    for (int i = 0; i < count; ++i, source += from.BytesPerPixel(), destination += to.BytesPerPixel())
    {
        float rgba[4];
        rgba[0] = NormalisedSample(source, sourceType, 0);
        rgba[1] = sourceChannels >= 3 ? NormalisedSample(source, sourceType, 1) : rgba[0];
        rgba[2] = sourceChannels >= 3 ? NormalisedSample(source, sourceType, 2) : rgba[0];
        rgba[3] = from.HasAlpha() ? NormalisedSample(source, sourceType, sourceChannels - 1) : 1.0f;
        // Must precede the clamp: colour 2.0 with alpha 0.5 gives 1.0 here, but clamping first
        // would give 0.5.
        if (!to.HasAlpha() && rgba[3] != 1.0f)
            for (int c = 0; c < 3; ++c)
                rgba[c] *= rgba[3];
        if (destinationType != vkpf32BitFloat)
            for (float& value : rgba)
                value = ClampToUnit(value);
        // The mean uses colours already clamped for integer types, so 3, 0, 0 stores one third
        // there but 1.0 in a float destination.
        if (destinationChannels <= 2)
            StoreNormalisedSample(destination, destinationType, 0, (rgba[0] + rgba[1] + rgba[2]) / 3.0f);
        else
            for (int c = 0; c < 3; ++c)
                StoreNormalisedSample(destination, destinationType, c, rgba[c]);
        // Alpha sits in the last channel: index 1 after grey, index 3 after colour.
        if (to.HasAlpha())
            StoreNormalisedSample(destination, destinationType, destinationChannels - 1, rgba[3]);
    }
}
}

void ConvertCopiedPixels(const std::uint8_t* source, std::uint8_t* destination, const TvkPixelFormat& sourceFormat,
                         const TvkPixelFormat& destinationFormat, int count)
{
    // The shortcuts are not mere speedups: they ignore source alpha, whereas ConvertGenerally
    // would darken a half-transparent pf32bit pixel on its way to pf24bit.
    if (IsByteColour(sourceFormat) && IsByteColour(destinationFormat))
        CopyByteColour(source, destination, sourceFormat.NumChannels(), destinationFormat.NumChannels(), count);
    else if (destinationFormat == pfFloat && IsByteColour(sourceFormat))
        ByteColourToGrey(source, destination, sourceFormat.NumChannels(), count);
    else if (sourceFormat == pfFloat && IsByteColour(destinationFormat))
        GreyToByteColour(source, destination, destinationFormat.NumChannels(), count);
    else
        ConvertGenerally(source, destination, sourceFormat, destinationFormat, count);
}
