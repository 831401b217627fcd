// Big-endian numbers and whole byte blocks written to a stream, as the Photoshop and QuickTime writers need them.
#pragma once

#include <cstdint>

class Tvk64BitStream;

// Each throws "未能写入到文件" when the stream takes fewer bytes than given.
void WriteAllBytes(Tvk64BitStream& stream, const void* bytes, std::int64_t count);
void WriteByte(Tvk64BitStream& stream, std::uint8_t value);
void WriteBigEndian16(Tvk64BitStream& stream, std::uint16_t value);
void WriteBigEndian32(Tvk64BitStream& stream, std::uint32_t value);
void WriteBigEndian64(Tvk64BitStream& stream, std::uint64_t value);
// The IEEE single's bits, big-endian.
void WriteBigEndianFloat(Tvk64BitStream& stream, float value);
// count copies of value, through a buffer of at most 1024 bytes.
void WriteFill(Tvk64BitStream& stream, std::uint8_t value, std::int64_t count);

// x x 65536 rounded half up to 16.16 fixed point, clamped to +-2147483647 first; NaN gives 0.
std::int32_t FixedFromDouble(double x);

// Stores value big-endian into bytes (size bytes wide, 1 to 8).
void StoreBigEndian(std::uint8_t* bytes, std::uint64_t value, int size);
