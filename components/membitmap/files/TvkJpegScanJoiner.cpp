// Joining the bit strings of a scan's bands into the scan's entropy-coded bytes.
#include "TvkJpegScanJoiner.h"

#include <algorithm>
#include <utility>

namespace
{
constexpr std::size_t kChunkBytes = 64 * 1024;
// What one Push may add: 39 bits make 4 bytes, each perhaps followed by a stuffed 0.
constexpr std::size_t kPushBytes = 8;

bool HasFFByte(std::uint32_t word)
{
    const std::uint32_t inverted = ~word;
    return ((inverted - 0x01010101u) & ~inverted & 0x80808080u) != 0;
}
}

TvkJpegScanJoiner::TvkJpegScanJoiner(std::function<void(const std::uint8_t* bytes, std::size_t count)> write)
    : m_Write(std::move(write)), m_Bytes(kChunkBytes + kPushBytes)
{
}

void TvkJpegScanJoiner::Append(const TvkJpegBitString& bits)
{
    std::int64_t left = bits.Size();
    for (const std::unique_ptr<std::uint32_t[]>& chunk : bits.Chunks())
        for (std::size_t i = 0; i < TvkJpegBitString::kChunkWords && left > 0; ++i)
        {
            const int count = static_cast<int>(std::min<std::int64_t>(left, 32));
            Push(chunk[i] >> (32 - count), count);
            left -= count;
        }
}

void TvkJpegScanJoiner::Finish()
{
    if (m_Pending > 0)
        PutByte(static_cast<std::uint8_t>((m_Buffer << (8 - m_Pending)) | (0xFFu >> m_Pending)));
    m_Pending = 0;
    Flush();
}

void TvkJpegScanJoiner::Push(std::uint32_t bits, int count)
{
    m_Buffer = (m_Buffer << count) | bits;
    m_Pending += count;
    if (m_Pending >= 32)
    {
        // Four bytes at once where none of them needs a stuffed 0, as nearly all.
        const auto word = static_cast<std::uint32_t>(m_Buffer >> (m_Pending - 32));
        if (!HasFFByte(word))
        {
            std::uint8_t* at = m_Bytes.data() + m_Used;
            at[0] = static_cast<std::uint8_t>(word >> 24);
            at[1] = static_cast<std::uint8_t>(word >> 16);
            at[2] = static_cast<std::uint8_t>(word >> 8);
            at[3] = static_cast<std::uint8_t>(word);
            m_Used += 4;
            m_Pending -= 32;
        }
    }
    while (m_Pending >= 8)
    {
        m_Pending -= 8;
        PutByte(static_cast<std::uint8_t>(m_Buffer >> m_Pending));
    }
    if (m_Used >= kChunkBytes)
        Flush();
}

void TvkJpegScanJoiner::PutByte(std::uint8_t byte)
{
    m_Bytes[m_Used++] = byte;
    if (byte == 0xFF)
        m_Bytes[m_Used++] = 0;
}

void TvkJpegScanJoiner::Flush()
{
    if (m_Used > 0)
        m_Write(m_Bytes.data(), m_Used);
    m_Used = 0;
}
