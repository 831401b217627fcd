// The base of decoders that turn a compressed stream into plain bytes.
#include "Tvk64BitFilterStream.h"

#include <algorithm>
#include <cstring>

Tvk64BitFilterStream::Tvk64BitFilterStream(Tvk64BitStream& source) : m_Source(source) {}

int Tvk64BitFilterStream::Read(void* buffer, int count)
{
    if (count < 1)
        return 0;
    auto* out = static_cast<std::uint8_t*>(buffer);
    int total = 0;
    for (;;)
    {
        const int available = std::min(count - total, m_DecodedCount - m_ReadOffset);
        if (available > 0)
        {
            std::memcpy(out + total, m_Decoded.Data() + m_ReadOffset, available);
            m_ReadOffset += available;
            total += available;
        }
        if (total == count)
            return total;
        m_ReadOffset = 0;
        const int decoded = FillBuffer(std::min(count - total, 4096));
        // Never trust a decoder to report more than its buffer holds.
        m_DecodedCount = std::clamp(decoded, 0, m_Decoded.Count());
        if (m_DecodedCount == 0)
            return total;
    }
}

void Tvk64BitFilterStream::Reset()
{
    m_ReadOffset = 0;
    m_DecodedCount = 0;
}
