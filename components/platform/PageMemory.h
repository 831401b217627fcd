// Memory taken from the system in whole pages and given back to it the moment it is freed.
#pragma once

#include <cstddef>

namespace platform
{
// bytes, rounded up to whole pages, at a multiple of alignment (a power of two; page
// alignment at least), fresh from the system and zeroed, its pages made resident at once where
// the kernel can (callers write them all). A block within an eighth of whole 2 MiB huge pages
// spans them from a huge page's boundary, in huge pages where the kernel gives them. Null when
// the system has no room.
// Unlike the heap's blocks, these never stay with the process once freed: blocks freed on
// another thread than the one that took them, or between longer-lived small blocks, would
// otherwise be kept by the allocator's arenas and count against the machine's memory.
void* AllocatePages(std::size_t bytes, std::size_t alignment);

// Gives a block of AllocatePages(bytes, ...) back to the system; null does nothing.
void FreePages(void* block, std::size_t bytes);

// The length of system memory a block of bytes spans (0 when that does not fit a size_t). A
// block can serve any size of the same span once refitted to it.
std::size_t PagesSpan(std::size_t bytes);

// Makes a block of AllocatePages(oldBytes, ...) a block of newBytes, of the same span: it is
// freed as one, and where the build checks addresses its bytes past newBytes become unusable.
void RefitPages(void* block, std::size_t oldBytes, std::size_t newBytes);
}
