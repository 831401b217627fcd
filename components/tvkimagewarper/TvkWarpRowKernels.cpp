// The table of warp row kernels that the row rendering dispatches through.
#include "TvkWarpRowKernels.h"

#include <atomic>

namespace
{
// The members for every form and pair of kinds. None is registered yet: rendering through
// an empty member fails its assertion.
const TvkWarpRowTable& BuiltInWarpRowTable()
{
    static const TvkWarpRowTable table{};
    return table;
}

std::atomic<const TvkWarpRowTable*> g_InstalledTable{nullptr};
}

const TvkWarpRowTable& GetWarpRowTable()
{
    const TvkWarpRowTable* installed = g_InstalledTable.load();
    return installed ? *installed : BuiltInWarpRowTable();
}

void SetWarpRowTable(const TvkWarpRowTable* table)
{
    g_InstalledTable.store(table);
}
