// Choosing a sampler member: the route from the process-wide switch, the member from the route's table.
#include "TvkSampler.h"

#include "TbqSimdSwitch.h"
#include "TvkException.h"

#include <atomic>

namespace
{
// Null means that no override is set. Only the pointer is kept, so an override table must outlive
// every selection made while it is in force.
std::atomic<const TvkSamplerTable*> g_TableOverride{nullptr};
}

TvkSamplerRoute CurrentSamplerRoute()
{
    return UseSSE2() ? TvkSamplerRoute::Sse2 : TvkSamplerRoute::Plain;
}

// An override wins over the route. The pair then picks the entry: source kind 2 and destination
// kind 3 give 8 * 2 + 3 = 19.
TvkSamplerMember SelectSampler(TvkSamplerRoute route, TvkPixelKind source, TvkPixelKind destination)
{
    const TvkSamplerTable* override = g_TableOverride.load();
    const TvkSamplerTable& table = override                         ? *override
                                   : route == TvkSamplerRoute::Sse2 ? Sse2SamplerTable()
                                                                    : PlainSamplerTable();
    const TvkSamplerMember member = table.members[TvkSamplerTable::Index(source, destination)];
    // Members start out null, so a partly filled override table is caught here, before the pixel
    // loop calls through it.
    TVK_ASSERT(member != nullptr);
    return member;
}

void SetSamplerTableOverride(const TvkSamplerTable* table)
{
    g_TableOverride.store(table);
}
