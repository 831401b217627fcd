// The exposure fuser: well-exposed pixels of several exposures blended across scales, with
// its weights, pyramids and synthetic exposures kept between runs.
#pragma once

#include "TvkMultiBandBlender.h"

#include <memory>
#include <vector>

// Fuses registered exposures of one scene into one image, preferring well-exposed pixels.
// Weights, pyramids and synthetic exposures are kept between runs; every setter stores its
// value only when it differs and then marks the stage that depends on it as dirty.
class TvkExposureFuser
{
public:
    TvkExposureFuser() = default;
    TvkExposureFuser(const TvkExposureFuser&) = delete;
    TvkExposureFuser& operator=(const TvkExposureFuser&) = delete;
    // Frees the weights and the synthetic images; the sources stay the caller's.
    ~TvkExposureFuser();

    // Workers of the pyramid builds, handed to the blender at every run.
    int m_ThreadCount = -1;

    // Appends a source, which stays the caller's and must outlive the fuser's use of it.
    // Every source after the first must have the first one's size ("应该有相同的尺寸!").
    void AddImage(TvkMemBitmap* bitmap);
    // Forgets the sources without deleting them.
    void ClearImages();

    void SetWellExposedMean(double mean);
    void SetWellExposedWidth(double width);
    void SetHighlightParameter(double parameter);
    // Exposure factors of the synthetic images: brightened copies of the brightest source
    // for factors of 1 or more, darkened copies of the darkest below 1.
    void SetExtraExposures(const std::vector<float>& factors);
    void SetProjectionParams(const TvkPyramidProjectionParams& params);
    // The data type of the image pyramids' levels.
    void SetLevelDataType(int dataType);
    // Storage hints for the bitmaps of the pyramid builds; they change no pixel.
    void SetStorageHintA(bool hint);
    void SetStorageHintB(bool hint);

    double GetWellExposedMean() const { return m_WellExposedMean; }
    double GetWellExposedWidth() const { return m_WellExposedWidth; }
    double GetHighlightParameter() const { return m_HighlightParameter; }
    const std::vector<float>& GetExtraExposures() const { return m_ExtraExposures; }
    const TvkPyramidProjectionParams& GetProjectionParams() const { return m_ProjectionParams; }
    int GetLevelDataType() const { return m_LevelDataType; }
    bool GetStorageHintA() const { return m_StorageHintA; }
    bool GetStorageHintB() const { return m_StorageHintB; }
    const std::vector<TvkMemBitmap*>& GetImages() const { return m_Sources; }
    // The planes: one per source in order, then one per extra exposure.
    const TvkMultiBandBlender& GetBlender() const { return m_Blender; }

    bool ArePyramidsDirty() const { return m_PyramidsDirty; }
    bool AreWeightsDirty() const { return m_WeightsDirty; }
    bool AreExtrasDirty() const { return m_ExtrasDirty; }

    // Fuses into destination (3 or 4 channels, its data type the result's), which takes the
    // first source's size, or 0 x 0 without sources. Rebuilds only the dirty stages.
    void Run(TvkMultiLevelProgress* progress, TvkMemBitmap& destination);
    // The sources whose residual pyramid level has the largest and the smallest average, the
    // first winning ties; -1 without sources. "Pyramid 仍未构造!" before the pyramids exist.
    void FindBrightestAndDarkest(int& brightest, int& darkest);
    // Frees the planes' images (first: only the synthetic ones, which leave the generated list;
    // sources are never freed) and their weights (second), nulling the pointers. What it
    // frees is marked dirty, so the next run makes it again.
    void FreeImageBitmaps(bool first, bool second);

protected:
    // Cleared by a run; set by the setters.
    bool m_PyramidsDirty = true;
    bool m_WeightsDirty = true;
    bool m_ExtrasDirty = true;

private:
    void RemoveSyntheticPlanes();
    void MakeSourcePlanes();
    void AppendPlane(TvkMemBitmap* image);
    void MakeSyntheticPlanes(TvkMultiLevelProgress* progress);

    TvkPyramidProjectionParams m_ProjectionParams;
    double m_WellExposedMean = 0.5;
    double m_HighlightParameter = 0.0;
    double m_WellExposedWidth = 0.2;
    TvkMultiBandBlender m_Blender;
    std::vector<TvkMemBitmap*> m_Sources;
    int m_LevelDataType = vkpf8BitInt;
    bool m_StorageHintA = false;
    bool m_StorageHintB = false;
    std::vector<float> m_ExtraExposures;
    std::vector<std::unique_ptr<TvkMemBitmap>> m_Generated;
};

// destination becomes a copy of source (size, channels, data type) with its exposure changed
// by factor in linear light: colours times factor^(1/2.2), with a knee above 0.9 when
// darkening so that white stays white; every sample clamped to 0..1, alpha kept.
void ApplyExposureCurve(TvkMultiLevelProgress* progress, TvkMemBitmap& source, TvkMemBitmap& destination,
                        float factor);
