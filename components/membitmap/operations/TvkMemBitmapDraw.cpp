// Drawing into a bitmap: dotted or solid runs of pixels, a grey hatch, a checkerboard, and an
// image with transparency shown opaque on a checkerboard.
#include "TvkMemBitmap.h"

#include "TvkMemBitmapImpl.h"
#include "TvkMultiLevelProgress.h"

#include <cstring>

namespace
{
// An 8-bit value written as 8-bit, times 257 or times 1/255.
void Store8Bit(std::uint8_t* pixel, TvkPixelDataType type, int channel, int value)
{
    if (type == vkpf8BitInt)
        pixel[channel] = static_cast<std::uint8_t>(value);
    else if (type == vkpf16BitInt)
    {
        const auto sample = static_cast<std::uint16_t>(value * 257);
        std::memcpy(pixel + 2 * channel, &sample, sizeof sample);
    }
    else
    {
        const float sample = value * (1.0f / 255.0f);
        std::memcpy(pixel + 4 * channel, &sample, sizeof sample);
    }
}

// Floor division, so that negative offsets continue the pattern.
std::int64_t FloorDivide(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return q * b > a ? q - 1 : q;
}
}

void TvkMemBitmap::DrawLine(int x, int y, int stepX, int stepY, int colour, int count, std::uint8_t opacity)
{
    TvkBitmapAccess writing(*this, TvkBitmapAccess::Write);
    const int rgb[3] = {colour & 255, (colour >> 8) & 255, (colour >> 16) & 255};
    const TvkPixelFormat format = GetPixelFormat();
    const bool grey = format.NumChannels() <= 2;
    const std::int64_t width = GetWidth(), height = GetHeight();
    std::int64_t px = x, py = y;
    std::uint8_t* row = nullptr;
    if (stepY == 0 && py >= 0 && py < height)
        row = GetLine(y);
    for (int i = 0; i < count; ++i, px += stepX, py += stepY)
    {
        if (px < 0 || px >= width || py < 0 || py >= height)
            continue;
        if (stepY != 0)
        {
            KeepLineMapped(static_cast<int>(py));
            row = GetLine(static_cast<int>(py));
        }
        std::uint8_t* pixel = row + px * format.BytesPerPixel();
        // A grey bitmap receives red, green and blue one after the other in its one channel.
        for (int k = 0; k < 3; ++k)
        {
            const int channel = grey ? 0 : k;
            const int value = opacity == 255 ? rgb[k]
                                             : (SampleAs8Bit(pixel, format.DataType(), channel) * (255 - opacity) +
                                                rgb[k] * opacity) /
                                                   255;
            Store8Bit(pixel, format.DataType(), channel, value);
        }
    }
    writing.Close();
}

void TvkMemBitmap::HatchRect(const TvkRect& rect)
{
    TvkRect area;
    TvkRect::Intersect(area, rect, TvkRect{0, 0, GetWidth(), GetHeight()});
    if (area.IsEmpty())
        return;
    TvkBitmapAccess writing(*this, TvkBitmapAccess::Write);
    {
        TvkProgressLevelScope level(m_Progress, area.height);
        const TvkPixelFormat format = GetPixelFormat();
        const int colours = format.NumChannels() - (format.HasAlpha() ? 1 : 0);
        for (int y = area.y; y < area.y + area.height; ++y)
        {
            level.StepToItem(y - area.y);
            KeepLineMapped(y);
            std::uint8_t* line = GetLine(y);
            // Mid-grey: 32767.5 rounds to 32768 for 16-bit samples.
            for (int x = area.x + ((area.x + y + 1) & 1); x < area.x + area.width; x += 2)
                for (int c = 0; c < colours; ++c)
                    StoreNormalisedSample(line + static_cast<std::size_t>(x) * format.BytesPerPixel(), format.DataType(),
                                          c, 0.5f);
        }
    }
    writing.Close();
}

void TvkMemBitmap::FillCheckerboard(const std::uint8_t* pixel1, const std::uint8_t* pixel2, int size, int xOffset,
                                    int yOffset)
{
    if (size <= 0)
        size = 8;
    if (GetWidth() <= 0 || GetHeight() <= 0)
        return;
    TvkBitmapAccess writing(*this, TvkBitmapAccess::Write);
    {
        TvkProgressLevelScope level(m_Progress, 1);
        const std::size_t bytes = GetBytesPerPixel();
        for (int y = 0; y < GetHeight(); ++y)
        {
            KeepLineMapped(y);
            std::uint8_t* pixel = GetLine(y);
            const std::int64_t rowSquare = FloorDivide(std::int64_t{y} + yOffset, size);
            for (int x = 0; x < GetWidth(); ++x, pixel += bytes)
            {
                const bool odd = ((FloorDivide(std::int64_t{x} + xOffset, size) + rowSquare) & 1) != 0;
                std::memcpy(pixel, odd ? pixel2 : pixel1, bytes);
            }
        }
    }
    writing.Close();
}

TvkMemBitmap TvkMemBitmap::FlattenOnCheckerboard(bool eightBit, int size, int colour1, int colour2)
{
    if (!GetPixelFormat().HasAlpha())
        return *this;
    TvkMemBitmap flat;
    flat.SetSizeAndFormat(GetWidth(), GetHeight(), 3, eightBit ? vkpf8BitInt : GetPixelFormat().DataType(), false);
    std::uint8_t pixels[2][16];
    const int colours[2] = {colour1, colour2};
    for (int i = 0; i < 2; ++i)
        ColourToPixel(static_cast<std::uint8_t>(colours[i]), static_cast<std::uint8_t>(colours[i] >> 8),
                      static_cast<std::uint8_t>(colours[i] >> 16), 255, pixels[i], flat.GetPixelFormat());
    flat.FillCheckerboard(pixels[0], pixels[1], size, 0, 0);
    // The whole image: a fixed 65535 x 65535 rectangle would cut off larger ones.
    flat.BlendBitmap(*this, 0, 0, TvkRect{0, 0, GetWidth(), GetHeight()}, 255);
    return flat;
}
