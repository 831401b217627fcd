// Chunk buffers that paged arrays let go of, kept for the next chunk of the same span.
#include "TvkVMKeptBuffers.h"

#include "TvkVMChunkBuffer.h"

#include <algorithm>

TvkVMKeptBuffers::~TvkVMKeptBuffers()
{
    FreeAll();
}

TvkVMKeptBuffers::Buffer TvkVMKeptBuffers::Take(std::int32_t bytes, std::int32_t alignment)
{
    const auto found = m_Buffers.find({ChunkBufferSpan(bytes), alignment});
    if (found == m_Buffers.end())
        return {};
    Buffer buffer = found->second.back();
    found->second.pop_back();
    if (found->second.empty())
        m_Buffers.erase(found);
    m_KeptBytes -= buffer.accounted;
    RefitChunkBuffer(buffer.data, buffer.bytes, bytes);
    buffer.bytes = bytes;
    return buffer;
}

void TvkVMKeptBuffers::Keep(const Buffer& buffer)
{
    const auto [place, added] = m_Buffers.try_emplace({ChunkBufferSpan(buffer.bytes), buffer.alignment});
    try
    {
        place->second.push_back(buffer);
    }
    catch (...)
    {
        // A size without buffers would be taken from as if it had one.
        if (added)
            m_Buffers.erase(place);
        throw;
    }
    m_KeptBytes += buffer.accounted;
}

std::int64_t TvkVMKeptBuffers::FreeOne()
{
    if (m_Buffers.empty())
        return 0;
    // The size with the most buffers is the one least likely to run short.
    const auto most = std::max_element(m_Buffers.begin(), m_Buffers.end(), [](const auto& a, const auto& b) {
        return a.second.size() < b.second.size();
    });
    // Taken by its own bytes: a span of 2 GiB does not fit the bytes of a chunk.
    const Buffer buffer = Take(most->second.back().bytes, most->first.second);
    FreeChunkBuffer(buffer.data, buffer.bytes);
    return buffer.accounted;
}

void TvkVMKeptBuffers::FreeAll()
{
    Release(true);
}

void TvkVMKeptBuffers::ForgetPages()
{
    Release(false);
}

void TvkVMKeptBuffers::Release(bool unmapPages)
{
    for (const auto& [size, buffers] : m_Buffers)
        for (const Buffer& buffer : buffers)
            if (unmapPages || buffer.bytes < kSmallestPagedChunkBytes)
                FreeChunkBuffer(buffer.data, buffer.bytes);
    m_Buffers.clear();
    m_KeptBytes = 0;
}
