// The table of warp row kernels that the row rendering dispatches through.
#include "TvkWarpRowKernels.h"

#include "TvkWarpRowMembers.h"

#include <atomic>

static_assert(vkwfPlain == 0 && vkwfSSE2 == 1, "the table lists the plain form first");

namespace
{
// The members for every form and pair of kinds, laid out on first use.
const TvkWarpRowTable& BuiltInWarpRowTable()
{
    static const TvkWarpRowTable table{warprow::BuiltInPlainForm(), warprow::BuiltInSse2Form()};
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
