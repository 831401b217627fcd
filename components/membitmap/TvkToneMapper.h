// The tone mapper's parameters and the caches each of them invalidates.
#pragma once

#include <cstdint>

// Turns a high-dynamic-range bitmap into a displayable one by local adaptation. The
// luminance, the filter bank and the range bitmap are cached; every setter stores its value
// only when it differs and then marks the caches that depend on it as invalid.
class TvkToneMapper
{
public:
    TvkToneMapper() = default;

    void SetLuminanceWeights(double red, double green, double blue);
    void SetBaseRadius(double radius);
    void SetRadiusFactor(double factor);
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
    int GetHorzStretchMode() const { return m_HorzStretchMode; }
    double GetHorzSpan() const { return m_HorzSpan; }

    bool IsMonoBitmapInvalid() const { return m_MonoBitmapInvalid; }
    bool AreGaussFilteredBitmapsInvalid() const { return m_GaussFilteredBitmapsInvalid; }
    bool IsRangeBitmapInvalid() const { return m_RangeBitmapInvalid; }

protected:
    // Cleared by the cache builds; set by the setters.
    bool m_MonoBitmapInvalid = true;
    bool m_GaussFilteredBitmapsInvalid = true;
    bool m_RangeBitmapInvalid = true;

private:
    // The filter bank depends on the radii; the range bitmap on the filter bank.
    void InvalidateFilteredAndRange();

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
    double m_HorzSpan = 360.0;
    double m_RedWeight = 0.27;
    double m_GreenWeight = 0.67;
    double m_BlueWeight = 0.06;
    int m_HorzStretchMode = 0;
};
