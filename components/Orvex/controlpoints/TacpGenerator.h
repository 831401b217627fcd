// The automatic control-point generator: its settings, its run from source bitmaps to control
// points assigned to the project, and the refinement of what it found.
#pragma once

#include "TacpCornerEntry.h"
#include "TvkMemBitmap.h"
#include "TvkOptimizerModel.h"
#include "TvkWarpImageParams.h"

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class TacpImageCornerFinder;
class TorxProject;
class TorxSourceBitmapQuery;
class TvkMultiLevelProgress;

using TacpImagePairs = std::set<std::pair<std::int32_t, std::int32_t>>;

// One object serves one run. Callers fill the settings between construction and the run.
class TacpGenerator
{
public:
    TacpGenerator();
    ~TacpGenerator();
    TacpGenerator(const TacpGenerator&) = delete;
    TacpGenerator& operator=(const TacpGenerator&) = delete;

    // Finds control points between the listed project images (in that order) and assigns them,
    // and with align the found orientations and lens, to the project in one assignment. Every
    // listed source must be in memory in sources. Any failure leaves the project as it was.
    void GenerateControlPoints(TorxProject& project, TorxSourceBitmapQuery& sources, const std::vector<int>& images,
                               bool consensus, bool align, bool fineTune);
    void GenerateForAllImages(TorxProject& project, TorxSourceBitmapQuery& sources, bool consensus, bool align,
                              bool fineTune);
    // Matching, the per-project limit and the refinement, on the run's lists.
    void RunPipeline(bool consensus, bool align, bool fineTune);
    // Keeps every pair's share (at least minimum) drawn at random, then random extra points up
    // to the limit; a limit below 0, or above the list's size, leaves the list alone.
    static void LimitControlPointsPerProject(std::vector<TvkOptimizerControlPoint>& points, int limit, int minimum);
    // The working points, without those near an existing point between the same images, as
    // project points, and with align the working descriptions; images maps selection
    // positions to project indexes. Changes only a copy, which is then assigned.
    void WriteResults(TorxProject& project, const std::vector<int>& images, bool align);

    // Turns the run's images into working control points (the first 80 % of the run).
    void FindControlPointsMain(bool consensus);
    // Checks the lens types and sets m_ScaleFactor and m_IsScaled from the run's images.
    void EstimateReduction();

    // Refinement after matching, on m_Images and m_ControlPoints. positions, when given,
    // restricts the model to those selection positions (its smallest is the anchor).
    void Refine(bool align, bool fineTune);
    void OptimizePositions(bool incremental, bool lens, bool abc, const std::set<int>* positions = nullptr);
    // Drops, pair by pair, the point whose error after the final fit stands out against the
    // points' median, refitting after each round, until no point stands out.
    void DropStrayPoints();
    void SetupOptimizerModel(TvkOptimizerModel& model, const std::set<int>* positions = nullptr) const;
    void ApplyOptimizerModel(const TvkOptimizerModel& model, const std::set<int>* positions = nullptr);
    // FineTuneControlPoint on every point, on m_NumThreads workers with the same result at any
    // count; with pairwise, each pair's points are placed by a fit of the pair's images alone.
    void FineTuneControlPoints(int radius, int halfSize, bool pairwise);
    // Moves the second end to the whole pixel where a patch of the first image, as placed by
    // firstImage and secondImage, fits the second image best within radius, when it fits well.
    void FineTuneControlPoint(TvkOptimizerControlPoint& point, const TvkWarpImageParams& firstImage,
                              const TvkWarpImageParams& secondImage, int radius, int halfSize);
    void LevelImages(const std::vector<double>& rolls);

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

    // The run's state, one entry per chosen image in selection order. The bitmaps share the
    // pixels of the caller's sources and are released when the run ends.
    std::vector<TvkMemBitmap> m_Bitmaps;
    std::vector<TvkWarpImageParams> m_Images;
    // a, b and c of the first chosen image's lens as the project gives it: the alignment's
    // final fit starts from them, and where the points cannot tell them from the field of
    // view (one row of shots) it keeps them.
    std::array<double, 3> m_GivenDistortion{};
    std::vector<bool> m_LinkedToPrevious;
    // Image fields are selection positions.
    std::vector<TvkOptimizerControlPoint> m_ControlPoints;
    // Ordered project image pairs that may be matched; empty allows every pair.
    TacpImagePairs m_ImagePairs;
    std::vector<TacpCornerEntry> m_Corners;
    // m_ImagePairs in selection positions.
    TacpImagePairs m_AllowedPairs;

private:
    // The finders own the corners that m_Corners points to; they live as long as the run.
    std::vector<std::unique_ptr<TacpImageCornerFinder>> m_Finders;
};
