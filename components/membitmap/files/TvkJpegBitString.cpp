// A string of bits, first bit highest, as a JPEG's entropy-coded data holds them before 0xFF bytes are stuffed.
#include "TvkJpegBitString.h"

void TvkJpegBitString::Close()
{
    const std::size_t words = m_Chunks.empty() ? 0 : (m_Chunks.size() - 1) * kChunkWords + m_Used;
    m_Size = static_cast<std::int64_t>(words) * 32 + m_Pending;
    if (m_Pending > 0)
    {
        if (m_Used == kChunkWords)
            NewChunk();
        m_Chunk[m_Used++] = static_cast<std::uint32_t>(m_Buffer << (32 - m_Pending));
    }
    m_Pending = 0;
}

void TvkJpegBitString::NewChunk()
{
    m_Chunks.push_back(std::make_unique_for_overwrite<std::uint32_t[]>(kChunkWords));
    m_Chunk = m_Chunks.back().get();
    m_Used = 0;
}
