// A string of bits, first bit highest, as a JPEG's entropy-coded data holds them before 0xFF bytes are stuffed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class TvkJpegBitString
{
public:
    // Words of 32 bits a chunk holds: chunks are never moved or zeroed as the string grows.
    static constexpr std::size_t kChunkWords = 16384;

    // Appends the low count bits of bits, which has no higher bit set, the highest first; count
    // is at most 32.
    void Append(std::uint32_t bits, int count)
    {
        m_Buffer = (m_Buffer << count) | bits;
        m_Pending += count;
        if (m_Pending >= 32)
        {
            m_Pending -= 32;
            if (m_Used == kChunkWords)
                NewChunk();
            m_Chunk[m_Used++] = static_cast<std::uint32_t>(m_Buffer >> m_Pending);
        }
    }
    // Stores the bits still pending; nothing is appended afterwards.
    void Close();

    // The bits in words of 32, the first bit highest, kChunkWords words a chunk but in the last;
    // the last word holds the Size() % 32 bits left over, if any, in its highest bits. Complete
    // once closed.
    const std::vector<std::unique_ptr<std::uint32_t[]>>& Chunks() const { return m_Chunks; }
    std::int64_t Size() const { return m_Size; }

private:
    // Out of line, so that Append stays small enough to be inlined.
    void NewChunk();

    std::vector<std::unique_ptr<std::uint32_t[]>> m_Chunks;
    std::uint32_t* m_Chunk = nullptr;
    // Words used in the last chunk; a full chunk before the first.
    std::size_t m_Used = kChunkWords;
    // The pending bits are the low m_Pending ones, fewer than 32 between calls.
    std::uint64_t m_Buffer = 0;
    int m_Pending = 0;
    std::int64_t m_Size = 0;
};
