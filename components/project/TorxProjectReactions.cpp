// The live project's reactions, by which it keeps its derived values consistent, and the
// listener every image carries, which reports its changes as structure events.
#include "TorxProject.h"
#include "TorxProjectionTable.h"
#include "TorxRecordAssign.h"
#include "TorxSameBits.h"

#include "TvkFieldOfView.h"

#include <algorithm>

namespace
{
// Brings a field of view over the projection's limit back to the usable value.
void LimitFov(TbqLockableObservable& owner, double& fov, TvkWarpProjection code, bool vertical)
{
    double maximum = 0;
    bool maximumAllowed = false;
    double usable = 0;
    double resetValue = 0;
    GetFovLimits(code, vertical, maximum, maximumAllowed, usable, resetValue);
    if (fov > maximum || (fov == maximum && !maximumAllowed))
        owner.SetDouble(&fov, usable);
}

bool IsOneOf(const void* key, std::initializer_list<const void*> fields)
{
    return std::find(fields.begin(), fields.end(), key) != fields.end();
}
}

void TorxProject::ReactToStructureEvent(int event, int, int)
{
    if (event != 0)
        return;
    UpdateResponseCurveTables();
    UpdateVignettingTable();
}

void TorxProject::ReactToFieldChange(const void* key)
{
    TorxOutputSettings& o = outputSettings;
    if (key == &o.projection)
    {
        LimitFov(*this, o.hfov, ToWarperProjection(o.projection), false);
        LimitFov(*this, o.vfov, ToWarperProjection(o.projection), true);
    }
    if (key == &lens.lensType)
    {
        LimitFov(*this, lens.hfov, ToWarperLensType(lens.lensType), false);
        SetDouble(&lens.theoreticalHfov, -1.0);
    }
    if (IsOneOf(key, {&lens.hfov, &lens.a, &lens.b, &lens.c, &lens.lensType, &shift.first, &shift.second,
                      &shear.first, &shear.second, &crop}))
        SyncLinkedImageValues();
    if (IsOneOf(key, {&o.panoramaToolsFileType, &o.outputFileType, &stitcher, &hdrSettings.enabled}))
        FixOutputFileExtension();
    if (key == &cameraCurveParams)
        UpdateResponseCurveTables();
    if (key == &vignettingParams)
        UpdateVignettingTable();
    if (key == &simpleProject && simpleProject)
        ResetToSimpleSettings();
    if (sizeUpdateDepth != 0)
        return;
    // The sizes set here do not start reactions of their own.
    TorxScopedValue<int> sizeUpdate(sizeUpdateDepth, 1);
    ReactToSizeChange(key);
}

void TorxProject::ReactToSizeChange(const void* key)
{
    const TorxOutputSettings& o = outputSettings;
    if (key == &outputWidth)
    {
        if (fixAspect)
            UpdateOutputHeightFromWidth();
        else
        {
            UpdateHfovFromVfov();
            UpdatePreviewSizeForAspect();
        }
    }
    else if (key == &outputHeight)
    {
        if (fixAspect)
            UpdateOutputWidthFromHeight();
        else
        {
            UpdateVfovFromHfov();
            UpdatePreviewSizeForAspect();
        }
    }
    else if (key == &previewWidth)
        UpdatePreviewHeightFromWidth();
    else if (key == &previewHeight)
        UpdatePreviewWidthFromHeight();
    else if (key == &simpleOptimizer)
    {
        if (simpleOptimizer)
            UpdateSimpleOptimizerVariables();
        else
            SetupSimpleOptimizerVariables(FindAnchorImage());
    }
    else if (IsOneOf(key, {&o.hfov, &o.vfov, &o.cropLeft, &o.cropRight, &o.cropTop, &o.cropBottom, &o.projection,
                           &o.rectCompressionX, &o.rectCompressionY, &o.cylindricalCompressionY,
                           &o.transverseCylindricalCompressionX, &o.vedutismoCompressionX,
                           &o.transverseVedutismoCompressionY, &o.stereographicCompression,
                           &o.rectifisheyeCompression}))
    {
        RefitOutputSize();
        UpdatePreviewSizeForAspect();
    }
}

void TorxProject::OnImageFieldChanged(void* userData, const void* key)
{
    auto* image = static_cast<TorxImage*>(userData);
    if (image->project)
        image->project->ReactToImageFieldChange(*image, key);
}

void TorxProject::ReactToImageFieldChange(TorxImage& image, const void* key)
{
    const int index = GetImageIndex(&image);
    if (ownListeners && index >= 0)
        KeepImageConsistent(image, index, key);
    if (structureSuspendCount <= 0)
        NotifyStructureChanged(4, index, key ? image.GetFieldId(key) : TorxImage::kAllFields);
}

void TorxProject::KeepImageConsistent(TorxImage& image, int index, const void* key)
{
    if (key == nullptr || image.IsAlignmentValue(key))
        SetBool(&hasBeenOptimized, false);
    // The reactions below follow one named field; a change of every field only invalidates
    // the alignment.
    if (key == nullptr)
        return;
    // The crop's meaning depends on the lens type.
    if (key == &image.lens.lensType)
        image.NotifyChanged(&image.crop);
    TakeProjectValuesWhenDisowned(image, key);
    if (key == &image.crop && !image.ownCrop && !SameBits(crop, image.crop))
    {
        // Every other image without a crop of its own follows through the project's reaction.
        TbqUpdateLocker update(this);
        crop.Assign(image.crop, this);
    }
    const bool linked = index > 0 && image.linkToPrevious;
    const bool nextLinked = index + 1 < static_cast<int>(images.size()) && images[index + 1]->linkToPrevious;
    if (key == &image.linkToPrevious && linked)
        // The values that change here spread through the group from this image's own reaction.
        image.CopyLinkedValues(*images[index - 1], nullptr);
    else if (linked || nextLinked)
        SpreadLinkedValues(image, index, key);
}

void TorxProject::TakeProjectValuesWhenDisowned(TorxImage& image, const void* key)
{
    if (key == &image.ownCrop && !image.ownCrop && !SameBits(image.crop, crop))
    {
        TbqUpdateLocker update(&image);
        image.crop.Assign(crop, &image);
    }
    if (key == &image.ownLens && !image.ownLens && !SameBits(image.lens, lens))
        image.lens.Assign(lens, &image, nullptr, true);
    if (key == &image.ownShift && !image.ownShift && !SameBits(image.shift, shift))
        image.shift.Assign(shift, &image, nullptr);
    if (key == &image.ownShear && !image.ownShear && !SameBits(image.shear, shear))
        image.shear.Assign(shear, &image, nullptr);
}

void TorxProject::SpreadLinkedValues(TorxImage& source, int index, const void* key)
{
    // The members' own reactions run inside this walk and do not spread again: a long group
    // is walked once instead of recursing from member to member, and a value that arrives
    // where it already is (bit for bit, NaN included) stops.
    if (m_SpreadingLinkedValues)
        return;
    TorxScopedValue<bool> spreading(m_SpreadingLinkedValues, true);
    int first = index;
    int last = index;
    GetLinkedGroup(index, first, last);
    for (int member = first; member <= last; ++member)
        if (member != index)
            images[member]->CopyLinkedValues(source, key);
}
