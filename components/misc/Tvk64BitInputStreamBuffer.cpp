// A 4096-byte read buffer in front of another stream, for parsers that read in small pieces.
#include "Tvk64BitInputStreamBuffer.h"

#include <algorithm>
#include <cstring>
#include <limits>

Tvk64BitInputStreamBuffer::Tvk64BitInputStreamBuffer(Tvk64BitStream& source) : m_Source(source)
{
    m_Buffer.Resize(kBufferSize);
    m_Bytes = m_Buffer.Data();
    // Reading begins wherever the source stands, not at its start.
    m_Position = m_Source.Seek(0, 1);
}

int Tvk64BitInputStreamBuffer::Read(void* buffer, int count)
{
    if (count <= 0)
        return 0;
    auto* out = static_cast<std::uint8_t*>(buffer);
    int total = 0;
    for (;;)
    {
        // The buffer holds the source's bytes from m_RangeStart up to, but not including,
        // m_RangeEnd. With a range of 4096 to 8192, position 5000 is found at offset 904.
        if (m_Position >= m_RangeStart && m_Position < m_RangeEnd)
        {
            const int available = static_cast<int>(std::min<std::int64_t>(m_RangeEnd - m_Position, count - total));
            std::memcpy(out + total, m_Bytes + (m_Position - m_RangeStart), available);
            total += available;
            m_Position += available;
        }
        const int wanted = count - total;
        if (wanted == 0)
            return total;
        // A large remainder goes straight into the caller's memory. The held range is used up by
        // now, so the source stands exactly at m_Position.
        if (wanted >= kBufferSize)
        {
            const int got = m_Source.Read(out + total, wanted);
            // The old range is dropped, leaving the next small read to refill from the new
            // position.
            EmptyRange(m_RangeStart);
            m_Position += got;
            return total + got;
        }
        if (!Refill())
            return total;
    }
}

std::int64_t Tvk64BitInputStreamBuffer::Seek(std::int64_t offset, int origin)
{
    const std::int64_t base = origin == 0 ? 0 : origin == 1 ? m_Position : m_Source.GetSize();
    std::int64_t target;
    // An overflowing sum stops at the limit in its direction, and negative targets become 0.
    if (__builtin_add_overflow(base, offset, &target))
        target = offset < 0 ? 0 : std::numeric_limits<std::int64_t>::max();
    target = std::max<std::int64_t>(target, 0);
    if (target == m_Position)
        return m_Position;
    m_Position = target;
    // Inside the held range only m_Position moves; the source stays at the range's end.
    if (target >= m_RangeStart && target < m_RangeEnd)
        return m_Position;
    EmptyRange(0);
    m_Source.Seek(target, 0);
    return m_Position;
}

// For use after the source was moved directly: takes over its position and drops the held bytes.
void Tvk64BitInputStreamBuffer::Resync()
{
    m_Position = m_Source.Seek(0, 1);
    EmptyRange(0);
}

void Tvk64BitInputStreamBuffer::EmptyRange(std::int64_t at)
{
    m_RangeStart = at;
    m_RangeEnd = at;
}

bool Tvk64BitInputStreamBuffer::Refill()
{
    // Relies on the source standing at m_Position, which Seek and Read maintain.
    m_RangeStart = m_Position;
    const int got = m_Source.Read(m_Bytes, kBufferSize);
    m_RangeEnd = m_RangeStart + std::max(got, 0);
    return got > 0;
}
