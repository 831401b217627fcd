// The stream with 64-bit positions behind every file reader and writer, and its copy operations.
#pragma once

#include <cstdint>

// Files and memory alike; an operation a subclass does not support throws
// "<operation>: 虚拟函数调用".
class Tvk64BitStream
{
public:
    virtual void SetSize(std::int64_t size);
    // Returns the bytes read; fewer than count only at the end of the data.
    virtual int Read(void* buffer, int count);
    virtual int Write(const void* buffer, int count);
    // origin 0 = from the beginning, 1 = from the current position, 2 = from the end;
    // returns the new position.
    virtual std::int64_t Seek(std::int64_t offset, int origin);
    virtual ~Tvk64BitStream() = default;

    // The end position; the current position is kept.
    std::int64_t GetSize();
    // Copies count bytes from the source's position to this stream's position, at most
    // 65536 bytes at a time. A count <= 0 copies the whole source from its beginning.
    // A short read or write throws. Returns the count copied.
    std::int64_t CopyFrom(Tvk64BitStream& source, std::int64_t count);
    // Copies the whole source and puts its position back where it was.
    std::int64_t CopyAllFrom(Tvk64BitStream& source);
};
