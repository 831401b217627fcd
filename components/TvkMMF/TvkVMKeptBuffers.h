// Chunk buffers that paged arrays let go of, kept for the next chunk of the same span.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

// A fresh buffer costs a page fault on the first touch of each of its pages, which dominates
// filling it; a buffer used before costs nothing of the kind. Not locked: the manager that
// owns it serialises every call and bounds the bytes kept.
class TvkVMKeptBuffers
{
public:
    struct Buffer
    {
        std::uint8_t* data = nullptr; // from NewChunkBuffer(bytes, alignment)
        std::int32_t bytes = 0;
        std::int32_t alignment = 0;
        std::int64_t accounted = 0; // what the buffer counts for in the budget
    };

    TvkVMKeptBuffers() = default;
    TvkVMKeptBuffers(const TvkVMKeptBuffers&) = delete;
    TvkVMKeptBuffers& operator=(const TvkVMKeptBuffers&) = delete;
    ~TvkVMKeptBuffers();

    // The buffer of that span (ChunkBufferSpan) and alignment kept last (its pages are the
    // likeliest to be in the caches), refitted to bytes; null data when none is kept.
    Buffer Take(std::int32_t bytes, std::int32_t alignment);
    // Leaves the list as it was when it throws (no memory for the entry).
    void Keep(const Buffer& buffer);
    // Frees one buffer of the size kept most; returns its accounted bytes, 0 when none is kept.
    std::int64_t FreeOne();
    void FreeAll();
    // For a process about to end, whose end returns all its pages at once: lets go of the
    // buffers in whole pages without unmapping them. Heap blocks are freed all the same: a
    // leak checker at the end (the sanitizer build runs the program) reports any left.
    void ForgetPages();
    std::int64_t GetKeptBytes() const { return m_KeptBytes; }

private:
    // Empties the lists, freeing every buffer, or only the heap blocks when unmapPages is false.
    void Release(bool unmapPages);

    using Size = std::pair<std::int64_t, std::int32_t>; // span, alignment
    std::map<Size, std::vector<Buffer>> m_Buffers;      // no empty lists
    std::int64_t m_KeptBytes = 0;                       // accounted bytes of every kept buffer
};
