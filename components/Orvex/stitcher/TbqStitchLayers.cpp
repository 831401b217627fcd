// The warp stage of a stitch: every stitched source warped into its layer of the panorama on
// a pool of workers, each layer handed to its exposure group's blender at once.
#include "TbqStitchLayers.h"

#include "TbqJobTurns.h"
#include "TbqStitchLayer.h"
#include "TorxImage.h"
#include "TorxOutputFileTypes.h"
#include "TorxProject.h"
#include "TvkException.h"
#include "TvkFieldOfView.h"
#include "TvkPointMapping.h"
#include "TvkThreadPool.h"
#include "TvkTranslation.h"

#include <algorithm>
#include <cmath>

namespace
{
// What every job reads; built before the workers start and only read by them, apart from the
// result slots, of which job i writes slot i alone.
struct TbqStitchLayersContext
{
    bool warpThroughPanoTools = false;
    bool fastTransform = false;
    bool keepLayers = false;
    bool makeHdrLayers = false;
    bool honorExifOrientation = true;
    std::vector<TvkRect> imageRects;
    std::vector<TvkPixelDataType> workingTypes;
    std::vector<bool> linearFlags;
    std::vector<bool> floatFlags;
    TorxSourceBitmapQuery* bitmapCollection = nullptr;
    std::vector<int> stitchedImages;
    std::vector<TbqThreadSafeString> fileNames;
    std::vector<TvkWarpImageParams> imageDescriptions;
    std::vector<TvkPixelDataType> sourceTypes;
    TvkWarpImageParams panorama;
    int interpolatorKind = 0;
    TbqPanoramaToolsWarpOptions panoToolsOptions;
    std::vector<TvkPhotometricTransform> photometricTransforms;
    std::vector<TbqSmartPointer<TvkIncrementalBlender>> blenders;
    std::vector<double> blendWeights;
    std::vector<float> exposureFactors;
    std::vector<TvkMemBitmap>* ldrLayerSlots = nullptr;
    std::vector<TvkMemBitmap>* hdrLayerSlots = nullptr;
    std::vector<TbqSmartPointer<TvkICCProfile>> profiles;
    // Whether job i's layer shows its image anywhere; bytes, so that jobs write apart.
    std::vector<char> shown;
    // The layers reach their blenders in job order, whichever warp ends first.
    TbqJobTurns blendTurns;
    // A layer's merges wait for the layers before it, while the other workers may have nothing
    // left to warp: each pass of a layer's blend splits its rows over as many workers as warp.
    int blendThreads = 1;
    // Fewer images than workers leave workers idle: they render strips of the warps.
    int warpHelpers = 0;
};

class TbqStitcherThreadPool : public TvkSequentialThreadPool
{
public:
    explicit TbqStitcherThreadPool(TbqStitchLayersContext& context) : m_Context(context)
    {
        SetPoolName("StitcherThreadpool");
        SetJobCount(static_cast<int>(context.stitchedImages.size()));
    }

    void DoJob(const int& job, TvkMultiLevelProgress* progress) override
    {
        TvkMemBitmap ldrLayer;
        TvkMemBitmap hdrLayer;
        TbqSmartPointer<TvkICCProfile> profile;
        // The pool hands jobs out in order: every job before this one has started, and
        // passes its turns or fails.
        TbqJobTurn turn(m_Context.blendTurns, job, progress);
        TbqStitchLayerJob values = GatherJob(job);
        values.blendTurn = &turn;
        const bool shows = StitchLayer(progress, values, ldrLayer, hdrLayer, profile);
        turn.End();
        (*m_Context.ldrLayerSlots)[job] = ldrLayer;
        (*m_Context.hdrLayerSlots)[job] = hdrLayer;
        m_Context.profiles[job] = profile;
        m_Context.shown[job] = shows;
    }

    void GetStatusText(wxString& text, const std::vector<int>& runningJobs) override
    {
        std::vector<int> numbers;
        for (int job : runningJobs)
            numbers.push_back(job + 1);
        text = wxString::Format(TranslateText(wxString::FromUTF8("扭曲图像 %s (共 %d 个图像)")),
                                FormatIntegerList(numbers), GetJobCount());
    }

private:
    TbqStitchLayerJob GatherJob(int job) const
    {
        const TbqStitchLayersContext& c = m_Context;
        TbqStitchLayerJob values;
        values.imageIndex = c.stitchedImages[job];
        values.warpThroughPanoTools = c.warpThroughPanoTools;
        values.fastTransform = c.fastTransform;
        values.keepLayers = c.keepLayers;
        values.makeHdrLayers = c.makeHdrLayers;
        values.honorExifOrientation = c.honorExifOrientation;
        values.exposureFactor = c.exposureFactors[job];
        values.blendWeight = c.blendWeights[job];
        values.rect = c.imageRects[job];
        values.workingType = c.workingTypes[job];
        values.sourceType = c.sourceTypes[job];
        values.linear = c.linearFlags[job];
        values.worksInFloat = c.floatFlags[job];
        values.image = c.imageDescriptions[job];
        values.fileName = c.fileNames[job].Get();
        values.panorama = c.panorama;
        values.interpolatorKind = c.interpolatorKind;
        values.panoToolsOptions = c.panoToolsOptions;
        values.photometric = c.photometricTransforms[job];
        values.blender = c.blenders[job].Get();
        values.bitmapCollection = c.bitmapCollection;
        values.blendThreads = c.blendThreads;
        values.warpHelpers = c.warpHelpers;
        return values;
    }

    TbqStitchLayersContext& m_Context;
};

void ReadProjectValues(TorxProject& project, TbqStitchLayersContext& context)
{
    TbqReadLocker read(&project);
    for (int index : context.stitchedImages)
    {
        TVK_ASSERT(index >= 0 && index < project.GetImageCount());
        TorxImage& image = *project.images[index];
        context.fileNames.emplace_back(image.fileName.Get());
        image.GetWarpParams(context.imageDescriptions.emplace_back());
        context.sourceTypes.push_back(image.metadata.pixelFormat.DataType());
        context.linearFlags.push_back(image.IsLinear());
    }
    project.GetPanoramaGeometry(context.panorama, false);
    context.interpolatorKind = ToInterpolatorKind(project.outputSettings.interpolator);
}

// The profile every source that has one agrees on; none when two differ.
void MergeColourProfiles(const std::vector<TbqSmartPointer<TvkICCProfile>>& profiles, TvkICCProfile& merged)
{
    merged.Clear();
    bool conflict = false;
    for (const auto& profile : profiles)
    {
        if (!profile || !profile->HasData())
            continue;
        if (!merged.HasData())
            merged = *profile;
        else if (!merged.IsEqual(*profile))
            conflict = true;
    }
    if (conflict)
        merged.Clear();
}
}

bool StitchLayers(TvkMultiLevelProgress* progress, TorxProject& project, const std::vector<int>& stitchedImages,
                  bool keepLayers, bool makeHdrLayers, bool warpThroughPanoTools, bool fastTransform,
                  const std::vector<TvkRect>& imageRects, const std::vector<bool>& floatFlags,
                  const std::vector<TvkPixelDataType>& workingTypes,
                  const std::vector<TbqSmartPointer<TvkIncrementalBlender>>& blenders,
                  const std::vector<double>& blendWeights, TorxSourceBitmapQuery* bitmapCollection,
                  const TbqPanoramaToolsWarpOptions& panoToolsOptions, int threadCount,
                  const std::vector<float>& exposureFactors,
                  const std::vector<TvkPhotometricTransform>& photometricTransforms, bool honorExifOrientation,
                  std::vector<TvkMemBitmap>& ldrLayers, std::vector<TvkMemBitmap>& hdrLayers,
                  TvkICCProfile& colourProfile)
{
    TbqStitchLayersContext context;
    context.warpThroughPanoTools = warpThroughPanoTools;
    context.fastTransform = fastTransform;
    context.keepLayers = keepLayers;
    context.makeHdrLayers = makeHdrLayers;
    context.honorExifOrientation = honorExifOrientation;
    context.imageRects = imageRects;
    context.workingTypes = workingTypes;
    context.floatFlags = floatFlags;
    context.bitmapCollection = bitmapCollection;
    context.stitchedImages = stitchedImages;
    context.panoToolsOptions = panoToolsOptions;
    context.photometricTransforms = photometricTransforms;
    context.blenders = blenders;
    context.blendWeights = blendWeights;
    context.exposureFactors = exposureFactors;
    context.blendThreads = ResolveThreadCount(threadCount);
    ReadProjectValues(project, context);
    const std::size_t count = stitchedImages.size();
    context.warpHelpers = std::max(0, context.blendThreads - static_cast<int>(count));
    ldrLayers.clear();
    ldrLayers.resize(count);
    hdrLayers.clear();
    hdrLayers.resize(count);
    context.ldrLayerSlots = &ldrLayers;
    context.hdrLayerSlots = &hdrLayers;
    context.profiles.resize(count);
    context.shown.assign(count, false);
    TbqStitcherThreadPool pool(context);
    if (warpThroughPanoTools)
        pool.RunInCallingThread(progress);
    else
    {
        pool.SetThreadCount(threadCount);
        pool.Run(progress);
    }
    MergeColourProfiles(context.profiles, colourProfile);
    return std::any_of(context.shown.begin(), context.shown.end(), [](char shows) { return shows; });
}

double GetSourcePixelsPerOutputPixel(const TvkWarpImageParams& image, const TvkWarpImageParams& panorama)
{
    const double imageScale = ProjectionScale(image.projection, image.hfov, image.cropRight - image.cropLeft);
    if (imageScale == 0)
        return 0;
    const double panoramaWidth = panorama.cropRight - panorama.cropLeft;
    if (panorama.projection != vkwpRectilinear)
        return ProjectionScale(panorama.projection, panorama.hfov, panoramaWidth, panorama.compression1) /
               imageScale;
    // A rectilinear panorama stretches away from its axis: its scale is taken where the
    // image's centre lands.
    double x = 0;
    double y = 0;
    double longitude = 0;
    double latitude = 0;
    if (!MapPoint(image, panorama, (image.cropLeft + image.cropRight) / 2 + image.shiftD,
                  (image.cropTop + image.cropBottom) / 2 + image.shiftE, x, y) ||
        !PixelToAngles(panorama, x, y, longitude, latitude))
        return 0;
    const double offAxis = std::acos(std::cos(latitude) * std::cos(longitude));
    const double horizontal = ProjectionScale(vkwpRectilinear, panorama.hfov, panoramaWidth, 0, offAxis);
    const double vertical = ProjectionScaleVertical(vkwpRectilinear, panorama.hfov, panoramaWidth, 0, offAxis);
    return (horizontal + vertical) / 2 / imageScale;
}
