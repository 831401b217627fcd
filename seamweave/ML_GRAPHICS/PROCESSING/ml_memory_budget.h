// The process's pixel-memory accounting and the decisions it steers: memory or file, view size.
#pragma once

#include <cstdint>

namespace seamweave
{
inline constexpr std::uint64_t always_in_ram_size = 8ull << 20;
inline constexpr std::uint64_t ram_and_views_limit = 768ull << 20;
inline constexpr std::uint64_t page_file_reserve = 512ull << 20;
inline constexpr std::uint64_t view_budget_ceiling = 1536ull << 20;
inline constexpr std::uint64_t min_view_budget = 4ull << 20;

// Bytes held in memory blocks and in mapped file views. Read whole: the low 32 bits alone
// wrap at 4 GiB and would let a large process take still more memory.
struct memory_counters
{
    std::uint64_t ram_total = 0;
    std::uint64_t mapped_total = 0;
};

// The counters of this process (one thread uses them).
memory_counters& process_memory_counters();

// Memory and swap the process may still claim, asked only when a decision needs it.
using available_memory_reader = std::uint64_t (*)();

// Whether an image of size bytes gets a memory block rather than a temporary file.
bool fits_in_ram(std::uint64_t size, const memory_counters& counters, available_memory_reader available);
bool fits_in_ram(std::uint64_t size);

// Bytes one file view may map; it shrinks as memory blocks and views grow.
std::uint64_t view_budget(const memory_counters& counters);

// Makes every new storage a temporary file (for tests and benchmarks of that route; results
// never depend on the choice).
void force_file_storage(bool forced);
bool file_storage_forced();
}
