/*
 * Blends the warped layers of one exposure group into one panorama-size image and stores it in the
 * group's HDR slot, its LDR slot or both. DoJob picks the route: the group's own incremental
 * blender, an outside program for two or more layers, or plain placement for fewer. Each route
 * leaves its result in one local bitmap, which FillPlane then hands over or converts for each
 * wanted slot. Job numbers serve as group indices, so the context must be complete before the pool
 * is built.
 */
#include "TbqBlenderThreadPool.h"

#include "TbqBlendPlugin.h"
#include "TvkIncrementalBlender.h"
#include "TvkMultiLevelProgress.h"
#include "TvkPhotometricTransform.h"
#include "TvkProgressLoan.h"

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
    TvkMemBitmap& layer = (*context.ldrLayers)[members[0]];
    const TvkRect& rect = context.imageRects[members[0]];
    if (IsFullRect(rect, context.outputWidth, context.outputHeight))
    {
        blended = layer;
        return;
    }
    // A new size lays every row out as zeros: colour and alpha 0 outside the layer.
    blended.SetSizeAndFormat(context.outputWidth, context.outputHeight, layer.GetPixelFormat(), false);
    blended.PasteRect(layer, TvkRect{0, 0, layer.GetWidth(), layer.GetHeight()}, rect.x, rect.y, false);
}

// The members' layers blended by Enblend or Seamweave.
void BlendOutside(const TbqBlendJobContext& context, const std::vector<int>& members, TvkMultiLevelProgress* progress,
                  TvkMemBitmap& blended)
{
    TbqBlendPlugin plugin;
    plugin.fullSizeLayers = context.fullSizeLayers;
    plugin.seamweaveOptions = context.seamweaveOptions.Get();
    plugin.enblendOptions = context.enblendOptions.Get();
    plugin.seamweaveApp = context.seamweaveApp.Get();
    plugin.enblendApp = context.enblendApp.Get();
    plugin.progress = progress;
    plugin.showConsole = context.showConsole;
    std::vector<TvkMemBitmap*> layers;
    std::vector<TvkRect> rectangles;
    for (int member : members)
    {
        // Both lists grow in step because they are matched by index: for members {2, 5}, entry 1
        // of each belongs to stitched image 5.
        layers.push_back(&(*context.ldrLayers)[member]);
        rectangles.push_back(context.imageRects[member]);
    }
    plugin.BlendLayers(layers, &blended, context.blenderKind, context.fullCircle, rectangles, context.outputWidth,
                       context.outputHeight);
}

// The slot receives the blended image itself, or a copy of it in dataType corrected by transform.
void FillPlane(TvkMemBitmap& slot, TvkMemBitmap& blended, bool convert, TvkPixelDataType dataType,
               const TvkPhotometricTransform& transform, TvkMultiLevelProgress* progress)
{
    if (!convert)
    {
        slot = blended;
        return;
    }
    TvkMemBitmap plane;
    plane.SetSwapChunkSize(slot.GetSwapChunkSize());
    plane.SetPixelFormat(blended.GetPixelFormat().NumChannels(), dataType);
    // Declared after plane, so the loan ends before the bitmap it refers to is destroyed.
    TvkProgressLoan loan(plane, progress);
    plane.ApplyPhotometricCorrection(blended, true, transform);
    slot = plane;
}
}

TbqBlenderThreadPool::TbqBlenderThreadPool(const TbqBlendJobContext& context) : m_Context(context)
{
    SetPoolName("BlenderThreadPool");
    SetJobCount(static_cast<int>(context.groups.size()));
}

TbqBlenderThreadPool::~TbqBlenderThreadPool()
{
    // Has to happen in this destructor: once it has finished, the object is no longer of this
    // class and a worker still running could not call this DoJob.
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

    // The blend can serve as the HDR plane unchanged only if it is linear float at factor 1, and
    // as the LDR plane only if it is not linear and already has the output type. When both planes
    // are wanted, at least one is therefore converted: a 16-bit encoded blend with ldrBitDepth 1
    // fills the LDR slot as it is and is converted for HDR.
    const bool hdrConversion = c.wantsHdrPlanes && !(workingType == 2 && worksInFloat && factor == 1.0f);
    const bool ldrConversion = c.wantsLdrPlanes && !(workingType == c.ldrBitDepth && !worksInFloat);
    // The blend counts as 10 parts and each conversion as one, which gives 11 in that example.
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
        blender.GetResult(progress, blended, true, c.collapseThreads);
        blender.Clear();
    }
    else if (members.size() >= 2)
        BlendOutside(c, members, progress, blended);
    else
        PlaceSingleLayer(c, members, workingType, blended);

    int part = 10;
    if (c.wantsHdrPlanes)
    {
        if (hdrConversion)
            level.StepTo(++part * level.GetStep());
        // Linear light at the group's exposure.
        TvkPhotometricTransform transform;
        transform.redMultiplier = transform.greenMultiplier = transform.blueMultiplier = factor;
        // An encoded blend needs the response curve to become linear; a float one needs just the
        // factor.
        if (!worksInFloat)
            transform.response = c.responseCurve;
        FillPlane((*c.hdrPlanes)[group], blended, hdrConversion, vkpf32BitFloat, transform, progress);
    }
    if (c.wantsLdrPlanes)
    {
        if (ldrConversion)
            level.StepTo(++part * level.GetStep());
        // Encoded at the output bit depth.
        TvkPhotometricTransform transform;
        // An encoded blend gets neither curve nor factor here, as it is converted for its data
        // type alone, for example from 16 to 8 bits.
        if (worksInFloat)
            transform.inverseResponse = c.inverseResponseCurve;
        FillPlane((*c.ldrPlanes)[group], blended, ldrConversion, static_cast<TvkPixelDataType>(c.ldrBitDepth),
                  transform, progress);
    }
}
