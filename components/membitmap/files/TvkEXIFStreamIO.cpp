// Byte-order aware reads and writes of the TIFF directory engine, and its failure texts.
#include "TvkEXIFStreamIO.h"

#include "Tvk64BitStream.h"
#include "TvkException.h"
#include "TvkTranslation.h"

#include <algorithm>
#include <climits>

// The value bytes of an entry are its count times this size, so three RATIONALs take 24. A caller
// must handle 0, which kExifLink yields as well.
int GetEXIFTypeSize(int type)
{
    switch (type)
    {
    case kExifByte:
    case kExifAscii:
    case kExifSByte:
    case kExifUndefined:
        return 1;
    case kExifShort:
    case kExifSShort:
        return 2;
    case kExifLong:
    case kExifSLong:
    case kExifFloat:
    case kExifIfd:
        return 4;
    case kExifRational:
    case kExifSRational:
    case kExifDouble:
        return 8;
    default:
        return 0;
    }
}

// kExifIfd is refused although it is four bytes wide like kExifLong.
bool IsEXIFIntegerType(int type)
{
    switch (type)
    {
    case kExifByte:
    case kExifShort:
    case kExifLong:
    case kExifSByte:
    case kExifUndefined:
    case kExifSShort:
    case kExifSLong:
        return true;
    default:
        return false;
    }
}

void ThrowExifError(const char* utf8Text)
{
    // The UTF-8 text itself is what gets looked up for translation, so changing a literal at a
    // throw site also changes its lookup.
    throw TvkException(TranslateText(wxString::FromUTF8(utf8Text)));
}

void ThrowInvalidExifData()
{
    ThrowExifError("无效的 EXIF 数据");
}

void ReadExact(Tvk64BitStream& stream, void* buffer, std::int64_t count)
{
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    while (count > 0)
    {
        // A chunk is an int while count has 64 bits, so large reads are split: 3221225472 bytes
        // become 2147483647 and then 1073741825.
        const int chunk = static_cast<int>(std::min<std::int64_t>(count, INT_MAX));
        // A short read is final and not retried; the buffer may then be partly filled.
        if (stream.Read(bytes, chunk) != chunk)
            ThrowExifError("意外的 EOF");
        bytes += chunk;
        count -= chunk;
    }
}

std::uint32_t DecodeUnsigned(const std::uint8_t* bytes, int size, bool bigEndian)
{
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i)
    {
        // Takes the most significant byte first in either order. The bytes 12 34 (hex) give 0x1234
        // as big-endian and 0x3412 as little-endian.
        const std::uint8_t byte = bigEndian ? bytes[i] : bytes[size - 1 - i];
        value = (value << 8) | byte;
    }
    return value;
}

void EncodeUnsigned(std::uint8_t* bytes, std::uint32_t value, int size, bool bigEndian)
{
    for (int i = 0; i < size; ++i)
    {
        // Goes from the lowest byte up, so bits beyond size are dropped silently: 0x12345 written
        // in two bytes becomes 0x2345.
        const auto byte = static_cast<std::uint8_t>(value >> (8 * i));
        bytes[bigEndian ? size - 1 - i : i] = byte;
    }
}

std::uint32_t ReadUInt16(Tvk64BitStream& stream, bool bigEndian)
{
    std::uint8_t bytes[2];
    ReadExact(stream, bytes, 2);
    return DecodeUnsigned(bytes, 2, bigEndian);
}

std::uint32_t ReadUInt32(Tvk64BitStream& stream, bool bigEndian)
{
    std::uint8_t bytes[4];
    ReadExact(stream, bytes, 4);
    return DecodeUnsigned(bytes, 4, bigEndian);
}

void WriteBytes(Tvk64BitStream& stream, const void* bytes, std::int64_t count)
{
    const auto* data = static_cast<const std::uint8_t*>(bytes);
    while (count > 0)
    {
        const int chunk = static_cast<int>(std::min<std::int64_t>(count, INT_MAX));
        if (stream.Write(data, chunk) != chunk)
            ThrowExifError("CopyFrom: 流写入失败!");
        data += chunk;
        count -= chunk;
    }
}

void WriteUInt16(Tvk64BitStream& stream, std::uint32_t value, bool bigEndian)
{
    std::uint8_t bytes[2];
    EncodeUnsigned(bytes, value, 2, bigEndian);
    WriteBytes(stream, bytes, 2);
}

void WriteUInt32(Tvk64BitStream& stream, std::uint32_t value, bool bigEndian)
{
    std::uint8_t bytes[4];
    EncodeUnsigned(bytes, value, 4, bigEndian);
    WriteBytes(stream, bytes, 4);
}

// Reverses the buffer as a single value; an array needs one call per element to change its byte
// order.
void ReverseBytes(void* buffer, int count)
{
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    std::reverse(bytes, bytes + count);
}

void SeekTo(Tvk64BitStream& stream, std::int64_t position)
{
    stream.Seek(position, 0);
}

// The stream is held by reference and must outlive the keeper.
TvkStreamPositionKeeper::TvkStreamPositionKeeper(Tvk64BitStream& stream)
    : m_Stream(stream), m_Position(stream.Seek(0, 1))
{
}

TvkStreamPositionKeeper::~TvkStreamPositionKeeper()
{
    try
    {
        m_Stream.Seek(m_Position, 0);
    }
    catch (...)
    {
        // A stream that cannot seek has reported that already; destructors never throw.
    }
}

void SeekWithin(Tvk64BitStream& stream, std::int64_t position, std::int64_t streamSize)
{
    // With a count of 0 the position may equal streamSize, so seeking exactly to the end is
    // allowed.
    CheckStreamRange(position, 0, streamSize);
    SeekTo(stream, position);
}

void CopyStreamRange(Tvk64BitStream& target, Tvk64BitStream& source, std::int64_t position, std::int64_t count)
{
    if (count <= 0)
        return; // CopyFrom would take a count of 0 as the whole source
    // Made before the seek, since it must record the position the source had on entry. Source and
    // target must be different streams, or the seek would move the write position too.
    TvkStreamPositionKeeper keeper(source);
    SeekTo(source, position);
    target.CopyFrom(source, count);
}

void CheckStreamRange(std::int64_t position, std::int64_t count, std::int64_t streamSize)
{
    // Once position is known to lie within the stream, streamSize - position cannot go negative,
    // and the sum position + count, which could overflow, is never formed. For a size of 100,
    // position 90 with count 20 throws because 20 is more than 10, while position 100 with count 0
    // passes.
    if (position < 0 || count < 0 || position > streamSize || count > streamSize - position)
        ThrowExifError("意外的 EOF");
}

std::uint32_t CheckedFileOffset(std::int64_t offset)
{
    // 4294967295 still passes and 4294967296 throws, so an offset is never silently cut to 32
    // bits.
    if (offset < 0 || offset > std::int64_t{UINT32_MAX})
        ThrowExifError("TIFF 文件超过 4GB 的最大尺寸");
    return static_cast<std::uint32_t>(offset);
}
