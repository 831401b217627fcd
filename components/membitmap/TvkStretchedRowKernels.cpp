// The plain route of the stretched row kernels: each working pixel as four floats.
#include "TvkStretchedRowImpl.h"

#include "TvkTranslation.h"

namespace
{
using namespace stretchedrow;

// Integers times the rule's scale; floats as they are.
float ReadSample(const std::uint8_t* pixel, TvkPixelDataType type, int channel, float scale)
{
    const float sample = SampleAsFloat(pixel, type, channel);
    return type == vkpf32BitFloat ? sample : sample * scale;
}

// Samples as floats in the order the pixel is laid out; grey fills red, green and blue.
void PlaceSamples(const float* samples, int channels, float defaultAlpha, float (&rgba)[4])
{
    switch (channels)
    {
    case 1:
        rgba[0] = rgba[1] = rgba[2] = samples[0];
        rgba[3] = defaultAlpha;
        break;
    case 2:
        rgba[0] = rgba[1] = rgba[2] = samples[0];
        rgba[3] = samples[1];
        break;
    default:
        // Three samples are read, so this branch needs pixels of at least 3 channels; only the
        // fourth sample of a 4-channel pixel replaces the default alpha.
        std::copy(samples, samples + 3, rgba);
        rgba[3] = channels == 4 ? samples[3] : defaultAlpha;
        break;
    }
}

// Comparisons are those of the SSE2 minimum and maximum instructions (the second operand
// wins unless the first is strictly smaller or larger), so NaN goes the same way in both routes.
float Lesser(float a, float b)
{
    return a < b ? a : b;
}

float Greater(float a, float b)
{
    return a > b ? a : b;
}

// The pixel operations handed as a template argument to BoxSumWith, UpsampleWith and
// FilterStretchedWith. The functions are static and share no state; a pixel holds red, green and
// blue in v[0] to v[2] and alpha in v[3].
struct PlainPixelOps
{
    struct Pixel
    {
        float v[4];
    };

    static Pixel Load(const float* p)
    {
        Pixel pixel;
        // Copied as bytes, so p needs no 16-byte alignment, but four floats must be readable
        // there.
        std::memcpy(pixel.v, p, sizeof pixel.v);
        return pixel;
    }
    static void Store(float* p, const Pixel& pixel) { std::memcpy(p, pixel.v, sizeof pixel.v); }
    static Pixel Zero() { return {}; }

    template <class Operation>
    static Pixel Each(const Pixel& a, const Pixel& b, Operation operation)
    {
        Pixel result;
        for (int c = 0; c < 4; ++c)
            result.v[c] = operation(a.v[c], b.v[c]);
        return result;
    }
    static Pixel Add(const Pixel& a, const Pixel& b)
    {
        return Each(a, b, [](float x, float y) { return x + y; });
    }
    static Pixel Sub(const Pixel& a, const Pixel& b)
    {
        return Each(a, b, [](float x, float y) { return x - y; });
    }
    static Pixel Scale(Pixel pixel, float factor)
    {
        // Alpha is scaled along with the colours, so a premultiplied pixel keeps its ratio of
        // colour to alpha.
        for (float& value : pixel.v)
            value *= factor;
        return pixel;
    }

    static Pixel Premultiply(Pixel pixel)
    {
        for (int c = 0; c < 3; ++c)
            pixel.v[c] *= pixel.v[3];
        return pixel;
    }
    // Multiplies by the single-precision reciprocal of alpha.
    static Pixel Unpremultiply(Pixel pixel)
    {
        // The negated comparison catches a NaN alpha together with zero and negative ones; all
        // four values then become 0 and no division takes place.
        if (!(pixel.v[3] > 0.0f))
            return {};
        // A premultiplied 0.25 at alpha 0.5 gives the reciprocal 2 and the colour 0.5; alpha
        // itself stays 0.5.
        const float reciprocal = 1.0f / pixel.v[3];
        for (int c = 0; c < 3; ++c)
            pixel.v[c] *= reciprocal;
        return pixel;
    }

    // The running minimum comes in by value and goes back with its alpha unchanged. A NaN in pixel
    // fails the comparison, so the minimum so far is kept.
    static Pixel MinColour(const Pixel& pixel, Pixel lowest)
    {
        for (int c = 0; c < 3; ++c)
            lowest.v[c] = Lesser(pixel.v[c], lowest.v[c]);
        return lowest;
    }
    static Pixel MaxColour(const Pixel& pixel, Pixel highest)
    {
        for (int c = 0; c < 3; ++c)
            highest.v[c] = Greater(pixel.v[c], highest.v[c]);
        return highest;
    }
    // Above the maximum becomes the maximum, then below the minimum the minimum.
    static Pixel Clamp(const Pixel& pixel, const Pixel& lowest, const Pixel& highest)
    {
        // All four values are clamped, so alpha is held to the alphas of the bounds, which
        // MinColour and MaxColour leave alone. With bounds 0.2 and 0.9, 1.2 becomes 0.9 and 0.1
        // becomes 0.2; a NaN in pixel fails both comparisons and passes through.
        return Each(lowest, Each(highest, pixel, Lesser), Greater);
    }

    static Pixel Read(const std::uint8_t* pixel, const TvkPixelFormat& format, const SampleRule& rule)
    {
        const int channels = format.NumChannels();
        // Has room for four channels, so the format must not have more. With fewer, the rest stays
        // unset and PlaceSamples does not read it.
        float samples[4];
        for (int c = 0; c < channels; ++c)
            samples[c] = ReadSample(pixel, format.DataType(), c, rule.scale);
        Pixel result;
        PlaceSamples(samples, channels, rule.defaultAlpha, result.v);
        return result;
    }

    // Only declared here, because the table it returns is built from this type and needs it
    // complete.
    static const TvkRowLoadTable& LoadMembers();
};

constexpr TvkRowLoadTable kPlainLoads = RowLoadTableOf<PlainPixelOps>();

const TvkRowLoadTable& PlainPixelOps::LoadMembers()
{
    return kPlainLoads;
}

// Indexed by the enum value, so the table must keep the order of TvkPixelKind.
template <TvkPixelKind Kind>
constexpr TvkRowLoadMember kPlainLoad = kPlainLoads[static_cast<int>(Kind)];

template <class Sample>
void StoreSample(std::uint8_t* destination, int channel, float value, float fullScale)
{
    // Saturating: NaN fails the first comparison and becomes 0.
    value = value > 0.0f ? value : 0.0f;
    value = value < fullScale ? value : fullScale;
    // The value already lies in 0..fullScale, so the rounded result fits the sample type and the
    // cast cannot wrap.
    const auto sample = static_cast<Sample>(RoundToInt(value));
    std::memcpy(destination + sizeof(Sample) * channel, &sample, sizeof sample);
}
}

const TvkRowLoadMember LoadPremultipliedRowRGB8 = kPlainLoad<TvkPixelKind::RGB8>;
const TvkRowLoadMember LoadPremultipliedRowRGBA8 = kPlainLoad<TvkPixelKind::RGBA8>;
const TvkRowLoadMember LoadPremultipliedRowRGB16 = kPlainLoad<TvkPixelKind::RGB16>;
const TvkRowLoadMember LoadPremultipliedRowRGBA16 = kPlainLoad<TvkPixelKind::RGBA16>;
const TvkRowLoadMember LoadPremultipliedRowRGB32F = kPlainLoad<TvkPixelKind::RGB32F>;
const TvkRowLoadMember LoadPremultipliedRowRGBA32F = kPlainLoad<TvkPixelKind::RGBA32F>;
const TvkRowLoadMember LoadPremultipliedRowMono32F = kPlainLoad<TvkPixelKind::Mono32F>;
const TvkRowLoadMember LoadPremultipliedRowAny = kPlainLoad<TvkPixelKind::Any>;

const TvkRowLoadTable& PlainRowLoadMembers()
{
    return kPlainLoads;
}

void BoxSumRow(const float* source, float* destination, int w, int a, int c0, int n, int S, const float* initial)
{
    // Load copies a whole pixel, so initial must point to four floats.
    BoxSumWith<PlainPixelOps>(source, destination, w, a, c0, n, S, PlainPixelOps::Load(initial));
}

void UpsampleRow(const void* source, void* destination, const TvkPixelFormat& sourceFormat,
                 const TvkPixelFormat& destinationFormat, int n, bool wrap)
{
    UpsampleWith<PlainPixelOps>(source, destination, sourceFormat, destinationFormat, n, wrap);
}

void HorizontalFilterStretched(const void* source, void* destination, std::int32_t sourceChannels,
                               TvkPixelDataType sourceDataType, std::int32_t destinationChannels,
                               TvkPixelDataType destinationDataType, float factor, int passes, int sourceWidth,
                               int centre, int outputCount, int wrapWidth, TvkByteBuffer& scratch)
{
    FilterStretchedWith<PlainPixelOps>(source, destination, sourceChannels, sourceDataType, destinationChannels,
                                       destinationDataType, factor, passes, sourceWidth, centre, outputCount,
                                       wrapWidth, scratch);
}

namespace stretchedrow
{
void ReserveScratch(TvkByteBuffer& buffer, std::int64_t size)
{
    // The size arrives in 64 bits so that one too large for the buffer is still recognised here;
    // INT32_MAX itself passes and survives the narrowing cast below.
    if (size > INT32_MAX)
        throw TvkException(TranslateText(wxString::FromUTF8("内存溢出")));
    TvkArrayBuffer::Reserve(buffer, static_cast<std::int32_t>(size));
}

void StoreFinishedPixel(std::uint8_t* destination, const TvkPixelFormat& format, const float (&rgba)[4], float scale)
{
    const int channels = format.NumChannels();
    // Grey takes red, grey with alpha red and alpha.
    const float selected[4] = {rgba[0], channels == 2 ? rgba[3] : rgba[1], rgba[2], rgba[3]};
    for (int c = 0; c < channels; ++c)
    {
        switch (format.DataType())
        {
        case vkpf8BitInt:
            // The scale applies to integer samples only: 1.2 times a scale of 255 is 306, which is
            // stored as 255.
            StoreSample<std::uint8_t>(destination, c, selected[c] * scale, 255.0f);
            break;
        case vkpf16BitInt:
            StoreSample<std::uint16_t>(destination, c, selected[c] * scale, 65535.0f);
            break;
        default:
            // Floats go out unscaled and unclamped, so values below 0 or above 1 and NaN are kept.
            std::memcpy(destination + 4 * c, &selected[c], sizeof(float));
            break;
        }
    }
}
}
