// The SSE2 members of ConvertLine: one pixel per 128-bit register, elements r, g, b, a.
#include "ConvertLineImpl.h"
#include "Sse2PixelIo.h"

#include <emmintrin.h>

namespace
{
using namespace sse2pixels;

// Constants broadcast once per call, before the pixel loop.
struct VectorConstants
{
    __m128 zero = _mm_setzero_ps();
    __m128 one = _mm_set1_ps(1.0f);
    __m128 alphaOne = _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f);
    __m128 colourMask = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
};

float ExpandScale(TvkPixelDataType type)
{
    return type == vkpf8BitInt ? kExpandScale8 : type == vkpf16BitInt ? kExpandScale16 : 1.0f;
}

float ReduceScale(TvkPixelDataType type)
{
    return type == vkpf8BitInt ? kReduceScale8 : type == vkpf16BitInt ? kReduceScale16 : 1.0f;
}

// Grey fills red, green and blue; a missing alpha is 1.0.
__m128 PlaceChannels(__m128 samples, int channels, const VectorConstants& k)
{
    switch (channels)
    {
    case 1:
        return _mm_or_ps(_mm_and_ps(k.colourMask, _mm_shuffle_ps(samples, samples, 0)), k.alphaOne);
    case 2:
        return _mm_shuffle_ps(samples, samples, _MM_SHUFFLE(1, 0, 0, 0));
    case 3:
        return _mm_or_ps(samples, k.alphaOne);
    default:
        return samples;
    }
}

// Colour from the first vector, alpha from the second.
__m128 KeepAlpha(__m128 colour, __m128 original, const VectorConstants& k)
{
    return _mm_or_ps(_mm_and_ps(k.colourMask, colour), _mm_andnot_ps(k.colourMask, original));
}

__m128 BroadcastAlpha(__m128 v)
{
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3));
}

// Alpha from 0.999995 on counts as opaque; alpha <= 0 and NaN give the zero pixel.
__m128 PremultiplyVector(__m128 v, const VectorConstants& k)
{
    const __m128 alpha = BroadcastAlpha(v);
    const float a = _mm_cvtss_f32(alpha);
    if (a >= kOpaqueAlpha)
        return v;
    if (a > 0.0f)
        return KeepAlpha(_mm_mul_ps(v, alpha), v, k);
    return k.zero;
}

__m128 UnpremultiplyVector(__m128 v, const VectorConstants& k)
{
    const __m128 alpha = BroadcastAlpha(v);
    const float a = _mm_cvtss_f32(alpha);
    if (a > 0.0f && a < kOpaqueAlpha)
        return KeepAlpha(_mm_div_ps(v, alpha), v, k);
    return v;
}

// NaN becomes 0 through the operand order of maxps, which returns its second operand.
__m128 ClampVector(__m128 v, const VectorConstants& k)
{
    return _mm_min_ps(_mm_max_ps(v, k.zero), k.one);
}

// Over black: alpha >= 1 leaves the pixel, alpha <= 0 and NaN give the zero pixel.
__m128 FlattenVector(__m128 v, const VectorConstants& k)
{
    const __m128 alpha = BroadcastAlpha(v);
    const float a = _mm_cvtss_f32(alpha);
    if (a >= 1.0f)
        return v;
    if (a > 0.0f)
        return KeepAlpha(_mm_mul_ps(v, alpha), v, k);
    return k.zero;
}

// Grey takes red, grey with alpha takes red and alpha.
__m128 SelectChannels(__m128 v, int channels)
{
    return channels == 2 ? _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 0)) : v;
}

template <TvkPixelKind Kind, bool Premultiply, bool SrcAligned, bool DstAligned>
void ExpandLineSse2(const std::uint8_t* src, std::uint8_t* dst, TvkPixelFormat anyFormat, int count)
{
    const TvkPixelFormat format = MemberFormat<Kind>(anyFormat);
    const int channels = format.NumChannels();
    const TvkPixelDataType type = format.DataType();
    const int bytesPerPixel = format.BytesPerPixel();
    const __m128 scale = _mm_set1_ps(ExpandScale(type));
    const VectorConstants k;
    for (int i = 0; i < count; ++i, src += bytesPerPixel, dst += 16)
    {
        __m128 v = PlaceChannels(LoadSamples<SrcAligned>(src, channels, type, scale), channels, k);
        if constexpr (Premultiply)
            v = PremultiplyVector(v, k);
        StoreVector<DstAligned>(dst, v);
    }
}

template <TvkPixelKind Kind, bool Unpremultiply, bool SrcAligned, bool DstAligned>
void ReduceLineSse2(const std::uint8_t* src, std::uint8_t* dst, TvkPixelFormat anyFormat, int count)
{
    const TvkPixelFormat format = MemberFormat<Kind>(anyFormat);
    const int channels = format.NumChannels();
    const TvkPixelDataType type = format.DataType();
    const int bytesPerPixel = format.BytesPerPixel();
    const bool hasAlpha = format.HasAlpha();
    const bool integer = type != vkpf32BitFloat;
    const __m128 scale = _mm_set1_ps(ReduceScale(type));
    const VectorConstants k;
    for (int i = 0; i < count; ++i, src += 16, dst += bytesPerPixel)
    {
        __m128 v = LoadVector<SrcAligned>(src);
        if (hasAlpha && Unpremultiply)
            v = UnpremultiplyVector(v, k);
        // Integer destinations flatten the clamped pixel, float destinations the loaded one.
        if (integer)
            v = ClampVector(v, k);
        if (!hasAlpha && !Unpremultiply)
            v = FlattenVector(v, k);
        StoreSamples<DstAligned>(dst, SelectChannels(v, channels), channels, type, scale);
    }
}

// Only the RGBA32F side and the any-format side can be aligned; the other slots share the
// unaligned member rather than instantiating identical copies.
constexpr bool CanBeAligned(TvkPixelKind kind)
{
    return kind == TvkPixelKind::RGBA32F || kind == TvkPixelKind::Any;
}

template <TvkPixelKind Kind, bool Option, bool SrcAligned, bool DstAligned>
struct Sse2Expand
{
    static constexpr TvkLineMember Run = &ExpandLineSse2<Kind, Option, SrcAligned && CanBeAligned(Kind), DstAligned>;
};

template <TvkPixelKind Kind, bool Option, bool SrcAligned, bool DstAligned>
struct Sse2Reduce
{
    static constexpr TvkLineMember Run = &ReduceLineSse2<Kind, Option, SrcAligned, DstAligned && CanBeAligned(Kind)>;
};

constexpr TvkLineRouteTables kSse2Tables{TvkLineMemberTable::Of<Sse2Expand>(),
                                         TvkLineMemberTable::Of<Sse2Reduce>()};
}

const TvkLineRouteTables& Sse2LineTables()
{
    return kSse2Tables;
}
