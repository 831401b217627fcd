// The align sequence on a working copy of the project.
#include "TorxAlignProject.h"

#include "TorxDataUnit.h"
#include "TorxProject.h"
#include "TorxProjectionTable.h"
#include "TvkControlPointPruner.h"
#include "TvkFieldOfView.h"
#include "TvkMultiLevelProgress.h"
#include "TvkPanoramaLeveler.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

namespace
{
// Aligns a project by running the steps its defaults enable on a working copy: control point
// generation, pruning, optimisation, straightening, fitting, projection, output size and exposure.
// ReadSteps fixes the choice of steps before any of them runs, and StepEnds turns the same choice
// into progress levels. The order matters, since later steps read the points, orientations and
// fields of view that earlier ones leave in the copy. The caller's project is assigned only at the
// very end, so an exception on the way, such as an abort, skips that assignment.
struct AlignSteps
{
    TorxProjectDefaults settings;
    bool generate = false;
    bool preAlign = false;
    bool optimize = false;
    bool prune = false;
    bool exposure = false;
};

// Link mode 0 links the shots of each bracket set, 2 gives up HDR output.
void SetUpBracketSets(TorxProject& copy)
{
    const int setSize = copy.DetectBracketSetSize();
    if (setSize <= 0)
        return;
    TbqUpdateLocker lock(&copy);
    // Values other than 0 and 2 switch HDR on but still unlink the images; mode 2 unlinks them as
    // well.
    const int linkMode = copy.defaults.hdrDefaultLinkMode;
    if (linkMode == 2)
        copy.SetBool(&copy.hdrSettings.enabled, false);
    else
    {
        copy.SetBool(&copy.hdrSettings.enabled, true);
        if (copy.hdrSettings.method == 1)
            copy.SetBool(&copy.hdrSettings.outputToneMapped, true);
    }
    if (linkMode == 0)
        copy.LinkImagesInSetsOf(setSize);
    else
        copy.UnlinkAllImages();
}

// Points the user made are never pruned, and nothing is optimised without generation.
AlignSteps ReadSteps(TorxProject& copy)
{
    TbqReadLocker lock(&copy);
    AlignSteps steps;
    steps.settings = copy.defaults;
    const TorxProjectDefaults& s = steps.settings;
    steps.generate = s.generateControlPoints;
    steps.preAlign = s.generateControlPoints && s.optimize && s.optimizePrealign;
    steps.optimize = s.generateControlPoints && s.optimize;
    // This must be read before generation fills the list. Asked afterwards, it would be false
    // whenever points had been found, and pruning would be skipped.
    steps.prune = steps.optimize && copy.controlPoints.empty();
    // Exposure does not depend on generation, so it can be the only weighted step that runs.
    steps.exposure = s.optimizeExposure;
    return steps;
}

// Each enabled step runs up to one unit past its cumulative weight; the level never passes 100.
class StepEnds
{
public:
    explicit StepEnds(const AlignSteps& steps)
    {
        m_Total = Weight(steps.generate, 50) + Weight(steps.prune, 5) + Weight(steps.optimize, 5) +
                  Weight(steps.exposure, 8);
        // With no weighted step enabled the sum is 0, and Next divides by it.
        if (m_Total == 0)
            m_Total = 1;
    }
    // Call this before the step runs, with the weight the constructor counted for it, or the
    // levels no longer match the total.
    void Next(TvkProgressLevelScope& level, int weight)
    {
        m_Done += weight;
        // With all four steps the total is 68: generation may run to 51 / 68, or 75 percent,
        // pruning to about 82 and optimisation to about 90. Exposure would reach 69 / 68, which
        // the minimum cuts to 100.
        level.StepTo(std::min(100.0, (m_Done + 1) * 100.0 / m_Total));
    }

private:
    static int Weight(bool enabled, int weight) { return enabled ? weight : 0; }
    int m_Total = 0;
    int m_Done = 0;
};

void PruneControlPoints(TvkMultiLevelProgress* progress, TorxProject& copy)
{
    TvkControlPointPruner pruner(copy);
    pruner.Run(progress);
    std::vector<std::int32_t> removed;
    pruner.GetRemovedControlPoints(removed);
    const std::set<int> indices(removed.begin(), removed.end());
    TbqUpdateLocker lock(&copy);
    // The indices refer to the list the pruner examined, so no points may be added or removed in
    // between. Passing them all in one call avoids indices shifting between removals.
    copy.RemoveControlPoints(indices);
}

void Straighten(TorxProject& copy)
{
    copy.CenterPanorama(true, true);
    TvkPanoramaLeveler leveler;
    leveler.SetupFromProject(copy, false);
    // Without a plausible level the panorama keeps just the centring done above.
    if (leveler.FindPlausibleLevel())
        leveler.ApplyToProject(copy);
}

// A wide panorama gets a projection that shows it; otherwise the earlier projection comes back
// with any field of view it cannot show reset.
void SetProjection(TorxProject& copy, bool choose, int remembered)
{
    TorxOutputSettings& output = copy.outputSettings;
    int projection = remembered;
    // The vertical field is tested first, so 130 by 130 degrees gives 2, while 200 wide by 60 high
    // gives 1 and 100 by 60 gives 0.
    if (choose)
        projection = output.vfov >= 120 ? 2 : output.hfov >= 120 ? 1 : 0;
    else
        for (const bool vertical : {false, true})
        {
            double maximum = 0, softLimit = 0, resetValue = 0;
            bool maximumAllowed = false;
            GetFovLimits(ToWarperProjection(remembered), vertical, maximum, maximumAllowed, softLimit, resetValue);
            // A reference is needed because SetDouble receives the address of the setting to
            // change.
            double& fov = vertical ? output.vfov : output.hfov;
            if (fov > softLimit)
                copy.SetDouble(&fov, resetValue);
        }
    copy.SetInt(&output.projection, projection);
}
}

void AlignProject(TvkMultiLevelProgress* progress, TorxProject& project, TorxProjectBitmapCollection& bitmaps,
                  int numPerPair, int numPerProject, int numThreads)
{
    TorxProject copy(false);
    copy = project;
    SetUpBracketSets(copy);
    const AlignSteps steps = ReadSteps(copy);
    // The own optimiser does the work; the project's choice is given back at the end.
    const int optimizer = copy.optimizer;
    copy.optimizer = 0;
    const TorxProjectDefaults& settings = steps.settings;

    TvkProgressLevelScope level(progress, 1);
    StepEnds ends(steps);
    // Remembered before the next line overwrites it; the steps up to SetProjection run with
    // projection 2.
    const int projection = copy.outputSettings.projection;
    copy.SetInt(&copy.outputSettings.projection, 2);
    if (steps.generate)
    {
        ends.Next(level, 50);
        bool preAligned = false;
        TorxDataUnit::GenerateControlPoints(progress, copy, bitmaps, steps.preAlign, {}, preAligned, numPerPair,
                                            numPerProject, numThreads);
        // The level has to be set before OptimizeProject works on the copy. It depends on whether
        // the pre-alignment succeeded, not just on whether it was requested.
        if (steps.preAlign && copy.simpleOptimizer)
            copy.SetLensOptimizationLevel(preAligned ? 2 : 1);
    }
    if (steps.prune)
    {
        ends.Next(level, 5);
        PruneControlPoints(progress, copy);
    }
    if (steps.optimize)
    {
        ends.Next(level, 5);
        TorxDataUnit::OptimizeProject(progress, copy);
    }
    if (settings.straighten)
        Straighten(copy);
    if (settings.fit)
        copy.FitFieldOfView(true, true);
    // Follows the fit because both the choice and the limit check read the fields of view the fit
    // may have changed.
    SetProjection(copy, settings.chooseProjection, projection);
    if (settings.setOptimumSize)
    {
        TbqUpdateLocker lock(&copy);
        // The limit is in millions of pixels, so 20 becomes 20,000,000.
        copy.SetOutputPixelCount(settings.limitSize * 1e6);
    }
    if (steps.exposure)
    {
        ends.Next(level, 8);
        TorxDataUnit::OptimizeExposure(copy, bitmaps, progress);
    }
    // Must precede the assignment, or the caller's project would be left with optimizer 0.
    copy.optimizer = optimizer;
    project = copy;
}
