// Private to the warp row kernels: the photometric members of the SSE2 route, which correct
// one pixel per register and form the vignetting factors four pixels at a time.
#pragma once

#include "Sse2PixelIo.h"
#include "TvkWarpRowImpl.h"
#include "TvkWorkingPixelSse2.h"

#include <emmintrin.h>

namespace warprow
{
// The four elements of v read from the table as Correction::LookUp reads one.
inline __m128 LookUp4(const Correction& c, const TvkCurveView& table, __m128 v)
{
    if (table.count < 2)
        return v;
    return c.nearest ? LookUpCurve4<true>(table, v) : LookUpCurve4<false>(table, v);
}

// The vignetting factors of a row, one group of four pixels at a time, from the raw plane
// values. A group at the end of the row reads only the pixels the row has, one by one, so no
// plane is read past its count and a span may start at any column.
class VignettingGroups
{
public:
    VignettingGroups(const Correction& c, const float* xs, const float* ys, int count)
        : m_Correction(c), m_Xs(xs), m_Ys(ys), m_Count(count)
    {
    }

    float FactorOf(int i)
    {
        const int group = i / 4;
        if (group != m_Group)
        {
            Compute(group * 4);
            m_Group = group;
        }
        return m_Factors[i % 4];
    }

private:
    void Compute(int first)
    {
        __m128 x, y;
        if (first + 4 <= m_Count)
        {
            x = _mm_loadu_ps(m_Xs + first);
            y = _mm_loadu_ps(m_Ys + first);
        }
        else
        {
            alignas(16) float tx[4] = {};
            alignas(16) float ty[4] = {};
            for (int k = 0; first + k < m_Count; ++k)
            {
                tx[k] = m_Xs[first + k];
                ty[k] = m_Ys[first + k];
            }
            x = _mm_load_ps(tx);
            y = _mm_load_ps(ty);
        }
        const Correction& c = m_Correction;
        const __m128 dx = _mm_sub_ps(x, _mm_set1_ps(c.centerX));
        const __m128 dy = _mm_sub_ps(y, _mm_set1_ps(c.centerY));
        const __m128 rho = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_set1_ps(c.q));
        const __m128 factors = c.vignetting.count == 1 ? _mm_set1_ps(c.vignetting.values[0])
                                                       : LookUp4(c, c.vignetting, rho);
        _mm_store_ps(m_Factors, factors);
    }

    const Correction& m_Correction;
    const float* m_Xs;
    const float* m_Ys;
    int m_Count;
    int m_Group = -1;
    alignas(16) float m_Factors[4] = {};
};

// Stores red, green, blue and alpha in the destination's layout: grey takes red, grey with
// alpha red and alpha. Negative and NaN become 0 (the value is maxps' first operand); integers
// are scaled, saturated and rounded ties to even; floats keep values above 1.
template <TvkPixelKind Destination>
void StoreVector(std::uint8_t* pixel, __m128 v, const TvkPlainLayout<Destination>& layout)
{
    v = _mm_max_ps(v, _mm_setzero_ps());
    if (layout.channels == 2)
        v = _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 0));
    if (layout.type != vkpf32BitFloat)
    {
        const __m128 fullScale = _mm_set1_ps(layout.type == vkpf16BitInt ? 65535.0f : 255.0f);
        v = _mm_min_ps(_mm_mul_ps(v, fullScale), fullScale);
    }
    sse2pixels::StoreSamples<false>(pixel, v, layout.channels, layout.type, _mm_set1_ps(1.0f));
}

// The photometric rows of the SSE2 route: samples red, green, blue and alpha, corrects the
// colour and stores it with the sampled alpha.
template <TvkPixelKind Source, TvkPixelKind Destination, class Sampling>
struct Sse2Correction
{
    static void Run(const RowCall& call, const TvkPlainLayout<Destination>& layout, const Correction& c)
    {
        VignettingGroups vignetting(c, call.xs, call.ys, call.count);
        constexpr TvkPixelFormat kSampleFormat = kLabelledFormats[static_cast<int>(TvkPixelKind::RGBA32F)];
        const __m128 multipliers = _mm_setr_ps(c.multipliers[0], c.multipliers[1], c.multipliers[2], 1.0f);
        const __m128 offset = _mm_set1_ps(c.offset);
        const bool useVignetting = c.vignetting.count > 0;
        WalkRow<Sampling>(call, layout, [&](const RowPixel& pixel) {
            if (!(call.xs[pixel.index] < kNoSource))
            {
                StoreVector(pixel.destination, _mm_setzero_ps(), layout);
                return;
            }
            alignas(16) float sampled[4];
            Sampling::template Sample<Source, TvkPixelKind::RGBA32F>(
                call.interpolator, *pixel.bitmap, call.sourceFormat, pixel.x, pixel.y, pixel.radius,
                pixel.inverseRadius, reinterpret_cast<std::uint8_t*>(sampled), kSampleFormat);
            const __m128 s = _mm_load_ps(sampled);
            __m128 v = LookUp4(c, c.linearise, s);
            if (useVignetting)
                v = _mm_mul_ps(v, _mm_set1_ps(vignetting.FactorOf(pixel.index)));
            if (c.useMultipliers)
                v = _mm_mul_ps(v, multipliers);
            if (c.useOffset)
                v = _mm_add_ps(v, offset);
            v = LookUp4(c, c.delinearise, v);
            StoreVector(pixel.destination, workingpixel::KeepAlpha(v, s), layout);
        });
    }
};
}
