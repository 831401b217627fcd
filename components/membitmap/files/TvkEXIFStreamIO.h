// Byte-order aware reads and writes of the TIFF directory engine, and its failure texts.
#pragma once

#include <cstdint>

class Tvk64BitStream;

// TIFF field types of directory entries.
enum TvkEXIFFieldType : int
{
    kExifLink = -1, // an entry whose value is a whole child directory
    kExifByte = 1,
    kExifAscii = 2,
    kExifShort = 3,
    kExifLong = 4,
    kExifRational = 5,
    kExifSByte = 6,
    kExifUndefined = 7,
    kExifSShort = 8,
    kExifSLong = 9,
    kExifSRational = 10,
    kExifFloat = 11,
    kExifDouble = 12,
    kExifIfd = 13,
};

// Directory types; every directory of a tree carries one.
enum TvkEXIFIFDType : int
{
    kIfdFurther = -1, // third and further directories of a chain
    kIfdMain = 1,
    kIfdExif = 2,
    kIfdInteroperability = 3,
    kIfdThumbnail = 4,
    kIfdGps = 5,
    kIfdNikonMakerNote = 6,
    kIfdPlainMakerNote = 7,
    kIfdSubIfds = 8,
};

// Bytes of one value of a field type; 0 for codes outside 1..13.
int GetEXIFTypeSize(int type);
// Types whose values GetInt and SetInt handle: the 8-, 16- and 32-bit integers and UNDEFINED.
bool IsEXIFIntegerType(int type);

// Reads count bytes; fewer throw "意外的 EOF".
void ReadExact(Tvk64BitStream& stream, void* buffer, std::int64_t count);
std::uint32_t ReadUInt16(Tvk64BitStream& stream, bool bigEndian);
std::uint32_t ReadUInt32(Tvk64BitStream& stream, bool bigEndian);
void WriteUInt16(Tvk64BitStream& stream, std::uint32_t value, bool bigEndian);
void WriteUInt32(Tvk64BitStream& stream, std::uint32_t value, bool bigEndian);
void WriteBytes(Tvk64BitStream& stream, const void* bytes, std::int64_t count);
void ReverseBytes(void* buffer, int count);
void SeekTo(Tvk64BitStream& stream, std::int64_t position);
// Seeks only within [0, streamSize], since a memory stream grows when a seek passes its end
// and a reader must leave its input as it found it; beyond it "意外的 EOF".
void SeekWithin(Tvk64BitStream& stream, std::int64_t position, std::int64_t streamSize);
// Copies count bytes from position of source to the current position of target; the source's
// position is put back. A count of 0 copies nothing.
void CopyStreamRange(Tvk64BitStream& target, Tvk64BitStream& source, std::int64_t position, std::int64_t count);

// Unsigned value of size bytes (1, 2, 4) stored in the given byte order, and its inverse.
std::uint32_t DecodeUnsigned(const std::uint8_t* bytes, int size, bool bigEndian);
void EncodeUnsigned(std::uint8_t* bytes, std::uint32_t value, int size, bool bigEndian);

// Throws TvkException with the translation of a UTF-8 text.
[[noreturn]] void ThrowExifError(const char* utf8Text);
// "无效的 EXIF 数据": a file that breaks a structural limit of the reader.
[[noreturn]] void ThrowInvalidExifData();
// Throws "意外的 EOF" unless [position, position + count) lies within [0, streamSize).
void CheckStreamRange(std::int64_t position, std::int64_t count, std::int64_t streamSize);
// An offset of a written file counts 32 bits; a larger one throws "TIFF 文件超过 4GB 的最大尺寸".
std::uint32_t CheckedFileOffset(std::int64_t offset);

// Puts a stream back at the position it had when the keeper was made, also when an exception passes.
class TvkStreamPositionKeeper
{
public:
    explicit TvkStreamPositionKeeper(Tvk64BitStream& stream);
    ~TvkStreamPositionKeeper();
    TvkStreamPositionKeeper(const TvkStreamPositionKeeper&) = delete;
    TvkStreamPositionKeeper& operator=(const TvkStreamPositionKeeper&) = delete;

private:
    Tvk64BitStream& m_Stream;
    std::int64_t m_Position;
};
