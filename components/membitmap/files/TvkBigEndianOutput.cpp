// Big-endian numbers and whole byte blocks written to a stream, as the Photoshop and QuickTime writers need them.
#include "TvkBigEndianOutput.h"

#include "Tvk64BitStream.h"
#include "TvkException.h"
#include "TvkTranslation.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

// Every write ends up in this loop: the fixed-width writers lay their value out in a small stack
// array with StoreBigEndian, and the fill repeats one buffer. A count of zero or less writes
// nothing. A short write throws, and whatever the stream took before that stays in it.
void WriteAllBytes(Tvk64BitStream& stream, const void* bytes, std::int64_t count)
{
    const auto* next = static_cast<const std::uint8_t*>(bytes);
    while (count > 0)
    {
        const int part = static_cast<int>(std::min<std::int64_t>(count, INT_MAX));
        if (stream.Write(next, part) != part)
            throw TvkException(TranslateText(wxString::FromUTF8("未能写入到文件")));
        next += part;
        count -= part;
    }
}

void StoreBigEndian(std::uint8_t* bytes, std::uint64_t value, int size)
{
    // Filling from the last byte back takes the low bits first: 0x1234 in two bytes stores 0x34,
    // then 0x12 before it. Bits that do not fit in size bytes are dropped.
    for (int i = size - 1; i >= 0; --i, value >>= 8)
        bytes[i] = static_cast<std::uint8_t>(value);
}

namespace
{
void WriteBigEndian(Tvk64BitStream& stream, std::uint64_t value, int size)
{
    std::uint8_t bytes[8];
    StoreBigEndian(bytes, value, size);
    WriteAllBytes(stream, bytes, size);
}
}

void WriteByte(Tvk64BitStream& stream, std::uint8_t value)
{
    WriteAllBytes(stream, &value, 1);
}

void WriteBigEndian16(Tvk64BitStream& stream, std::uint16_t value)
{
    WriteBigEndian(stream, value, 2);
}

void WriteBigEndian32(Tvk64BitStream& stream, std::uint32_t value)
{
    WriteBigEndian(stream, value, 4);
}

void WriteBigEndian64(Tvk64BitStream& stream, std::uint64_t value)
{
    WriteBigEndian(stream, value, 8);
}

void WriteBigEndianFloat(Tvk64BitStream& stream, float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    WriteBigEndian32(stream, bits);
}

void WriteFill(Tvk64BitStream& stream, std::uint8_t value, std::int64_t count)
{
    if (count <= 0)
        return;
    const std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min<std::int64_t>(count, 1024)), value);
    // 2500 bytes go out as 1024, 1024 and 452; count then falls to -572, which ends the loop.
    for (; count > 0; count -= static_cast<std::int64_t>(buffer.size()))
        WriteAllBytes(stream, buffer.data(), std::min<std::int64_t>(count, static_cast<std::int64_t>(buffer.size())));
}

std::int32_t FixedFromDouble(double x)
{
    if (std::isnan(x))
        return 0;
    // The clamp must precede the cast, since converting a double outside the int32 range is
    // undefined. A scaled -1.5 becomes -1.
    const double scaled = std::clamp(x * 65536.0, -2147483647.0, 2147483647.0);
    return static_cast<std::int32_t>(std::floor(scaled + 0.5));
}
