// A 4096-byte read buffer in front of another stream, for parsers that read in small pieces.
#pragma once

#include "TbqSmartPointer.h"
#include "Tvk64BitStream.h"

// Whenever the position lies outside the buffered range, the source stands at the
// position; while the range is not empty, the source stands at the range's end.
class Tvk64BitInputStreamBuffer : public Tvk64BitStream
{
public:
    // The source is not owned; reading starts at its current position.
    explicit Tvk64BitInputStreamBuffer(Tvk64BitStream& source);

    // Small reads come from the buffer; what is left of a request above 4095 bytes is
    // read from the source directly.
    int Read(void* buffer, int count) override;
    // A negative target becomes 0; a target inside the buffered range moves no source.
    std::int64_t Seek(std::int64_t offset, int origin) override;
    // Takes the source's position after a reader moved the source itself.
    void Resync();

private:
    static constexpr int kBufferSize = 4096;

    void EmptyRange(std::int64_t at);
    bool Refill();

    std::int64_t m_Position;
    TvkByteBuffer m_Buffer;
    std::uint8_t* m_Bytes;
    std::int64_t m_RangeStart = 0;
    std::int64_t m_RangeEnd = 0;
    Tvk64BitStream& m_Source;
};
