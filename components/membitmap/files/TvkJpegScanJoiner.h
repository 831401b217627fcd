// Joining the bit strings of a scan's bands into the scan's entropy-coded bytes.
#pragma once

#include "TvkJpegBitString.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// The bands' bits follow each other without regard to byte boundaries; each 0xFF byte is
// followed by a 0 byte, and the last byte is filled up with ones, as libjpeg's Huffman coder
// writes them.
class TvkJpegScanJoiner
{
public:
    // write takes the bytes in order, in chunks of up to some 64 KB.
    explicit TvkJpegScanJoiner(std::function<void(const std::uint8_t* bytes, std::size_t count)> write);

    void Append(const TvkJpegBitString& bits);
    // Writes the bytes still held, the last one filled up with ones.
    void Finish();

private:
    // Appends the low count bits of bits, count at most 32.
    void Push(std::uint32_t bits, int count);
    void PutByte(std::uint8_t byte);
    void Flush();

    std::function<void(const std::uint8_t*, std::size_t)> m_Write;
    std::vector<std::uint8_t> m_Bytes;
    std::size_t m_Used = 0;
    // The bits not yet in bytes are the low m_Pending ones, fewer than 8 between calls.
    std::uint64_t m_Buffer = 0;
    int m_Pending = 0;
};
