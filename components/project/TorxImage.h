// One source photograph of a project: its file, camera data, orientation, lens values,
// crop, optimise and include flags and photometric values.
#pragma once

#include "TbqLockableObservable.h"
#include "TbqThreadSafeString.h"
#include "TorxCropRect.h"
#include "TorxImageMetadata.h"
#include "TorxLensParams.h"
#include "TorxParamPair.h"
#include "TvkRect.h"
#include "TvkWarpImageParams.h"

#include <array>
#include <cstdint>

class TorxProject;
struct TvkPhotometricTransform;

// Every field can be watched by its own listeners (keyed by the field's address); the
// image's lock guards its fields, and in a live project a write takes the project's lock
// before the image's. Lens, shift, shear and crop are the project's values while
// the matching own flag is clear.
class TorxImage : public TbqLockableObservable
{
public:
    explicit TorxImage(TorxProject* owningProject);
    ~TorxImage();

    // The field identifier of structure event 4: the member's byte offset in the image.
    // A negative identifier stands for every field.
    int GetFieldId(const void* field) const;
    static constexpr int kAllFields = -1;

    // Plain copies, then one NotifyAll: the include and control-point flags, orientation,
    // lens, shift, shear and crop (from the other image where it owns them, else from this
    // image's project), viewpoint, optimise flags, rotation, statistics, blend weight and
    // photometric values. File name, size, metadata and the link are not copied.
    void CopyValuesFrom(const TorxImage& other);
    // The values shared by a linked group (orientation, own flags, lens with its theoretical
    // field of view, shift, shear, crop, viewpoint and optimise flags), each notified through
    // this image when it changes; field, an address inside source, restricts the copy to it.
    void CopyLinkedValues(const TorxImage& source, const void* field);
    // Whether a change of the field (an address inside this image) invalidates the alignment:
    // size, orientation, lens values, shift, shear, crop, viewpoint, the own flags of lens,
    // shift and shear, the optimise flags and useControlPoints.
    bool IsAlignmentValue(const void* field) const;

    // Geometry. The crop means pixels of this image's size, the circle for circular fisheyes.
    bool IsCircularFisheye() const;
    bool HasViewpointCorrection() const;
    TvkRect GetCropPixelRect();
    void SetCropPixelRect(const TvkRect& rect);
    // Orientation, lens, shift, shear, viewpoint, size, crop rectangle and lens code.
    void GetWarpParams(TvkWarpImageParams& params);
    // The reverse, each changed field notified through this image.
    void SetFromWarpParams(const TvkWarpImageParams& params);
    // Takes the project's crop, shift, lens and shear wherever this image owns none.
    void CopyGlobalValues(TorxProject& owningProject);
    // Pixels per degree at the image centre; 0 without a field of view or crop width.
    double GetPixelsPerDegree();
    // The vertical field of view of the image's crop; 0 for an empty crop.
    double GetVerticalFov();
    // 0, 90, 180 or 270: the quarter turn that brings the image upright. An image looking
    // steeply up or down takes the turn the level images of its project agree on.
    int GetUprightRotation();

    // Photometry. The correction of this image for the warper, or for display (with the HDR
    // display exposure); the tables are the project's current ones.
    void GetPhotometricCorrection(TvkPhotometricTransform& correction, bool forDisplay);
    // The image's samples are linear light.
    bool IsLinear();

    // The source file's path, notified to the listeners of fileName when it changes;
    // whether it changed.
    bool SetFileName(const wxString& path);

    TorxProject* project;
    TbqThreadSafeString fileName;
    TorxImageMetadata metadata;
    std::int32_t width = 0;
    std::int32_t height = 0;
    double yaw = 0.0;
    double pitch = 0.0;
    double roll = 0.0;
    TorxLensParams lens;
    bool ownLens = false;
    // d, e.
    TorxParamPair shift;
    bool ownShift = false;
    // g, t.
    TorxParamPair shear;
    bool ownShear = false;
    TorxCropRect crop;
    bool ownCrop = false;
    std::array<double, 5> viewpoint{};
    bool optimizeY = true;
    bool optimizeP = true;
    bool optimizeR = true;
    bool optimizeV = true;
    bool optimizeA = true;
    bool optimizeB = true;
    bool optimizeC = true;
    bool optimizeD = false;
    bool optimizeE = false;
    bool optimizeG = false;
    bool optimizeT = false;
    bool optimizeViewpoint = false;
    // The image's control points take part in optimisation.
    bool useControlPoints = true;
    bool includeInPreview = true;
    bool includeInStitch = true;
    // Shares its linked values with the previous image of the list.
    bool linkToPrevious = false;
    // 0 to 3 quarter turns chosen by the user, 4 automatic from the roll.
    std::int32_t rotation = 4;
    // Delivered by the project statistics; never stored in files.
    double statisticsValue = 0.0;
    bool statisticsValueSet = false;
    double blendWeight = 100.0;
    // In the order of "#-exposureparams".
    std::array<double, 4> exposureParams{};
    // Takes part in photometric optimisation.
    bool usePhotometric = true;
};
