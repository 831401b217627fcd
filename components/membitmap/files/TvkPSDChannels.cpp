// The channel data of Photoshop documents: one bitmap channel or one constant channel, raw or PackBits.
#include "TvkPSDChannels.h"

#include "Tvk64BitStream.h"
#include "TvkBigEndianOutput.h"
#include "TvkMemBitmap.h"
#include "TvkMultiLevelProgress.h"
#include "TvkPackBits.h"
#include "TvkSampleConversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Rows written in one block, so memory stays bounded whatever the image size.
const int kSamplesPerBand = 500000;

// The bit pattern of a float as an integer, copied with memcpy because a cast pointer would break
// the aliasing rules. 1.0f becomes 0x3F800000, which StoreBigEndian writes as 3F 80 00 00.
std::uint32_t FloatBits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Picks one channel out of interleaved pixels and packs the results without gaps, size bytes each.
// With four channels and channel 2, pixel 1 comes from samples[6].
template <class Sample, class Convert>
void Gather(const Sample* samples, int channelCount, int channel, int width, int size, std::uint8_t* destination,
            Convert convert)
{
    for (int x = 0; x < width; ++x)
        StoreBigEndian(destination + x * size, convert(samples[x * channelCount + channel]), size);
}

std::uint32_t FloatTo8(float value)
{
    std::uint8_t sample;
    ConvertSampleFloatTo8(&value, 0, &sample, 0);
    return sample;
}

std::uint32_t FloatTo16(float value)
{
    std::uint16_t sample;
    ConvertSampleFloatTo16(&value, 0, &sample, 0);
    return sample;
}
}

int PSDBytesPerSample(std::uint32_t depth)
{
    // A code other than 0 or 1 counts as 4 bytes, matching the fallback to float in
    // PSDConvertChannel.
    return depth == 0 ? 1 : depth == 1 ? 2 : 4;
}

int PSDColourChannel(const TvkMemBitmap& bitmap, int k)
{
    // The channel count decides, so grey with alpha (two channels) also maps to 0 and its alpha is
    // not taken for green.
    return bitmap.GetPixelFormat().NumChannels() >= 3 ? k : 0;
}

// Chooses by the bitmap's data type first, then by the file's depth. The destination must hold
// width * PSDBytesPerSample(depth) bytes; a data type other than the two integer ones is read as
// float.
void PSDConvertChannel(const std::uint8_t* line, int dataType, int channelCount, int channel, int width,
                       std::uint32_t depth, std::uint8_t* destination)
{
    const int size = PSDBytesPerSample(depth);
    const auto gather = [&](const auto* samples, auto convert) {
        Gather(samples, channelCount, channel, width, size, destination, convert);
    };
    if (dataType == vkpf8BitInt)
    {
        if (depth == 0)
            gather(line, [](std::uint8_t v) { return std::uint32_t{v}; });
        else if (depth == 1)
            gather(line, [](std::uint8_t v) { return std::uint32_t{v} * 257u; });
        else
            gather(line, [](std::uint8_t v) { return FloatBits(v * (1.0f / 255.0f)); });
    }
    else if (dataType == vkpf16BitInt)
    {
        const auto* samples = reinterpret_cast<const std::uint16_t*>(line);
        // Subtracting v >> 8 keeps the top of the range inside a byte: 65535 gives (65535 - 255 +
        // 128) >> 8 = 255, where the sum without it would give 256. It also undoes the scaling by
        // 257 exactly.
        if (depth == 0)
            gather(samples, [](std::uint16_t v) { return (std::uint32_t{v} - (v >> 8) + 128) >> 8; });
        else if (depth == 1)
            gather(samples, [](std::uint16_t v) { return std::uint32_t{v}; });
        else
            gather(samples, [](std::uint16_t v) { return FloatBits(v * (1.0f / 65535.0f)); });
    }
    else
    {
        const auto* samples = reinterpret_cast<const float*>(line);
        if (depth == 0)
            gather(samples, FloatTo8);
        else if (depth == 1)
            gather(samples, FloatTo16);
        else
            gather(samples, FloatBits);
    }
}

std::int64_t PSDWriteBitmapChannel(Tvk64BitStream& stream, TvkMemBitmap& bitmap, int channel, bool packBits,
                                   std::int32_t* rowCounts, std::uint32_t depth, TvkMultiLevelProgress* progress)
{
    const std::int64_t start = stream.Seek(0, 1);
    TvkProgressLevelScope level(progress, 1);
    const int width = bitmap.GetWidth();
    const int height = bitmap.GetHeight();
    const int rowBytes = width * PSDBytesPerSample(depth);
    // A width of 1000 gives bands of 500 rows; a width above kSamplesPerBand would give 0 and is
    // raised to 1. The width test avoids a division by zero, and max(height, 1) keeps clamp's
    // upper bound from falling below its lower one.
    const int bandRows = std::clamp(width >= 1 ? kSamplesPerBand / width : 1, 1, std::max(height, 1));
    const int bandRowBytes = packBits ? PackBitsBound(rowBytes) : rowBytes;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(rowBytes));
    std::vector<std::uint8_t> band(static_cast<std::size_t>(bandRows) * static_cast<std::size_t>(bandRowBytes));
    const TvkPixelFormat format = bitmap.GetPixelFormat();
    bitmap.BeginRead();
    try
    {
        for (int first = 0; first < height; first += bandRows)
        {
            const int last = std::min(first + bandRows, height);
            level.StepTo(last * 100.0 / height);
            std::size_t used = 0;
            for (int y = first; y < last; ++y)
            {
                bitmap.KeepLineMapped(y);
                // Raw rows are converted straight into the band; packed ones go through row, which
                // is the encoder's input.
                std::uint8_t* converted = packBits ? row.data() : band.data() + used;
                PSDConvertChannel(bitmap.GetLine(y), format.DataType(), format.NumChannels(), channel, width, depth,
                                  converted);
                if (packBits)
                {
                    int packed = 0;
                    PackBitsEncodeRow(row.data(), rowBytes, band.data() + used, packed);
                    // rowCounts is touched only when packing, and y counts from the top of the
                    // image, not of the band.
                    rowCounts[y] = packed;
                    used += static_cast<std::size_t>(packed);
                }
                else
                    used += static_cast<std::size_t>(rowBytes);
            }
            // Packed rows lie end to end and may leave the band's tail unfilled, so only the used
            // bytes go out.
            WriteAllBytes(stream, band.data(), static_cast<std::int64_t>(used));
        }
    }
    catch (...)
    {
        // A failed conversion or write must still close the read bracket before the error travels
        // on.
        bitmap.EndRead();
        throw;
    }
    bitmap.EndRead();
    return stream.Seek(0, 1) - start;
}

std::int64_t PSDWriteConstantChannel(Tvk64BitStream& stream, int width, int height, double value, bool packBits,
                                     std::int32_t* rowCounts, std::uint32_t depth)
{
    const std::int64_t start = stream.Seek(0, 1);
    // NaN is replaced first, because clamp would let it through and its conversion to an integer
    // is undefined.
    const double clamped = std::clamp(std::isnan(value) ? 0.0 : value, 0.0, 1.0);
    const int size = depth == 0 ? 1 : 2;
    // Rounds half up: 0.5 in 8 bits is floor(127.5 + 0.5) = 128.
    const auto sample = static_cast<std::uint32_t>(std::floor(clamped * (size == 1 ? 255.0 : 65535.0) + 0.5));
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * static_cast<std::size_t>(size));
    for (int x = 0; x < width; ++x)
        StoreBigEndian(row.data() + x * size, sample, size);
    int length = static_cast<int>(row.size());
    if (packBits)
    {
        std::vector<std::uint8_t> packed(static_cast<std::size_t>(PackBitsBound(length)));
        PackBitsEncodeRow(row.data(), length, packed.data(), length);
        packed.resize(static_cast<std::size_t>(length));
        // From here row and length describe the packed row, so one loop writes both forms.
        row.swap(packed);
        std::fill(rowCounts, rowCounts + height, length);
    }
    for (int y = 0; y < height; ++y)
        WriteAllBytes(stream, row.data(), length);
    return stream.Seek(0, 1) - start;
}
