// Memory taken from the system in whole pages and given back to it the moment it is freed.
#include "PageMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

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
}

void* AllocatePages(std::size_t bytes, std::size_t alignment)
{
    const std::size_t page = PageSize();
    const std::size_t length = WholePages(bytes, page);
    alignment = std::max(alignment, page);
    if (length == 0 || (alignment & (alignment - 1)) != 0 || length > SIZE_MAX - alignment)
        return nullptr;
    // A mapping larger by the alignment less a page holds an aligned block of length; the
    // pages before and after it go back at once.
    const std::size_t reserved = length + alignment - page;
    void* mapping = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return nullptr;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(mapping);
    const std::uintptr_t block = (start + alignment - 1) & ~(std::uintptr_t{alignment} - 1);
    if (block > start)
        munmap(mapping, block - start);
    const std::uintptr_t end = start + reserved;
    if (end > block + length)
        munmap(reinterpret_cast<void*>(block + length), end - (block + length));
    return reinterpret_cast<void*>(block);
}

void FreePages(void* block, std::size_t bytes)
{
    if (block)
        munmap(block, WholePages(bytes, PageSize()));
}
}
