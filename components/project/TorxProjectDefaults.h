// The settings that the align, batch and HDR commands and the default file names read.
#pragma once

#include <wx/string.h>

#include <cstdint>

class TbqLockableObservable;

struct TorxProjectDefaults
{
    TorxProjectDefaults();

    // The steps of the align command.
    bool generateControlPoints = true;
    bool optimize = true;
    bool optimizePrealign = true;
    bool straighten = true;
    bool fit = true;
    bool chooseProjection = true;
    bool setOptimumSize = true;
    // The limit the align command applies when it sets the optimum output size.
    double limitSize = 20.0;
    bool optimizeExposure = false;
    // 0 link, 1 do not link, 2 no HDR.
    std::int32_t hdrDefaultLinkMode = 1;
    bool hdrDoNotAsk = false;
    bool batchAlign = true;
    bool batchStitch = true;
    bool batchStitchOnlyIfControlPoints = true;
    // 0 from the first source image, 1 custom.
    std::int32_t projectFileNameMode = 0;
    wxString projectFileNameCustom;
    // 0 the source folder, 1 custom.
    std::int32_t projectFolderMode = 0;
    wxString projectFolderCustom;
    // 0 as the project, 1 custom.
    std::int32_t panoramaFileNameMode = 0;
    wxString panoramaFileNameCustom;
    // 0 the project folder, 1 the source folder, 2 custom.
    std::int32_t panoramaFolderMode = 0;
    wxString panoramaFolderCustom;
    bool useRelativeSourceImagePaths = true;
    bool optimizerAskReinitialize = true;

    // Each copy stores a field only when it differs and, with an owner, notifies it;
    // without one (null) it is a plain copy.
    // The alignment, HDR, batch and name groups, then optimizerAskReinitialize.
    void Assign(const TorxProjectDefaults& source, TbqLockableObservable* owner);
    // The steps of the align command, limitSize and optimizeExposure.
    void AssignAlignSettings(const TorxProjectDefaults& source, TbqLockableObservable* owner);
    void AssignBatchSettings(const TorxProjectDefaults& source, TbqLockableObservable* owner);
    // The alignment group back to the defaults, with notification.
    void Reset(TbqLockableObservable* owner);
    // Every field back to the defaults.
    void ResetAll(TbqLockableObservable* owner);
};
