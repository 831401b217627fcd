// The SSE2 members of the photometric line correction: one pixel per register, vignetting factors four columns at a time.
#include "PhotometricCorrectLineImpl.h"
#include "Sse2PixelIo.h"

#include <emmintrin.h>

namespace
{
using namespace sse2pixels;

// The single read a pixel takes inside a run: its bytes rounded up to 4, 8 or 16, reaching
// into the pixels after it.
constexpr int WideBytes(const TvkPixelFormat& format)
{
    if (format.DataType() == vkpf32BitFloat)
        return format.NumChannels() == 1 ? 4 : 16;
    return format.BytesPerPixel() <= 4 ? 4 : 8;
}

// The last pixels of a run, whose wide read would pass the run's end, read exactly their bytes.
constexpr int BoundedTail(const TvkPixelFormat& format)
{
    const int bytes = format.BytesPerPixel();
    return (WideBytes(format) - bytes + bytes - 1) / bytes;
}

// Colour from the first vector, alpha from the second.
__m128 KeepAlpha(__m128 colour, __m128 original, __m128 colourMask)
{
    return _mm_or_ps(_mm_and_ps(colourMask, colour), _mm_andnot_ps(colourMask, original));
}

// Grey fills red, green and blue; grey with alpha puts its alpha last.
__m128 ExpandGrey(__m128 samples, int channels)
{
    switch (channels)
    {
    case 1:
        return _mm_shuffle_ps(samples, samples, _MM_SHUFFLE(0, 0, 0, 0));
    case 2:
        return _mm_shuffle_ps(samples, samples, _MM_SHUFFLE(1, 0, 0, 0));
    default:
        return samples;
    }
}

// Grey receives red, grey with alpha red and alpha.
__m128 SelectStored(__m128 v, int channels)
{
    return channels == 2 ? _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 0)) : v;
}

template <TvkPixelKind Src, TvkPixelKind Dst, bool Nearest>
void CorrectLineSse2(const std::uint8_t* src, std::uint8_t* dst, int count, const TvkPhotometricRow& row)
{
    const TvkPixelFormat srcFormat = MemberFormat<Src>(row.srcFormat);
    const TvkPixelFormat dstFormat = MemberFormat<Dst>(row.dstFormat);
    const int srcBytes = srcFormat.BytesPerPixel();
    const int dstBytes = dstFormat.BytesPerPixel();
    const int srcChannels = srcFormat.NumChannels();
    const int dstChannels = dstFormat.NumChannels();
    const TvkPixelDataType srcType = srcFormat.DataType();
    const TvkPixelDataType dstType = dstFormat.DataType();
    const int wideBytes = WideBytes(srcFormat);
    const int wideCount = count - BoundedTail(srcFormat);

    const __m128 zero = _mm_setzero_ps();
    const __m128 colourMask = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    const __m128 loadScale = _mm_set1_ps(row.loadScale);
    const __m128 storeScale = _mm_set1_ps(row.storeScale);
    // Saturating before the scaling gives what saturating after it gives, since rounded
    // products keep their order: v <= 1 exactly when v x 255 <= 255.
    const __m128 storeLimit = _mm_set1_ps(row.fullScale / row.storeScale);
    const __m128 multipliers = _mm_setr_ps(row.multipliers[0], row.multipliers[1], row.multipliers[2], 1.0f);
    const __m128 offset = _mm_setr_ps(row.offset, row.offset, row.offset, 0.0f);

    // The distances of columns 0 to 3, from a start formed in double precision, then advanced
    // by one addition per group of four columns.
    const float s = row.step;
    const auto dx0 = static_cast<float>((0.5 - static_cast<double>(row.centerX)) * static_cast<double>(s));
    __m128 dx = _mm_setr_ps(dx0, dx0 + 1.0f * s, dx0 + 2.0f * s, dx0 + 3.0f * s);
    const __m128 groupStep = _mm_set1_ps(4.0f * s);
    const __m128 dy2 = _mm_set1_ps(row.dy2);
    alignas(16) float factors[4] = {1.0f, 1.0f, 1.0f, 1.0f};

    for (int i = 0; i < count; ++i, src += srcBytes, dst += dstBytes)
    {
        if (row.useVignetting && i % 4 == 0)
        {
            _mm_store_ps(factors, LookUpCurve4<Nearest>(row.vignetting, _mm_add_ps(_mm_mul_ps(dx, dx), dy2)));
            dx = _mm_add_ps(dx, groupStep);
        }
        const __m128i raw = LoadBytes(src, i < wideCount ? wideBytes : srcBytes);
        __m128 v = ExpandGrey(ToFloatSamples(raw, srcType, loadScale), srcChannels);
        if (row.useResponse)
            v = KeepAlpha(LookUpCurve4<Nearest>(row.response, v), v, colourMask);
        if (row.useMultipliers)
            v = _mm_mul_ps(v, multipliers);
        if (row.useVignetting)
        {
            const float factor = factors[i % 4];
            v = _mm_mul_ps(v, _mm_setr_ps(factor, factor, factor, 1.0f));
        }
        if (row.useOffset)
            v = _mm_add_ps(v, offset);
        if (row.useInverseResponse)
            v = KeepAlpha(LookUpCurve4<Nearest>(row.inverseResponse, v), v, colourMask);
        v = _mm_max_ps(v, zero);
        if (dstType != vkpf32BitFloat)
            v = _mm_min_ps(v, storeLimit);
        StoreSamples<false>(dst, SelectStored(v, dstChannels), dstChannels, dstType, storeScale);
    }
}

template <TvkPixelKind Src, TvkPixelKind Dst, bool Nearest>
struct Sse2Member
{
    static constexpr TvkPhotometricLineMember Run = &CorrectLineSse2<Src, Dst, Nearest>;
};

constexpr TvkPhotometricLineTable kSse2Lines = TvkPhotometricLineTable::Of<Sse2Member>();
}

const TvkPhotometricLineTable& Sse2PhotometricLines()
{
    return kSse2Lines;
}
