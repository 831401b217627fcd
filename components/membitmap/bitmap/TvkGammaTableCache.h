// Gamma tables kept for reuse, one per gamma value, all of one size.
#pragma once

#include "TvkGammaTable.h"

#include <cstdint>
#include <map>
#include <memory>

// Each gamma is tabulated once; later requests get the same table. Gammas are told apart by
// their bits, so that a NaN finds its own table again and never upsets the ordering.
class TvkGammaTableCache
{
public:
    explicit TvkGammaTableCache(std::int32_t count) : m_Count(count) {}
    TvkGammaTableCache(const TvkGammaTableCache&) = delete;
    TvkGammaTableCache& operator=(const TvkGammaTableCache&) = delete;
    // Deletes every table.
    ~TvkGammaTableCache() = default;

    // The table for gamma, made and kept on first use; valid until Clear or destruction.
    const TvkGammaTable* Get(double gamma);
    // Deletes every table.
    void Clear() { m_Tables.clear(); }

    std::int32_t GetCount() const { return m_Count; }
    std::size_t GetNumTables() const { return m_Tables.size(); }

private:
    std::int32_t m_Count;
    std::map<std::uint64_t, std::unique_ptr<TvkGammaTable>> m_Tables;
};
