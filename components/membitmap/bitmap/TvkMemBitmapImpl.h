// Private to the bitmap operations: shared failure texts and a bracket that closes itself when an exception passes.
#pragma once

#include "TvkMemBitmap.h"
#include "TvkPixelKind.h"
#include "TvkRounding.h"

#include <cstdint>
#include <cstring>

// "位图是平铺", "位图不是平铺", "位图尺寸不能为负数!", "位图尺寸太大" and "通道数应该是相同的!",
// translated.
[[noreturn]] void ThrowBitmapIsTiled();
[[noreturn]] void ThrowBitmapNotTiled();
[[noreturn]] void ThrowNegativeBitmapSize();
[[noreturn]] void ThrowBitmapSizeTooLarge();
[[noreturn]] void ThrowChannelCountsDiffer();

// Opens a read or write bracket. Close ends it on the normal path, where a failure of the
// End may propagate; the destructor ends a bracket still open and swallows such failures,
// because it runs while another exception unwinds.
class TvkBitmapAccess
{
public:
    enum Kind
    {
        Read,
        Write,
    };

    TvkBitmapAccess(TvkMemBitmap& bitmap, Kind kind) : m_Bitmap(bitmap), m_Kind(kind)
    {
        if (kind == Write)
            bitmap.BeginWrite();
        else
            bitmap.BeginRead();
        m_Open = true;
    }
    TvkBitmapAccess(const TvkBitmapAccess&) = delete;
    TvkBitmapAccess& operator=(const TvkBitmapAccess&) = delete;
    ~TvkBitmapAccess()
    {
        if (!m_Open)
            return;
        try
        {
            Close();
        }
        catch (...)
        {
        }
    }

    void Close()
    {
        if (!m_Open)
            return;
        m_Open = false;
        if (m_Kind == Write)
            m_Bitmap.EndWrite();
        else
            m_Bitmap.EndRead();
    }

private:
    TvkMemBitmap& m_Bitmap;
    Kind m_Kind;
    bool m_Open = false;
};

// The layout rule: tiles of side tileWidth when 0 < tileWidth <= width, else whole rows.
inline int EffectiveTileWidth(int tileWidth, int width)
{
    return tileWidth > 0 && tileWidth <= width ? tileWidth : width;
}

inline int TilesPerRow(int tileWidth, int width)
{
    return tileWidth <= 0 || width <= 0 ? 1 : (width - 1) / tileWidth + 1;
}

// A sample as a value of 0..1: integers times the single-precision 1/255 or 1/65535, floats as stored.
inline float NormalisedSample(const std::uint8_t* pixel, TvkPixelDataType type, int channel)
{
    const float scale = type == vkpf8BitInt ? 1.0f / 255.0f : type == vkpf16BitInt ? 1.0f / 65535.0f : 1.0f;
    return SampleAsFloat(pixel, type, channel) * scale;
}

inline float ClampToUnit(float value)
{
    value = value > 0.0f ? value : 0.0f; // NaN fails the test and becomes 0
    return value < 1.0f ? value : 1.0f;
}

// A value of 0..1 stored as a sample: integers clamped to 0..1 and rounded ties to even,
// floats as they are.
inline void StoreNormalisedSample(std::uint8_t* pixel, TvkPixelDataType type, int channel, float value)
{
    switch (type)
    {
    case vkpf8BitInt:
        pixel[channel] = static_cast<std::uint8_t>(RoundToInt(ClampToUnit(value) * 255.0f));
        break;
    case vkpf16BitInt:
    {
        const auto sample = static_cast<std::uint16_t>(RoundToInt(ClampToUnit(value) * 65535.0f));
        std::memcpy(pixel + 2 * channel, &sample, sizeof sample);
        break;
    }
    default:
        std::memcpy(pixel + 4 * channel, &value, sizeof value);
        break;
    }
}

// The normalised alpha of a pixel, 1 for formats without alpha.
inline float NormalisedAlpha(const std::uint8_t* pixel, const TvkPixelFormat& format)
{
    return format.HasAlpha() ? NormalisedSample(pixel, format.DataType(), format.NumChannels() - 1) : 1.0f;
}

// A sample as the 8-bit value it is shown with: 16-bit v as (v - (v >> 8) + 128) >> 8, floats
// times 255 rounded and limited to 0..255 (NaN as 0).
inline int SampleAs8Bit(const std::uint8_t* pixel, TvkPixelDataType type, int channel)
{
    const float v = SampleAsFloat(pixel, type, channel);
    if (type == vkpf8BitInt)
        return static_cast<int>(v);
    if (type == vkpf16BitInt)
    {
        const int sample = static_cast<int>(v);
        return (sample - (sample >> 8) + 128) >> 8;
    }
    if (v >= 1.0f)
        return 255;
    return v > 0.0f ? RoundToInt(v * 255.0f) : 0;
}

// The channels that are not alpha.
inline int ColourChannelCount(const TvkPixelFormat& format)
{
    return format.NumChannels() - (format.HasAlpha() ? 1 : 0);
}

// pf24bit and pf32bit, the formats that composite and compare in integers.
inline bool IsByteRGB(const TvkPixelFormat& format)
{
    return format == pf24bit || format == pf32bit;
}
