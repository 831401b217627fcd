// A set of indices 0..n-1 with constant-time select, deselect, membership and enumeration.
#pragma once

#include <cstdint>

// The selected indices are kept densely in selection order (Deselect moves the last one
// into the freed place); a position table gives each index its place, n meaning "not
// selected". Every index passed in must lie in 0..n-1 (an assertion otherwise).
class TvkIndexSelection
{
public:
    TvkIndexSelection() = default;
    TvkIndexSelection(const TvkIndexSelection&) = delete;
    TvkIndexSelection& operator=(const TvkIndexSelection&) = delete;
    ~TvkIndexSelection() { Clear(); }

    // Room for indices 0..n-1, nothing selected. Throws "内存溢出" when the tables cannot
    // be allocated, leaving the selection empty.
    void Init(std::int32_t n);
    void Resize(std::int32_t n) { Init(n); }
    // Empty, without storage.
    void Clear();
    void Free() { Clear(); }

    void Select(std::int32_t index);
    void Deselect(std::int32_t index);
    bool IsSelected(std::int32_t index) const;

    std::int32_t GetNumSelectedElements() const { return m_Count; }
    // The k-th selected index, 0 <= k < GetNumSelectedElements().
    std::int32_t GetSelectedElement(std::int32_t k) const;
    std::int32_t GetSize() const { return m_Size; }

private:
    void CheckIndex(std::int32_t index) const;

    std::int32_t* m_Items = nullptr;
    std::int32_t m_Count = 0;
    std::int32_t m_Size = 0;
    std::int32_t* m_Positions = nullptr;
};
