// One job of the warp stage: a source image loaded, warped into its rectangle of the
// panorama, handed to its blender, and turned into the layers later stages write.
#include "TbqStitchLayer.h"

#include "TbqPanoToolsWarp.h"
#include "TbqStitchLayers.h"
#include "TorxPanoramaWrapInfo.h"
#include "TorxSourceBitmapQuery.h"
#include "TorxSourceImageLoading.h"
#include "TvkIncrementalBlender.h"
#include "TvkInterpolator.h"
#include "TvkMemBitmapImpl.h"
#include "TvkMultiLevelProgress.h"
#include "TvkProfiler.h"
#include "TvkProgressLoan.h"
#include "TvkRectPyramid.h"
#include "TvkRounding.h"
#include "TvkWarpDriver.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
// The sub-steps of one job, in the order they run; each weighs its share of the job's progress.
struct TbqLayerSteps
{
    double load = 0;
    double distanceMap = 0;
    double preCorrection = 0;
    double warp = 30;
    double maskWarp = 0;
    double blend = 0;
    double hdrLayer = 0;
    double reencode = 0;
};

class TbqLayerProgress
{
public:
    TbqLayerProgress(TvkMultiLevelProgress* progress, const TbqLayerSteps& steps)
        : m_Level(progress, 0),
          m_Total(steps.load + steps.distanceMap + steps.preCorrection + steps.warp + steps.maskWarp + steps.blend +
                  steps.hdrLayer + steps.reencode)
    {
    }
    // The sub-step now starting ends after weight more.
    void Begin(double weight)
    {
        m_Done += weight;
        m_Level.StepTo(m_Done * 100 / m_Total);
    }

private:
    TvkProgressLevelScope m_Level;
    double m_Total;
    double m_Done = 0;
};

bool SharesLdrLayer(const TbqStitchLayerJob& job)
{
    return job.workingType == vkpf32BitFloat && job.worksInFloat && job.exposureFactor == 1.0f;
}

// The job's correction as the warp applies it: linear data is not linearised again, and a
// layer worked in float stays linear.
TvkPhotometricTransform GetWarpCorrection(const TbqStitchLayerJob& job)
{
    TvkPhotometricTransform photometric = job.photometric;
    if (job.linear)
        photometric.response.Reset();
    if (job.worksInFloat)
        photometric.inverseResponse.Reset();
    return photometric;
}

TbqLayerSteps PlanSteps(const TbqStitchLayerJob& job, const TvkPhotometricTransform& photometric, bool cached)
{
    TbqLayerSteps steps;
    const bool blending = job.blender != nullptr;
    steps.load = cached ? 0 : 10;
    steps.preCorrection = job.warpThroughPanoTools && photometric.NeedsCorrection() ? 5 : 0;
    steps.maskWarp = job.warpThroughPanoTools && blending ? 10 : 0;
    steps.distanceMap = blending ? 5 : 0;
    steps.blend = blending ? 40 : 0;
    steps.hdrLayer = job.makeHdrLayers && !SharesLdrLayer(job) ? 10 : 0;
    steps.reencode = job.keepLayers && job.worksInFloat ? 8 : 0;
    return steps;
}

// The preview cache's copy, unless it was reduced to 8 bits from a 16-bit file that this
// job wants at full depth.
TvkMemBitmap GetCachedSource(const TbqStitchLayerJob& job)
{
    if (!job.bitmapCollection)
        return TvkMemBitmap();
    TvkMemBitmap cached = job.bitmapCollection->GetSourceBitmap(job.imageIndex);
    if (cached.IsEmpty())
        return TvkMemBitmap();
    if (cached.GetPixelFormat().DataType() == vkpf8BitInt && job.workingType != vkpf8BitInt &&
        job.sourceType == vkpf16BitInt)
        return TvkMemBitmap();
    return cached;
}

// The weight's warp job: the blend mask, nearest neighbour, no scaling.
TvkWarpJob MakeMaskJob(TvkRectPyramid& maskPyramid, TvkMemBitmap& mask, TvkMemBitmap& weight,
                       const TvkInterpolator& nearest)
{
    maskPyramid.SetBaseLevel(mask);
    TvkWarpJob job;
    job.sourcePyramid = &maskPyramid;
    job.destination = weight;
    job.interpolator = &nearest;
    job.samplingRadius = 1.0f;
    return job;
}

// The image and its mask in one pass, so the coordinates are computed once; idle cores render
// strips of it.
void WarpOwnRoute(TvkMultiLevelProgress* progress, const TbqStitchLayerJob& job, TvkMemBitmap& source,
                  const TvkWarpImageParams& image, const TvkWarpImageParams& subPanorama,
                  const TvkPhotometricTransform& photometric, double antiAliasLimit, TvkMemBitmap& ldrLayer,
                  TvkMemBitmap& mask, TvkMemBitmap& weight)
{
    const TvkProfilerScope section("WarpImage", __FILE__, __LINE__);
    TvkInterpolator imageInterpolator;
    imageInterpolator.SetKind(job.interpolatorKind,
                              job.linear && source.GetPixelFormat().DataType() == vkpf32BitFloat);
    const TvkInterpolator nearest;
    TvkRectPyramid sourcePyramid;
    sourcePyramid.SetBaseLevel(source);
    std::vector<TvkWarpJob> jobs(1);
    jobs[0].sourcePyramid = &sourcePyramid;
    jobs[0].destination = ldrLayer;
    jobs[0].interpolator = &imageInterpolator;
    jobs[0].samplingRadius = static_cast<float>(TvkInterpolator::GetRadius(job.interpolatorKind));
    jobs[0].photometric = photometric;
    jobs[0].antiAlias = true;
    jobs[0].antiAliasLimit = static_cast<float>(antiAliasLimit);
    TvkRectPyramid maskPyramid;
    if (job.blender)
        jobs.push_back(MakeMaskJob(maskPyramid, mask, weight, nearest));
    WarpImagesInBands(progress, subPanorama, image, job.fastTransform ? 8 : 1, job.warpHelpers, jobs);
}

// The library corrects nothing itself: the source is corrected first. Only the mask goes
// through the own warper.
void WarpPanoToolsRoute(TvkMultiLevelProgress* progress, const TbqStitchLayerJob& job, TbqLayerProgress& steps,
                        const TbqLayerSteps& weights, TvkMemBitmap& source, const TvkWarpImageParams& image,
                        const TvkWarpImageParams& subPanorama, const TvkPhotometricTransform& photometric,
                        TvkMemBitmap& ldrLayer, TvkMemBitmap& mask, TvkMemBitmap& weight)
{
    if (photometric.NeedsCorrection())
    {
        steps.Begin(weights.preCorrection);
        TvkMemBitmap corrected;
        TvkProgressLoan loan(corrected, progress);
        corrected.ApplyPhotometricCorrection(source, false, photometric);
        source = corrected;
    }
    steps.Begin(weights.warp);
    WarpImageWithPanoTools(source, ldrLayer, image, subPanorama, job.fastTransform, progress, job.panoToolsOptions);
    if (!job.blender)
        return;
    steps.Begin(weights.maskWarp);
    const TvkInterpolator nearest;
    TvkRectPyramid maskPyramid;
    WarpImage(progress, subPanorama, image, job.fastTransform ? 8 : 1, MakeMaskJob(maskPyramid, mask, weight, nearest));
}

// The warp leaves the alpha of every pixel that the image does not reach at 0.
bool ShowsAnyPixel(TvkMemBitmap& layer)
{
    const TvkPixelFormat format = layer.GetPixelFormat();
    const std::size_t pixelBytes = format.BytesPerPixel();
    std::vector<std::uint8_t> row(static_cast<std::size_t>(layer.GetWidth()) * pixelBytes);
    TvkBitmapAccess reading(layer, TvkBitmapAccess::Read);
    for (int y = 0; y < layer.GetHeight(); ++y)
    {
        layer.ReadLine(y, row.data());
        for (std::size_t offset = 0; offset < row.size(); offset += pixelBytes)
            if (NormalisedAlpha(row.data() + offset, format) > 0)
                return true;
    }
    return false;
}

// The HDR layer: float, linear, multiplied by the exposure factor.
void MakeHdrLayer(TvkMultiLevelProgress* progress, const TbqStitchLayerJob& job,
                  const TvkPhotometricTransform& photometric, TvkMemBitmap& ldrLayer, TvkMemBitmap& hdrLayer)
{
    if (SharesLdrLayer(job))
    {
        hdrLayer = ldrLayer;
        return;
    }
    TvkPhotometricTransform toLinear;
    if (!job.worksInFloat)
        toLinear.response = photometric.response;
    toLinear.redMultiplier = job.exposureFactor;
    toLinear.greenMultiplier = job.exposureFactor;
    toLinear.blueMultiplier = job.exposureFactor;
    hdrLayer.SetSizeAndFormat(0, 0, ldrLayer.GetPixelFormat().NumChannels(), vkpf32BitFloat, false);
    TvkProgressLoan loan(hdrLayer, progress);
    hdrLayer.ApplyPhotometricCorrection(ldrLayer, true, toLinear);
}

// A layer warped in float stays linear until here; the written layer gets the image's encoding.
// Into a new record: the HDR layer may share the warped pixels.
void EncodeKeptLayer(TvkMultiLevelProgress* progress, const TvkPhotometricTransform& encoding,
                     TvkMemBitmap& ldrLayer)
{
    TvkPhotometricTransform toEncoded;
    toEncoded.inverseResponse = encoding.inverseResponse;
    TvkMemBitmap encoded;
    TvkProgressLoan loan(encoded, progress);
    encoded.ApplyPhotometricCorrection(ldrLayer, false, toEncoded);
    ldrLayer = encoded;
}
}

bool StitchLayer(TvkMultiLevelProgress* progress, const TbqStitchLayerJob& job, TvkMemBitmap& ldrLayer,
                 TvkMemBitmap& hdrLayer, TbqSmartPointer<TvkICCProfile>& profile)
{
    const TvkProfilerScope section("StitchLayer()", __FILE__, __LINE__);
    // A side below 0 is as empty as one of 0; a bitmap cannot take it.
    ldrLayer.SetSizeAndFormat(std::max(job.rect.width, 0), std::max(job.rect.height, 0), 4, job.workingType, false);
    if (job.rect.IsEmpty())
        return false;
    const TvkWarpImageParams subPanorama = GetSubPanorama(job.panorama, job.rect);
    TvkMemBitmap source = GetCachedSource(job);
    const bool cached = !source.IsEmpty();
    const TvkPhotometricTransform photometric = GetWarpCorrection(job);
    const TbqLayerSteps weights = PlanSteps(job, photometric, cached);
    TbqLayerProgress steps(progress, weights);
    const double antiAliasLimit =
        job.image.projection == vkwpEquirectangular ? 2 * GetSourcePixelsPerOutputPixel(job.image, job.panorama) : -1;
    if (!cached)
    {
        steps.Begin(weights.load);
        TvkProgressLoan loan(source, progress);
        LoadSourceImage(job.fileName, source, job.workingType == vkpf8BitInt, job.honorExifOrientation);
    }
    // A cached source carries the profile it was loaded with, so the output does not depend
    // on what the preview happened to hold.
    if (source.GetRecord().m_ICCProfile.HasData())
        profile = TbqSmartPointer<TvkICCProfile>(new TvkICCProfile(source.GetRecord().m_ICCProfile));
    TvkWarpImageParams image = job.image;
    image.Rescale(source.GetWidth(), source.GetHeight());
    TvkMemBitmap weight;
    TvkMemBitmap mask;
    if (job.blender)
    {
        weight.SetSizeAndFormat(job.rect.width, job.rect.height, 1, vkpf32BitFloat, false);
        steps.Begin(weights.distanceMap);
        CreateBlendMask(progress, source, image, mask);
    }
    if (job.warpThroughPanoTools)
        WarpPanoToolsRoute(progress, job, steps, weights, source, image, subPanorama, photometric, ldrLayer, mask,
                           weight);
    else
    {
        steps.Begin(weights.warp);
        WarpOwnRoute(progress, job, source, image, subPanorama, photometric, antiAliasLimit, ldrLayer, mask, weight);
    }
    mask = TvkMemBitmap();
    source.MarkForEviction();
    source = TvkMemBitmap();
    // Before the blender may take the pixels.
    const bool shows = ShowsAnyPixel(ldrLayer);
    if (job.blender)
    {
        steps.Begin(weights.blend);
        const TvkProfilerScope adding("incrementalblender->AddBitmap()", __FILE__, __LINE__);
        job.blender->AddBitmap(progress, ldrLayer, weight, !job.makeHdrLayers && !job.keepLayers, job.rect.x, job.rect.y,
                               job.blendWeight, GetLayerWrapInfo(job.panorama, job.rect), job.blendTurn,
                               job.blendThreads);
    }
    if (job.makeHdrLayers)
    {
        steps.Begin(weights.hdrLayer);
        MakeHdrLayer(progress, job, photometric, ldrLayer, hdrLayer);
    }
    if (!job.keepLayers)
        ldrLayer = TvkMemBitmap();
    else if (job.worksInFloat)
    {
        steps.Begin(weights.reencode);
        EncodeKeptLayer(progress, job.photometric, ldrLayer);
    }
    return shows;
}

void CreateBlendMask(TvkMultiLevelProgress* progress, TvkMemBitmap& source, const TvkWarpImageParams& image,
                     TvkMemBitmap& mask)
{
    double centreX = 0;
    double centreY = 0;
    double radius = -1;
    if (image.projection == vkwpCircularFisheye)
    {
        centreX = (image.cropLeft + image.cropRight) / 2 + image.shiftD;
        centreY = (image.cropTop + image.cropBottom) / 2 + image.shiftE;
        radius = (image.cropRight - image.cropLeft) / 2;
    }
    TvkProgressLoan loan(source, progress);
    source.CreateDistanceMap(mask, false, centreX, centreY, radius);
}

TvkWarpImageParams GetSubPanorama(TvkWarpImageParams panorama, const TvkRect& rect)
{
    panorama.width = std::min(panorama.width, static_cast<double>(rect.x) + rect.width);
    panorama.height = std::min(panorama.height, static_cast<double>(rect.y) + rect.height);
    if (rect.x > 0)
    {
        panorama.cropLeft -= rect.x;
        panorama.cropRight -= rect.x;
        panorama.width -= rect.x;
    }
    if (rect.y > 0)
    {
        panorama.cropTop -= rect.y;
        panorama.cropBottom -= rect.y;
        panorama.height -= rect.y;
    }
    return panorama;
}

TvkPyramidProjectionParams GetLayerWrapInfo(const TvkWarpImageParams& panorama, const TvkRect& rect)
{
    // The whole panorama's wrap: the narrowed description always looks cropped, which would
    // lose the poles of a full sphere.
    TvkPyramidProjectionParams params;
    GetPanoramaWrapInfo(params, panorama, panorama.width, panorama.height);
    if (rect.y != 0)
        params.northpolewrap = false;
    if (static_cast<double>(rect.y) + rect.height != panorama.height)
        params.southpolewrap = false;
    params.rowoffset = rect.y - RoundToInt(panorama.cropTop);
    return params;
}
