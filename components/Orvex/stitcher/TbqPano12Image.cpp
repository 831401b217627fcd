/*
 * Moves pixels between the program's bitmaps, which keep alpha last, and Panorama Tools image
 * records, which keep it first, and manages the record's pixel memory. FromBitmap sets the
 * record's size and depth, has AllocData make zeroed memory for them, and converts row by row into
 * it; ToBitmap goes the other way for 8-bit records. The flag m_OwnData decides who frees:
 * FreeData touches only blocks that AllocData made, so data the library put into the record has to
 * be released through the library.
 */
#include "TbqPano12Image.h"

#include "TvkException.h"
#include "TvkMemBitmap.h"
#include "TvkRounding.h"
#include "TvkTranslation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
constexpr char kOwnDataTag[4] = {'O', 'T', 'O', 'F'};

[[noreturn]] void ThrowUnsupportedFormat()
{
    throw TvkException(TranslateText(wxT("Pixelformat 不被支持")));
}

// The size may lie beyond every integer type the record has, so it travels as a double.
[[noreturn]] void ThrowAllocationFailure(double bytes)
{
    throw TvkException(wxString::Format(TranslateText(wxT("错误分配 %.0f KB 内存")), std::floor(bytes / 1024)));
}

// One source sample as 8 or 16 bits: 16-bit values rounded down to 8 bits with a bias of half a
// step, floats clamped to 0..1 and rounded to the nearest step (NaN counts as 0).
template <typename Out> Out ConvertSample(const std::uint8_t* sample, TvkPixelDataType sourceType)
{
    constexpr bool to8 = sizeof(Out) == 1;
    constexpr int full = to8 ? 255 : 65535;
    switch (sourceType)
    {
    case vkpf8BitInt:
        return static_cast<Out>(to8 ? *sample : *sample * 257);
    case vkpf16BitInt: {
        std::uint16_t v;
        std::memcpy(&v, sample, sizeof v);
        // Undoes the widening by 257 exactly: 255 * 257 = 65535 gives (65535 - 255 + 128) >> 8 =
        // 255. Without subtracting v / 256 the same value would give 256, which wraps to 0 in 8
        // bits. At the low end 127 becomes 0 and 128 becomes 1.
        return static_cast<Out>(to8 ? (v - v / 256 + 128) >> 8 : v);
    }
    default: {
        float v;
        std::memcpy(&v, sample, sizeof v);
        if (!(v > 0))
            return 0;
        if (v >= 1)
            return static_cast<Out>(full);
        return static_cast<Out>(RoundToInt(static_cast<double>(v) * full));
    }
    }
}

// One row of the source (count pixels) into record pixels, alpha first when the record has four
// channels. Grey sources give the same value to red, green and blue.
template <typename Out>
void ConvertRow(const std::uint8_t* source, const TvkPixelFormat& format, int count, int channels, Out* out)
{
    const TvkPixelDataType type = format.DataType();
    const int sampleBytes = format.BytesPerSample();
    const int sourceChannels = format.NumChannels();
    const int pixelBytes = sampleBytes * sourceChannels;
    constexpr Out opaque = std::numeric_limits<Out>::max();
    for (int i = 0; i < count; ++i, source += pixelBytes)
    {
        if (channels == 4)
            *out++ = format.HasAlpha() ? ConvertSample<Out>(source + (sourceChannels - 1) * sampleBytes, type) : opaque;
        // Sources with fewer than three channels repeat sample 0, so a grey and alpha pixel (g, a)
        // becomes a, g, g, g in a four-channel record.
        for (int c = 0; c < 3; ++c)
            *out++ = ConvertSample<Out>(source + (sourceChannels >= 3 ? c : 0) * sampleBytes, type);
    }
}
} // namespace

void TbqPano12Image::Init()
{
    // Must come before the memset, which would wipe the pointer to the block. In the constructor
    // it does nothing, as m_OwnData starts out false, so the still unset record is not read.
    FreeData();
    std::memset(&m_Record, 0, sizeof m_Record);
    m_Record.bitsPerPixel = 32;
    m_Record.hfov = 90.0;
}

void TbqPano12Image::AllocData()
{
    FreeData();
    // Computed in 64 bits so that a line too long for the 32-bit field is noticed instead of
    // wrapping: 536870912 pixels of 64 bits need 4294967296 bytes, one more than fits. Rows have
    // no padding, so 5 pixels of 24 bits take 15 bytes.
    const std::uint64_t bytesPerLine = std::uint64_t{m_Record.width} * m_Record.bitsPerPixel / 8;
    const std::uint64_t size = bytesPerLine * m_Record.height;
    if (bytesPerLine > std::numeric_limits<std::uint32_t>::max() ||
        (m_Record.height && size / m_Record.height != bytesPerLine))
        ThrowAllocationFailure(static_cast<double>(bytesPerLine) * m_Record.height);
    m_Record.bytesPerLine = static_cast<std::uint32_t>(bytesPerLine);
    m_Record.dataSize = size;
    if (size == 0)
        return;
    auto* block = static_cast<unsigned char**>(std::malloc(2 * sizeof(unsigned char*)));
    auto* pixels = static_cast<unsigned char*>(std::calloc(size, 1));
    if (!block || !pixels)
    {
        // Either allocation may have succeeded alone; freeing a null pointer does nothing.
        std::free(block);
        std::free(pixels);
        ThrowAllocationFailure(static_cast<double>(size));
    }
    block[0] = pixels;
    block[1] = nullptr;
    std::memcpy(&block[1], kOwnDataTag, sizeof kOwnDataTag);
    m_Record.data = block;
    m_OwnData = true;
}

void TbqPano12Image::FreeData()
{
    if (!m_OwnData)
        return;
    std::free(m_Record.data[0]);
    std::free(m_Record.data);
    // Cleared together with the flag, so a second call finds nothing to free.
    m_Record.data = nullptr;
    m_OwnData = false;
}

void TbqPano12Image::FromBitmap(const TvkMemBitmap* source, int x, int y, int width, int height, int channels,
                                TvkPixelDataType dataType)
{
    if ((channels != 3 && channels != 4) || (dataType != vkpf8BitInt && dataType != vkpf16BitInt))
        ThrowUnsupportedFormat();
    // Width 0 selects the whole source, and x, y and height are then ignored.
    if (width == 0)
    {
        x = y = 0;
        width = source ? source->GetWidth() : 0;
        height = source ? source->GetHeight() : 0;
    }
    TVK_ASSERT(width >= 0 && height >= 0);
    const int sampleBits = dataType == vkpf8BitInt ? 8 : 16;
    m_Record.width = static_cast<std::uint32_t>(width);
    m_Record.height = static_cast<std::uint32_t>(height);
    m_Record.bitsPerPixel = static_cast<std::uint32_t>(channels * sampleBits);
    AllocData();
    if (!source || !Pixels())
        return;
    // Columns of the window that lie on the source; the others stay 0.
    const int first = std::max(x, 0);
    // For x = -2, width = 10 and a source 6 wide, first is 0 and last is min(8, 6) = 6; the six
    // pixels land in record columns 2 to 7, as first - x is 2.
    const int last = std::min(x + width, source->GetWidth());
    if (first >= last)
        return;
    TvkMemBitmap reader(*source);
    const TvkPixelFormat& format = reader.GetPixelFormat();
    std::vector<std::uint8_t> line(static_cast<std::size_t>(reader.GetWidth()) * format.BytesPerPixel());
    const std::size_t recordPixelBytes = m_Record.bitsPerPixel / 8;
    reader.BeginRead();
    try
    {
        for (int row = 0; row < height; ++row)
        {
            const int sourceRow = y + row;
            // Skipped rows keep the zeros from AllocData.
            if (sourceRow < 0 || sourceRow >= reader.GetHeight())
                continue;
            reader.ReadLine(sourceRow, line.data());
            const std::uint8_t* from = line.data() + static_cast<std::size_t>(first) * format.BytesPerPixel();
            std::uint8_t* to = Row(row) + static_cast<std::size_t>(first - x) * recordPixelBytes;
            if (sampleBits == 8)
                ConvertRow(from, format, last - first, channels, to);
            else
                ConvertRow(from, format, last - first, channels, reinterpret_cast<std::uint16_t*>(to));
        }
    }
    catch (...)
    {
        // Ends the read begun above on the failure path too, before the exception goes on.
        reader.EndRead();
        throw;
    }
    reader.EndRead();
}

void TbqPano12Image::ToBitmap(TvkMemBitmap& destination) const
{
    const int bits = static_cast<int>(m_Record.bitsPerPixel);
    // Only the total depth is tested, so 32 bits are read as four 8-bit channels; records of 48 or
    // 64 bits, which FromBitmap can make, are refused.
    if (bits != 32 && bits != 24)
        ThrowUnsupportedFormat();
    const int channels = bits / 8;
    const int width = static_cast<int>(m_Record.width);
    const int height = static_cast<int>(m_Record.height);
    destination.SetSizeAndFormat(width, height, channels, vkpf8BitInt, false);
    if (!Pixels())
        return;
    std::vector<std::uint8_t> line(static_cast<std::size_t>(width) * channels);
    destination.BeginWrite();
    try
    {
        for (int row = 0; row < height; ++row)
        {
            // Row steps by the record's own bytesPerLine, so rows the library made longer than
            // width * channels are still found.
            const std::uint8_t* from = Row(row);
            if (channels == 3)
                std::memcpy(line.data(), from, line.size());
            for (std::size_t i = 0; channels == 4 && i < line.size(); i += 4)
            {
                // Moves alpha from the front to the back: a, r, g, b becomes r, g, b, a.
                std::memcpy(&line[i], from + i + 1, 3);
                line[i + 3] = from[i];
            }
            destination.WriteLine(row, line.data());
        }
    }
    catch (...)
    {
        destination.EndWrite();
        throw;
    }
    destination.EndWrite();
}
