// The exposure fuser's parameters and the stages each of them marks dirty.
#pragma once

#include <vector>

// Fuses registered exposures of one scene into one image, preferring well-exposed pixels.
// Weights, pyramids and synthetic exposures are kept between runs; every setter stores its
// value only when it differs and then marks the stage that depends on it as dirty.
class TvkExposureFuser
{
public:
    TvkExposureFuser() = default;

    void SetWellExposedMean(double mean);
    void SetWellExposedWidth(double width);
    void SetHighlightParameter(double parameter);
    // Exposure factors of the synthetic images: brightened copies of the brightest source
    // for factors of 1 or more, darkened copies of the darkest below 1.
    void SetExtraExposures(const std::vector<float>& factors);

    double GetWellExposedMean() const { return m_WellExposedMean; }
    double GetWellExposedWidth() const { return m_WellExposedWidth; }
    double GetHighlightParameter() const { return m_HighlightParameter; }
    const std::vector<float>& GetExtraExposures() const { return m_ExtraExposures; }

    bool ArePyramidsDirty() const { return m_PyramidsDirty; }
    bool AreWeightsDirty() const { return m_WeightsDirty; }
    bool AreExtrasDirty() const { return m_ExtrasDirty; }

protected:
    // Cleared by a run; set by the setters.
    bool m_PyramidsDirty = true;
    bool m_WeightsDirty = true;
    bool m_ExtrasDirty = true;

private:
    double m_WellExposedMean = 0.5;
    double m_HighlightParameter = 0.0;
    double m_WellExposedWidth = 0.2;
    std::vector<float> m_ExtraExposures;
};
