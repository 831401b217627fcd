// Merges registered exposures into float radiance: thresholds, tent weights and the fallback.
#include "TvkHDRMerger.h"

#include "TorxCurve.h"
#include "TvkException.h"
#include "TvkMemBitmapImpl.h"
#include "TvkMultiLevelProgress.h"
#include "TvkTranslation.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
// The response at x, interpolated in the curve's samples; the identity for short curves.
float EvaluateResponse(const TorxCurve* curve, double x)
{
    if (!curve || curve->GetCount() < 2)
        return static_cast<float>(x);
    const double position = curve->GetScale() * x;
    const int last = curve->GetCount() - 1;
    const int i = std::clamp(RoundToInt(position - 0.5), 0, last);
    const double f = position - i;
    const float* values = curve->GetValues();
    return static_cast<float>((1 - f) * values[i] + f * values[i + 1]);
}

// One input's thresholds. A side of the tent whose width is not a positive finite number
// gives no weight, so a flat or falling response makes the pixel a fallback candidate
// instead of a NaN.
struct Tent
{
    float mid;
    float upSlope;
    float downSlope;
    bool hasUpSide;
    bool hasDownSide;
    float factor;
    float inverseFactor;

    // The tent weight of a pixel whose largest colour is j; 0 where a side is missing.
    float Weight(float j) const
    {
        if (j > mid)
            return hasUpSide ? 1.0f - (j - mid) * upSlope : 0.0f;
        return hasDownSide ? 1.0f - (mid - j) * downSlope : 0.0f;
    }
};

bool IsPositiveWidth(double width)
{
    return width > 0 && std::isfinite(width);
}

Tent MakeTent(const TorxCurve* curve, double factor, bool logarithmic)
{
    double thresholds[3] = {factor * EvaluateResponse(curve, 30.0 / 255), factor * EvaluateResponse(curve, 140.0 / 255),
                            factor * EvaluateResponse(curve, 240.0 / 255)};
    if (logarithmic)
        for (double& threshold : thresholds)
            threshold = std::log(std::max(threshold, 1e-10));
    const auto [lo, mid, hi] = thresholds;
    return {static_cast<float>(mid),
            static_cast<float>(1 / (hi - mid)),
            static_cast<float>(1 / (mid - lo)),
            IsPositiveWidth(hi - mid),
            IsPositiveWidth(mid - lo),
            static_cast<float>(factor),
            static_cast<float>(1 / factor)};
}

// One input as the pixel loop reads it.
struct Layer
{
    TvkMemBitmap* bitmap;
    TvkPixelFormat format;
    Tent tent;
    const std::uint8_t* row = nullptr;
};

// One colour channel of a pixel: its weighted sum over the inputs that hold it, and the input
// that stands in when none does.
class ChannelMerge
{
public:
    // The input's value v of this channel, the pixel's tent weight m and alpha a; key ranks the
    // input as a stand-in.
    void Add(float v, float m, float a, float key)
    {
        // A black channel holds nothing: it takes no part in the sum, and stands in only
        // where every input is black.
        if (m > 1e-10f && v > 0)
        {
            const float w = a * m;
            m_Sum += w;
            m_Colour += w * v;
            return;
        }
        if (!(v > 0))
            key = 0.0f;
        if (m_HasFallback && !(m_BestKey < key))
            return;
        m_HasFallback = true;
        m_Fallback = v;
        m_BestKey = key * a;
        m_FallbackAlpha = a;
    }

    bool IsWeighted() const { return m_Sum > 1e-10f; }
    bool HasFallback() const { return m_HasFallback; }
    float FallbackAlpha() const { return m_FallbackAlpha; }
    float Value() const { return IsWeighted() ? m_Colour / m_Sum : m_HasFallback ? m_Fallback : 0.0f; }

private:
    float m_Sum = 0.0f;
    float m_Colour = 0.0f;
    bool m_HasFallback = false;
    float m_Fallback = 0.0f;
    float m_BestKey = 0.0f;
    float m_FallbackAlpha = 0.0f;
};

// Accumulates the inputs of one pixel in list order. Every input weighs its whole pixel by its
// largest colour, so that exposures whose estimates disagree a little mix in one proportion and
// the colour stays; a channel that an input holds black is taken from the inputs that hold it.
class PixelMerge
{
public:
    explicit PixelMerge(bool anyAlpha) : m_AnyAlpha(anyAlpha) {}

    void Add(const Layer& layer, const std::uint8_t* pixel)
    {
        const TvkPixelDataType type = layer.format.DataType();
        const float a = m_AnyAlpha ? NormalisedAlpha(pixel, layer.format) : 1.0f;
        if (m_AnyAlpha)
            m_MaxAlpha = std::max(m_MaxAlpha, a);
        // A grey input stands for red, green and blue alike.
        const bool grey = layer.format.NumChannels() < 3;
        const float v[3] = {NormalisedSample(pixel, type, 0), NormalisedSample(pixel, type, grey ? 0 : 1),
                            NormalisedSample(pixel, type, grey ? 0 : 2)};
        const float j = std::max(std::max(v[0], v[1]), v[2]);
        const float m = layer.tent.Weight(j);
        // Too bright: the input of the largest factor (the darkest exposure) stands in; too
        // dark: the one of the smallest (the brightest exposure).
        const float key = j > layer.tent.mid ? layer.tent.factor : layer.tent.inverseFactor;
        for (int c = 0; c < 3; ++c)
            m_Channels[c].Add(v[c], m, a, key);
    }

    // Colour and alpha of the merged pixel: the largest alpha of the inputs where a channel is
    // weighted, else the largest of the stand-ins' alphas.
    void Store(float* out, bool withAlpha) const
    {
        bool weighted = false;
        float fallbackAlpha = 0.0f;
        for (int c = 0; c < 3; ++c)
        {
            const ChannelMerge& channel = m_Channels[c];
            out[c] = channel.Value();
            weighted = weighted || channel.IsWeighted();
            if (channel.HasFallback())
                fallbackAlpha = std::max(fallbackAlpha, channel.FallbackAlpha());
        }
        if (withAlpha)
            out[3] = weighted ? m_MaxAlpha : fallbackAlpha;
    }

private:
    bool m_AnyAlpha;
    float m_MaxAlpha = 0.0f;
    ChannelMerge m_Channels[3];
};
}

TvkHDRMerger::TvkHDRMerger(const TorxCurve* responseCurve, bool logarithmicThresholds)
    : m_ResponseCurve(responseCurve), m_LogarithmicThresholds(logarithmicThresholds)
{
}

void TvkHDRMerger::AddBitmap(TvkMemBitmap* bitmap, double exposureFactor)
{
    m_Bitmaps.push_back(bitmap);
    m_ExposureFactors.push_back(exposureFactor);
}

void TvkHDRMerger::Merge(TvkMultiLevelProgress* progress, TvkMemBitmap& destination)
{
    if (m_Bitmaps.empty())
        return;
    const int width = m_Bitmaps[0]->GetWidth(), height = m_Bitmaps[0]->GetHeight();
    bool anyAlpha = false;
    std::vector<Layer> layers;
    for (std::size_t i = 0; i < m_Bitmaps.size(); ++i)
    {
        TvkMemBitmap* bitmap = m_Bitmaps[i];
        if (bitmap->GetWidth() != width || bitmap->GetHeight() != height)
            throw TvkException(TranslateText(wxString::FromUTF8("位图应有相等的尺寸")));
        anyAlpha = anyAlpha || bitmap->GetPixelFormat().HasAlpha();
        layers.push_back({bitmap, bitmap->GetPixelFormat(),
                          MakeTent(m_ResponseCurve, m_ExposureFactors[i], m_LogarithmicThresholds)});
    }

    const int channels = anyAlpha ? 4 : 3;
    destination.SetSizeAndFormat(width, height, channels, vkpf32BitFloat, false);
    TvkBitmapAccess writing(destination, TvkBitmapAccess::Write);
    std::vector<std::unique_ptr<TvkBitmapAccess>> readings;
    for (const Layer& layer : layers)
        readings.push_back(std::make_unique<TvkBitmapAccess>(*layer.bitmap, TvkBitmapAccess::Read));
    {
        TvkProgressLevelScope level(progress, height);
        for (int y = 0; y < height; ++y)
        {
            level.StepToItem(y);
            for (Layer& layer : layers)
            {
                layer.bitmap->KeepLineMapped(y);
                layer.row = layer.bitmap->GetLine(y);
            }
            destination.KeepLineMapped(y);
            auto* out = reinterpret_cast<float*>(destination.GetLine(y));
            for (int x = 0; x < width; ++x, out += channels)
            {
                PixelMerge pixel(anyAlpha);
                for (const Layer& layer : layers)
                    pixel.Add(layer, layer.row + static_cast<std::size_t>(x) * layer.format.BytesPerPixel());
                pixel.Store(out, anyAlpha);
            }
        }
    }
    for (auto& reading : readings)
        reading->Close();
    writing.Close();
}
