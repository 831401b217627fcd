// Where a paged array's chunk buffer comes from: small ones from the heap, large ones in whole pages.
#include "TvkVMChunkBuffer.h"

#include "PageMemory.h"
#include "TbqAlignedMemory.h"
#include "TvkException.h"
#include "TvkTranslation.h"

#include <cstring>

// The size alone picks the route, here and again in FreeChunkBuffer: 262,143 bytes come from the
// heap, 262,144 from whole pages. A buffer must therefore be freed with its present size, which
// after RefitChunkBuffer is the new one.
std::uint8_t* NewChunkBuffer(std::int32_t bytes, std::int32_t alignment)
{
    if (bytes < kSmallestPagedChunkBytes)
    {
        void* block = AlignedMalloc(static_cast<std::size_t>(bytes), static_cast<std::size_t>(alignment));
        return static_cast<std::uint8_t*>(std::memset(block, 0, static_cast<std::size_t>(bytes)));
    }
    void* block = platform::AllocatePages(static_cast<std::size_t>(bytes), static_cast<std::size_t>(alignment));
    // The page route reports failure as null, so it is turned into the exception here, before a
    // caller can store the pointer.
    if (block == nullptr)
        throw TvkException(TranslateText(wxString::FromUTF8("内存溢出")));
    return static_cast<std::uint8_t*>(block);
}

void FreeChunkBuffer(std::uint8_t* data, std::int32_t bytes)
{
    if (data == nullptr)
        return;
    if (bytes >= kSmallestPagedChunkBytes)
        platform::FreePages(data, static_cast<std::size_t>(bytes));
    else
        AlignedFree(data);
}

std::int64_t ChunkBufferSpan(std::int32_t bytes)
{
    if (bytes < kSmallestPagedChunkBytes)
        return bytes;
    return static_cast<std::int64_t>(platform::PagesSpan(static_cast<std::size_t>(bytes)));
}

// Only buffers in whole pages get past the comparison when the spans are equal, since two heap
// blocks of equal span have equal sizes.
void RefitChunkBuffer(std::uint8_t* data, std::int32_t oldBytes, std::int32_t newBytes)
{
    if (oldBytes != newBytes)
        platform::RefitPages(data, static_cast<std::size_t>(oldBytes), static_cast<std::size_t>(newBytes));
}
