// Clearing and filling bitmaps: zero bytes, colour and alpha in a rectangle, and the placeholder image.
#include "TvkMemBitmap.h"

#include "TvkMemBitmapImpl.h"
#include "TvkMultiLevelProgress.h"
#include "TvkRounding.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// floor(v x 255 + 0.5) saturated to a byte, NaN giving 0.
std::uint8_t ByteOf(float value)
{
    // A half goes upward here, so a scaled 126.5 gives 127, while SaturatedSample would round it
    // to the even 126.
    const float scaled = std::floor(value * 255.0f + 0.5f);
    if (!(scaled > 0.0f))
        return 0;
    // Saturating before the cast matters, because converting a float outside the byte range is
    // undefined.
    return scaled >= 255.0f ? 255 : static_cast<std::uint8_t>(scaled);
}

// value x full scale rounded ties to even, saturated, NaN giving 0.
int SaturatedSample(float value, float fullScale)
{
    const float scaled = value * fullScale;
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= fullScale ? static_cast<int>(fullScale) : RoundToInt(scaled);
}

// The bytes one channel receives, and which channels receive them.
struct TvkFillPixel
{
    // Room for four channels of four bytes, the widest pixel; channel c starts at c times the
    // sample size.
    std::uint8_t bytes[16];
    bool selected[4];
};

// Builds one finished pixel in the target format, so that FillPixels only has to copy bytes.
// Channels that are not selected get a value too, but it is never written.
TvkFillPixel MakeFillPixel(const TvkPixelFormat& format, const float (&rgba)[4], bool setColour, bool setAlpha)
{
    TvkFillPixel fill{};
    const int channels = format.NumChannels();
    for (int c = 0; c < channels; ++c)
    {
        // Alpha is the last channel whatever the count, so in a two-channel format with alpha,
        // channel 1 takes rgba[3] and not rgba[1].
        const bool isAlpha = format.HasAlpha() && c == channels - 1;
        fill.selected[c] = isAlpha ? setAlpha : setColour;
        const float value = isAlpha ? rgba[3] : rgba[c];
        switch (format.DataType())
        {
        case vkpf8BitInt:
            fill.bytes[c] = static_cast<std::uint8_t>(SaturatedSample(value, 255.0f));
            break;
        case vkpf16BitInt:
        {
            // A value of 0.5 scales to 32767.5 and rounds to the even 32768.
            const auto sample = static_cast<std::uint16_t>(SaturatedSample(value, 65535.0f));
            std::memcpy(fill.bytes + 2 * c, &sample, sizeof sample);
            break;
        }
        // The remaining formats store the float as it is, neither scaled nor clamped, so values
        // outside 0 to 1 survive.
        default:
            std::memcpy(fill.bytes + 4 * c, &value, sizeof value);
            break;
        }
    }
    return fill;
}

// Writes the selected channels of count pixels; the others keep their bytes.
void FillPixels(std::uint8_t* pixels, int count, const TvkPixelFormat& format, const TvkFillPixel& fill)
{
    const int channels = format.NumChannels();
    const int sampleBytes = format.BytesPerSample();
    const int pixelBytes = format.BytesPerPixel();
    // With every channel selected, whole pixels can be copied; otherwise the loop below goes
    // channel by channel to leave the others intact.
    if (std::all_of(fill.selected, fill.selected + channels, [](bool s) { return s; }))
    {
        for (int x = 0; x < count; ++x)
            std::memcpy(pixels + static_cast<std::size_t>(x) * pixelBytes, fill.bytes, pixelBytes);
        return;
    }
    for (int x = 0; x < count; ++x)
        for (int c = 0; c < channels; ++c)
            if (fill.selected[c])
                std::memcpy(pixels + static_cast<std::size_t>(x) * pixelBytes + c * sampleBytes,
                            fill.bytes + c * sampleBytes, sampleBytes);
}

// 8-bit RGB and RGBA take floor(v x 255 + 0.5); one 32-bit store per pixel when all four
// channels are set.
void FillEightBitColourPixels(std::uint8_t* pixels, int count, int channels, const std::uint8_t (&bytes)[4],
                              bool setColour, bool setAlpha)
{
    if (channels == 4 && setColour && setAlpha)
    {
        std::uint32_t word;
        // Going through memcpy keeps the channel bytes in memory order on any byte order and asks
        // no alignment of the pixel address.
        std::memcpy(&word, bytes, sizeof word);
        for (int x = 0; x < count; ++x)
            std::memcpy(pixels + 4 * x, &word, sizeof word);
        return;
    }
    for (int x = 0; x < count; ++x)
    {
        std::uint8_t* pixel = pixels + static_cast<std::size_t>(x) * channels;
        if (setColour)
            std::memcpy(pixel, bytes, 3);
        // Relies on FillRect having cleared setAlpha for formats without alpha. With three
        // channels, pixel[3] would be the first byte of the next pixel, or lie past the row at its
        // end.
        if (setAlpha)
            pixel[3] = bytes[3];
    }
}
}

void TvkMemBitmap::Clear()
{
    const TvkMemBitmapData& data = *m_Data;
    const std::size_t lineBytes = static_cast<std::size_t>(GetBytesPerPixel()) * GetActualTileWidth();
    // Counts one line per tile and row: 3 tiles per row and a height of 100 give 300 lines, each
    // lineBytes long. A width of 0 gives no lines.
    const int lines = GetNumTilesPerRow() * (data.m_Width > 0 ? data.m_Height : 0);
    TvkProgressLevelScope level(m_Progress, lines);
    TvkBitmapAccess access(*this, TvkBitmapAccess::Write);
    for (int i = 0; i < lines; ++i)
    {
        level.StepToItem(i);
        // VM lines, not image rows: this also reaches every tile of a tiled bitmap.
        m_Accessor.KeepRowsMapped(i, -1);
        std::memset(GetLine(i), 0, lineBytes);
    }
    access.Close();
}

// Lends the given progress object to Clear for one call; the bitmap's own is put back on both the
// normal and the throwing path.
void TvkMemBitmap::Clear(TvkMultiLevelProgress* progress)
{
    TvkMultiLevelProgress* const own = m_Progress;
    m_Progress = progress;
    try
    {
        Clear();
    }
    catch (...)
    {
        m_Progress = own;
        throw;
    }
    m_Progress = own;
}

void TvkMemBitmap::FillRect(float r, float g, float b, float a, int x, int y, int width, int height,
                            bool setColour, bool setAlpha)
{
    const std::uint8_t bytes[4] = {ByteOf(r), ByteOf(g), ByteOf(b), ByteOf(a)};
    // An empty rectangle returns before the write access is opened.
    if (width < 1 || height < 1)
        return;
    TvkBitmapAccess access(*this, TvkBitmapAccess::Write);
    const TvkPixelFormat format = GetPixelFormat();
    // Keeps the row writers from touching an alpha byte the format does not have.
    if (!format.HasAlpha())
        setAlpha = false;
    // Edges in 64 bits: x + width may pass INT_MAX.
    std::int64_t left = x, top = y, right = std::int64_t{x} + width, bottom = std::int64_t{y} + height;
    // Clips to the bitmap: x = -5 with width 20 on a bitmap 10 wide gives left 0, right 10 and a
    // count of 10.
    left = std::max<std::int64_t>(left, 0);
    top = std::max<std::int64_t>(top, 0);
    right = std::min<std::int64_t>(right, GetWidth());
    bottom = std::min<std::int64_t>(bottom, GetHeight());
    const bool eightBitColour = format.DataType() == vkpf8BitInt && format.NumChannels() >= 3;
    const float rgba[4] = {r, g, b, a};
    const TvkFillPixel fill = MakeFillPixel(format, rgba, setColour, setAlpha);
    // Zero or negative when the rectangle lies wholly beside the bitmap; the loop condition then
    // stops before any row is mapped.
    const int count = static_cast<int>(right - left);
    for (std::int64_t row = bottom - 1; row >= top && count > 0; --row)
    {
        KeepLineMapped(static_cast<int>(row));
        std::uint8_t* pixels = GetLine(static_cast<int>(row)) + left * format.BytesPerPixel();
        // The two paths round differently: 8-bit formats with three or more channels use the
        // ByteOf values, all others the pixel from MakeFillPixel.
        if (eightBitColour)
            FillEightBitColourPixels(pixels, count, format.NumChannels(), bytes, setColour, setAlpha);
        else
            FillPixels(pixels, count, format, fill);
    }
    access.Close();
}

void TvkMemBitmap::FillRectRGB(int colour, int alpha, int x, int y, int width, int height, bool setColour,
                               bool setAlpha)
{
    // Red sits in the lowest byte, then green, then blue: 0x0080FF means red 255, green 128, blue
    // 0. The mask drops higher bits, so an alpha of 256 counts as 0. Dividing by 255 lets FillRect
    // arrive at the same byte again for 8-bit formats.
    const auto unit = [](int byte) { return static_cast<float>((byte & 0xFF) / 255.0); };
    FillRect(unit(colour), unit(colour >> 8), unit(colour >> 16), unit(alpha), x, y, width, height, setColour,
             setAlpha);
}

void TvkMemBitmap::FillColour(int colour)
{
    FillRectRGB(colour, 255, 0, 0, GetWidth(), GetHeight(), true, true);
}

void TvkMemBitmap::SetAlpha(int alpha)
{
    // Colour 0 is only a filler argument, as setColour is false and the colour channels keep their
    // bytes. Formats without alpha are left alone.
    if (GetPixelFormat().HasAlpha())
        FillRectRGB(0, alpha, 0, 0, GetWidth(), GetHeight(), false, true);
}

void TvkMemBitmap::CreatePlaceholder(int width, int height)
{
    // Rows are written whole, which the shorter lines of a tiled bitmap would not hold.
    RequireUntiled();
    TvkBitmapAccess access(*this, TvkBitmapAccess::Write);
    // The 24-bit format fixes three bytes per pixel, which the pointer step and the copies below
    // depend on.
    SetSizeAndFormat(width, height, pf24bit, false);
    static const std::uint8_t kBlue[3] = {0, 0, 255};
    static const std::uint8_t kWhite[3] = {255, 255, 255};
    for (int i = 0; i < height; ++i)
    {
        std::uint8_t* pixel = GetLine(i);
        for (int j = 0; j < width; ++j, pixel += 3)
        {
            // Doubling in 64 bits avoids overflow for large sides. With an odd width the middle
            // column belongs to the first half: width 5 splits into 3 and 2.
            const bool firstHalfColumn = 2 * std::int64_t{j} < width;
            const bool firstHalfRow = 2 * std::int64_t{i} < height;
            // Equal answers mean the top left or bottom right quarter, which turn blue; the other
            // two turn white.
            std::memcpy(pixel, firstHalfColumn == firstHalfRow ? kBlue : kWhite, 3);
        }
    }
    access.Close();
}
