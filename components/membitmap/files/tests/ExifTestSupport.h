// Helpers of the EXIF tests: TIFF and JPEG bytes written by hand, parsing from memory, whole-tree dumps and exiftool.
#pragma once

#include "FileTestSupport.h"
#include "ThrownMessage.h"
#include "Tvk64BitMemoryStream.h"
#include "TvkEXIFReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace exiftest
{
// Bytes of a TIFF structure in one byte order, appended one field at a time.
class Bytes
{
public:
    explicit Bytes(bool bigEndian = false) : m_BigEndian(bigEndian) {}

    Bytes& U8(std::uint32_t value)
    {
        m_Data.push_back(static_cast<char>(value));
        return *this;
    }
    Bytes& U16(std::uint32_t value) { return Number(value, 2); }
    Bytes& U32(std::uint32_t value) { return Number(value, 4); }
    Bytes& Text(const std::string& text)
    {
        m_Data += text;
        return *this;
    }
    // "II" or "MM", 42 and the first directory's offset.
    Bytes& Header(std::uint32_t firstOffset = 8)
    {
        return Text(m_BigEndian ? "MM" : "II").U16(42).U32(firstOffset);
    }
    // One 12-byte entry; value is the raw value field, left-aligned as the byte order puts it.
    Bytes& Entry(std::uint32_t tag, std::uint32_t type, std::uint32_t count, std::uint32_t value)
    {
        return U16(tag).U16(type).U32(count).U32(value);
    }
    // A SHORT value in the entry's value field (left end of the four bytes).
    Bytes& ShortEntry(std::uint32_t tag, std::uint32_t value)
    {
        U16(tag).U16(3).U32(1).U16(value);
        return U16(0);
    }
    Bytes& PadTo(std::size_t size)
    {
        if (m_Data.size() < size)
            m_Data.resize(size, '\0');
        return *this;
    }

    std::size_t Size() const { return m_Data.size(); }
    const std::string& Data() const { return m_Data; }
    bool BigEndian() const { return m_BigEndian; }

private:
    Bytes& Number(std::uint32_t value, int size)
    {
        for (int i = 0; i < size; ++i)
        {
            const int shift = 8 * (m_BigEndian ? size - 1 - i : i);
            m_Data.push_back(static_cast<char>((value >> shift) & 0xFF));
        }
        return *this;
    }

    bool m_BigEndian;
    std::string m_Data;
};

inline void Fill(Tvk64BitMemoryStream& stream, const std::string& bytes)
{
    stream.Write(bytes.data(), static_cast<int>(bytes.size()));
    stream.Seek(0, 0);
}

inline std::string Contents(Tvk64BitStream& stream)
{
    const std::int64_t size = stream.GetSize();
    std::string bytes(static_cast<std::size_t>(size), '\0');
    stream.Seek(0, 0);
    if (size > 0)
        stream.Read(bytes.data(), static_cast<int>(size));
    return bytes;
}

// A reader over bytes in memory, configured before Parse.
struct Parsed
{
    explicit Parsed(const std::string& bytes, bool load = false, bool stopAfterExif = true)
    {
        Fill(stream, bytes);
        reader.SetStream(&stream);
        reader.SetLoadData(load);
        reader.SetStopAfterExif(stopAfterExif);
    }
    Tvk64BitMemoryStream stream;
    TvkEXIFReader reader;
};

// Every marker's dump, one after the other.
inline std::string DumpAll(TvkEXIFReader& reader)
{
    wxString text;
    for (std::size_t i = 0; i < reader.GetMarkerCount(); ++i)
        text += reader.GetMarkerAt(i).Dump(0);
    return text.utf8_string();
}

// A JPEG segment: 0xFF, id, big-endian length and payload.
inline std::string Segment(int id, const std::string& payload)
{
    const std::size_t length = payload.size() + 2;
    std::string bytes{'\xFF', static_cast<char>(id), static_cast<char>(length >> 8), static_cast<char>(length & 0xFF)};
    return bytes + payload;
}

inline std::string Skip(const std::string& why)
{
    return why + " (scripts/install-deps.sh installs it)";
}
}
