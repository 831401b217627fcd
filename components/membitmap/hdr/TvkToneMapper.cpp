// The tone mapper's parameters, the caches each of them invalidates, and their release.
#include "TvkToneMapper.h"

#include "TvkMemBitmap.h"

namespace
{
// Doubles compare as doubles, so a NaN always counts as a change.
template <class T>
bool StoreIfDifferent(T& field, T value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}
}

TvkToneMapper::TvkToneMapper() = default;

TvkToneMapper::~TvkToneMapper()
{
    ReleaseCaches();
}

// The gamma tables are kept, and the mean luminance holds its last value until BuildMonoBitmap
// computes it again.
void TvkToneMapper::ReleaseCaches()
{
    m_MonoBitmap.reset();
    m_RangeBitmap.reset();
    m_Filtered.clear();
    // Flags left valid would send the next Process to map from bitmaps that are gone.
    m_MonoBitmapInvalid = true;
    InvalidateFilteredAndRange();
}

void TvkToneMapper::InvalidateFilteredAndRange()
{
    m_GaussFilteredBitmapsInvalid = true;
    m_RangeBitmapInvalid = true;
}

// Unlike the other setters this one doesn't compare first: the same pointer may hold new pixels,
// so passing it again is how a caller announces a changed source. The result is true in every
// case.
bool TvkToneMapper::SetSourceBitmap(TvkMemBitmap* bitmap, bool logarithmicSource, double inputGamma)
{
    m_SourceBitmap = bitmap;
    m_LogarithmicSource = logarithmicSource;
    m_InputGamma = inputGamma;
    m_MonoBitmapInvalid = true;
    InvalidateFilteredAndRange();
    return true;
}

void TvkToneMapper::SetLuminanceWeights(double red, double green, double blue)
{
    // The three weights are compared as a set, so a change in one of them stores all three and
    // drops the luminance with everything derived from it.
    if (m_RedWeight == red && m_GreenWeight == green && m_BlueWeight == blue)
        return;
    m_RedWeight = red;
    m_GreenWeight = green;
    m_BlueWeight = blue;
    m_MonoBitmapInvalid = true;
    InvalidateFilteredAndRange();
}

void TvkToneMapper::SetBaseRadius(double radius)
{
    if (StoreIfDifferent(m_BaseRadius, radius))
        InvalidateFilteredAndRange();
}

void TvkToneMapper::SetRadiusFactor(double factor)
{
    if (StoreIfDifferent(m_RadiusFactor, factor))
        InvalidateFilteredAndRange();
}

void TvkToneMapper::SetNumScales(int count)
{
    // The limit is applied before the comparison, so passing 0 or -3 while 1 is stored counts as
    // no change and keeps the filter bank.
    if (StoreIfDifferent(m_NumScales, count < 1 ? 1 : count))
        InvalidateFilteredAndRange();
}

// The parameter enters the threshold of BuildRangeBitmap and nothing in the filter bank, so the
// costly blurs stay valid.
void TvkToneMapper::SetRangeParameter(double range)
{
    if (StoreIfDifferent(m_RangeParameter, range))
        m_RangeBitmapInvalid = true;
}

void TvkToneMapper::SetCompressionStrength(double strength)
{
    if (StoreIfDifferent(m_CompressionStrength, strength))
        m_RangeBitmapInvalid = true;
}

// No cache is marked. While the mode is 0 or more, Process skips the range build and leaves its
// flag as it was, so a range bitmap invalidated meanwhile is built once the mode is negative
// again.
void TvkToneMapper::SetDynamicRadiusMode(double mode)
{
    StoreIfDifferent(m_ScaleMode, mode);
}

// Gain, saturation, ceiling and output gamma are read when MapToDestination runs, so the result of
// the comparison isn't needed and no cache goes stale.
void TvkToneMapper::SetOutputGain(double gain)
{
    StoreIfDifferent(m_OutputGain, gain);
}

void TvkToneMapper::SetSaturation(double saturation)
{
    StoreIfDifferent(m_Saturation, saturation);
}

void TvkToneMapper::SetAdaptationCeiling(double ceiling)
{
    StoreIfDifferent(m_AdaptationCeiling, ceiling);
}

// Process reads the amount and radius of the final filter after the caches are up to date, so
// neither setter marks anything.
void TvkToneMapper::SetFinalFilterAmount(double amount)
{
    StoreIfDifferent(m_FinalFilterAmount, amount);
}

void TvkToneMapper::SetFinalFilterRadius(double radius)
{
    StoreIfDifferent(m_FinalFilterRadius, radius);
}

void TvkToneMapper::SetOutputGamma(double gamma)
{
    StoreIfDifferent(m_OutputGamma, gamma);
}

// Mode and span both go into the blur, and the span also decides whether it wraps around, so the
// bank is stale after either changes. The luminance doesn't depend on them.
void TvkToneMapper::SetHorzStretchMode(int mode, double span)
{
    if (m_HorzStretchMode == mode && m_HorzSpan == span)
        return;
    m_HorzStretchMode = mode;
    m_HorzSpan = span;
    InvalidateFilteredAndRange();
}
