// Helpers of the warper's tests: a progress object that records its steps, transforms and planes.
#pragma once

#include "TvkMultiLevelProgress.h"
#include "TvkPanoramaWarper.h"
#include "TvkPixelSphereTransforms.h"
#include "TvkPointMapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace warptest
{
// Records every StepTo with the depth of the level it was made on (1 = the first Push).
class RecordingProgress : public TvkMultiLevelProgress
{
public:
    void StepTo(double x) override
    {
        steps.push_back({Depth(), x});
        TvkMultiLevelProgress::StepTo(x);
    }
    // Levels opened; the object's own outermost level is not counted.
    int Depth() const { return static_cast<int>(GetLevels().size()) - 1; }
    void Push() override
    {
        ++pushes;
        TvkMultiLevelProgress::Push();
    }
    // The steps made on one depth, in order.
    std::vector<double> At(int depth) const
    {
        std::vector<double> values;
        for (const auto& [d, x] : steps)
            if (d == depth)
                values.push_back(x);
        return values;
    }

    std::vector<std::pair<int, double>> steps;
    int pushes = 0;
};

// The float transforms of the warp grid and the double ones of point mapping for a pair.
struct TransformPair
{
    TransformPair(const TvkWarpImageParams& panorama, const TvkWarpImageParams& source)
    {
        toSphere.Init(panorama);
        toSource.Init(source);
        exactToSphere.Init(panorama);
        exactToSource.Init(source);
    }

    TvkPixelToSphere<float> toSphere;
    TvkSphereToPixel<float> toSource;
    TvkPixelToSphere<double> exactToSphere;
    TvkSphereToPixel<double> exactToSource;
};

// The planes of a strip of width x rows at (x0, y0), filled with the step.
inline void FillStrip(TvkPanoramaWarper& warper, const TransformPair& pair, int width, int rows, int step, int x0,
                      int y0, TvkMultiLevelProgress* progress = nullptr)
{
    warper.SetSize(width, rows);
    warper.ComputeSourceCoordinates(progress, pair.toSphere, pair.toSource, step, x0, y0);
}

// Which pixels of a strip are not visible, row-major.
inline std::vector<bool> InvisiblePixels(const TvkPanoramaWarper& warper)
{
    std::vector<bool> invisible;
    for (int r = 0; r < warper.GetRows(); ++r)
        for (int c = 0; c < warper.GetWidth(); ++c)
            invisible.push_back(warper.RowX(r)[c] >= kNotVisible);
    return invisible;
}
}
