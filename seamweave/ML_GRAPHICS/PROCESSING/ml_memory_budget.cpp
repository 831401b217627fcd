// The process's pixel-memory accounting and the decisions it steers: memory or file, view size.
#include "ml_memory_budget.h"

#include "MemoryStatus.h"

namespace seamweave
{
namespace
{
bool g_file_storage_forced = false;
}

memory_counters& process_memory_counters()
{
    static memory_counters counters;
    return counters;
}

bool fits_in_ram(std::uint64_t size, const memory_counters& counters, available_memory_reader available)
{
    // Small images skip both the counters and the query for available memory.
    if (size <= always_in_ram_size)
        return true;
    const std::uint64_t used = counters.ram_total + counters.mapped_total;
    // The first test catches a wrapped sum; the second keeps the subtraction in the third from
    // going below zero. With 700 MiB in use, at most 68 MiB more passes.
    if (used < counters.ram_total || used > ram_and_views_limit || size > ram_and_views_limit - used)
        return false;
    return available() >= size + page_file_reserve;
}

bool fits_in_ram(std::uint64_t size)
{
    return !g_file_storage_forced &&
           fits_in_ram(size, process_memory_counters(), [] { return platform::AvailableMemoryAndSwap(); });
}

std::uint64_t view_budget(const memory_counters& counters)
{
    const std::uint64_t used = counters.ram_total + counters.mapped_total;
    if (used < counters.ram_total || used >= view_budget_ceiling)
        return min_view_budget;
    // One view gets a sixteenth of what remains below the ceiling: 96 MiB when nothing is in use,
    // down to the 4 MiB minimum from 1472 MiB on.
    const std::uint64_t budget = (view_budget_ceiling - used) / 16;
    return budget < min_view_budget ? min_view_budget : budget;
}

void force_file_storage(bool forced)
{
    g_file_storage_forced = forced;
}

bool file_storage_forced()
{
    return g_file_storage_forced;
}
}
