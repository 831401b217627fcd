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

constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

// bytes rounded up to whole pages; 0 when that does not fit a size_t.
std::size_t WholePages(std::size_t bytes, std::size_t page)
{
    bytes = std::max<std::size_t>(bytes, 1);
    if (bytes > SIZE_MAX - (page - 1))
        return 0;
    return (bytes + page - 1) / page * page;
}

struct BlockLayout
{
    std::size_t length = 0; // 0 when the block does not fit a size_t
    bool hugePages = false;
};

// A block spans whole pages, or whole huge pages when that adds at most an eighth to it (a
// paged chunk aims at 2,000,000 bytes, a little under one): the kernel maps and clears those
// 2 MiB at a time, and the first touch of each costs one fault where 4 KiB pages cost 512,
// which on a virtual machine is most of what fresh memory costs.
BlockLayout LayOutBlock(std::size_t bytes, std::size_t page)
{
    const std::size_t length = WholePages(bytes, page);
    const std::size_t inHugePages = WholePages(length, kHugePageBytes);
    if (length != 0 && inHugePages != 0 && inHugePages - length <= length / 8)
        return {inHugePages, true};
    return {length, false};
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
    const BlockLayout layout = LayOutBlock(bytes, page);
    const std::size_t length = layout.length;
    const std::size_t guard = GuardBytes(page);
    alignment = std::max(alignment, layout.hugePages ? kHugePageBytes : page);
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
    // faster than it serves a fault per page. Only the block's own pages are filled: a huge
    // page brings the rest with it, and where the kernel gives none they stay out of memory.
    // Kernels without huge pages or the population refuse the advice; their pages then come
    // one fault at a time as before.
    if (layout.hugePages)
        madvise(reinterpret_cast<void*>(block), length, MADV_HUGEPAGE);
    madvise(reinterpret_cast<void*>(block), WholePages(bytes, page), MADV_POPULATE_WRITE);
    return reinterpret_cast<void*>(block);
}

std::size_t PagesSpan(std::size_t bytes)
{
    return LayOutBlock(bytes, PageSize()).length;
}

void RefitPages(void* block, std::size_t oldBytes, std::size_t newBytes)
{
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block);
    MarkUsable(start, start + newBytes);
    MarkUnusable(start + newBytes, start + std::max(oldBytes, newBytes));
}

void FreePages(void* block, std::size_t bytes)
{
    if (block == nullptr)
        return;
    const std::size_t page = PageSize();
    const std::size_t guard = GuardBytes(page);
    const std::uintptr_t low = reinterpret_cast<std::uintptr_t>(block) - guard;
    const std::uintptr_t high = reinterpret_cast<std::uintptr_t>(block) + LayOutBlock(bytes, page).length + guard;
    // A later mapping at these addresses starts usable.
    MarkUsable(low, high);
    munmap(reinterpret_cast<void*>(low), high - low);
}
}
