// Reading PNG files into the bitmap: transformations, profile and resolution, and the three row paths.
#include "TvkMemBitmap.h"

#include "TvkEXIFStreamIO.h"
#include "TvkImageFileType.h"
#include "TvkMemBitmapImpl.h"
#include "TvkMultiLevelProgress.h"
#include "TvkPngGlue.h"

#include <cstring>
#include <vector>

namespace
{
// Decodes a PNG stream row by row into the bitmap, keeping the file's own format or reducing it to
// 8-bit RGB or RGBA. LoadPNG first collects the header values, then sets the libpng
// transformations, and from both works out the format of the decoded rows and the way they reach
// the target. Rows go straight into the bitmap, through a one-row buffer, or through a second
// bitmap when an interlaced file must also be converted. The libpng calls that LoadPNG makes
// itself go through PngReader::Run, which turns a failure into a TvkException.
constexpr double kInchesPerMetre = 39.37007874015748;

// Destroys the libpng structures when the load ends, also by an exception.
struct PngReader
{
    // Both start as null and are handed to OpenPngStream as members, so the destructor frees
    // whatever exists when loading stops early.
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReader()
    {
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }

    template <class Step>
    void Run(Step step)
    {
        if (!RunPngStep(png, step))
            throw TvkException(TakePngErrorText());
    }
};

// Direct needs no conversion; HighByte keeps the channel count and drops the low bytes; Converting
// spreads grey over three colours.
enum class RowPath
{
    Direct,
    HighByte,
    Converting,
};

// A 16-bit sample shown in 8 bits, rounded.
std::uint8_t Grey8(std::uint16_t sample)
{
    // Taking off the high byte keeps the top of the range from overflowing: 65535 - 255 + 128 =
    // 65408, which shifts to 255, where 65535 + 128 would shift to 256 and wrap to 0.
    return static_cast<std::uint8_t>((sample - (sample >> 8) + 128) >> 8);
}

// One file row into 8-bit RGB or RGBA: high bytes of 16-bit colours, or grey (with its alpha)
// repeated into red, green and blue.
void ConvertRow(const std::uint8_t* source, std::uint8_t* target, int width, const TvkPixelFormat& file,
                const TvkPixelFormat& to, RowPath path)
{
    const int fileChannels = file.NumChannels();
    const int targetChannels = to.NumChannels();
    const bool wide = file.DataType() == vkpf16BitInt;
    for (int x = 0; x < width; ++x, source += file.BytesPerPixel(), target += targetChannels)
        for (int t = 0; t < targetChannels; ++t)
        {
            // For grey with alpha, targets 0 to 2 read channel 0 and target 3 reads channel 1, the
            // file's last.
            const int c = path == RowPath::HighByte ? t : t < 3 ? 0 : fileChannels - 1;
            if (!wide)
                target[t] = source[c];
            else
            {
                std::uint16_t sample;
                std::memcpy(&sample, source + 2 * c, 2);
                // The two paths differ for the same sample: 511 gives 1 as a high byte but 2
                // through Grey8.
                target[t] = path == RowPath::HighByte ? static_cast<std::uint8_t>(sample >> 8) : Grey8(sample);
            }
        }
}
}

void TvkMemBitmap::LoadPNG(Tvk64BitStream& stream, bool to8Bit)
{
    PngReader reader;
    OpenPngStream(stream, reader.png, reader.info);
    png_structp png = reader.png;
    png_infop info = reader.info;
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    bool transparency = false;
    png_charp iccName = nullptr;
    int iccCompression = 0;
    png_bytep iccData = nullptr;
    png_uint_32 iccLength = 0;
    png_uint_32 xDensity = 0, yDensity = 0;
    int densityUnit = -1;
    reader.Run([&] {
        png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
        transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
        if (!png_get_iCCP(png, info, &iccName, &iccCompression, &iccData, &iccLength))
            iccLength = 0;
        // Without a pHYs chunk the unit stays -1, which matches no libpng unit, so the resolution
        // falls back to 72.
        if (!png_get_pHYs(png, info, &xDensity, &yDensity, &densityUnit))
            densityUnit = -1;
    });
    TvkPixelFormat file = GetPngPixelFormat(colorType, bitDepth);
    // png_set_expand turns tRNS into an alpha channel. The format must count it, or png_read_row
    // would write beyond the row.
    if (transparency)
        file = TvkPixelFormat(file.NumChannels() + 1, file.DataType());
    if (interlace != PNG_INTERLACE_NONE && interlace != PNG_INTERLACE_ADAM7)
        ThrowExifError("未知的交错类型");
    m_Data->m_ICCProfile.SetData(iccData, static_cast<std::int32_t>(iccLength));
    const bool metres = densityUnit == PNG_RESOLUTION_METER;
    // libpng gives whole dots per metre: 3780 / 39.37 is about 96 dots per inch.
    m_Data->m_XResolution = metres ? xDensity / kInchesPerMetre : 72.0;
    m_Data->m_YResolution = metres ? yDensity / kInchesPerMetre : 72.0;
    int passes = 1;
    reader.Run([&] {
        png_set_expand(png);
        // PNG stores 16-bit samples high byte first; the swap puts the low byte first.
        if (bitDepth == 16)
            png_set_swap(png);
        // Gives 7 passes for Adam7 and 1 otherwise. It must come before png_read_update_info,
        // which fixes the transformations for the rows.
        passes = png_set_interlace_handling(png);
        png_read_update_info(png, info);
    });
    // An even channel count means alpha: 2 or 4 channels become pf32bit, 1 or 3 become pf24bit.
    const TvkPixelFormat target = to8Bit ? (file.NumChannels() % 2 == 0 ? pf32bit : pf24bit) : file;
    const RowPath path = file == target ? RowPath::Direct
                         : file.NumChannels() == target.NumChannels() ? RowPath::HighByte
                                                                      : RowPath::Converting;
    // Interlaced passes merge into the row they are given, so other paths decode into a
    // whole bitmap of the file's format first.
    TvkMemBitmap decoded;
    TvkMemBitmap& rows = path == RowPath::Direct || passes == 1 ? *this : decoded;
    SetSizeAndFormat(static_cast<int>(width), static_cast<int>(height), target, false);
    if (&rows == &decoded)
        decoded.SetSizeAndFormat(static_cast<int>(width), static_cast<int>(height), file, false);
    TvkProgressLevelScope level(m_Progress, passes);
    TvkBitmapAccess access(*this, TvkBitmapAccess::Write);
    TvkBitmapAccess decodedAccess(decoded, TvkBitmapAccess::Write);
    // Filled only for a single pass that needs conversion; an empty buffer tells the loop below to
    // decode straight into the line.
    std::vector<std::uint8_t> buffer(&rows == this && path != RowPath::Direct
                                         ? static_cast<std::size_t>(width) * file.BytesPerPixel()
                                         : 0);
    const int w = static_cast<int>(width);
    for (int pass = 0; pass < passes; ++pass)
    {
        level.StepToItem(pass);
        TvkProgressLevelScope rowLevel(m_Progress, static_cast<int>(height));
        for (int y = 0; y < static_cast<int>(height); ++y)
        {
            rowLevel.StepToItem(y);
            rows.KeepLineMapped(y);
            std::uint8_t* line = rows.GetLine(y);
            std::uint8_t* into = buffer.empty() ? line : buffer.data();
            // Every pass visits all rows, and libpng adds that pass's pixels to those the row
            // already holds, so the line must survive between passes.
            reader.Run([&] { png_read_row(png, into, nullptr); });
            if (!buffer.empty())
                ConvertRow(buffer.data(), line, w, file, target, path);
        }
    }
    // Conversion waits until the last pass, when the rows of decoded are complete.
    if (&rows == &decoded)
        for (int y = 0; y < static_cast<int>(height); ++y)
        {
            decoded.KeepLineMapped(y);
            KeepLineMapped(y);
            ConvertRow(decoded.GetLine(y), GetLine(y), w, file, target, path);
        }
    decodedAccess.Close();
    access.Close();
}
