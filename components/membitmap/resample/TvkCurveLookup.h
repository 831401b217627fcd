// Lookups in the response, inverse response and vignetting curves, one value or four at a
// time, shared by every photometric kernel so that all of them read a curve alike.
#pragma once

#include "TorxCurve.h"
#include "TvkRounding.h"

#include <emmintrin.h>

// A curve as the kernels read it: count entries and the guard entry after them.
struct TvkCurveView
{
    const float* values = nullptr;
    int count = 0;
    float scale = 0.0f; // count - 1
};

inline TvkCurveView LookupTableOf(const TorxCurvePtr& curve)
{
    if (!curve || curve->GetCount() < 1)
        return {};
    return {curve->GetValues(), curve->GetCount(), curve->GetScale()};
}

// The value v of 0..1 read from a table of at least two entries at v x (count - 1),
// interpolated or at the nearest entry. NaN fails the first test and counts as 0; the clamp
// keeps every index in the table, and the linear form may read the guard entry after the
// last one, with weight 0.
template <bool Nearest>
float LookUpCurve(const TvkCurveView& table, float v)
{
    v = v > 0.0f ? v : 0.0f;
    v = v < 1.0f ? v : 1.0f;
    const float s = v * table.scale;
    if constexpr (Nearest)
        return table.values[RoundToInt(s)];
    const int i = RoundToInt(s - 0.5f);
    const float f = s - static_cast<float>(i);
    return (1.0f - f) * table.values[i] + f * table.values[i + 1];
}

// LookUpCurve on each element, with the same operations in the same order; maxps keeps its
// second operand for NaN, so NaN counts as 0 here too.
template <bool Nearest>
__m128 LookUpCurve4(const TvkCurveView& table, __m128 v)
{
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 s = _mm_mul_ps(_mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), one), _mm_set1_ps(table.scale));
    const float* values = table.values;
    alignas(16) int index[4];
    if constexpr (Nearest)
    {
        _mm_store_si128(reinterpret_cast<__m128i*>(index), _mm_cvtps_epi32(s));
        return _mm_setr_ps(values[index[0]], values[index[1]], values[index[2]], values[index[3]]);
    }
    const __m128i i = _mm_cvtps_epi32(_mm_sub_ps(s, _mm_set1_ps(0.5f)));
    const __m128 f = _mm_sub_ps(s, _mm_cvtepi32_ps(i));
    _mm_store_si128(reinterpret_cast<__m128i*>(index), i);
    const __m128 low = _mm_setr_ps(values[index[0]], values[index[1]], values[index[2]], values[index[3]]);
    const __m128 high =
        _mm_setr_ps(values[index[0] + 1], values[index[1] + 1], values[index[2] + 1], values[index[3] + 1]);
    return _mm_add_ps(_mm_mul_ps(_mm_sub_ps(one, f), low), _mm_mul_ps(f, high));
}
