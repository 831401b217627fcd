// Structural checks of the library's Photoshop and PNG files.
#include "WholeFiles.h"

#include <sys/types.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace weft
{
namespace
{
// Reads the file from its start, never past its end: every length is checked against what is
// left before it is followed.
class Cursor
{
public:
    explicit Cursor(std::FILE* file) : m_file(file)
    {
        if (fseeko(file, 0, SEEK_END) != 0)
            return;
        const off_t size = ftello(file);
        m_valid = size >= 0 && fseeko(file, 0, SEEK_SET) == 0;
        m_size = m_valid ? static_cast<std::uint64_t>(size) : 0;
    }

    bool Valid() const { return m_valid; }
    std::uint64_t Left() const { return m_size - m_position; }
    bool AtEnd() const { return m_position == m_size; }

    bool Read(void* bytes, std::uint64_t count)
    {
        if (count > Left() || std::fread(bytes, 1, count, m_file) != count)
            return false;
        m_position += count;
        return true;
    }

    // An unsigned big-endian number of `bytes` bytes (at most 8).
    bool Number(int bytes, std::uint64_t& value)
    {
        unsigned char digits[8];
        if (!Read(digits, static_cast<std::uint64_t>(bytes)))
            return false;
        value = 0;
        for (int i = 0; i < bytes; ++i)
            value = value << 8 | digits[i];
        return true;
    }

    bool Skip(std::uint64_t count)
    {
        if (count > Left() || fseeko(m_file, static_cast<off_t>(count), SEEK_CUR) != 0)
            return false;
        m_position += count;
        return true;
    }

private:
    std::FILE* m_file;
    bool m_valid = false;
    std::uint64_t m_size = 0;
    std::uint64_t m_position = 0;
};

// Header, three sections of announced length, then the merged image: raw rows, or a byte
// count for every row of every channel followed by the packed rows. A PSB file (version 2)
// gives the layer section's length and the row counts in twice as many bytes.
bool IsWholePhotoshop(Cursor& in)
{
    char signature[4];
    std::uint64_t version = 0;
    std::uint64_t channels = 0;
    std::uint64_t height = 0;
    std::uint64_t width = 0;
    std::uint64_t depth = 0;
    if (!in.Read(signature, 4) || std::memcmp(signature, "8BPS", 4) != 0 || !in.Number(2, version) ||
        (version != 1 && version != 2) || !in.Skip(6) || !in.Number(2, channels) || !in.Number(4, height) ||
        !in.Number(4, width) || !in.Number(2, depth) || !in.Skip(2))
        return false;
    const int wide = static_cast<int>(version);
    // Colour mode data, image resources, layer and mask information.
    for (const int lengthBytes : {4, 4, 4 * wide})
    {
        std::uint64_t length = 0;
        if (!in.Number(lengthBytes, length) || !in.Skip(length))
            return false;
    }
    std::uint64_t compression = 0;
    if (!in.Number(2, compression))
        return false;
    // Both below 2^48: no product of two of them overflows once checked against the file.
    const std::uint64_t rows = channels * height;
    const std::uint64_t rowBytes = (width * depth + 7) / 8;
    if (compression == 0)
        return rowBytes == 0 ? in.AtEnd() : rows <= in.Left() / rowBytes && rows * rowBytes == in.Left();
    if (compression != 1 || rows > in.Left() / (2 * wide))
        return false;
    std::uint64_t packed = 0;
    for (std::uint64_t row = 0; row < rows; ++row)
    {
        std::uint64_t count = 0;
        if (!in.Number(2 * wide, count))
            return false;
        packed += count;
        if (packed > in.Left())
            return false;
    }
    return packed == in.Left();
}

// The signature, then chunks (length, type, data, CRC of type and data) up to IEND, which
// ends the file.
bool IsWholePng(Cursor& in)
{
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    unsigned char signature[8];
    if (!in.Read(signature, sizeof signature) || std::memcmp(signature, kSignature, sizeof signature) != 0)
        return false;
    std::vector<unsigned char> block(1 << 16);
    for (;;)
    {
        std::uint64_t length = 0;
        unsigned char type[4];
        if (!in.Number(4, length) || length > 0x7FFFFFFF || !in.Read(type, sizeof type))
            return false;
        uLong crc = crc32(crc32(0, Z_NULL, 0), type, sizeof type);
        for (std::uint64_t left = length; left > 0;)
        {
            const std::uint64_t count = std::min<std::uint64_t>(left, block.size());
            if (!in.Read(block.data(), count))
                return false;
            crc = crc32(crc, block.data(), static_cast<uInt>(count));
            left -= count;
        }
        std::uint64_t stored = 0;
        if (!in.Number(4, stored) || stored != crc)
            return false;
        if (std::memcmp(type, "IEND", 4) == 0)
            return length == 0 && in.AtEnd();
    }
}
}

bool IsWholeFile(std::FILE* file, LibraryFormat format)
{
    Cursor in(file);
    if (!in.Valid())
        return false;
    return format == LibraryFormat::Photoshop ? IsWholePhotoshop(in) : IsWholePng(in);
}

bool IsWholeFile(const std::string& path, LibraryFormat format)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    return file && IsWholeFile(file.get(), format);
}
}
