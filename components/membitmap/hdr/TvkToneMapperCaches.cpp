// The tone mapper's caches (luminance, filter bank, range bitmap) and Process, which brings
// them up to date before it maps.
#include "TvkToneMapper.h"

#include "TvkException.h"
#include "TvkGaussKernel.h"
#include "TvkMemBitmapImpl.h"
#include "TvkMultiLevelProgress.h"
#include "TvkProgressLoan.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{
const char* const kSourceFile = "components/misc/TvkToneMapper";

}

// The cut lies at a value of about -34.4: -34 gives 1.7e-15 and is kept, -35 gives 6.3e-16 and
// becomes 0. A NaN fails the comparison and comes back as NaN.
float TvkToneMapper::ExpOrZero(float value)
{
    const float e = std::exp(value);
    return e < 1.1e-15f ? 0.0f : e;
}

// The result is the width at which the filters wrap, or 0 for none. The comparison is exact, so a
// span of 359.9 doesn't wrap. The luminance bitmap must exist when the span is 360, so callers
// build it first.
int TvkToneMapper::HorizontalWrap() const
{
    return m_HorzSpan == 360.0 ? m_MonoBitmap->GetWidth() : 0;
}

void TvkToneMapper::BuildMonoBitmap(bool force)
{
    if (!force && !m_MonoBitmapInvalid)
        return;
    if (!m_SourceBitmap)
        ThrowAssertionFailure("m_SourceBitmap != NULL", kSourceFile, 219);
    // A forced build that fails must not leave a half-built cache marked valid.
    m_MonoBitmapInvalid = true;
    m_MonoBitmap.reset();
    TvkProgressLevelScope level(m_Progress, 1);
    m_MonoBitmap = std::make_unique<TvkMemBitmap>();
    TvkMemBitmap& mono = *m_MonoBitmap;
    mono.SetPixelFormat(pfFloat.NumChannels(), pfFloat.DataType());
    {
        TvkProgressLoan loan(mono, m_Progress);
        // Each StepTo comes before its stage and names the share reached when that stage ends, so
        // creating the luminance takes most of the level.
        level.StepTo(80);
        mono.CreateLuminanceFrom(*m_SourceBitmap, m_RedWeight, m_GreenWeight, m_BlueWeight);
        if (m_InputGamma != 1.0)
        {
            level.StepTo(85);
            // The luminance is both input and result of the curve, so the copy supplies the input
            // while mono receives the output.
            TvkMemBitmap sharing(mono);
            mono.ApplyCurve(sharing, m_GammaTables.Get(m_InputGamma), 1.0f, m_LogarithmicSource, m_LogarithmicSource);
        }
        level.StepTo(100);
        // For a logarithmic source this averages logarithms, so the exponential below yields the
        // geometric mean: luminances 1 and 100 give 10, not 50.5.
        m_MeanLuminance = mono.GetAverageValue();
        if (m_LogarithmicSource)
            m_MeanLuminance = ExpOrZero(m_MeanLuminance);
    }
    m_MonoBitmapInvalid = false;
    // A forced rebuild can arrive while the later caches are still marked valid, yet they were
    // made from the old luminance.
    m_GaussFilteredBitmapsInvalid = true;
    m_RangeBitmapInvalid = true;
}

// Fills the whole bank with one blur call on the luminance, which must have been built before.
// Scale 0 is the least blurred when the radius factor is above 1.
void TvkToneMapper::BuildGaussFilteredBitmaps(bool force)
{
    if (!force && !m_GaussFilteredBitmapsInvalid)
        return;
    TVK_ASSERT(m_MonoBitmap != nullptr);
    // The flag is set before the old bank goes, so a blur that throws leaves the cache marked for
    // rebuilding.
    m_GaussFilteredBitmapsInvalid = true;
    m_Filtered.clear();
    std::vector<TvkGaussKernel> kernels(m_NumScales);
    std::vector<TvkMemBitmap*> targets;
    for (int l = 0; l < m_NumScales; ++l)
    {
        m_Filtered.push_back(std::make_unique<TvkMemBitmap>());
        // The raw pointer stays good while m_Filtered grows, since growing moves the owning
        // pointers and not the bitmaps they own.
        targets.push_back(m_Filtered.back().get());
        // The radii form a geometric series: with base 1 and factor 1.5 they are 1, 1.5, 2.25 and
        // so on up to about 17.1 for the eighth scale.
        kernels[l].Create(m_BaseRadius * std::pow(m_RadiusFactor, l), -1);
    }
    {
        TvkProgressLoan loan(*m_MonoBitmap, m_Progress);
        m_MonoBitmap->GaussianBlurMultiple(false, HorizontalWrap(), 0, kernels, targets, false, m_HorzStretchMode,
                                           m_HorzSpan);
    }
    m_GaussFilteredBitmapsInvalid = false;
    m_RangeBitmapInvalid = true;
}

// Stores for each pixel a fractional index into the filter bank, which MapToDestination splits
// into two neighbouring scales and a weight. The index is small where blurring changes the
// luminance quickly, as near edges, and large in even areas.
void TvkToneMapper::BuildRangeBitmap(bool force)
{
    if (!force && !m_RangeBitmapInvalid)
        return;
    const int n = m_NumScales;
    // The walk reads one filtered bitmap per scale, each of the luminance's size.
    TVK_ASSERT(m_MonoBitmap != nullptr && static_cast<int>(m_Filtered.size()) == n);
    m_RangeBitmapInvalid = true;
    m_RangeBitmap.reset();
    // Differences of logarithms are already ratios, so the logarithmic threshold is absolute,
    // while the linear one scales with the mean luminance. A range parameter of 0.05 gives about
    // 0.05 for the former and about 0.0158 times the mean for the latter.
    const float threshold =
        m_LogarithmicSource ? static_cast<float>(10 * std::pow(m_RangeParameter, 6) + 0.05)
                            : static_cast<float>(std::pow(10000.0, m_RangeParameter) * 0.01) * m_MeanLuminance;

    TvkProgressLevelScope level(m_Progress, m_MonoBitmap->GetHeight());
    m_RangeBitmap = std::make_unique<TvkMemBitmap>();
    TvkMemBitmap& range = *m_RangeBitmap;
    const int width = m_MonoBitmap->GetWidth(), height = m_MonoBitmap->GetHeight();
    range.SetSizeAndFormat(width, height, pfFloat, false);
    TvkBitmapAccess writing(range, TvkBitmapAccess::Write);
    std::vector<std::optional<TvkBitmapAccess>> readings(n);
    for (int l = 0; l < n; ++l)
        readings[l].emplace(*m_Filtered[l], TvkBitmapAccess::Read);

    // Each step threshold is half the next; the last one is the threshold itself.
    std::vector<float> steps(n > 1 ? n - 1 : 0);
    // With four scales the steps are a quarter, a half and the whole of the threshold. The last
    // step alone reaches it, so with two or more scales the walk below ends inside the loop unless
    // a NaN makes the comparison fail.
    for (int i = 0; i + 1 < n; ++i)
        steps[i] = std::ldexp(threshold, i - (n - 2));
    std::vector<const float*> rows(n);
    for (int y = 0; y < height; ++y)
    {
        level.StepToItem(y);
        range.KeepLineMapped(y);
        auto* out = reinterpret_cast<float*>(range.GetLine(y));
        for (int l = 0; l < n; ++l)
        {
            m_Filtered[l]->KeepLineMapped(y);
            rows[l] = reinterpret_cast<const float*>(m_Filtered[l]->GetLine(y));
        }
        for (int x = 0; x < width; ++x)
        {
            // Process doesn't build the range bitmap for a fixed scale, so this branch serves
            // direct calls and fills the bitmap with the mode itself.
            if (HasFixedScale())
            {
                out[x] = static_cast<float>(m_ScaleMode);
                continue;
            }
            // The largest scale whose accumulated differences stay below the threshold.
            float value = static_cast<float>(n - 1);
            float reached = 0.0f;
            for (int l = 1; l < n; ++l)
            {
                const float next = reached + std::fabs(rows[l][x] - rows[l - 1][x]) + steps[l - 1];
                if (next >= threshold)
                {
                    // Interpolates where the sum crosses the threshold. In an even area with eight
                    // scales the sum is 63/64 of it after scale 6, and the last step adds a whole
                    // one, so the value is 6 + 1/64. A crossing at the first step gives 1 without
                    // interpolation. The divisor is above 0 because reached is below the threshold
                    // and next is not.
                    value = l == 1 ? 1.0f : static_cast<float>(l - 1) + (threshold - reached) / (next - reached);
                    break;
                }
                reached = next;
            }
            out[x] = value;
        }
    }
    // A lone pixel with a larger scale than both row neighbours would take its adapted luminance
    // from a wider area than they do and could stand out.
    LimitHorizontalPeaks(range);
    m_RangeBitmapInvalid = false;
    for (auto& reading : readings)
        reading->Close();
    writing.Close();
}

void TvkToneMapper::LimitHorizontalPeaks(TvkMemBitmap& bitmap)
{
    if (bitmap.GetPixelFormat() != pfFloat)
        ThrowAssertionFailure("pf == pfFloat", kSourceFile, 935);
    TvkBitmapAccess writing(bitmap, TvkBitmapAccess::Write);
    for (int y = 0; y < bitmap.GetHeight(); ++y)
    {
        bitmap.KeepLineMapped(y);
        auto* samples = reinterpret_cast<float*>(bitmap.GetLine(y));
        // The row 1, 5, 2 becomes 1, 2, 2, while 1, 5, 5, 1 stays, since each 5 has an equal
        // neighbour. The first and last samples are never changed, and rows shorter than three are
        // left alone.
        for (int x = 0; x + 2 < bitmap.GetWidth(); ++x)
            samples[x + 1] = std::min(samples[x + 1], std::max(samples[x], samples[x + 2]));
    }
    writing.Close();
}

void TvkToneMapper::Process(TvkMemBitmap& destination)
{
    // These are running sums of estimated costs, so each StepTo below is a quotient of one sum and
    // the total. With every cache invalid, a scale per pixel and the final filter on, the total is
    // 12.5 and the stages end at 8, 72, 88, 92 and 100 percent.
    const double mono = m_MonoBitmapInvalid ? 1 : 0;
    const double filtered = mono + (m_GaussFilteredBitmapsInvalid ? 8 : 0);
    const double ranged = filtered + (m_RangeBitmapInvalid && !HasFixedScale() ? 2 : 0);
    // The absolute value lets negative amounts through to the filter, while amounts within 0.001
    // of 0 skip it and the extra bitmap.
    const bool finalFilter = std::fabs(m_FinalFilterAmount) > 0.001;
    const double total = ranged + 0.5 + (finalFilter ? 1 : 0);

    TvkProgressLevelScope level(m_Progress, 1);
    level.StepTo(100 * mono / total);
    // The order is fixed: each build reads the result of the one before and marks the later caches
    // invalid, so a rebuilt luminance also leads to a new bank and range bitmap.
    BuildMonoBitmap(false);
    level.StepTo(100 * filtered / total);
    BuildGaussFilteredBitmaps(false);
    if (!HasFixedScale())
    {
        level.StepTo(100 * ranged / total);
        BuildRangeBitmap(false);
    }
    level.StepTo(100 * (ranged + 0.5) / total);
    if (!finalFilter)
    {
        MapToDestination(destination);
        return;
    }
    // The filter needs an input apart from the destination. A float bitmap keeps the mapped values
    // unrounded until the destination receives the sharpened result.
    TvkMemBitmap mapped;
    mapped.SetPixelFormat(destination.GetPixelFormat().NumChannels(), vkpf32BitFloat);
    MapToDestination(mapped);
    level.StepTo(100);
    TvkProgressLoan loan(destination, m_Progress);
    destination.UnsharpMaskFrom(mapped, m_FinalFilterRadius, m_FinalFilterAmount, true, HorizontalWrap(), 0,
                                m_HorzStretchMode, m_HorzSpan);
}
