/*
 * Copies two images into a private project, aligns them there if they are not linked, and keeps
 * their warp parameters. Map works from those parameters alone, so it needs a successful Prepare
 * first. After an Invalidate, Map fails until Prepare has run again.
 */
#include "TorxPairMapping.h"

#include "TbqLockableObservable.h"
#include "TorxDataUnit.h"
#include "TorxProject.h"
#include "TvkPointMapping.h"

namespace
{
constexpr int kEquirectangular = 2;

// Only the second image turns: the first holds the pair in place.
void PrepareSmallOptimisation(TorxProject& pair)
{
    pair.outputSettings.projection = kEquirectangular;
    pair.outputSettings.hfov = 360.0;
    pair.outputSettings.vfov = 180.0;
    pair.outputWidth = 4000;
    pair.outputHeight = 2000;
    for (bool* flag : {&pair.optimizeV, &pair.optimizeA, &pair.optimizeB, &pair.optimizeC, &pair.optimizeD,
                       &pair.optimizeE, &pair.optimizeG, &pair.optimizeT, &pair.simpleOptimizer})
        *flag = false;
    for (int i = 0; i < 2; ++i)
    {
        TorxImage& image = *pair.images[i];
        for (bool* flag : {&image.optimizeV, &image.optimizeA, &image.optimizeB, &image.optimizeC, &image.optimizeD,
                           &image.optimizeE, &image.optimizeG, &image.optimizeT, &image.optimizeViewpoint})
            *flag = false;
        // True for image 1 only, so yaw, pitch and roll of image 0 stay fixed.
        image.optimizeY = image.optimizeP = image.optimizeR = i == 1;
        image.useControlPoints = true;
    }
}
} // namespace

TorxPairMapping::TorxPairMapping() : m_PairProject(std::make_unique<TorxProject>(false)) {}

TorxPairMapping::~TorxPairMapping() = default;

void TorxPairMapping::Prepare(TorxProject& project, int left, int right)
{
    // A valid cache returns before left and right are looked at, so a change of the shown pair
    // needs Invalidate first.
    if (m_Valid || left < 0 || right < 0)
        return;
    TorxProject& pair = *m_PairProject;
    {
        // The lock covers only the copying; the optimiser below works on the private pair after
        // its release.
        TbqReadLocker lock(&project);
        if (!project.IsImageIndex(left) || !project.IsImageIndex(right))
            return;
        pair.lens = project.lens;
        pair.shift = project.shift;
        pair.shear = project.shear;
        pair.crop = project.crop;
        pair.AssignImagePair(project, left, right, true);
        m_Reliable = project.IsInSameLinkedGroup(left, right);
    }
    // With fewer than two control points the optimiser is skipped: the pair can still be mapped,
    // but counts as unreliable.
    if (!m_Reliable && pair.controlPoints.size() >= 2)
    {
        PrepareSmallOptimisation(pair);
        m_Reliable = TorxDataUnit::RunOwnOptimizer(nullptr, pair, false);
    }
    // Taken after the optimiser has run, so that they include the turn it gave the second image.
    pair.images[0]->GetWarpParams(m_Params[0]);
    pair.images[1]->GetWarpParams(m_Params[1]);
    m_Valid = true;
}

bool TorxPairMapping::Map(double x, double y, bool fromRight, double& toX, double& toY, bool& reliable) const
{
    // From the right image the parameters go in as 1 then 0, else 0 then 1. On failure reliable is
    // left unwritten.
    if (!m_Valid || !MapPoint(m_Params[fromRight ? 1 : 0], m_Params[fromRight ? 0 : 1], x, y, toX, toY))
        return false;
    reliable = m_Reliable;
    return true;
}
