// PackBits, TIFF compression 32773: the decoder stream of the reader and the row encoder of the writer.
#pragma once

#include "Tvk64BitFilterStream.h"
#include "TvkByteBuffer.h"

#include <cstdint>

// Decodes from the source's position; Reset before each strip.
class TvkPackBitsDecoderStream : public Tvk64BitFilterStream
{
public:
    explicit TvkPackBitsDecoderStream(Tvk64BitStream& source) : Tvk64BitFilterStream(source) {}

protected:
    // May deliver up to 127 bytes beyond wanted; a run or literal cut short throws
    // "遇到无效的 PackBits 数据".
    int FillBuffer(int wanted) override;
};

// Runs of three or more equal bytes become runs of at most 128; everything else goes into
// literals of at most 128 bytes. destination holds at least PackBitsBound (length) bytes;
// packedLength gets the bytes written.
void PackBitsEncodeRow(const std::uint8_t* source, int length, std::uint8_t* destination, int& packedLength);
inline int PackBitsBound(int length)
{
    return length + length / 127 + 1;
}

// The rows of TIFF strips, packed one after another into a growing buffer.
class TvkPackBitsEncoder
{
public:
    // Packs size bytes, each run of rowLength bytes separately (all at once for 0).
    void Encode(const std::uint8_t* data, int size, int rowLength);
    // Appends the code of length bytes; nothing for length 0.
    void EncodeRow(const std::uint8_t* data, int length);
    const std::uint8_t* GetData(int& size) const
    {
        size = m_Count;
        return m_Output.Data();
    }

private:
    TvkByteBuffer m_Output;
    int m_Count = 0;
};
