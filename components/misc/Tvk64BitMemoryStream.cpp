// A stream held in memory in blocks of 65536 bytes.
#include "Tvk64BitMemoryStream.h"

#include "TvkException.h"
#include "TvkTranslation.h"

#include <algorithm>
#include <cstring>

namespace
{
// Keeps the bytes as a sparse map from block number to block, with one position shared by reading,
// writing and seeking. Read and Write cut a request at block borders and look up the block for
// each piece; only writing allocates one, through WritableBlock. SetSize alone changes the size,
// and Write and Seek call it to grow.
[[noreturn]] void ThrowTooLarge()
{
    throw TvkException(TranslateText(wxString::FromUTF8("内存溢出")));
}
}

void Tvk64BitMemoryStream::SetSize(std::int64_t size)
{
    size = std::max<std::int64_t>(size, 0);
    // Rounds up without adding to size first, so a size near the 64-bit limit cannot overflow:
    // 65536 bytes need 1 block, 65537 need 2.
    const std::int64_t blocksNeeded = size == 0 ? 0 : (size - 1) / kBlockSize + 1;
    m_Blocks.erase(m_Blocks.lower_bound(blocksNeeded), m_Blocks.end());
    // Bytes cut off in the last kept block must read as zeros if the stream grows again.
    const int tail = static_cast<int>(size % kBlockSize);
    if (size < m_Size && tail != 0)
    {
        // The last kept block may be absent because nothing was written there; it reads as zeros
        // already.
        const auto last = m_Blocks.find(blocksNeeded - 1);
        if (last != m_Blocks.end())
            std::memset(last->second.get() + tail, 0, kBlockSize - tail);
    }
    m_Size = size;
}

int Tvk64BitMemoryStream::Read(void* buffer, int count)
{
    // The position can lie beyond the end after SetSize has shrunk the stream; the result must
    // then be 0, since clamp needs an upper bound that is not below its lower one.
    const std::int64_t available = m_Position < m_Size ? m_Size - m_Position : 0;
    const int total = static_cast<int>(std::clamp<std::int64_t>(count, 0, available));
    auto* out = static_cast<std::uint8_t*>(buffer);
    for (int done = 0; done < total;)
    {
        const std::int64_t index = m_Position / kBlockSize;
        const int offset = static_cast<int>(m_Position % kBlockSize);
        // A piece ends at the block border: 10 bytes from position 65530 are taken as 6 from block
        // 0 and 4 from block 1.
        const int piece = std::min(total - done, kBlockSize - offset);
        const auto block = m_Blocks.find(index);
        if (block == m_Blocks.end())
            std::memset(out + done, 0, piece);
        else
            std::memcpy(out + done, block->second.get() + offset, piece);
        done += piece;
        m_Position += piece;
    }
    return total;
}

int Tvk64BitMemoryStream::Write(const void* buffer, int count)
{
    count = std::max(count, 0);
    std::int64_t end;
    if (__builtin_add_overflow(m_Position, static_cast<std::int64_t>(count), &end))
        ThrowTooLarge();
    if (end > m_Size)
        SetSize(end);
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    for (int done = 0; done < count;)
    {
        const int offset = static_cast<int>(m_Position % kBlockSize);
        const int piece = std::min(count - done, kBlockSize - offset);
        std::memcpy(WritableBlock(m_Position / kBlockSize) + offset, in + done, piece);
        done += piece;
        m_Position += piece;
    }
    return count;
}

std::int64_t Tvk64BitMemoryStream::Seek(std::int64_t offset, int origin)
{
    // Every origin other than 0 and 1 counts from the end.
    const std::int64_t base = origin == 0 ? 0 : origin == 1 ? m_Position : m_Size;
    std::int64_t target;
    if (__builtin_add_overflow(base, offset, &target))
        ThrowTooLarge();
    m_Position = std::max<std::int64_t>(target, 0);
    if (m_Position > m_Size)
        SetSize(m_Position);
    return m_Position;
}

std::uint8_t* Tvk64BitMemoryStream::WritableBlock(std::int64_t index)
{
    const auto found = m_Blocks.find(index);
    if (found != m_Blocks.end())
        return found->second.get();
    // Allocated before it enters the map, so a failed allocation leaves no empty entry.
    Block block(new std::uint8_t[kBlockSize]());
    return m_Blocks.emplace(index, std::move(block)).first->second.get();
}
