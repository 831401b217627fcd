// Helpers of the TIFF tests: files built tag by tag in either byte order, loading from memory, bitmaps of known pixels.
#pragma once

#include "ThrownMessage.h"
#include "Tvk64BitMemoryStream.h"
#include "TvkMemBitmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace tifftest
{
// The numbers are TIFF field type codes, written into each directory entry. Build also sizes
// values by them: one byte for kByte and kUndefined, two for kShort, four for the others, with a
// kRational taking two numbers from the list.
enum FieldType : int
{
    kByte = 1,
    kShort = 3,
    kLong = 4,
    kRational = 5,
    kUndefined = 7,
};

// A TIFF file: header, the strips back to back, the directory, then the longer values.
// StripOffsets and StripByteCounts follow the strips unless set by hand.
class TiffBuilder
{
public:
    explicit TiffBuilder(bool bigEndian = false) : m_BigEndian(bigEndian) {}

    // An uncompressed chunky image of 8-bit (bits 8), 16-bit (16) or float (32) samples in one strip.
    static TiffBuilder Image(int width, int height, int samples, int bits, const std::string& pixels,
                             bool bigEndian = false)
    {
        TiffBuilder builder(bigEndian);
        builder.Set(256, kLong, {static_cast<std::uint32_t>(width)});
        builder.Set(257, kLong, {static_cast<std::uint32_t>(height)});
        // One entry per sample: three 8-bit samples give {8, 8, 8}, which at 6 bytes no longer
        // fits inside the directory entry and so lands among the longer values.
        builder.Set(258, kShort, std::vector<std::uint32_t>(samples, static_cast<std::uint32_t>(bits)));
        builder.Set(277, kShort, {static_cast<std::uint32_t>(samples)});
        // Sample format 3 marks IEEE floats; readers take samples for unsigned integers when the
        // tag is absent.
        if (bits == 32)
            builder.Set(339, kShort, std::vector<std::uint32_t>(samples, 3u));
        builder.Set(262, kShort, {samples >= 3 ? 2u : 1u});
        // The pixels go in unchanged whatever the byte order, so for a big-endian file the caller
        // supplies 16-bit and float samples already swapped.
        builder.strips.push_back(pixels);
        return builder;
    }

    // Replaces the whole field and thereby resets a count override, so OverrideCount has to come
    // after Set for the same tag.
    void Set(int tag, int type, std::vector<std::uint32_t> values) { m_Tags[tag] = {type, std::move(values)}; }
    void Remove(int tag) { m_Tags.erase(tag); }

    std::string Build() const
    {
        // Working on a copy keeps the derived strip tags out of m_Tags, where they would go stale
        // once strips change; Build can thus be called repeatedly.
        std::map<int, Field> tags = m_Tags;
        std::string data;
        std::vector<std::uint32_t> offsets;
        std::vector<std::uint32_t> counts;
        for (const std::string& strip : strips)
        {
            // Strip data begin right behind the 8-byte header: strips of 5 and 3 bytes get offsets
            // 8 and 13.
            offsets.push_back(static_cast<std::uint32_t>(8 + data.size()));
            counts.push_back(static_cast<std::uint32_t>(strip.size()));
            data += strip;
        }
        if (!tags.count(273) && !m_NoStripTags)
            tags[273] = {kLong, offsets};
        if (!tags.count(279) && !m_NoStripTags)
            tags[279] = {kLong, counts};
        std::string file = std::string(m_BigEndian ? "MM" : "II") + Number(42, 2) +
                           Number(static_cast<std::uint32_t>(8 + data.size()), 4) + data;
        // The directory takes 2 bytes for the entry count, 12 per entry and 4 for the next
        // directory's offset. With 30 bytes of strips and 8 tags, the longer values start at 38 +
        // 2 + 96 + 4 = 140.
        const std::size_t tableEnd = file.size() + 2 + 12 * tags.size() + 4;
        std::string values;
        file += Number(static_cast<std::uint32_t>(tags.size()), 2);
        // The map iterates in ascending tag order, which TIFF demands of directory entries.
        for (const auto& [tag, field] : tags)
        {
            std::string bytes;
            for (std::uint32_t value : field.values)
                bytes += field.type == kShort ? Number(value, 2)
                         : field.type == kByte || field.type == kUndefined ? std::string(1, static_cast<char>(value))
                                                                            : Number(value, 4);
            const std::uint32_t count = field.type == kRational ? static_cast<std::uint32_t>(field.values.size() / 2)
                                                                : static_cast<std::uint32_t>(field.values.size());
            file += Number(static_cast<std::uint32_t>(tag), 2) + Number(static_cast<std::uint32_t>(field.type), 2) +
                    Number(field.countOverride ? field.countOverride : count, 4);
            // Values of up to 4 bytes sit left-justified in the entry itself: a big-endian kShort
            // 1 becomes 00 01 00 00.
            if (bytes.size() <= 4)
                file += bytes + std::string(4 - bytes.size(), '\0');
            else
            {
                file += Number(static_cast<std::uint32_t>(tableEnd + values.size()), 4);
                values += bytes;
            }
        }
        // The zero offset says that no further directory follows.
        return file + Number(0, 4) + values + tail;
    }

    // Makes the one strip the tail of the file, so that a strip cut short ends the file.
    void StripAtTheEnd(const std::string& strip)
    {
        tail = strip;
        strips.clear();
        Set(279, kLong, {static_cast<std::uint32_t>(strip.size())});
        // The placeholder takes as much room as the final offset, so the second Build yields a
        // file of the same length and the tail starts at that length minus the strip's. Tags set
        // after this call could move the tail and leave the offset wrong.
        Set(273, kLong, {0});
        Set(273, kLong, {static_cast<std::uint32_t>(Build().size() - strip.size())});
    }

    // A value count that differs from the values given (hostile files).
    void OverrideCount(int tag, std::uint32_t count) { m_Tags[tag].countOverride = count; }
    // Only stops Build from deriving the two tags; ones set by hand are still written.
    void WithoutStripTags() { m_NoStripTags = true; }

    std::vector<std::string> strips;
    std::string tail; // bytes after everything else

private:
    struct Field
    {
        int type = kLong;
        std::vector<std::uint32_t> values;
        // Zero means that the count follows from the values, so an override to 0 has no effect.
        std::uint32_t countOverride = 0;
    };

    std::string Number(std::uint32_t value, int size) const
    {
        std::string bytes;
        // Emits the low bytes of the value: 0x0BC0 in two bytes is C0 0B in little-endian and 0B
        // C0 in big-endian order.
        for (int i = 0; i < size; ++i)
            bytes += static_cast<char>(value >> (8 * (m_BigEndian ? size - 1 - i : i)));
        return bytes;
    }

    bool m_BigEndian;
    bool m_NoStripTags = false;
    std::map<int, Field> m_Tags;
};

template <class Sample>
std::string SampleBytes(const std::vector<Sample>& samples)
{
    // The samples keep the byte order of the machine running the test.
    return std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(Sample));
}

inline void LoadFromBytes(TvkMemBitmap& bitmap, const std::string& bytes, bool to8Bit = false)
{
    Tvk64BitMemoryStream stream;
    stream.Write(bytes.data(), static_cast<int>(bytes.size()));
    stream.Seek(0, 0);
    bitmap.LoadTIFF(stream, to8Bit);
}

// The message of a failed load, "" when it loads; either way the bitmap is left unlocked.
inline std::string LoadMessage(const std::string& bytes, bool to8Bit = false)
{
    TvkMemBitmap bitmap;
    std::string message;
    // Only TvkException becomes a message; another exception type leaves the function and fails
    // the test.
    try
    {
        LoadFromBytes(bitmap, bytes, to8Bit);
    }
    catch (const TvkException& e)
    {
        message = e.GetMessage().utf8_string();
    }
    EXPECT_EQ(bitmap.GetAccessCount(), 0);
    // A copy taken after the load, failed or not, must still accept and release a write lock.
    TvkMemBitmap other(bitmap);
    other.BeginWrite();
    other.EndWrite();
    return message;
}

// All rows of a bitmap, packed.
inline std::string Pixels(TvkMemBitmap& bitmap)
{
    // The cast comes first so that the product is computed in size_t instead of overflowing int.
    std::string pixels(static_cast<std::size_t>(bitmap.GetWidth()) * bitmap.GetHeight() * bitmap.GetBytesPerPixel(),
                       '\0');
    const std::size_t rowBytes = static_cast<std::size_t>(bitmap.GetWidth()) * bitmap.GetBytesPerPixel();
    bitmap.BeginRead();
    for (int y = 0; y < bitmap.GetHeight(); ++y)
        bitmap.ReadLine(y, &pixels[y * rowBytes]);
    bitmap.EndRead();
    return pixels;
}

// The string must hold at least width * height * bytes per pixel, rows packed without padding;
// this is not checked.
inline void SetPixels(TvkMemBitmap& bitmap, int width, int height, const TvkPixelFormat& format,
                      const std::string& pixels)
{
    bitmap.SetSizeAndFormat(width, height, format, false);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * format.BytesPerPixel();
    bitmap.BeginWrite();
    for (int y = 0; y < height; ++y)
        bitmap.WriteLine(y, &pixels[y * rowBytes]);
    bitmap.EndWrite();
}
}
