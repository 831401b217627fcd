// Memory taken from the system in whole pages and given back to it the moment it is freed.
#include "PageMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define ORVEX_PAGES_GUARDED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVEX_PAGES_GUARDED 1
#endif
#endif

#if defined(ORVEX_PAGES_GUARDED)
#include <sanitizer/asan_interface.h>
#endif

namespace platform
{
namespace
{
std::size_t PageSize()
{
    const long size = sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<std::size_t>(size) : 4096;
}

// bytes rounded up to whole pages; 0 when that does not fit a size_t.
std::size_t WholePages(std::size_t bytes, std::size_t page)
{
    bytes = std::max<std::size_t>(bytes, 1);
    if (bytes > SIZE_MAX - (page - 1))
        return 0;
    return (bytes + page - 1) / page * page;
}

// AddressSanitizer puts no red zones around mappings: there a page each side of the block
// and the block's bytes past the asked size are marked unusable, so that a read or write
// before or after the block is reported as it is for the heap's blocks, not lost in the
// rounding or in a neighbouring block.
#if defined(ORVEX_PAGES_GUARDED)
std::size_t GuardBytes(std::size_t page)
{
    return page;
}

void MarkUnusable(std::uintptr_t from, std::uintptr_t to)
{
    ASAN_POISON_MEMORY_REGION(reinterpret_cast<void*>(from), to - from);
}

void MarkUsable(std::uintptr_t from, std::uintptr_t to)
{
    ASAN_UNPOISON_MEMORY_REGION(reinterpret_cast<void*>(from), to - from);
}
#else
std::size_t GuardBytes(std::size_t)
{
    return 0;
}

void MarkUnusable(std::uintptr_t, std::uintptr_t)
{
}

void MarkUsable(std::uintptr_t, std::uintptr_t)
{
}
#endif
}

void* AllocatePages(std::size_t bytes, std::size_t alignment)
{
    const std::size_t page = PageSize();
    const std::size_t length = WholePages(bytes, page);
    const std::size_t guard = GuardBytes(page);
    alignment = std::max(alignment, page);
    if (length == 0 || (alignment & (alignment - 1)) != 0 || length > SIZE_MAX - alignment - 2 * guard)
        return nullptr;
    // A mapping larger by the alignment less a page holds an aligned block of length with its
    // guards; the pages before and after them go back at once.
    const std::size_t reserved = guard + length + guard + alignment - page;
    void* mapping = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return nullptr;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(mapping);
    const std::uintptr_t block = (start + guard + alignment - 1) & ~(std::uintptr_t{alignment} - 1);
    const std::uintptr_t low = block - guard;
    const std::uintptr_t high = block + length + guard;
    if (low > start)
        munmap(mapping, low - start);
    const std::uintptr_t end = start + reserved;
    if (end > high)
        munmap(reinterpret_cast<void*>(high), end - high);
    MarkUnusable(low, block);
    MarkUnusable(block + bytes, high);
    // Every page of a chunk is written soon: the kernel fills the page table in one pass far
    // faster than it serves a fault per page. Older kernels refuse the advice; their pages then
    // come one fault at a time as before.
    madvise(reinterpret_cast<void*>(block), WholePages(bytes, page), MADV_POPULATE_WRITE);
    return reinterpret_cast<void*>(block);
}

void FreePages(void* block, std::size_t bytes)
{
    if (block == nullptr)
        return;
    const std::size_t page = PageSize();
    const std::size_t guard = GuardBytes(page);
    const std::uintptr_t low = reinterpret_cast<std::uintptr_t>(block) - guard;
    const std::uintptr_t high = reinterpret_cast<std::uintptr_t>(block) + WholePages(bytes, page) + guard;
    // A later mapping at these addresses starts usable.
    MarkUsable(low, high);
    munmap(reinterpret_cast<void*>(low), high - low);
}
}
