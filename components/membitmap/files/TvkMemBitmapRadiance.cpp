// Radiance RGBE files: reading flat and run-length scanlines into float RGB, writing flat ones.
#include "TvkMemBitmap.h"

#include "OrvexVersion.h"
#include "Tvk64BitInputStreamBuffer.h"
#include "TvkEXIFStreamIO.h"
#include "TvkMemBitmapImpl.h"
#include "TvkMultiLevelProgress.h"
#include "TvkRadiance.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// Moves pixels between the bitmap and Radiance's four-byte RGBE form, three mantissas with one
// shared exponent. Loading takes the size from the header, makes a three-channel float bitmap, and
// for each line lets ReadScanline fill a byte buffer that RgbeToFloat then expands into the mapped
// row. Saving runs the other way and writes each row flat, with the colours already multiplied by
// alpha. A short read, a bad run length or a mismatched scanline width ends in
// ThrowInvalidRadianceFile.
void ReadOrFail(Tvk64BitStream& stream, std::uint8_t* bytes, int count)
{
    if (stream.Read(bytes, count) != count)
        ThrowInvalidRadianceFile();
}

// One component of a run-length scanline: pairs (n, v), n > 128 a run of n - 128 bytes v,
// 1..128 a literal of n bytes beginning with v; the result goes to every fourth byte.
void ReadRunLengthComponent(Tvk64BitStream& stream, std::uint8_t* pixels, int width)
{
    for (int x = 0; x < width;)
    {
        // Both bytes are needed in either case: a literal's first byte arrives with its count, so
        // only count - 1 more are read below.
        std::uint8_t pair[2];
        ReadOrFail(stream, pair, 2);
        const int n = pair[0];
        const int count = n > 128 ? n - 128 : n;
        // A count of 0 would never advance x, and one beyond width - x would write past the
        // scanline.
        if (count == 0 || count > width - x)
            ThrowInvalidRadianceFile();
        pixels[4 * x] = pair[1];
        if (n > 128)
            for (int i = 1; i < count; ++i)
                pixels[4 * (x + i)] = pair[1];
        else
            for (int i = 1; i < count; ++i)
                ReadOrFail(stream, pixels + 4 * (x + i), 1);
        x += count;
    }
}

void ReadScanline(Tvk64BitStream& stream, std::uint8_t* pixels, int width)
{
    // The run-length marker keeps the width in two bytes, the first below 128, so 127 * 256 + 255
    // = 32767 is the widest it can state.
    if (width < 8 || width > 32767)
    {
        ReadOrFail(stream, pixels, 4 * width);
        return;
    }
    // These four bytes are either the run-length marker or the first flat pixel, so they are read
    // straight into place.
    ReadOrFail(stream, pixels, 4);
    if (pixels[0] != 2 || pixels[1] != 2 || pixels[2] >= 128)
    {
        ReadOrFail(stream, pixels + 4, 4 * width - 4);
        return;
    }
    // A marker of 2, 2, 4, 0 states a width of 4 * 256 + 0 = 1024.
    if (pixels[2] * 256 + pixels[3] != width)
        ThrowInvalidRadianceFile();
    // The components follow one another, each for the full width, and overwrite the marker left in
    // the first pixel.
    for (int component = 0; component < 4; ++component)
        ReadRunLengthComponent(stream, pixels + component, width);
}
}

void TvkMemBitmap::LoadRadiance(Tvk64BitStream& stream)
{
    int width = 0, height = 0;
    bool flipColumns = false, flipRows = false, transpose = false;
    ReadRadianceHeader(stream, width, height, flipColumns, flipRows, transpose);
    SetSizeAndFormat(width, height, 3, vkpf32BitFloat, false);
    TvkBitmapAccess access(*this, TvkBitmapAccess::Write);
    TvkProgressLevelScope level(m_Progress, height);
    std::vector<std::uint8_t> scanline(static_cast<std::size_t>(width) * 4);
    Tvk64BitInputStreamBuffer buffered(stream);
    for (int y = 0; y < height; ++y)
    {
        level.StepToItem(y);
        KeepLineMapped(y);
        float* row = reinterpret_cast<float*>(GetLine(y));
        ReadScanline(buffered, scanline.data(), width);
        for (int x = 0; x < width; ++x)
        {
            const std::uint8_t* p = &scanline[4 * static_cast<std::size_t>(x)];
            RgbeToFloat(row[3 * x], row[3 * x + 1], row[3 * x + 2], p[0], p[1], p[2], p[3]);
        }
    }
    access.Close();
}

void TvkMemBitmap::SaveRadiance(Tvk64BitStream& stream)
{
    TvkProgressLevelScope level(m_Progress, GetHeight());
    TvkBitmapAccess access(*this, TvkBitmapAccess::Read);
    const int width = GetWidth();
    const int height = GetHeight();
    const wxString header = wxString::FromUTF8("#?RADIANCE\n# 由 Orvex 创建(" ORVEX_WEB_ADDRESS ")\n"
                                               "FORMAT=32-bit_rle_rgbe\n\n") +
                            wxString::Format("-Y %d +X %d\n", height, width);
    // The header holds non-ASCII text, so the length written must be that of the UTF-8 bytes, not
    // of the characters.
    const wxScopedCharBuffer utf8 = header.utf8_str();
    WriteBytes(stream, utf8.data(), static_cast<std::int64_t>(utf8.length()));
    const TvkPixelFormat format = GetPixelFormat();
    const TvkPixelDataType type = format.DataType();
    const int pixelBytes = format.BytesPerPixel();
    // One or two channels mean grey, whose sample 0 then serves as red, green and blue.
    const bool greyRepeated = format.NumChannels() < 3;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 4);
    for (int y = 0; y < height; ++y)
    {
        level.StepToItem(y);
        KeepLineMapped(y);
        const std::uint8_t* pixel = GetLine(y);
        for (int x = 0; x < width; ++x, pixel += pixelBytes)
        {
            // RGBE has no alpha, so the colours carry it: 0.8 at alpha 0.5 is stored as 0.4.
            const float alpha = NormalisedAlpha(pixel, format);
            float rgb[3];
            for (int c = 0; c < 3; ++c)
                rgb[c] = NormalisedSample(pixel, type, greyRepeated ? 0 : c) * alpha;
            FloatToRgbe(&row[4 * static_cast<std::size_t>(x)], rgb[0], rgb[1], rgb[2]);
        }
        WriteBytes(stream, row.data(), static_cast<std::int64_t>(row.size()));
    }
    access.Close();
}
