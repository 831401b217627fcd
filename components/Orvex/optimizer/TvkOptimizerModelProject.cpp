// The exchange of an optimiser model with a project: stacks of linked images become one
// model image, and the write-back finds the control points again by the set-up's test.
#include "TvkOptimizerModel.h"

#include "TorxProject.h"
#include "TorxProjectionTable.h"

namespace
{
// The model image of every project image: a stack of linked images shares one.
std::vector<int> ModelImageIndexes(const TorxProject& project)
{
    std::vector<int> indexes;
    int next = 0;
    // Link flags 0, 1, 0, 1 give the indexes 0, 0, 1, 1. The first image has no index to repeat,
    // so its flag is not looked at.
    for (size_t i = 0; i < project.images.size(); ++i)
        indexes.push_back(i > 0 && project.images[i]->linkToPrevious ? indexes.back() : next++);
    return indexes;
}

// Must answer the same in SetupFromProject and ApplyToProject, which pair points with results by
// counting the ones taken. A normal point inside one stack is refused because both its ends belong
// to the same model image; a line point is kept there, since it constrains the line's direction.
// The point's image numbers are used as indexes without a check.
bool TakesControlPoint(const TorxProject& project, const std::vector<int>& modelIndexes,
                       const TorxControlPoint& point, bool allowLines)
{
    const bool line = point.type == 1 || point.type == 2;
    return point.active && project.images[point.image1]->includeInStitch &&
           project.images[point.image2]->includeInStitch &&
           (modelIndexes[point.image1] != modelIndexes[point.image2] || line) &&
           (point.type == 0 || (line && allowLines));
}

// The optimised lens, shift and shear values back into an image or the project: both carry
// the same fields.
template <class LensOwner>
void StoreLensValues(const TvkWarpImageParams& params, LensOwner& owner)
{
    // All eight values are written, whatever their flags say.
    owner.lens.hfov = params.hfov;
    owner.lens.a = params.lensA;
    owner.lens.b = params.lensB;
    owner.lens.c = params.lensC;
    owner.shift = {params.shiftD, params.shiftE};
    owner.shear = {params.shearG, params.shearT};
}

// The lens, shift and shear flags of an image or of the project: both carry the same fields.
template <class Holder>
void SetLensFlags(TvkOptimizerFlags& flags, const Holder& holder)
{
    flags[ovHfov] = holder.optimizeV;
    flags[ovLensA] = holder.optimizeA;
    flags[ovLensB] = holder.optimizeB;
    flags[ovLensC] = holder.optimizeC;
    flags[ovShiftD] = holder.optimizeD;
    flags[ovShiftE] = holder.optimizeE;
    flags[ovShearG] = holder.optimizeG;
    flags[ovShearT] = holder.optimizeT;
}

// Called for the first image of each stack, whose values and flags then stand for the whole stack.
// In own, true means the value belongs to this image and false that it comes from m_Shared;
// optimised tells whether the image's own value may move.
void AddModelImage(TvkOptimizerModel& model, TorxImage& image, const TorxProject& project)
{
    TvkWarpImageParams params;
    image.GetWarpParams(params);
    TvkOptimizerFlags own;
    own[ovYaw] = true;
    // With optimizeP and linkPitch both set, own and optimised are false and the shared flag below
    // is true, which makes one variable for all such images. With linkPitch set but optimizeP not,
    // the image keeps its own, fixed pitch.
    own[ovPitch] = !(image.optimizeP && project.linkPitch);
    own[ovRoll] = !(image.optimizeR && project.linkRoll);
    own[ovLensA] = own[ovLensB] = own[ovLensC] = own[ovHfov] = image.ownLens;
    own[ovShiftD] = own[ovShiftE] = image.ownShift;
    own[ovShearG] = own[ovShearT] = image.ownShear;
    TvkOptimizerFlags optimised;
    optimised[ovYaw] = image.optimizeY;
    optimised[ovPitch] = image.optimizeP && !project.linkPitch;
    optimised[ovRoll] = image.optimizeR && !project.linkRoll;
    // Copied even where own is false; there the matching entry of m_SharedFlags decides instead,
    // as IsOptimised reads it.
    SetLensFlags(optimised, image);
    for (int i = ovViewpointFirst; i < ovValueCount; ++i)
        own[i] = true, optimised[i] = image.optimizeViewpoint;
    // One pitch (or roll) for every image that optimises it; the last such image starts it.
    if (image.optimizeP && project.linkPitch)
    {
        // Relies on SetupFromProject having zeroed the shared angles before the images are added;
        // zeroing them later would lose this start value.
        model.m_SharedFlags[ovPitch] = true;
        model.m_Shared.pitch = params.pitch;
    }
    if (image.optimizeR && project.linkRoll)
    {
        model.m_SharedFlags[ovRoll] = true;
        model.m_Shared.roll = params.roll;
    }
    // The three vectors run in parallel: one index names an image's values, own flags and
    // optimised flags.
    model.m_Images.push_back(params);
    model.m_OwnFlags.push_back(own);
    model.m_ImageFlags.push_back(optimised);
}
} // namespace

// source.active is not read and m_Active keeps its default of true, so callers must drop inactive
// points first.
TvkOptimizerControlPoint OptimizerControlPointOf(const TorxControlPoint& source, int image1, int image2)
{
    TvkOptimizerControlPoint point;
    point.m_Image1 = image1;
    point.m_Image2 = image2;
    point.m_X1 = source.x1;
    point.m_Y1 = source.y1;
    point.m_X2 = source.x2;
    point.m_Y2 = source.y2;
    point.m_Type = source.type;
    return point;
}

void TvkOptimizerModel::SetupFromProject(TorxProject& project, bool allowLines)
{
    TbqReadLocker read(&project);
    // Comes before the points' image numbers serve as indexes below.
    project.CheckControlPointImages();
    m_Images.clear();
    m_ImageFlags.clear();
    m_OwnFlags.clear();
    m_ControlPoints.clear();

    m_Shared.hfov = project.lens.hfov;
    m_Shared.lensA = project.lens.a;
    m_Shared.lensB = project.lens.b;
    m_Shared.lensC = project.lens.c;
    m_Shared.shiftD = project.shift.first;
    m_Shared.shiftE = project.shift.second;
    m_Shared.shearG = project.shear.first;
    m_Shared.shearT = project.shear.second;
    m_Shared.yaw = m_Shared.pitch = m_Shared.roll = 0;
    m_Shared.viewpointOffsetX = m_Shared.viewpointOffsetZ = 0;
    m_Shared.viewpointLogDistance = 1;
    m_Shared.viewpointYaw = m_Shared.viewpointPitch = 0;
    m_Shared.projection = ToWarperLensType(project.lens.lensType);
    SetLensFlags(m_SharedFlags, project);
    // Viewpoint values are not shared: AddModelImage marks all five as each image's own.
    for (int i = ovViewpointFirst; i < ovValueCount; ++i)
        m_SharedFlags[i] = false;

    const std::vector<int> modelIndexes = ModelImageIndexes(project);
    // The same link test as in ModelImageIndexes, so the k-th image added here is the one that
    // index k names.
    for (size_t i = 0; i < project.images.size(); ++i)
        if (i == 0 || !project.images[i]->linkToPrevious)
            AddModelImage(*this, *project.images[i], project);

    for (const auto& source : project.controlPoints)
    {
        if (!TakesControlPoint(project, modelIndexes, *source, allowLines))
            continue;
        // Keeps the project's order, which ApplyToProject relies on to find each point's distance.
        m_ControlPoints.push_back(
            OptimizerControlPointOf(*source, modelIndexes[source->image1], modelIndexes[source->image2]));
    }
    m_PanoramaProjection = ToWarperProjection(project.outputSettings.projection);
}

// Expects the images, their links and stitch flags, and the control points to be as they were at
// the set-up; otherwise distances land on the wrong points.
void TvkOptimizerModel::ApplyToProject(TorxProject& project, bool allowLines) const
{
    TbqUpdateLocker write(&project);
    StoreLensValues(m_Shared, project);

    const std::vector<int> modelIndexes = ModelImageIndexes(project);
    for (size_t i = 0; i < project.images.size(); ++i)
    {
        TorxImage& image = *project.images[i];
        // Each image of a stack receives the same values. at() throws if the project now has more
        // stacks than the model has images.
        const TvkWarpImageParams& params = m_Images.at(modelIndexes[i]);
        image.yaw = params.yaw;
        image.pitch = params.pitch;
        image.roll = params.roll;
        StoreLensValues(params, image);
        image.viewpoint = {params.viewpointOffsetX, params.viewpointOffsetZ, params.viewpointLogDistance,
                           params.viewpointYaw, params.viewpointPitch};
    }

    // Counts the points taken so far, which is the index of the next one in m_ControlPoints.
    size_t taken = 0;
    for (const auto& point : project.controlPoints)
    {
        const bool took = TakesControlPoint(project, modelIndexes, *point, allowLines);
        // If the first and third of three points were taken, they get distances 0 and 1 of the
        // model and the second gets -1, the mark for a point outside the optimisation.
        point->distance = took && taken < m_ControlPoints.size() ? m_ControlPoints[taken].m_Distance : -1.0;
        taken += took ? 1 : 0;
    }
}
