// The tone mapper: its parameters, the caches each of them invalidates, and the mapping.
#pragma once

#include "TvkGammaTableCache.h"

#include <cstdint>
#include <memory>
#include <vector>

class TvkMemBitmap;
class TvkMultiLevelProgress;

// Turns a high-dynamic-range bitmap into a displayable one by local adaptation. The
// luminance, the filter bank and the range bitmap are cached; every setter stores its value
// only when it differs and then marks the caches that depend on it as invalid. One thread
// at a time; the source is not owned and must not change while a build or Process runs.
class TvkToneMapper
{
public:
    TvkToneMapper();
    TvkToneMapper(const TvkToneMapper&) = delete;
    TvkToneMapper& operator=(const TvkToneMapper&) = delete;
    virtual ~TvkToneMapper();

    // Every build and Process reports to it; the caller's, may be null.
    TvkMultiLevelProgress* m_Progress = nullptr;

    // Stores all three and invalidates every cache.
    bool SetSourceBitmap(TvkMemBitmap* bitmap, bool logarithmicSource, double inputGamma);
    void SetLuminanceWeights(double red, double green, double blue);
    void SetBaseRadius(double radius);
    void SetRadiusFactor(double factor);
    // Below 1 stores 1: the filter bank has at least one scale.
    void SetNumScales(int count);
    void SetRangeParameter(double range);
    void SetCompressionStrength(double strength);
    // A negative value selects a scale per pixel; 0 or more is one fixed fractional scale.
    void SetDynamicRadiusMode(double mode);
    void SetOutputGain(double gain);
    void SetSaturation(double saturation);
    void SetAdaptationCeiling(double ceiling);
    void SetFinalFilterAmount(double amount);
    void SetFinalFilterRadius(double radius);
    void SetOutputGamma(double gamma);
    void SetHorzStretchMode(int mode, double span);

    double GetRedWeight() const { return m_RedWeight; }
    double GetGreenWeight() const { return m_GreenWeight; }
    double GetBlueWeight() const { return m_BlueWeight; }
    double GetBaseRadius() const { return m_BaseRadius; }
    double GetRadiusFactor() const { return m_RadiusFactor; }
    int GetNumScales() const { return m_NumScales; }
    double GetRangeParameter() const { return m_RangeParameter; }
    double GetCompressionStrength() const { return m_CompressionStrength; }
    double GetDynamicRadiusMode() const { return m_ScaleMode; }
    double GetOutputGain() const { return m_OutputGain; }
    double GetSaturation() const { return m_Saturation; }
    double GetAdaptationCeiling() const { return m_AdaptationCeiling; }
    double GetFinalFilterAmount() const { return m_FinalFilterAmount; }
    double GetFinalFilterRadius() const { return m_FinalFilterRadius; }
    double GetInputGamma() const { return m_InputGamma; }
    double GetOutputGamma() const { return m_OutputGamma; }
    int GetHorzStretchMode() const { return m_HorzStretchMode; }
    double GetHorzSpan() const { return m_HorzSpan; }
    bool IsLogarithmicSource() const { return m_LogarithmicSource; }
    TvkMemBitmap* GetSourceBitmap() const { return m_SourceBitmap; }

    bool IsMonoBitmapInvalid() const { return m_MonoBitmapInvalid; }
    bool AreGaussFilteredBitmapsInvalid() const { return m_GaussFilteredBitmapsInvalid; }
    bool IsRangeBitmapInvalid() const { return m_RangeBitmapInvalid; }

    // The caches as the last builds left them; null or empty before.
    TvkMemBitmap* GetMonoBitmap() const { return m_MonoBitmap.get(); }
    TvkMemBitmap* GetRangeBitmap() const { return m_RangeBitmap.get(); }
    const std::vector<std::unique_ptr<TvkMemBitmap>>& GetGaussFilteredBitmaps() const { return m_Filtered; }
    float GetMeanLuminance() const { return m_MeanLuminance; }

    // Each rebuilds its cache when force is set or the cache is invalid, else returns at once.
    virtual void BuildMonoBitmap(bool force);
    virtual void BuildGaussFilteredBitmaps(bool force);
    virtual void BuildRangeBitmap(bool force);
    // Tone-maps the source into the destination from valid caches; the destination keeps its
    // data type and takes the source's size and channel count.
    void MapToDestination(TvkMemBitmap& destination);
    // Brings the caches up to date, then maps (and sharpens when the final filter is on).
    void Process(TvkMemBitmap& destination);
    // Deletes every cached bitmap and marks every cache invalid, so that the next Process
    // builds them again.
    void ReleaseCaches();

    // Lowers every single-sample peak along the rows of a 1-channel float bitmap to the
    // larger of its neighbours, left to right in place.
    static void LimitHorizontalPeaks(TvkMemBitmap& bitmap);

protected:
    // Cleared by the cache builds; set by the setters.
    bool m_MonoBitmapInvalid = true;
    bool m_GaussFilteredBitmapsInvalid = true;
    bool m_RangeBitmapInvalid = true;

private:
    // The filter bank depends on the radii; the range bitmap on the filter bank.
    void InvalidateFilteredAndRange();
    // exp of a logarithmic value; vanishing results become exactly 0.
    static float ExpOrZero(float value);
    bool HasFixedScale() const { return m_ScaleMode >= 0; }
    // The filters wrap around only a source that spans the full circle.
    int HorizontalWrap() const;

    TvkMemBitmap* m_SourceBitmap = nullptr;
    std::unique_ptr<TvkMemBitmap> m_MonoBitmap;
    std::unique_ptr<TvkMemBitmap> m_RangeBitmap;
    std::vector<std::unique_ptr<TvkMemBitmap>> m_Filtered;
    float m_MeanLuminance = 0.0f;
    TvkGammaTableCache m_GammaTables{500};

    double m_BaseRadius = 1.0;
    int m_NumScales = 8;
    double m_RadiusFactor = 1.5;
    double m_RangeParameter = 0.05;
    double m_ScaleMode = -1.0;
    double m_CompressionStrength = 0.0;
    double m_OutputGain = 0.0;
    double m_Saturation = 0.0;
    double m_AdaptationCeiling = 20.0;
    double m_FinalFilterAmount = 0.0;
    double m_FinalFilterRadius = 50.0;
    double m_InputGamma = 1.0;
    double m_OutputGamma = 1.0;
    double m_HorzSpan = 360.0;
    double m_RedWeight = 0.27;
    double m_GreenWeight = 0.67;
    double m_BlueWeight = 0.06;
    bool m_LogarithmicSource = false;
    int m_HorzStretchMode = 0;
};
