// The four pixel rules of the incremental blender, over one run of pixels.
#include "TvkIncrementalBlendKernels.h"

#include "TvkMemBitmapImpl.h"

#include <bit>
#include <cstring>

namespace
{
// Reads and writes the pixels of one run in normalised samples; integer stores saturate.
struct RunPixels
{
    std::uint8_t* base;
    TvkPixelFormat format;
    int bytes = format.BytesPerPixel();
    TvkPixelDataType type = format.DataType();

    std::uint8_t* Pixel(int i) const { return base + std::ptrdiff_t{i} * bytes; }
    float Get(int i, int channel) const { return NormalisedSample(Pixel(i), type, channel); }
    void Set(int i, int channel, float value) const { StoreNormalisedSample(Pixel(i), type, channel, value); }
    float Alpha(int i) const { return Get(i, format.NumChannels() - 1); }
    // A grey layer gives its one colour to all three.
    int ColourChannel(int c) const { return ColourChannelCount(format) < 3 ? 0 : c; }
};

// The same for a run whose format is known when compiled: colour and alpha of one data type,
// the layer's and the level's alike in the common case, so that no pixel asks for its type.
template <TvkPixelDataType Type, int Channels>
struct FixedRunPixels
{
    static constexpr int kSampleBytes = TvkPixelFormat{Channels, Type}.BytesPerSample();
    static constexpr int bytes = Channels * kSampleBytes;

    std::uint8_t* base;

    std::uint8_t* Pixel(int i) const { return base + std::ptrdiff_t{i} * bytes; }
    float Get(int i, int channel) const { return NormalisedSample(Pixel(i), Type, channel); }
    void Set(int i, int channel, float value) const { StoreNormalisedSample(Pixel(i), Type, channel, value); }
    float Alpha(int i) const { return Get(i, Channels - 1); }
    static int ColourChannel(int c) { return c; }
};

RunPixels Run(const std::uint8_t* base, const TvkPixelFormat& format)
{
    return RunPixels{const_cast<std::uint8_t*>(base), format};
}

// Whether layer and level pixels are stored alike, so that samples copy as bytes.
bool StoredAlike(const RunPixels& layer, const RunPixels& level)
{
    return layer.format == level.format;
}
template <TvkPixelDataType Type>
constexpr bool StoredAlike(const FixedRunPixels<Type, 4>&, const FixedRunPixels<Type, 4>&)
{
    return true;
}

int SampleBytes(const RunPixels& pixels)
{
    return pixels.format.BytesPerSample();
}
template <TvkPixelDataType Type, int Channels>
constexpr int SampleBytes(const FixedRunPixels<Type, Channels>&)
{
    return FixedRunPixels<Type, Channels>::kSampleBytes;
}

// Colour channel c of a layer pixel.
template <class Pixels>
float LayerColour(const Pixels& layer, int i, int c)
{
    return layer.Get(i, layer.ColourChannel(c));
}

template <class Pixels>
void TakeLayerColour(const Pixels& layer, const Pixels& level, int i)
{
    if (StoredAlike(layer, level))
    {
        std::memcpy(level.Pixel(i), layer.Pixel(i), static_cast<std::size_t>(3 * SampleBytes(layer)));
        return;
    }
    for (int c = 0; c < 3; ++c)
        level.Set(i, c, LayerColour(layer, i, c));
}

// Level alpha becomes the layer's where that is greater, copied as stored in equal formats.
template <class Pixels>
void RaiseAlpha(const Pixels& layer, const Pixels& level, int i)
{
    const float alpha = layer.Alpha(i);
    if (!(alpha > level.Alpha(i)))
        return;
    if (StoredAlike(layer, level))
    {
        const int size = SampleBytes(layer);
        std::memcpy(level.Pixel(i) + 3 * size, layer.Pixel(i) + 3 * size, static_cast<std::size_t>(size));
    }
    else
        level.Set(i, 3, alpha);
}

template <class Pixels, class Mask>
void BlendByWeight(const Pixels& layer, const Mask& mask, const Pixels& level, const Mask& weight, int count,
                   float weightFactor, bool strongestWins, std::uint32_t tieKey)
{
    for (int i = 0; i < count; ++i)
    {
        const float g = layer.Alpha(i) * mask.Get(i, 0) * weightFactor;
        const float f = weight.Get(i, 0);
        if (strongestWins)
        {
            // A zero weight takes the key too: where no layer has weight, the colour of the
            // highest key stays rather than that of the last layer to arrive.
            const float keyed = WeightWithTieKey(g, tieKey);
            if (f <= keyed)
            {
                TakeLayerColour(layer, level, i);
                weight.Set(i, 0, keyed);
            }
        }
        else
        {
            const float sum = f + g;
            for (int c = 0; c < 3; ++c)
                level.Set(i, c, sum == 0 ? 0.0f : (g * LayerColour(layer, i, c) + f * level.Get(i, c)) / sum);
            weight.Set(i, 0, sum);
        }
        RaiseAlpha(layer, level, i);
    }
}

template <class Pixels, class Transition>
void ComposeByTransition(const Pixels& layer, const Pixels& level, const Transition& transition, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const float t = (level.Alpha(i) != 0 ? transition.Get(i, 0) : 1.0f) * layer.Alpha(i);
        if (t == 0)
            continue;
        if (t >= 1)
            TakeLayerColour(layer, level, i);
        else
            for (int c = 0; c < 3; ++c)
                level.Set(i, c, t * LayerColour(layer, i, c) + (1 - t) * level.Get(i, c));
        RaiseAlpha(layer, level, i);
    }
}

// Calls rule with layer and level pixels of a type fixed when compiled where both are stored
// alike in four channels of one of the three data types, with run pixels otherwise.
template <class Rule>
void WithLayerAndLevel(const std::uint8_t* layerPixels, const TvkPixelFormat& layerFormat, std::uint8_t* levelPixels,
                       const TvkPixelFormat& levelFormat, const Rule& rule)
{
    auto* layer = const_cast<std::uint8_t*>(layerPixels);
    if (layerFormat == levelFormat && layerFormat.NumChannels() == 4)
        switch (layerFormat.DataType())
        {
        case vkpf8BitInt:
            return rule(FixedRunPixels<vkpf8BitInt, 4>{layer}, FixedRunPixels<vkpf8BitInt, 4>{levelPixels});
        case vkpf16BitInt:
            return rule(FixedRunPixels<vkpf16BitInt, 4>{layer}, FixedRunPixels<vkpf16BitInt, 4>{levelPixels});
        case vkpf32BitFloat:
            return rule(FixedRunPixels<vkpf32BitFloat, 4>{layer}, FixedRunPixels<vkpf32BitFloat, 4>{levelPixels});
        default:
            break;
        }
    rule(Run(layerPixels, layerFormat), Run(levelPixels, levelFormat));
}
}

float WeightWithTieKey(float weight, std::uint32_t tieKey)
{
    if (tieKey == 0)
        return weight;
    constexpr std::uint32_t keyMask = (1u << kTieKeyBits) - 1;
    return std::bit_cast<float>((std::bit_cast<std::uint32_t>(weight) & ~keyMask) | (tieKey & keyMask));
}

void BlendRunByWeight(const std::uint8_t* layerPixels, const std::uint8_t* maskSamples, std::uint8_t* levelPixels,
                      std::uint8_t* weightSamples, int count, const TvkPixelFormat& layerFormat,
                      const TvkPixelFormat& maskFormat, const TvkPixelFormat& levelFormat, float weightFactor,
                      bool strongestWins, std::uint32_t tieKey)
{
    const RunPixels mask = Run(maskSamples, maskFormat);
    const RunPixels weight = Run(weightSamples, maskFormat);
    WithLayerAndLevel(layerPixels, layerFormat, levelPixels, levelFormat, [&](const auto& layer, const auto& level) {
        BlendByWeight(layer, mask, level, weight, count, weightFactor, strongestWins, tieKey);
    });
}

void SelectWinningRun(const std::uint8_t* maskSamples, std::uint8_t* winnerSamples, std::uint8_t* weightSamples,
                      int count, const TvkPixelFormat& maskFormat, float weightFactor, std::uint32_t tieKey)
{
    const RunPixels mask = Run(maskSamples, maskFormat);
    const RunPixels winner = Run(winnerSamples, maskFormat);
    const RunPixels weight = Run(weightSamples, maskFormat);
    for (int i = 0; i < count; ++i)
    {
        const float product = mask.Get(i, 0) * weightFactor;
        // A zero weight stays 0 and so never wins, whatever its key.
        const float e = product > 0 ? WeightWithTieKey(product, tieKey) : product;
        const bool wins = weight.Get(i, 0) < e;
        if (wins)
            weight.Set(i, 0, e);
        winner.Set(i, 0, wins ? 1.0f : 0.0f);
    }
}

void ComposeRunByTransition(const std::uint8_t* layerPixels, std::uint8_t* levelPixels,
                            const std::uint8_t* transitionSamples, int count, const TvkPixelFormat& layerFormat,
                            const TvkPixelFormat& levelFormat, const TvkPixelFormat& transitionFormat)
{
    if (transitionFormat != pfFloat)
        ThrowAssertionFailure("(maskFormat.NumChannels() == maskpf.NumChannels()) && "
                              "(maskFormat.DataType() == maskpf.DataType())",
                              __FILE__, __LINE__);
    const FixedRunPixels<vkpf32BitFloat, 1> transition{const_cast<std::uint8_t*>(transitionSamples)};
    WithLayerAndLevel(layerPixels, layerFormat, levelPixels, levelFormat, [&](const auto& layer, const auto& level) {
        ComposeByTransition(layer, level, transition, count);
    });
}
