// The gamma lookup table that tone curves interpolate in.
#pragma once

#include <cstdint>
#include <vector>

// Entry i is (i / (count - 1)) to the power gamma for i < count, followed by one guard entry
// 1.0, so that interpolating at the last position may read one entry further. A table for
// gamma 1.0 is never looked up; asked for fewer than two entries it gets two.
class TvkGammaTable
{
public:
    // count < 2 with a gamma other than 1.0 fails an assertion: the entries need a spacing.
    TvkGammaTable(double gamma, std::int32_t count);

    double GetGamma() const { return m_Gamma; }
    std::int32_t GetCount() const { return m_Count; }
    // count - 1: turns a position in [0, 1] into an entry index.
    float GetScale() const { return m_Scale; }
    // count + 1 values.
    const float* GetValues() const { return m_Values.data(); }

private:
    double m_Gamma;
    std::int32_t m_Count;
    float m_Scale;
    std::vector<float> m_Values;
};
