// Private to the bitmap operations: shared failure texts and a bracket that closes itself when an exception passes.
#pragma once

#include "TvkMemBitmap.h"

#include <cstdint>
#include <cstring>

// "位图是平铺", "位图不是平铺", "位图尺寸不能为负数!" and "位图尺寸太大", translated.
[[noreturn]] void ThrowBitmapIsTiled();
[[noreturn]] void ThrowBitmapNotTiled();
[[noreturn]] void ThrowNegativeBitmapSize();
[[noreturn]] void ThrowBitmapSizeTooLarge();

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
    switch (type)
    {
    case vkpf8BitInt:
        return static_cast<float>(pixel[channel]) * (1.0f / 255.0f);
    case vkpf16BitInt:
    {
        std::uint16_t sample;
        std::memcpy(&sample, pixel + 2 * channel, sizeof sample);
        return static_cast<float>(sample) * (1.0f / 65535.0f);
    }
    default:
    {
        float sample;
        std::memcpy(&sample, pixel + 4 * channel, sizeof sample);
        return sample;
    }
    }
}
