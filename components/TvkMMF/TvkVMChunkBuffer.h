// Where a paged array's chunk buffer comes from: small ones from the heap, large ones in whole pages.
#pragma once

#include <cstdint>

// A buffer of zero bytes at a multiple of alignment (a power of two) for one chunk; throws
// TvkException "内存溢出" when memory runs out. Whole pages come from the system zeroed, so
// only a heap block is cleared here: clearing fresh pages again wrote every byte twice.
std::uint8_t* NewChunkBuffer(std::int32_t bytes, std::int32_t alignment);

// Frees a buffer of NewChunkBuffer(bytes, ...); the size picks the route it came by.
void FreeChunkBuffer(std::uint8_t* data, std::int32_t bytes);

// The memory a buffer of bytes holds: buffers of equal spans can stand in for each other
// through RefitChunkBuffer. A heap block spans exactly its bytes.
std::int64_t ChunkBufferSpan(std::int32_t bytes);

// Makes a buffer of NewChunkBuffer(oldBytes, ...) a buffer of newBytes, of the same span.
void RefitChunkBuffer(std::uint8_t* data, std::int32_t oldBytes, std::int32_t newBytes);

// A large array's chunks are about its target of 2,000,000 bytes; a chunk below 256 KiB is a
// whole small array (a mask, a pyramid's upper level, a thumbnail), and these can be alive by
// the thousand. In whole pages each would take one of the process's ~65,530 memory maps once
// frees leave holes between them, so they stay on the heap, where the few such blocks it keeps
// after a free weigh little. Chunks of this size and above come in whole pages, so that freeing
// them gives the memory back to the system at once.
constexpr std::int32_t kSmallestPagedChunkBytes = 256 * 1024;
