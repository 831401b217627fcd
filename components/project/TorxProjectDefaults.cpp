// The settings that the align, batch and HDR commands and the default file names read.
#include "TorxProjectDefaults.h"

#include "TorxRecordAssign.h"
#include "TvkTranslation.h"

// The remaining defaults are in the header. This text is translated whenever an object is built,
// so ResetAll, which builds a fresh one, translates it anew.
TorxProjectDefaults::TorxProjectDefaults() : projectFileNameCustom(TranslateText(" Panorama"))
{
}

// A new setting needs its own line here or in one of the two group methods; otherwise both Assign
// and ResetAll pass it over.
void TorxProjectDefaults::Assign(const TorxProjectDefaults& source, TbqLockableObservable* owner)
{
    // Held across the group methods, which take the same lock again, so the owner's whole copy
    // happens under one outer lock.
    TorxOwnerUpdateLocker update(owner);
    AssignAlignSettings(source, owner);
    AssignField(owner, hdrDefaultLinkMode, source.hdrDefaultLinkMode);
    AssignField(owner, hdrDoNotAsk, source.hdrDoNotAsk);
    AssignBatchSettings(source, owner);
    AssignField(owner, projectFileNameMode, source.projectFileNameMode);
    AssignField(owner, projectFileNameCustom, source.projectFileNameCustom);
    AssignField(owner, projectFolderMode, source.projectFolderMode);
    AssignField(owner, projectFolderCustom, source.projectFolderCustom);
    AssignField(owner, panoramaFileNameMode, source.panoramaFileNameMode);
    AssignField(owner, panoramaFileNameCustom, source.panoramaFileNameCustom);
    AssignField(owner, panoramaFolderMode, source.panoramaFolderMode);
    AssignField(owner, panoramaFolderCustom, source.panoramaFolderCustom);
    AssignField(owner, useRelativeSourceImagePaths, source.useRelativeSourceImagePaths);
    AssignField(owner, optimizerAskReinitialize, source.optimizerAskReinitialize);
}

// Also the whole extent of Reset, so a field added here is reset by that command too.
void TorxProjectDefaults::AssignAlignSettings(const TorxProjectDefaults& source, TbqLockableObservable* owner)
{
    TorxOwnerUpdateLocker update(owner);
    AssignField(owner, generateControlPoints, source.generateControlPoints);
    AssignField(owner, optimize, source.optimize);
    AssignField(owner, optimizePrealign, source.optimizePrealign);
    AssignField(owner, straighten, source.straighten);
    AssignField(owner, fit, source.fit);
    AssignField(owner, chooseProjection, source.chooseProjection);
    AssignField(owner, setOptimumSize, source.setOptimumSize);
    AssignField(owner, limitSize, source.limitSize);
    AssignField(owner, optimizeExposure, source.optimizeExposure);
}

// Leaves the alignment fields alone, so batch settings can be copied without them.
void TorxProjectDefaults::AssignBatchSettings(const TorxProjectDefaults& source, TbqLockableObservable* owner)
{
    TorxOwnerUpdateLocker update(owner);
    AssignField(owner, batchAlign, source.batchAlign);
    AssignField(owner, batchStitch, source.batchStitch);
    AssignField(owner, batchStitchOnlyIfControlPoints, source.batchStitchOnlyIfControlPoints);
}

void TorxProjectDefaults::Reset(TbqLockableObservable* owner)
{
    // The temporary lives until the call returns. The fields go through AssignField, so a setting
    // already at its default is not stored again; limitSize returns to 20.
    AssignAlignSettings(TorxProjectDefaults(), owner);
}

void TorxProjectDefaults::ResetAll(TbqLockableObservable* owner)
{
    // Unlike Reset, this also restores the HDR, batch, file-name and folder settings.
    Assign(TorxProjectDefaults(), owner);
}
