// Helpers of the image-file tests: test pictures, files in a private folder, outside checking tools and failing streams.
#pragma once

#include "BitmapTestSupport.h"
#include "ExifTestSupport.h"
#include "FileTestSupport.h"
#include "TiffTestSupport.h"
#include "Tvk64BitMemoryStream.h"
#include "TvkMemBitmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace imagetest
{
// Smooth ramps in red and green and a soft diagonal in blue: lossy codecs keep them well.
inline void FillSmooth(TvkMemBitmap& bitmap, int width, int height)
{
    bitmap.SetSizeAndFormat(width, height, pf24bit, false);
    std::string pixels(static_cast<std::size_t>(width) * height * 3, '\0');
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            char* pixel = &pixels[(static_cast<std::size_t>(y) * width + x) * 3];
            pixel[0] = static_cast<char>(x * 255 / std::max(width - 1, 1));
            pixel[1] = static_cast<char>(y * 255 / std::max(height - 1, 1));
            pixel[2] = static_cast<char>((x + y) * 255 / std::max(width + height - 2, 1));
        }
    tifftest::SetPixels(bitmap, width, height, pf24bit, pixels);
}

// Stores a sample as its format holds it: integers as given, floats as they are.
inline void StoreSample(char* pixel, const TvkPixelFormat& format, int channel, float value)
{
    switch (format.DataType())
    {
    case vkpf8BitInt:
        pixel[channel] = static_cast<char>(static_cast<std::uint8_t>(value));
        break;
    case vkpf16BitInt:
    {
        const auto sample = static_cast<std::uint16_t>(value);
        std::memcpy(pixel + 2 * channel, &sample, 2);
        break;
    }
    default:
        std::memcpy(pixel + 4 * channel, &value, 4);
    }
}

// Standard output of a tool that exited with 0, else nothing.
inline std::optional<std::string> ToolOutput(const std::vector<std::string>& arguments)
{
    std::string output;
    if (RunTool(arguments, &output) != 0)
        return std::nullopt;
    return output;
}

// A memory stream that refuses every byte from byte k on, as a full disk would.
class FailingStream : public Tvk64BitMemoryStream
{
public:
    explicit FailingStream(std::int64_t failAt) : m_FailAt(failAt) {}
    int Write(const void* buffer, int count) override
    {
        const std::int64_t position = Seek(0, 1);
        const std::int64_t allowed = std::max<std::int64_t>(0, std::min<std::int64_t>(count, m_FailAt - position));
        return Tvk64BitMemoryStream::Write(buffer, static_cast<int>(allowed));
    }

private:
    std::int64_t m_FailAt;
};

// A save cancelled at its abortAt-th progress step throws TvkAbort, closes its progress level
// and leaves the bitmap idle.
template <class Save>
void ExpectCancelledAt(TvkMemBitmap& bitmap, int abortAt, Save save)
{
    SCOPED_TRACE(abortAt);
    bitmaptest::CountedProgress counted;
    counted.abortAt = abortAt;
    bitmap.m_Progress = counted.progress.get();
    EXPECT_THROW(save(), TvkAbort);
    bitmap.m_Progress = nullptr;
    EXPECT_EQ(counted.Depth(), 1u);
    bitmaptest::ExpectIdle(bitmap);
}

inline std::string SaveToBytes(TvkMemBitmap& bitmap, int type, const TvkExifWriteInfo* exif = nullptr)
{
    Tvk64BitMemoryStream stream;
    bitmap.SaveToStream(stream, type, exif);
    return exiftest::Contents(stream);
}

inline void LoadBytes(TvkMemBitmap& bitmap, const std::string& bytes, int type, bool to8Bit = false)
{
    Tvk64BitMemoryStream stream;
    exiftest::Fill(stream, bytes);
    bitmap.LoadFromStream(stream, type, to8Bit);
}
}
