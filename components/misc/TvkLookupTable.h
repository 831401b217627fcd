// Tables of doubles over [0, 1] that the photometric fit reads its response curves from.
#pragma once

#include <cstdint>
#include <vector>

// count samples at x = i / (count - 1), followed by one extra value 1 so that a lookup at
// the top end may read one entry further.
class TvkLookupTable
{
public:
    // Drops the samples; for count >= 1 makes count zeros plus the extra 1, otherwise
    // leaves the table empty.
    void SetSize(std::int32_t count);
    // Fills this table, its count unchanged, with the inverse of the rising source: entry j
    // is the position at which the source reaches j / (count - 1). Both tables need at
    // least 2 entries.
    void SetInverseOf(const TvkLookupTable& source);

    // The table at v, linearly between neighbouring entries; v is clamped to [0, 1] and NaN
    // counts as 0. A table of fewer than 2 entries passes v through.
    double LookUp(double v) const;

    std::int32_t GetCount() const { return m_Count; }
    float GetScale() const { return m_Scale; }
    bool IsEmpty() const { return m_Count == 0; }
    // count + 1 values; null for an empty table.
    double* GetValues() { return m_Values.empty() ? nullptr : m_Values.data(); }
    const double* GetValues() const { return m_Values.empty() ? nullptr : m_Values.data(); }
    double& operator[](std::int32_t i) { return m_Values[static_cast<std::size_t>(i)]; }
    double operator[](std::int32_t i) const { return m_Values[static_cast<std::size_t>(i)]; }

private:
    std::int32_t m_Count = 0;
    std::vector<double> m_Values;
    float m_Scale = 0.0f;
};

// Makes the table a running maximum limited to 1; the extra last entry is left alone.
void MakeTableMonotonic(TvkLookupTable& table);
