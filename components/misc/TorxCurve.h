// Sampled float curves: the response, inverse response and vignetting tables and the
// curves of every photometric correction.
#pragma once

#include "TbqSmartPointer.h"

#include <cstdint>
#include <vector>

// Samples at x = i / (count - 1) for i = 0 .. count - 1, followed by one extra value 1.0
// so that a lookup at the last sample may read one entry further. A curve is changed only
// while it is being built; once published through a shared pointer it stays as it is.
class TorxCurve
{
public:
    TorxCurve() = default;

    // Drops the samples; for count >= 1 makes count samples of 0 plus the extra 1.0,
    // otherwise leaves the curve empty.
    void Resize(std::int32_t count);

    // Fills this curve, its count unchanged, with the inverse of the non-decreasing source:
    // sample j is the position at which the source reaches j / (count - 1).
    void SetInverseOf(const TorxCurve& source);

    std::int32_t GetCount() const { return m_Count; }
    // count - 1: turns a position in [0, 1] into a sample index.
    float GetScale() const { return m_Scale; }
    // count + 1 values; null for an empty curve.
    const float* GetValues() const { return m_Values.empty() ? nullptr : m_Values.data(); }
    float* GetValues() { return m_Values.empty() ? nullptr : m_Values.data(); }

private:
    std::int32_t m_Count = 0;
    std::vector<float> m_Values;
    float m_Scale = 0.0f;
};

using TorxCurvePtr = TbqSmartPointer<TorxCurve>;

// A new shared block owning a new empty curve.
TorxCurvePtr NewSharedCurve();
