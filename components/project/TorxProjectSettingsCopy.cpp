// Whole-settings copies of a project: from another project, from a template, and back to
// the settings that simple mode assumes.
#include "TorxProject.h"
#include "TorxRecordAssign.h"

#include <algorithm>

// Runs as the reaction to simpleProject turning true. The values go through the setters rather
// than plain assignments, so that the reactions tied to each field follow.
void TorxProject::ResetToSimpleSettings()
{
    TbqUpdateLocker update(this);
    for (const std::unique_ptr<TorxImage>& image : images)
    {
        // Clearing an own flag does more than store false: the image's listener leads to
        // TakeProjectValuesWhenDisowned, which replaces the image's lens, shift or shear with the
        // project's.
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
    // Comes after ResetAll so that this value is the one that stands: true as long as
    // autoControlPointsDone is false.
    SetBool(&defaults.batchAlign, !autoControlPointsDone);
    // Image sizes are read from their files under this flag, so it is left alone once there are
    // images whose stored sizes may depend on it.
    if (images.empty())
        SetBool(&honorExifOrientation, true);
}

// Copies the project-wide settings; the image list and the control points are left to the callers.
// With asTemplate the source's history flags and file version stay behind, and copyOutputFile is
// handed on to the output settings.
void TorxProject::CopySettingsFrom(TorxProject& source, bool asTemplate, bool copyOutputFile)
{
    // A read and then a write bracket of one lock would wait for each other.
    if (&source == this)
        return;
    TbqReadLocker read(&source);
    TbqUpdateLocker update(this);
    // A plain assignment starts no reaction, whereas a reported change to false would run
    // SetupSimpleOptimizerVariables. The source's value follows in CopyModeSettingsFrom.
    simpleOptimizer = false;
    // Equal records are skipped: their Assign notifies its parameter records in any case.
    if (!(outputSettings == source.outputSettings))
        outputSettings.Assign(source.outputSettings, *this, copyOutputFile);
    lens.Assign(source.lens, this, nullptr, !asTemplate);
    shift.Assign(source.shift, this, nullptr);
    shear.Assign(source.shear, this, nullptr);
    crop.Assign(source.crop, this);
    for (bool TorxProject::*flag : {&TorxProject::optimizeV, &TorxProject::optimizeA, &TorxProject::optimizeB,
                                    &TorxProject::optimizeC, &TorxProject::optimizeD, &TorxProject::optimizeE,
                                    &TorxProject::optimizeG, &TorxProject::optimizeT})
        AssignField(this, this->*flag, source.*flag);
    {
        // The copied sizes arrive as they are, without the aspect reactions.
        TorxScopedValue<int> sizeUpdate(sizeUpdateDepth, sizeUpdateDepth + 1);
        // While sizeUpdateDepth is above 0, ReactToFieldChange returns before ReactToSizeChange.
        // Otherwise, with fixAspect on, the copied width would recompute the height, and the
        // copied height would then recompute the width away from the source's value.
        AssignField(this, outputWidth, source.outputWidth);
        AssignField(this, outputHeight, source.outputHeight);
        AssignField(this, previewWidth, source.previewWidth);
        AssignField(this, previewHeight, source.previewHeight);
    }
    CopyModeSettingsFrom(source, asTemplate);
    CopyPhotometricSettingsFrom(source);
    defaults.Assign(source.defaults, this);
}

// Expects the caller to hold the read lock on source and the update lock on this project, as
// CopySettingsFrom does.
void TorxProject::CopyModeSettingsFrom(TorxProject& source, bool asTemplate)
{
    AssignField(this, fixAspect, source.fixAspect);
    AssignField(this, simpleOptimizer, source.simpleOptimizer);
    AssignField(this, colorReferenceImage, source.colorReferenceImage);
    AssignField(this, colorCorrection, source.colorCorrection);
    AssignField(this, colorCorrectionMode, source.colorCorrectionMode);
    SetStringUnlocked(&morphData, source.morphData);
    AssignField(this, morphMode, source.morphMode);
    AssignField(this, linkPitch, source.linkPitch);
    AssignField(this, linkRoll, source.linkRoll);
    AssignField(this, stitcher, source.stitcher);
    AssignField(this, blender, source.blender);
    AssignField(this, outputLayerMode, source.outputLayerMode);
    // When this turns simpleProject on, the reaction runs ResetToSimpleSettings on this project.
    AssignField(this, simpleProject, source.simpleProject);
    AssignField(this, useExif, source.useExif);
    if (asTemplate)
    {
        // A template knows nothing of this project's images, its history or its file.
        if (images.empty())
            AssignField(this, honorExifOrientation, source.honorExifOrientation);
    }
    else
    {
        AssignField(this, autoControlPointsDone, source.autoControlPointsDone);
        AssignField(this, loadedFileVersion, source.loadedFileVersion);
        AssignField(this, hasBeenOptimized, source.hasBeenOptimized);
        AssignField(this, templateApplied, source.templateApplied);
        // A full copy takes the flag even when images exist, because operator= goes on to replace
        // them with the source's images and sizes.
        AssignField(this, honorExifOrientation, source.honorExifOrientation);
    }
    AssignField(this, colorCorrectLayers, source.colorCorrectLayers);
    AssignField(this, optimizer, source.optimizer);
    if (!(hdrSettings == source.hdrSettings))
        hdrSettings.Assign(source.hdrSettings, *this);
    AssignField(this, resolution, source.resolution);
}

void TorxProject::CopyPhotometricSettingsFrom(TorxProject& source)
{
    AssignField(this, vignettingParams, source.vignettingParams);
    AssignField(this, cameraCurveParams, source.cameraCurveParams);
    // Each element is assigned as a field of its own, so a change is tied to that element's
    // address.
    for (size_t i = 0; i < wbExposure.size(); ++i)
        AssignField(this, wbExposure[i], source.wbExposure[i]);
    AssignField(this, pmOptExposureMode, source.pmOptExposureMode);
    AssignField(this, pmOptVignettingMode, source.pmOptVignettingMode);
    AssignField(this, pmOptWbMode, source.pmOptWbMode);
    AssignField(this, pmOptFlareMode, source.pmOptFlareMode);
    AssignField(this, pmOptCameraCurveMode, source.pmOptCameraCurveMode);
    AssignField(this, exposureCorrection, source.exposureCorrection);
    // The source's tables are shared; they are rebuilt only where they do not match the
    // copied parameters, which never happens when the source's tables were current.
    inverseResponseCurve = source.inverseResponseCurve;
    responseCurve = source.responseCurve;
    vignettingTable = source.vignettingTable;
    // These belong with the tables above: left out, this project's old values would stand beside
    // the source's tables, and the two updates below would judge by the wrong ones.
    responseCurveSource = source.responseCurveSource;
    vignettingTableSource = source.vignettingTableSource;
    UpdateResponseCurveTables();
    UpdateVignettingTable();
}

void TorxProject::ApplyTemplate(TorxProject& templateProject)
{
    if (&templateProject == this)
        return;
    TbqReadLocker read(&templateProject);
    TbqUpdateLocker update(this);
    CopySettingsFrom(templateProject, true, false);
    // The template copy leaves this flag as it was, but the alignment values copied below no
    // longer come from an optimization of this project.
    SetBool(&hasBeenOptimized, false);
    SetBool(&templateApplied, true);
    // Images are paired by position. With 5 images here and 3 in the template, the first 3 take
    // the template's values and the loop leaves the last 2 alone.
    const size_t common = std::min(images.size(), templateProject.images.size());
    for (size_t i = 0; i < common; ++i)
        images[i]->CopyValuesFrom(*templateProject.images[i]);
    SyncLinkedImageValues();
    // The output name was not copied but the file type was, so the kept name may have the wrong
    // extension.
    FixOutputFileExtension();
}

TorxProject& TorxProject::operator=(TorxProject& other)
{
    if (&other == this)
        return *this;
    // The settings go first because CopyGlobalValues later fills each image from this project's
    // lens and other shared values.
    CopySettingsFrom(other, false, true);
    {
        TbqReadLocker read(&other);
        {
            TbqUpdateLocker update(this);
            // Without this, the image changes below would each be reported as a structure event;
            // listeners get the single event 0 at the end instead.
            SuspendStructureNotifications();
            try
            {
                CopyImagesAndControlPointsFrom(other);
            }
            catch (...)
            {
                // The suspension is counted, so leaving without this call would keep structure
                // events off for good.
                ResumeStructureNotifications();
                throw;
            }
            ResumeStructureNotifications();
        }
        // Already copied with the settings, but changes to image alignment clear it through
        // KeepImageConsistent, so it is set again after the images.
        SetBool(&hasBeenOptimized, other.hasBeenOptimized);
    }
    // Event 0 also makes ReactToStructureEvent bring the response curve and vignetting tables up
    // to date. It is sent after both locks are released.
    NotifyStructureChanged(0, 0, 0);
    return *this;
}

void TorxProject::CopyImagesAndControlPointsFrom(TorxProject& other)
{
    SetImageCount(static_cast<int>(other.images.size()));
    RemoveAllControlPoints();
    // Links are set again below; stale ones would spread each copied image through its old group.
    for (const std::unique_ptr<TorxImage>& image : images)
        image->linkToPrevious = false;
    for (size_t i = 0; i < images.size(); ++i)
    {
        TorxImage& image = *images[i];
        const TorxImage& from = *other.images[i];
        // The shared values form the base; CopyValuesFrom then lays the source image's values over
        // them, so the order cannot be swapped.
        image.CopyGlobalValues(*this);
        image.fileName.Copy(from.fileName);
        image.metadata.Assign(from.metadata, nullptr);
        // Written directly rather than through ResizeImage, because the values copied next already
        // fit the source's size and must not be rescaled.
        image.width = from.width;
        image.height = from.height;
        image.CopyValuesFrom(from);
        // The link comes last and by plain assignment, so the image's reaction does not overwrite
        // the values just copied with its neighbour's. Image 0 has no predecessor and stays
        // unlinked.
        if (i > 0 && from.linkToPrevious)
            image.linkToPrevious = true;
    }
    for (const std::unique_ptr<TorxControlPoint>& point : other.controlPoints)
        AddControlPoint(point.get());
}
