// Gamma tables kept for reuse: lookup and creation.
#include "TvkGammaTableCache.h"

#include <bit>

const TvkGammaTable* TvkGammaTableCache::Get(double gamma)
{
    const std::uint64_t key = std::bit_cast<std::uint64_t>(gamma);
    auto found = m_Tables.find(key);
    if (found == m_Tables.end())
        // Made before it is inserted: a table that fails to build leaves no empty entry.
        found = m_Tables.emplace(key, std::make_unique<TvkGammaTable>(gamma, m_Count)).first;
    return found->second.get();
}
