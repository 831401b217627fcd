// The control-point generation command: sources loaded, image pairs chosen, the generator run
// and the project's flags set.
#include "TorxDataUnit.h"

#include "Random15.h"
#include "TacpGenerator.h"
#include "TbqConfig.h"
#include "TorxControlPointRandomStart.h"
#include "TorxImagePairs.h"
#include "TorxProject.h"
#include "TvkMultiLevelProgress.h"

#include <atomic>
#include <numeric>

namespace
{
std::atomic<std::uint32_t> g_ControlPointRandomStart{2};
}

void SetControlPointRandomStart(std::uint32_t start)
{
    g_ControlPointRandomStart = start;
}

void GetAllowedImagePairs(TorxProject& project, TacpImagePairs& pairs, const std::vector<int>& images)
{
    pairs.clear();
    TbqReadLocker lock(&project);
    const int count = project.GetImageCount();
    const int bracketSize = project.DetectBracketSetSize();
    std::vector<double> exposures;
    project.GetImageExposureValues(exposures, false);
    exposures.resize(static_cast<size_t>(count));
    std::vector<int> candidates;
    for (int image : images)
        if (project.IsImageIndex(image))
            candidates.push_back(image);
    if (images.empty())
    {
        candidates.resize(static_cast<size_t>(count));
        std::iota(candidates.begin(), candidates.end(), 0);
    }
    for (int a : candidates)
    {
        int first = a, last = a;
        project.GetLinkedGroup(a, first, last);
        for (int b : candidates)
        {
            if (b >= first && b <= last)
                continue;
            // Different exposures are matched only inside their own bracket set.
            if (bracketSize > 1 && exposures[static_cast<size_t>(a)] != exposures[static_cast<size_t>(b)] &&
                a / bracketSize != b / bracketSize)
                continue;
            pairs.insert({a, b});
        }
    }
}

void TorxDataUnit::GenerateControlPoints(TvkMultiLevelProgress* progress, TorxProject& project,
                                         TorxProjectBitmapCollection& bitmaps, bool preAlign,
                                         const std::vector<int>& images, bool& preAligned, int numPerPair,
                                         int numPerProject, int numThreads)
{
    TvkProgressLevelScope level(progress, 1);
    if (bitmaps.CountImagesNotLoaded() > 0)
        level.StepTo(5);
    // Also when every source counts as loaded: a file that could not be read stands in as a
    // placeholder, and the wait names it with the reader's reason.
    bitmaps.LoadAllSourceImages(progress);
    level.StepTo(100);
    // The consensus and the thinning draw from this thread's random sequence, which the
    // program sets going from the clock when it starts: from one fixed start the same project
    // gets the same points on every run.
    const platform::ScopedRandomStart randomStart(g_ControlPointRandomStart.load());
    TacpGenerator generator;
    generator.m_NumCPsPerImagePair = numPerPair;
    generator.m_Progress = progress;
    generator.m_NumCPsPerProject = numPerProject;
    generator.m_NumThreads = numThreads;
    GetAllowedImagePairs(project, generator.m_ImagePairs, images);
    preAligned = false;
    // The generator takes an empty set for every pair: no allowed pair means nothing to match.
    if (!generator.m_ImagePairs.empty())
    {
        if (images.empty())
            generator.GenerateForAllImages(project, bitmaps, true, preAlign, true);
        else
            generator.GenerateControlPoints(project, bitmaps, images, true, preAlign, true);
        preAligned = preAlign && generator.m_LensAccepted;
    }
    TbqUpdateLocker lock(&project);
    project.SetBool(&project.autoControlPointsDone, true);
    project.SetBool(&project.defaults.batchAlign, false);
    project.SetBool(&project.defaults.batchStitch, true);
    if (preAlign)
        project.SetBool(&project.hasBeenOptimized, true);
}

void TorxDataUnit::GenerateControlPointsWithSettings(TvkMultiLevelProgress* progress, bool preAlign,
                                                     const std::vector<int>& images, bool& preAligned)
{
    GenerateControlPoints(progress, *m_Project, m_Bitmaps, preAlign, images, preAligned,
                          m_Config->GetValue("CPGeneratorNumCPsPerImagePair").AsInt(),
                          m_Config->GetValue("CPGeneratorNumCPsPerProject").AsInt(),
                          m_Config->GetValue("NumThreads").AsInt());
}
