// Whole-settings copies of a project: from another project, from a template, and back to
// the settings that simple mode assumes.
#include "TorxProject.h"

void TorxProject::ResetToSimpleSettings()
{
    TbqUpdateLocker update(this);
    for (const std::unique_ptr<TorxImage>& image : images)
    {
        image->SetBool(&image->ownLens, false);
        image->SetBool(&image->ownShift, false);
        image->SetBool(&image->ownShear, false);
        image->SetBool(&image->includeInStitch, true);
        image->SetBool(&image->includeInPreview, true);
    }
    SetBool(&simpleOptimizer, true);
    SetInt(&optimizer, 0);
    SetBool(&optimizeV, true);
    SetInt(&stitcher, 0);
    SetInt(&blender, 0);
    SetBool(&outputSettings.fastTransform, true);
    SetInt(&outputSettings.interpolator, 3); // Lanczos2
    defaults.ResetAll(this);
    SetBool(&defaults.batchAlign, !autoControlPointsDone);
    if (images.empty())
        SetBool(&honorExifOrientation, true);
}
