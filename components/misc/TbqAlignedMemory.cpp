// Aligned buffers that keep the distance back to their allocation just before them.
#include "TbqAlignedMemory.h"

#include "TvkException.h"
#include "TvkTranslation.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
// Bytes before the block that hold the distance back to the allocation.
constexpr std::size_t kDistanceBytes = 4;

[[noreturn]] void ThrowOutOfMemory()
{
    throw TvkException(TranslateText(wxString::FromUTF8("内存溢出")));
}
}

void* AlignedMalloc(std::size_t size, std::size_t alignment)
{
    TVK_ASSERT(alignment != 0 && (alignment & (alignment - 1)) == 0 && alignment <= (std::size_t{1} << 31));
    if (size > SIZE_MAX - alignment - kDistanceBytes)
        ThrowOutOfMemory();
    void* allocation = std::malloc(size + alignment + kDistanceBytes);
    if (allocation == nullptr)
        ThrowOutOfMemory();
    // The next multiple of the alignment strictly above start + 4, so the distance always fits before it.
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(allocation);
    const std::uintptr_t block = (start + kDistanceBytes + alignment) & ~(std::uintptr_t{alignment} - 1);
    const std::uint32_t distance = static_cast<std::uint32_t>(block - start);
    std::memcpy(reinterpret_cast<void*>(block - kDistanceBytes), &distance, kDistanceBytes);
    return reinterpret_cast<void*>(block);
}

void AlignedFree(void* block)
{
    std::uint32_t distance;
    std::memcpy(&distance, static_cast<char*>(block) - kDistanceBytes, kDistanceBytes);
    std::free(static_cast<char*>(block) - distance);
}
