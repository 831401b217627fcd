// Aligned buffers that keep the distance back to their allocation just before them.
#pragma once

#include <cstddef>

// size bytes at a multiple of alignment (a power of two, at most 2^31). Throws
// TvkException "内存溢出" when memory runs out or the size cannot be allocated at all.
void* AlignedMalloc(std::size_t size, std::size_t alignment);

// Frees a block of AlignedMalloc; block must not be null.
void AlignedFree(void* block);
