// The photometric line correction: the per-row set-up, the dispatch of both routes and the plain members.
#include "PhotometricCorrectLine.h"

#include "PhotometricCorrectLineImpl.h"
#include "TvkMemBitmapImpl.h"
#include "TvkPhotometricTransform.h"
#include "TvkRounding.h"

#include <cstring>

namespace
{
// Corrects one row of pixels, from the row set-up to the stored samples. CorrectLine has
// MakePhotometricRow settle scales and flags once, then takes from a table the member compiled for
// the two pixel kinds and the lookup mode and runs it over the row. A plain member loads a pixel
// into four floats, passes the first three through the enabled steps, clamps negatives and stores
// the result. The two public entry points differ just in the table they hand to CorrectLine.
float LoadScale(TvkPixelDataType type)
{
    return type == vkpf8BitInt ? kExpandScale8 : type == vkpf16BitInt ? kExpandScale16 : 1.0f;
}

float FullScale(TvkPixelDataType type)
{
    // The result serves a row twice: as the factor from 0..1 back to integer units and as the
    // saturation limit.
    return type == vkpf8BitInt ? kReduceScale8 : type == vkpf16BitInt ? kReduceScale16 : 1.0f;
}

// The plain members work pixel by pixel on four floats, with the SSE2 members' operations in
// the same order, so that both give the same bits wherever the distances agree.

// Grey fills red, green and blue; alpha is only meaningful for formats that have one.
void LoadPixel(const std::uint8_t* pixel, const TvkPixelFormat& format, float scale, float (&rgba)[4])
{
    const TvkPixelDataType type = format.DataType();
    const int channels = format.NumChannels();
    if (channels <= 2)
    {
        rgba[0] = rgba[1] = rgba[2] = SampleAsFloat(pixel, type, 0) * scale;
        rgba[3] = channels == 2 ? SampleAsFloat(pixel, type, 1) * scale : 0.0f;
        return;
    }
    for (int channel = 0; channel < 3; ++channel)
        rgba[channel] = SampleAsFloat(pixel, type, channel) * scale;
    // Three-channel pixels get an alpha of 0 that StorePixel does not write, since it stops at the
    // channel count.
    rgba[3] = channels == 4 ? SampleAsFloat(pixel, type, 3) * scale : 0.0f;
}

// The values are not negative here. Integer samples are scaled, saturated and rounded ties to even.
void WriteSample(std::uint8_t* pixel, TvkPixelDataType type, int channel, float value, const TvkPhotometricRow& row)
{
    // Floats leave before scaling and saturation, so results above 1 are kept.
    if (type == vkpf32BitFloat)
    {
        std::memcpy(pixel + 4 * channel, &value, sizeof value);
        return;
    }
    value *= row.storeScale;
    // Saturation has to come before the narrowing cast, which would wrap 300 to 44 in eight bits.
    // A normalised 0.5 is 127.5 at this point and is stored as 128.
    value = value < row.fullScale ? value : row.fullScale;
    if (type == vkpf8BitInt)
    {
        pixel[channel] = static_cast<std::uint8_t>(RoundToInt(value));
        return;
    }
    const auto sample = static_cast<std::uint16_t>(RoundToInt(value));
    std::memcpy(pixel + 2 * channel, &sample, sizeof sample);
}

// Grey receives the red result, grey with alpha red and alpha.
void StorePixel(std::uint8_t* pixel, const TvkPixelFormat& format, const float (&rgba)[4], const TvkPhotometricRow& row)
{
    const TvkPixelDataType type = format.DataType();
    const int channels = format.NumChannels();
    // LoadPixel keeps alpha in element 3 even for two channels, so it has to move back to sample 1
    // here.
    if (channels == 2)
    {
        WriteSample(pixel, type, 0, rgba[0], row);
        WriteSample(pixel, type, 1, rgba[3], row);
        return;
    }
    for (int channel = 0; channel < channels; ++channel)
        WriteSample(pixel, type, channel, rgba[channel], row);
}

// Each pixel is read whole before its result is stored, which is what lets src and dst be the same
// row when both formats are equal.
template <TvkPixelKind Src, TvkPixelKind Dst, bool Nearest>
void CorrectLinePlain(const std::uint8_t* src, std::uint8_t* dst, int count, const TvkPhotometricRow& row)
{
    const TvkPixelFormat srcFormat = MemberFormat<Src>(row.srcFormat);
    const TvkPixelFormat dstFormat = MemberFormat<Dst>(row.dstFormat);
    const int srcBytes = srcFormat.BytesPerPixel();
    const int dstBytes = dstFormat.BytesPerPixel();
    // The horizontal distance advances by one addition per pixel.
    float dx = (0.5f - row.centerX) * row.step;
    for (int i = 0; i < count; ++i, src += srcBytes, dst += dstBytes)
    {
        float rgba[4];
        LoadPixel(src, srcFormat, row.loadScale, rgba);
        if (row.useResponse)
            for (int c = 0; c < 3; ++c)
                rgba[c] = LookUpCurve<Nearest>(row.response, rgba[c]);
        if (row.useMultipliers)
            for (int c = 0; c < 3; ++c)
                rgba[c] *= row.multipliers[c];
        if (row.useVignetting)
        {
            // The curve is indexed by the squared distance, so no root is taken. With dx 0.3 and
            // dy2 0.16 it is read at 0.25, a quarter of the way along; sums above 1 give the last
            // entry.
            const float factor = LookUpCurve<Nearest>(row.vignetting, dx * dx + row.dy2);
            for (int c = 0; c < 3; ++c)
                rgba[c] *= factor;
            // With centerX 2 and step 0.5, dx runs -0.75, -0.25, 0.25 over the first three pixels.
            dx += row.step;
        }
        if (row.useOffset)
            for (int c = 0; c < 3; ++c)
                rgba[c] += row.offset;
        if (row.useInverseResponse)
            for (int c = 0; c < 3; ++c)
                rgba[c] = LookUpCurve<Nearest>(row.inverseResponse, rgba[c]);
        // NaN fails the comparison and becomes 0 too, alpha included; WriteSample relies on this
        // when it rounds.
        for (float& value : rgba)
            value = value > 0.0f ? value : 0.0f;
        StorePixel(dst, dstFormat, rgba, row);
    }
}

template <TvkPixelKind Src, TvkPixelKind Dst, bool Nearest>
struct PlainMember
{
    static constexpr TvkPhotometricLineMember Run = &CorrectLinePlain<Src, Dst, Nearest>;
};

constexpr TvkPhotometricLineTable kPlainLines = TvkPhotometricLineTable::Of<PlainMember>();

int CorrectLine(const TvkPhotometricLineTable& lines, const void* src, void* dst, int count,
                const TvkPixelFormat& srcFormat, const TvkPixelFormat& dstFormat, float dy2, float step,
                const TvkPhotometricTransform& t)
{
    // Invalid formats or differing channel counts would make the members read and write out of bounds.
    TVK_ASSERT(srcFormat.IsValid());
    TVK_ASSERT(dstFormat.IsValid());
    TVK_ASSERT(srcFormat.NumChannels() == dstFormat.NumChannels());
    if (count < 1)
        return 0;
    const TvkPhotometricRow row = MakePhotometricRow(srcFormat, dstFormat, dy2, step, t);
    lines.Get(KindOf(srcFormat), KindOf(dstFormat), t.nearestLookup)(static_cast<const std::uint8_t*>(src),
                                                                     static_cast<std::uint8_t*>(dst), count, row);
    return count;
}
}

// The views hold bare pointers into the transform's curves, so the row must not outlive them.
TvkPhotometricRow MakePhotometricRow(const TvkPixelFormat& srcFormat, const TvkPixelFormat& dstFormat, float dy2,
                                     float step, const TvkPhotometricTransform& t)
{
    TvkPhotometricRow row;
    row.srcFormat = srcFormat;
    row.dstFormat = dstFormat;
    row.response = LookupTableOf(t.response);
    row.vignetting = LookupTableOf(t.vignetting);
    row.inverseResponse = LookupTableOf(t.inverseResponse);
    row.useResponse = row.response.count > 1;
    row.useInverseResponse = row.inverseResponse.count > 1;
    // One entry is enough here, unlike for the response tables: its scale is 0, so every distance
    // reads entry 0 and the row gets a constant factor.
    row.useVignetting = row.vignetting.count > 0;
    row.useMultipliers = t.HasChannelMultipliers();
    row.useOffset = t.offset != 0.0f;
    row.multipliers[0] = t.redMultiplier;
    row.multipliers[1] = t.greenMultiplier;
    row.multipliers[2] = t.blueMultiplier;
    row.offset = t.offset;
    row.dy2 = dy2;
    row.step = step;
    row.centerX = t.centerX;
    // Multipliers and vignetting alone keep integer samples in their own units.
    const bool normalise = row.response.count > 0 || row.inverseResponse.count > 0 || row.useOffset ||
                           srcFormat.DataType() != dstFormat.DataType();
    // A response table of one entry is not looked up but still makes the row normalised.
    if (normalise)
    {
        row.loadScale = LoadScale(srcFormat.DataType());
        row.storeScale = FullScale(dstFormat.DataType());
    }
    // Needed without normalising as well: an 8-bit 200 times a multiplier of 1.5 is 300 and must
    // stop at 255.
    row.fullScale = FullScale(dstFormat.DataType());
    return row;
}

const TvkPhotometricLineTable& PlainPhotometricLines()
{
    return kPlainLines;
}

int PhotometricCorrectLineX87(const void* src, void* dst, int count, const TvkPixelFormat& srcFormat,
                              const TvkPixelFormat& dstFormat, float dy2, float step, const TvkPhotometricTransform& t)
{
    return CorrectLine(PlainPhotometricLines(), src, dst, count, srcFormat, dstFormat, dy2, step, t);
}

int PhotometricCorrectLineSSE(const void* src, void* dst, int count, const TvkPixelFormat& srcFormat,
                              const TvkPixelFormat& dstFormat, float dy2, float step, const TvkPhotometricTransform& t)
{
    return CorrectLine(Sse2PhotometricLines(), src, dst, count, srcFormat, dstFormat, dy2, step, t);
}
