// Tone curves: a bitmap copied through exponential, factor, gamma table, alpha and logarithm.
#include "TvkMemBitmap.h"

#include "TvkGammaTable.h"
#include "TvkMemBitmapImpl.h"
#include "TvkMultiLevelProgress.h"

#include <cmath>
#include <optional>

namespace
{
struct TvkCurveChain
{
    const TvkGammaTable* table; // null when no lookup is made
    float factor;
    bool exponentialFirst;
    bool logarithmLast;

    // One colour sample (normalised) through the chain; premultiplied by alpha when given.
    float Apply(float v, const float* premultiplyAlpha) const
    {
        if (exponentialFirst)
        {
            v = std::exp(v);
            if (v < 1.1e-15f)
                v = 0.0f;
        }
        v *= factor;
        if (table)
            v = Lookup(ClampToUnit(v));
        if (premultiplyAlpha)
            v *= *premultiplyAlpha;
        if (logarithmLast)
            v = std::log(v > 1e-15f ? v : 1e-15f); // NaN takes the floor as well
        return v;
    }

    // Linear interpolation at q = scale x v; q = count - 1 reads the guard with weight 0.
    float Lookup(float v) const
    {
        const float q = table->GetScale() * v;
        const int i = RoundToInt(q - 0.5f);
        const float f = q - static_cast<float>(i);
        const float* values = table->GetValues();
        return (1.0f - f) * values[i] + f * values[i + 1];
    }
};

bool IsActive(const TvkGammaTable* table)
{
    return table && table->GetGamma() != 1.0;
}
}

void TvkMemBitmap::ApplyCurve(TvkMemBitmap& source, const TvkGammaTable* table, float factor, bool exponentialFirst,
                              bool logarithmLast)
{
    const TvkPixelFormat from = source.GetPixelFormat();
    const TvkPixelFormat to = GetPixelFormat();
    const bool inPlace = m_Data.SharesWith(source.m_Data);
    if (from == to && !IsActive(table) && factor == 1.0f && exponentialFirst == logarithmLast)
    {
        if (!inPlace)
            CopyPixelsFrom(&source);
        return;
    }
    const TvkCurveChain chain{IsActive(table) && table->GetCount() >= 2 ? table : nullptr, factor, exponentialFirst,
                              logarithmLast};

    std::optional<TvkBitmapAccess> reading;
    if (!inPlace)
    {
        reading.emplace(source, TvkBitmapAccess::Read);
        SetSizeAndFormat(source.GetWidth(), source.GetHeight(), to, false);
    }
    TvkBitmapAccess writing(*this, TvkBitmapAccess::Write);
    {
        const int width = IsEmpty() ? 0 : GetWidth();
        const int height = IsEmpty() ? 0 : GetHeight();
        TvkProgressLevelScope level(m_Progress, height);
        const int fromColours = from.NumChannels() - (from.HasAlpha() ? 1 : 0);
        const int toColours = to.NumChannels() - (to.HasAlpha() ? 1 : 0);
        // A grey source stands for red, green and blue alike.
        const bool spreadGrey = fromColours == 1;
        const int processed = fromColours < toColours ? fromColours : toColours;
        const bool premultiply = from.HasAlpha() && !to.HasAlpha();
        const int fromBytes = from.BytesPerPixel(), toBytes = to.BytesPerPixel();
        for (int y = 0; y < height; ++y)
        {
            level.StepToItem(y);
            // In place the rows are reached through this handle, which holds the bracket.
            TvkMemBitmap& rows = inPlace ? *this : source;
            rows.KeepLineMapped(y);
            const std::uint8_t* sourcePixel = rows.GetLine(y);
            if (!inPlace)
                KeepLineMapped(y);
            std::uint8_t* pixel = GetLine(y);
            for (int x = 0; x < width; ++x, sourcePixel += fromBytes, pixel += toBytes)
            {
                const float alpha =
                    from.HasAlpha() ? NormalisedSample(sourcePixel, from.DataType(), from.NumChannels() - 1) : 1.0f;
                for (int c = 0; c < processed; ++c)
                {
                    const float v = chain.Apply(NormalisedSample(sourcePixel, from.DataType(), c),
                                                premultiply ? &alpha : nullptr);
                    if (spreadGrey)
                        for (int t = 0; t < toColours; ++t)
                            StoreNormalisedSample(pixel, to.DataType(), t, v);
                    else
                        StoreNormalisedSample(pixel, to.DataType(), c, v);
                }
                if (to.HasAlpha())
                    StoreNormalisedSample(pixel, to.DataType(), to.NumChannels() - 1, alpha);
            }
        }
    }
    writing.Close();
    if (reading)
        reading->Close();
}
