// The automatic control-point generator: its tunable settings and the pixel budget of corner detection.
#pragma once

#include <cstdint>

class TvkMultiLevelProgress;

// One object serves one run. Callers fill the settings between construction and the run.
class TacpGenerator
{
public:
    TacpGenerator() = default;
    TacpGenerator(const TacpGenerator&) = delete;
    TacpGenerator& operator=(const TacpGenerator&) = delete;

    // Pixels that an image of this horizontal field of view (degrees, of its crop) may keep
    // for corner detection: 1,000,000, growing by 25,000 per degree above 120 up to
    // 2,500,000, divided twice by m_BudgetFactor with truncation.
    std::int32_t GetPixelBudget(double hfov) const;

    // Largest angular height of one image strip, degrees.
    double m_MaxStripAngle = 65.0;
    // Kept for the settings' layout; nothing reads them.
    double m_UnusedReal = 0.5;
    int m_UnusedInteger = 2;
    // Corner response a local maximum must exceed.
    double m_CornerThreshold = 0.00004;
    // Two responses multiplying to less than its square make a weak match.
    double m_MinResponse = 0.001;
    // Local-maximum cell radius below 200 images, and from 200 images on.
    double m_MaximaRadius = 8.0;
    double m_MaximaRadiusMany = 16.0;
    // Descriptor pattern radius; truncated, also the strip border and the disc radius.
    double m_DescriptorRadius = 16.0;
    // Distances in units of a unit-length descriptor.
    double m_MatchDistance = 0.3;
    double m_AmbiguityDistance = 0.3;
    // Mean absolute deviation needed in a descriptor disc, as a fraction of its mean.
    double m_MinContrast = 0.02;
    double m_CandidateFactor = 5.0;
    int m_NumCPsPerImagePair = 15;
    // 0 keeps every corner; otherwise surplus corners go at random.
    int m_MaxCornersPerImage = 0;
    // Mean linear reduction for corner detection, at least 1; computed by the run.
    double m_ScaleFactor = 1.0;
    bool m_IsScaled = false;
    // The run's progress; may be null.
    TvkMultiLevelProgress* m_Progress = nullptr;
    bool m_LensAccepted = false;
    // -1 (or 0): no limit.
    int m_NumCPsPerProject = -1;
    int m_MinCPsPerImagePair = 4;
    double m_BudgetFactor = 0.8;
    // 0 or less: one worker per processor.
    int m_NumThreads = -1;
};
