// ConvertLine's dispatch over its three routes, and the plain (scalar) members of both families.
#include "ConvertLine.h"

#include "ConvertLineImpl.h"
#include "TvkException.h"
#include "TvkRounding.h"
#include "TbqSimdSwitch.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace
{
// The plain members work pixel by pixel on four floats r, g, b, a. Products are formed in
// single precision, as the SSE2 members form them.

float ReadSample(const std::uint8_t* pixel, TvkPixelDataType type, int channel)
{
    const float sample = SampleAsFloat(pixel, type, channel);
    return type == vkpf8BitInt ? sample * kExpandScale8 : type == vkpf16BitInt ? sample * kExpandScale16 : sample;
}

// Grey fills red, green and blue; a missing alpha is opaque.
void ReadPixel(const std::uint8_t* pixel, const TvkPixelFormat& format, float (&rgba)[4])
{
    const TvkPixelDataType type = format.DataType();
    switch (format.NumChannels())
    {
    case 1:
        rgba[0] = rgba[1] = rgba[2] = ReadSample(pixel, type, 0);
        rgba[3] = 1.0f;
        break;
    case 2:
        rgba[0] = rgba[1] = rgba[2] = ReadSample(pixel, type, 0);
        rgba[3] = ReadSample(pixel, type, 1);
        break;
    default:
        for (int channel = 0; channel < 3; ++channel)
            rgba[channel] = ReadSample(pixel, type, channel);
        rgba[3] = format.NumChannels() == 4 ? ReadSample(pixel, type, 3) : 1.0f;
        break;
    }
}

// Integer stores clamp to 0..1 (NaN to 0 by operand order) and round to nearest, ties to even.
void WriteSample(std::uint8_t* pixel, TvkPixelDataType type, int channel, float value)
{
    if (type == vkpf32BitFloat)
    {
        std::memcpy(pixel + 4 * channel, &value, sizeof value);
        return;
    }
    value = value > 0.0f ? value : 0.0f;
    value = value < 1.0f ? value : 1.0f;
    if (type == vkpf8BitInt)
    {
        pixel[channel] = static_cast<std::uint8_t>(RoundToInt(value * kReduceScale8));
        return;
    }
    const auto sample = static_cast<std::uint16_t>(RoundToInt(value * kReduceScale16));
    std::memcpy(pixel + 2 * channel, &sample, sizeof sample);
}

// Grey takes red (no luminance weighting); grey with alpha takes red and alpha.
void WritePixel(std::uint8_t* pixel, const TvkPixelFormat& format, const float (&rgba)[4])
{
    const TvkPixelDataType type = format.DataType();
    const int channels = format.NumChannels();
    if (channels == 2)
    {
        WriteSample(pixel, type, 0, rgba[0]);
        WriteSample(pixel, type, 1, rgba[3]);
        return;
    }
    for (int channel = 0; channel < channels; ++channel)
        WriteSample(pixel, type, channel, rgba[channel]);
}

// Alpha from 0.999995 on counts as opaque; alpha <= 0 and NaN give the zero pixel.
void PremultiplyPixel(float (&rgba)[4])
{
    const float alpha = rgba[3];
    if (alpha >= kOpaqueAlpha)
        return;
    if (alpha > 0.0f)
    {
        for (int channel = 0; channel < 3; ++channel)
            rgba[channel] *= alpha;
    }
    else
    {
        std::fill(std::begin(rgba), std::end(rgba), 0.0f);
    }
}

// Multiplies by the single-precision reciprocal rather than dividing, so the last bit may
// differ from the SSE2 division.
void UnpremultiplyPixel(float (&rgba)[4])
{
    const float alpha = rgba[3];
    if (!(alpha > 0.0f && alpha < kOpaqueAlpha))
        return;
    const float reciprocal = 1.0f / alpha;
    for (int channel = 0; channel < 3; ++channel)
        rgba[channel] *= reciprocal;
}

// Composites over black whenever alpha is not exactly 1, with the unclamped colour and
// alpha; the store clamps afterwards.
void FlattenPixel(float (&rgba)[4])
{
    const float alpha = rgba[3];
    if (alpha == 1.0f)
        return;
    for (int channel = 0; channel < 3; ++channel)
        rgba[channel] *= alpha;
}

template <TvkPixelKind Kind, bool Premultiply>
void ExpandLinePlain(const std::uint8_t* src, std::uint8_t* dst, TvkPixelFormat anyFormat, int count)
{
    const TvkPixelFormat format = MemberFormat<Kind>(anyFormat);
    const int bytesPerPixel = format.BytesPerPixel();
    for (int i = 0; i < count; ++i, src += bytesPerPixel, dst += 16)
    {
        float rgba[4];
        ReadPixel(src, format, rgba);
        if constexpr (Premultiply)
            PremultiplyPixel(rgba);
        std::memcpy(dst, rgba, sizeof rgba);
    }
}

template <TvkPixelKind Kind, bool Unpremultiply>
void ReduceLinePlain(const std::uint8_t* src, std::uint8_t* dst, TvkPixelFormat anyFormat, int count)
{
    const TvkPixelFormat format = MemberFormat<Kind>(anyFormat);
    const int bytesPerPixel = format.BytesPerPixel();
    const bool hasAlpha = format.HasAlpha();
    for (int i = 0; i < count; ++i, src += 16, dst += bytesPerPixel)
    {
        float rgba[4];
        std::memcpy(rgba, src, sizeof rgba);
        // Without destination alpha, premultiplied colour already is the pixel over black.
        if (hasAlpha && Unpremultiply)
            UnpremultiplyPixel(rgba);
        else if (!hasAlpha && !Unpremultiply)
            FlattenPixel(rgba);
        WritePixel(dst, format, rgba);
    }
}

// The plain route has no aligned forms: every alignment slot holds the same member.
template <TvkPixelKind Kind, bool Option, bool, bool>
struct PlainExpand
{
    static constexpr TvkLineMember Run = &ExpandLinePlain<Kind, Option>;
};

template <TvkPixelKind Kind, bool Option, bool, bool>
struct PlainReduce
{
    static constexpr TvkLineMember Run = &ReduceLinePlain<Kind, Option>;
};

constexpr TvkLineRouteTables kPlainTables{TvkLineMemberTable::Of<PlainExpand>(),
                                          TvkLineMemberTable::Of<PlainReduce>()};

// Route 3 works in chunks that keep the intermediate in the processor cache.
constexpr int kChunkPixels = 4000;
constexpr std::size_t kIntermediateBytesPerPixel = 16;

std::atomic<TvkLineAlignmentOverride> g_AlignmentOverride{TvkLineAlignmentOverride::None};

// Only RGBA32F runs at multiples of 16 can take the aligned SSE2 variants.
bool IsAlignedRun(const void* run, const TvkPixelFormat& format, bool forcedUnaligned)
{
    return !forcedUnaligned && format.BytesPerPixel() % 16 == 0 &&
           reinterpret_cast<std::uintptr_t>(run) % 16 == 0;
}

void ConvertInChunks(const std::uint8_t* src, std::uint8_t* dst, const TvkPixelFormat& srcFormat,
                     const TvkPixelFormat& dstFormat, int count, TvkLineMember expand,
                     TvkLineMember reduce, TvkByteBuffer& scratch)
{
    const int chunk = std::min(count, kChunkPixels);
    // One pixel more than the chunk leaves room to align the intermediate up to 16 bytes.
    TvkArrayBuffer::Reserve(scratch, static_cast<std::int32_t>((chunk + 1) * kIntermediateBytesPerPixel));
    const auto address = reinterpret_cast<std::uintptr_t>(scratch.Data());
    std::uint8_t* intermediate = scratch.Data() + (-address & 15u);
    const std::size_t srcBytesPerPixel = srcFormat.BytesPerPixel();
    const std::size_t dstBytesPerPixel = dstFormat.BytesPerPixel();
    for (int start = 0; start < count; start += chunk)
    {
        const int length = std::min(chunk, count - start);
        expand(src + start * srcBytesPerPixel, intermediate, srcFormat, length);
        reduce(intermediate, dst + start * dstBytesPerPixel, dstFormat, length);
    }
}
}

const TvkLineRouteTables& PlainLineTables()
{
    return kPlainTables;
}

void SetLineAlignmentOverride(TvkLineAlignmentOverride alignmentOverride)
{
    g_AlignmentOverride.store(alignmentOverride, std::memory_order_relaxed);
}

void ConvertLine(const void* src, void* dst, const TvkPixelFormat& srcFormat,
                 const TvkPixelFormat& dstFormat, int count, bool premultiply, bool unpremultiply,
                 TvkByteBuffer& scratch)
{
    // Invalid formats would make the members read and write out of bounds.
    TVK_ASSERT(srcFormat.IsValid());
    TVK_ASSERT(dstFormat.IsValid());
    TVK_ASSERT(count >= 0);
    if (!srcFormat.HasAlpha())
        premultiply = false;
    else if (premultiply && unpremultiply)
        premultiply = unpremultiply = false;
    if (count == 0)
        return;

    const auto* source = static_cast<const std::uint8_t*>(src);
    auto* destination = static_cast<std::uint8_t*>(dst);
    if (srcFormat == dstFormat && !premultiply && !unpremultiply)
    {
        std::memcpy(destination, source, static_cast<std::size_t>(count) * srcFormat.BytesPerPixel());
        return;
    }

    const TvkLineRouteTables& tables = UseSSE2() ? Sse2LineTables() : PlainLineTables();
    const TvkLineAlignmentOverride alignmentOverride = g_AlignmentOverride.load(std::memory_order_relaxed);
    const bool srcAligned = IsAlignedRun(src, srcFormat,
                                         alignmentOverride == TvkLineAlignmentOverride::SourceUnaligned ||
                                             alignmentOverride == TvkLineAlignmentOverride::BothUnaligned);
    const bool dstAligned = IsAlignedRun(dst, dstFormat,
                                         alignmentOverride == TvkLineAlignmentOverride::DestinationUnaligned ||
                                             alignmentOverride == TvkLineAlignmentOverride::BothUnaligned);
    const TvkPixelKind srcKind = KindOf(srcFormat);
    const TvkPixelKind dstKind = KindOf(dstFormat);

    if (dstKind == TvkPixelKind::RGBA32F && !unpremultiply)
    {
        tables.expand.Get(srcKind, premultiply, srcAligned, dstAligned)(source, destination, srcFormat, count);
        return;
    }
    if (srcKind == TvkPixelKind::RGBA32F && !premultiply)
    {
        tables.reduce.Get(dstKind, unpremultiply, srcAligned, dstAligned)(source, destination, dstFormat, count);
        return;
    }
    // The intermediate is always aligned.
    ConvertInChunks(source, destination, srcFormat, dstFormat, count,
                    tables.expand.Get(srcKind, premultiply, srcAligned, true),
                    tables.reduce.Get(dstKind, unpremultiply, true, dstAligned), scratch);
}
