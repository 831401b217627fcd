// The optimiser variables of a project: the lens level, the anchor image, the flags the
// simple optimiser mode chooses itself, and whether the project uses more than that mode.
#include "TorxProject.h"

#include "TvkException.h"

namespace
{
constexpr int kLanczos2 = 3;
}

// Maps five flags to a level from 0 to 3. Mixed settings fall to the highest level whose flags are
// complete: with optimizeB and optimizeA on but optimizeC off the answer is 1, and with optimizeB
// off it is 0 whatever the others say.
int TorxProject::GetLensOptimizationLevel()
{
    TbqReadLocker read(this);
    if (!optimizeB)
        return 0;
    if (!(optimizeA && optimizeC))
        return 1;
    if (!(optimizeD && optimizeE))
        return 2;
    return 3;
}

void TorxProject::SetLensOptimizationLevel(int level)
{
    TbqUpdateLocker update(this);
    SetBool(&optimizeA, level > 1);
    SetBool(&optimizeB, level > 0);
    SetBool(&optimizeC, level > 1);
    SetBool(&optimizeD, level > 2);
    SetBool(&optimizeE, level > 2);
}

// Returns -1 for a project without images, otherwise the index of an image that is held fixed. An
// image with yaw, pitch and roll all off wins over one with only some of them off, even if it
// comes later. If every image has all three on, image 0 is taken.
int TorxProject::FindAnchorImage()
{
    TbqReadLocker read(this);
    if (images.empty())
        return -1;
    const auto offFlags = [](const TorxImage& image) {
        return !image.optimizeY + !image.optimizeP + !image.optimizeR;
    };
    for (int i = 0; i < GetImageCount(); ++i)
        if (offFlags(*images[i]) == 3)
            return i;
    // This second pass is needed for projects with line control points:
    // SetupSimpleOptimizerVariables then turns off only the yaw of the anchor, so the first pass,
    // which wants three flags off, does not find it.
    for (int i = 0; i < GetImageCount(); ++i)
        if (offFlags(*images[i]) > 0)
            return i;
    return 0;
}

void TorxProject::SetupSimpleOptimizerVariables(int anchor)
{
    TbqUpdateLocker update(this);
    // The anchor is the head of its linked group.
    while (IsImageIndex(anchor) && anchor > 0 && images[anchor]->linkToPrevious)
        --anchor;
    bool lines = false;
    for (const auto& point : controlPoints)
        lines = lines || point->type == 1 || point->type == 2;
    for (int i = 0; i < GetImageCount(); ++i)
    {
        TorxImage& image = *images[i];
        // Images linked to their predecessor keep their flags. This is why the anchor was first
        // moved back to the head of its group: a linked anchor would be skipped here and no image
        // would be held fixed.
        if (image.linkToPrevious)
            continue;
        const bool yaw = i != anchor;
        // Line control points fix the horizon, so the anchor may tilt and roll.
        const bool pitchAndRoll = i != anchor || lines;
        if (image.optimizeY == yaw && image.optimizeP == pitchAndRoll && image.optimizeR == pitchAndRoll)
            continue;
        image.SetBool(&image.optimizeY, yaw);
        image.SetBool(&image.optimizeP, pitchAndRoll);
        image.SetBool(&image.optimizeR, pitchAndRoll);
    }
}

// Does nothing unless the simple mode is on. The methods called here take lockers on the same
// project again, so the code relies on lockers being able to nest.
void TorxProject::UpdateSimpleOptimizerVariables()
{
    TbqUpdateLocker update(this);
    if (!simpleOptimizer)
        return;
    SetupSimpleOptimizerVariables(FindAnchorImage());
    // Not a no-op: reading the level and writing it back brings mixed flags into one of the four
    // patterns. With optimizeB and optimizeA on and optimizeC off, the level is 1 and optimizeA is
    // cleared.
    SetLensOptimizationLevel(GetLensOptimizationLevel());
    SetBool(&optimizeG, false);
    SetBool(&optimizeT, false);
    for (auto& image : images)
    {
        for (bool TorxImage::*flag : {&TorxImage::optimizeA, &TorxImage::optimizeB, &TorxImage::optimizeC,
                                      &TorxImage::optimizeD, &TorxImage::optimizeE})
            image->SetBool(&(image.get()->*flag), true);
        image->SetBool(&image->optimizeG, false);
        image->SetBool(&image->optimizeT, false);
        image->SetBool(&image->optimizeV, true);
        image->SetBool(&image->useControlPoints, true);
    }
    SetBool(&linkPitch, false);
    SetBool(&linkRoll, false);
}

bool TorxProject::HasOptimizableControlPoint()
{
    TbqReadLocker read(this);
    // Must come before the loop, which indexes images with image1 and image2 without a range test
    // of its own.
    CheckControlPointImages();
    for (const auto& point : controlPoints)
        if (point->active && images[point->image1]->useControlPoints && images[point->image2]->useControlPoints)
            return true;
    return false;
}

// Returns true as soon as one setting differs from what the simple mode expects. A new setting
// that the simple mode cannot show needs a test here as well.
bool TorxProject::UsesAdvancedSettings()
{
    TbqReadLocker read(this);
    for (const auto& image : images)
        if (image->ownLens || image->ownShift || image->ownShear || !image->includeInStitch ||
            !image->includeInPreview)
            return true;
    // The EXIF orientation setting counts only while the project has no images; afterwards it no
    // longer affects the answer.
    if (images.empty() && !honorExifOrientation)
        return true;
    if (!simpleOptimizer || optimizer != 0 || !optimizeV || stitcher != 0 || blender != 0 ||
        !outputSettings.fastTransform || outputSettings.interpolator != kLanczos2)
        return true;
    const TorxProjectDefaults& d = defaults;
    const bool simpleAlign = d.generateControlPoints && d.optimize && d.optimizePrealign && d.straighten && d.fit &&
                             d.chooseProjection && d.setOptimumSize && d.limitSize == 20.0 && !d.optimizeExposure;
    // batchAlign and autoControlPointsDone have to differ to count as simple; equal values make
    // the project advanced.
    const bool simpleBatch =
        d.batchAlign != autoControlPointsDone && d.batchStitch && d.batchStitchOnlyIfControlPoints;
    const bool simpleNames = d.projectFileNameMode == 0 && d.projectFolderMode == 0 && d.panoramaFileNameMode == 0 &&
                             d.panoramaFolderMode == 0 && d.useRelativeSourceImagePaths;
    return !(simpleAlign && simpleBatch && simpleNames);
}
