// The tone mapper's mapping pass: adapted luminance, compression, saturation and gamma.
#include "TvkToneMapper.h"

#include "TvkCurveLookup.h"
#include "TvkException.h"
#include "TvkMemBitmapImpl.h"
#include "TvkMultiLevelProgress.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{
const char* const kSourceFile = "components/misc/TvkToneMapper";

// The strength, gain, saturation and ceiling parameters are exponents of two, so 0 means a factor
// of 1 and each whole step doubles it.
float PowerOfTwo(double exponent)
{
    return static_cast<float>(std::pow(2.0, exponent));
}

TvkCurveView LookupTableOf(const TvkGammaTable* table)
{
    return {table->GetValues(), table->GetCount(), table->GetScale()};
}

// The constants of the compression curve and the colour steps after it.
struct MappingConstants
{
    float strength; // v
    float gain;     // X
    float saturation;
    float ceiling;
};

MappingConstants ConstantsOf(double strength, double gain, double saturation, double ceiling)
{
    const float v = PowerOfTwo(strength);
    const float b = v / 2;
    // The gain is normalised so that a value of 0.5 with an adapted luminance of 0.5 maps to a
    // third of 2^gain at any strength. With strength 4, b is 2 and the gain 0.5, and 0.5 * 0.5 * 4
    // / (4 * 0.5 + 1) is 1/3; with strength 1 the gain is exactly 1.
    return {v, PowerOfTwo(gain) * (1.0f / 3.0f) / (b / (b + 1)), PowerOfTwo(saturation), PowerOfTwo(ceiling)};
}

// Which filtered bitmaps give a pixel its adapted luminance, and with which weight.
struct ScaleBlend
{
    // Both indices lie within the bank and second is either first or the scale after it, except in
    // the value MapToDestination uses to open the whole bank.
    int first;
    int second;
    float weight; // of the second
};

// A range value, clamped into the bank (NaN counting as 0) before it picks two scales.
ScaleBlend BlendOfRange(float range, int scales)
{
    const float last = static_cast<float>(scales - 1);
    range = range > 0.0f ? range : 0.0f;
    range = range < last ? range : last;
    const int first = static_cast<int>(range);
    // With eight scales a range of 2.25 gives scales 2 and 3 with weight 0.25. A range of 7 gives
    // scale 7 twice with weight 0, so the index never leaves the bank.
    return {first, std::min(first + 1, scales - 1), range - static_cast<float>(first)};
}

// A fixed scale mode: the scale below it and the next one, both limited to the last scale.
// Where both are the last scale the weight is 0, so a large mode reads that bitmap exactly.
ScaleBlend BlendOfFixedScale(double mode, int scales)
{
    const double below = std::floor(mode);
    // The limit is tested on the double, because converting a value beyond int's range would be
    // undefined. The mode must not be negative, which HasFixedScale ensures at the call.
    const int first = below >= scales - 1 ? scales - 1 : static_cast<int>(below);
    const int second = std::min(first + 1, scales - 1);
    // For mode 9.5 and eight scales both indices are 7; without the special case the weight would
    // be 2.5 and the other factor -1.5.
    return {first, second, first == second ? 0.0f : static_cast<float>(mode - first)};
}
}

// Maps row by row: blend the adapted luminance from the bank, derive one factor from it, apply
// that to the colours, then saturation and output gamma. It builds no cache itself and throws when
// one it needs is marked invalid, so Process or the caller must run the builds first.
void TvkToneMapper::MapToDestination(TvkMemBitmap& destination)
{
    // A gamma of 1 leaves its pointer null and the pixel loop skips that lookup. The output table
    // is requested for the reciprocal of its gamma.
    const TvkGammaTable* inputTable = m_InputGamma != 1.0 ? m_GammaTables.Get(m_InputGamma) : nullptr;
    const TvkGammaTable* outputTable = m_OutputGamma != 1.0 ? m_GammaTables.Get(1.0 / m_OutputGamma) : nullptr;
    if (m_MonoBitmapInvalid)
        ThrowAssertionFailure("!m_MonoBitmapInvalid", kSourceFile, 625);
    if (m_GaussFilteredBitmapsInvalid)
        ThrowAssertionFailure("!m_GaussFilteredBitmapsInvalid", kSourceFile, 626);
    const bool fixedScale = HasFixedScale();
    if (!fixedScale && m_RangeBitmapInvalid)
        ThrowAssertionFailure("!m_RangeBitmapInvalid", kSourceFile, 631);
    TvkMemBitmap& source = *m_SourceBitmap;
    const int width = source.GetWidth(), height = source.GetHeight(), n = m_NumScales;
    // The caches were built from this source; a source resized since then would be read
    // beyond their rows.
    TVK_ASSERT(static_cast<int>(m_Filtered.size()) == n && m_Filtered[0]->GetWidth() == width &&
               m_Filtered[0]->GetHeight() == height);
    // With a scale per pixel this value isn't used for blending. Its span from 0 to n - 1 makes
    // the loops below open and map every scale, since any pixel may pick any of them; a fixed
    // scale opens just its one or two.
    const ScaleBlend fixedBlend = fixedScale ? BlendOfFixedScale(m_ScaleMode, n) : ScaleBlend{0, n - 1, 0.0f};
    const MappingConstants k =
        ConstantsOf(m_CompressionStrength, m_OutputGain, m_Saturation, m_AdaptationCeiling);

    const TvkPixelFormat from = source.GetPixelFormat();
    TvkPixelFormat to = destination.GetPixelFormat();
    to.SetNumChannels(from.NumChannels());
    destination.SetSizeAndFormat(width, height, to, false);
    const int channels = from.NumChannels();
    // Alpha, when present, is the last channel, so indices below this count are colours. The count
    // is also the divisor of the mean used for saturation.
    const int colours = channels - (from.HasAlpha() ? 1 : 0);

    TvkProgressLevelScope level(m_Progress, height);
    TvkBitmapAccess writing(destination, TvkBitmapAccess::Write);
    TvkBitmapAccess reading(source, TvkBitmapAccess::Read);
    std::optional<TvkBitmapAccess> readingRange;
    if (!fixedScale)
        readingRange.emplace(*m_RangeBitmap, TvkBitmapAccess::Read);
    // The slots are indexed by scale. Scales outside the blend stay empty, which is why the
    // closing loop tests each slot.
    std::vector<std::optional<TvkBitmapAccess>> readingFiltered(n);
    for (int l = fixedBlend.first; l <= fixedBlend.second; ++l)
        readingFiltered[l].emplace(*m_Filtered[l], TvkBitmapAccess::Read);

    std::vector<const float*> filtered(n);
    std::vector<float> g(channels);
    for (int y = 0; y < height; ++y)
    {
        level.StepToItem(y);
        source.KeepLineMapped(y);
        const std::uint8_t* in = source.GetLine(y);
        const float* ranges = nullptr;
        if (!fixedScale)
        {
            m_RangeBitmap->KeepLineMapped(y);
            ranges = reinterpret_cast<const float*>(m_RangeBitmap->GetLine(y));
        }
        for (int l = fixedBlend.first; l <= fixedBlend.second; ++l)
        {
            m_Filtered[l]->KeepLineMapped(y);
            filtered[l] = reinterpret_cast<const float*>(m_Filtered[l]->GetLine(y));
        }
        destination.KeepLineMapped(y);
        std::uint8_t* out = destination.GetLine(y);
        for (int x = 0; x < width; ++x, in += from.BytesPerPixel(), out += to.BytesPerPixel())
        {
            const ScaleBlend blend = fixedScale ? fixedBlend : BlendOfRange(ranges[x], n);
            float adapted = (1 - blend.weight) * filtered[blend.first][x] + blend.weight * filtered[blend.second][x];
            // The blend of a logarithmic source is made on the logarithms and converted
            // afterwards, so it interpolates geometrically between the two scales.
            if (m_LogarithmicSource)
                adapted = TvkToneMapper::ExpOrZero(adapted);
            // The ceiling bounds how far very bright surroundings can darken a pixel, because the
            // factor below falls as the adapted luminance rises.
            adapted = std::min(adapted, k.ceiling);
            // With strength and gain 1 the factor is 1 for an adapted luminance of 0, 0.5 for 1
            // and 0.25 for 3. One factor for all colours of the pixel keeps their ratios.
            const float z = k.gain * k.strength / (k.strength * adapted + 1);
            float sum = 0.0f;
            for (int c = 0; c < channels; ++c)
            {
                g[c] = NormalisedSample(in, from.DataType(), c);
                if (m_LogarithmicSource)
                    g[c] = TvkToneMapper::ExpOrZero(g[c]);
                if (c >= colours)
                    continue; // alpha passes as it is
                if (inputTable)
                    g[c] = LookUpCurve<false>(LookupTableOf(inputTable), g[c]);
                // The factor is applied after the input table, so the sum holds the mapped
                // colours, as the saturation step expects.
                g[c] *= z;
                sum += g[c];
            }
            // Saturation moves each colour away from or towards the mean and leaves the mean as it
            // is: factor 2 turns 0.2, 0.4, 0.6 into 0, 0.4, 0.8. At factor 1 the shift is 0 and
            // the loop skips the step.
            const float shift = (1 - k.saturation) * (sum / static_cast<float>(colours));
            for (int c = 0; c < colours; ++c)
            {
                if (k.saturation != 1.0f)
                    g[c] = k.saturation * g[c] + shift;
                // Output gamma comes last, since the mean above has to be taken from values it
                // hasn't bent yet.
                if (outputTable)
                    g[c] = LookUpCurve<false>(LookupTableOf(outputTable), g[c]);
            }
            for (int c = 0; c < channels; ++c)
                StoreNormalisedSample(out, to.DataType(), c, g[c]);
        }
    }
    for (auto& filteredReading : readingFiltered)
        if (filteredReading)
            filteredReading->Close();
    if (readingRange)
        readingRange->Close();
    reading.Close();
    writing.Close();
}
