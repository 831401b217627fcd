/*
 * Turns each group of images into finished panorama planes, one pool job per group index. A job
 * takes its blended image from the group's own incremental blender or, for an outside blender,
 * from the group's single layer, and then copies or converts it into the HDR and LDR planes that
 * the context asks for. All jobs share the context, but each writes only to the plane slots of its
 * own group. The plane vectors therefore need an entry for every group before the jobs start.
 */
#include "TbqBlenderThreadPool.h"

#include "TvkException.h"
#include "TvkIncrementalBlender.h"
#include "TvkMultiLevelProgress.h"
#include "TvkPhotometricTransform.h"
#include "TvkProgressLoan.h"
#include "TvkTranslation.h"

namespace
{
// The blended image of an outside blender's group with one member or none: the layer itself
// when it covers the panorama, else a transparent panorama holding it at its place.
void PlaceSingleLayer(const TbqBlendJobContext& context, const std::vector<int>& members, int workingType,
                      TvkMemBitmap& blended)
{
    if (members.empty())
    {
        blended.SetSizeAndFormat(context.outputWidth, context.outputHeight, 4,
                                 static_cast<TvkPixelDataType>(workingType), false);
        return;
    }
    // The result takes the layer's own pixel format here, not workingType, which counts only for
    // an empty group.
    TvkMemBitmap& layer = (*context.ldrLayers)[members[0]];
    const TvkRect& rect = context.imageRects[members[0]];
    if (IsFullRect(rect, context.outputWidth, context.outputHeight))
    {
        blended = layer;
        return;
    }
    // A new size lays every row out as zeros: colour and alpha 0 outside the layer.
    blended.SetSizeAndFormat(context.outputWidth, context.outputHeight, layer.GetPixelFormat(), false);
    // The whole layer is pasted with its top left corner at rect.x, rect.y; the rectangle's size
    // is not used.
    blended.PasteRect(layer, TvkRect{0, 0, layer.GetWidth(), layer.GetHeight()}, rect.x, rect.y, false);
}

// target becomes source corrected by transform, in target's own pixel format.
void ConvertPlane(TvkMemBitmap& source, TvkMemBitmap& target, const TvkPhotometricTransform& transform,
                  TvkMultiLevelProgress* progress)
{
    TvkProgressLoan loan(target, progress);
    target.ApplyPhotometricCorrection(source, true, transform);
}
}

TbqBlenderThreadPool::TbqBlenderThreadPool(const TbqBlendJobContext& context) : m_Context(context)
{
    SetPoolName("BlenderThreadPool");
    SetJobCount(static_cast<int>(context.groups.size()));
}

TbqBlenderThreadPool::~TbqBlenderThreadPool()
{
    // A running job uses m_Context and this object's DoJob, so the threads must end before the
    // members are destroyed.
    StopThreads();
}

void TbqBlenderThreadPool::DoJob(const int& group, TvkMultiLevelProgress* progress)
{
    const TbqBlendJobContext& c = m_Context;
    const std::vector<int>& members = c.groups[group];
    const int workingType = c.groupWorkingTypes[group];
    const bool ownBlender = c.blenderKind == 0;
    // An outside blender's output is never linear float.
    const bool worksInFloat = c.groupWorksInFloat[group] != 0 && ownBlender;
    const float factor = c.groupExposureFactors[group];

    // An HDR plane is linear float at exposure factor 1. Only a blend that already is all of that
    // can be copied; working type 2 in linear float with factor 0.5, for example, still needs
    // converting.
    const bool hdrConversion = c.wantsHdrPlanes && !(workingType == 2 && worksInFloat && factor == 1.0f);
    // A blend of the right bit depth still needs converting when it is linear float, because the
    // LDR plane carries the response curve.
    const bool ldrConversion = c.wantsLdrPlanes && !(workingType == c.ldrBitDepth && !worksInFloat);
    // Blending takes 10 parts and each conversion one more. With both conversions there are 12:
    // blending ends at part 10, the HDR plane at 11 and the LDR plane at 12.
    const int parts = 10 + (hdrConversion ? 1 : 0) + (ldrConversion ? 1 : 0);
    TvkProgressLevelScope level(progress, parts);
    level.StepTo(10 * level.GetStep());

    TvkMemBitmap blended;
    blended.SetPixelFormat(4, static_cast<TvkPixelDataType>(workingType));
    if (c.wantsLdrPlanes)
        blended.SetSwapChunkSize((*c.ldrPlanes)[group].GetSwapChunkSize());
    if (ownBlender)
    {
        TvkIncrementalBlender& blender = *c.groupBlenders[group];
        // The blender is cleared only after its result has been fetched.
        blender.GetResult(progress, blended, true);
        blender.Clear();
    }
    else if (members.size() >= 2)
        throw TvkException(TranslateText("外部混合程序不可用"));
    else
        PlaceSingleLayer(c, members, workingType, blended);

    int part = 10;
    if (c.wantsHdrPlanes)
    {
        TvkMemBitmap& slot = (*c.hdrPlanes)[group];
        if (!hdrConversion)
            slot = blended;
        else
        {
            level.StepTo(++part * level.GetStep());
            TvkPhotometricTransform transform;
            transform.redMultiplier = transform.greenMultiplier = transform.blueMultiplier = factor;
            // A blend that is not linear float still has the response curve in its values, so the
            // curve is passed along with the exposure factor.
            if (!worksInFloat)
                transform.response = c.responseCurve;
            TvkMemBitmap plane;
            plane.SetPixelFormat(blended.GetPixelFormat().NumChannels(), vkpf32BitFloat);
            ConvertPlane(blended, plane, transform, progress);
            slot = plane;
        }
    }
    if (c.wantsLdrPlanes)
    {
        TvkMemBitmap& slot = (*c.ldrPlanes)[group];
        if (!ldrConversion)
            slot = blended;
        else
        {
            level.StepTo(++part * level.GetStep());
            TvkPhotometricTransform transform;
            // Linear float values must get the response curve back; other blends only change their
            // bit depth.
            if (worksInFloat)
                transform.inverseResponse = c.inverseResponseCurve;
            TvkMemBitmap plane;
            // The new plane takes over the slot's chunk size, since the assignment below replaces
            // the slot's bitmap.
            plane.SetSwapChunkSize(slot.GetSwapChunkSize());
            plane.SetPixelFormat(blended.GetPixelFormat().NumChannels(), static_cast<TvkPixelDataType>(c.ldrBitDepth));
            ConvertPlane(blended, plane, transform, progress);
            slot = plane;
        }
    }
}
