// The stitch of a whole project on the own route: a private copy of the project is warped
// layer by layer, blended per exposure group, merged, fused or tone-mapped and written.
#include "TbqStitcherSettings.h"

#include "TbqBlenderThreadPool.h"
#include "TbqFileSystem.h"
#include "TbqStitchLayers.h"
#include "TbqStitchOutputStages.h"
#include "TbqStitchPlan.h"
#include "TorxExposureInfo.h"
#include "TorxOutputSizeLimits.h"
#include "TorxPanoramaWrapInfo.h"
#include "TorxProject.h"
#include "TvkException.h"
#include "TvkMultiLevelProgress.h"
#include "TvkProfiler.h"
#include "TvkTranslation.h"
#include "TvkVirtualMemoryManagerV2.h"

#include <algorithm>
#include <memory>

namespace
{
// The file a stitch for viewing renders into; removed again unless the stitch succeeds, since
// only a successful stitch tells its caller the name.
class ViewerFileGuard
{
public:
    ~ViewerFileGuard()
    {
        if (!m_Name.empty())
            RemoveFileIfExists(m_Name);
    }
    void Watch(const wxString& name) { m_Name = name; }
    void Keep() { m_Name.clear(); }

private:
    wxString m_Name;
};

// The working data of one stitch, all of it released when the stitch ends either way.
struct StitchRun
{
    StitchRun(TbqStitcherSettings& settings, TorxProject& project) : settings(settings), project(project) {}

    void Plan();
    void SetUpOwnBlenders();
    void Warp(double end);
    void Blend(double end);
    void DropUnwrittenLayers();
    void FillOutputData(const wxString& projectFile, const TbqStitchProgressSplit& split);

    TbqStitcherSettings& settings;
    TorxProject& project;
    TorxStitchOutputFlags flags;
    bool hdrEnabled = false;
    TbqStitchDecisions decisions;
    std::vector<int> stitched;
    std::vector<TvkRect> rects;
    TorxCurvePtr inverseResponse;
    TorxCurvePtr response;
    TorxCurvePtr vignetting;
    std::vector<TbqExposureGroup> groups;
    std::vector<TbqWorkValues> groupValues;
    std::vector<TbqWorkValues> imageValues;
    std::vector<double> blendWeights;
    std::vector<TvkPhotometricTransform> transforms;
    std::vector<TbqSmartPointer<TvkIncrementalBlender>> groupBlenders;
    std::vector<TbqSmartPointer<TvkIncrementalBlender>> imageBlenders;
    // Layers, planes and results live here from the warp on.
    TbqStitchOutputData output;
};

std::vector<int> GetStitchedImages(TorxProject& project)
{
    std::vector<int> stitched;
    for (size_t i = 0; i < project.images.size(); ++i)
        if (project.images[i]->includeInStitch)
            stitched.push_back(static_cast<int>(i));
    return stitched;
}

// Steps from the rectangles to the photometric transforms: groups, working types, weights.
void StitchRun::Plan()
{
    project.GetImageBounds(stitched, rects);
    inverseResponse = project.GetInverseResponseCurve();
    response = project.GetResponseCurve();
    vignetting = project.GetVignettingTable();
    const bool vignettingPresent = vignetting && vignetting->GetValues() != nullptr;

    // Relative to the middle of the exposures, as the project statistics give them: merged
    // radiance is then the middle exposure's linear light, white near 1, which the tone mapper
    // reads (the camera's own values would scale it by the middle exposure's 1 / time, 250
    // for 1/250 s, and the default tone mapping would turn the panorama white).
    std::vector<double> projectEvs;
    project.GetImageExposureValues(projectEvs, true);
    std::vector<double> evs;
    for (const int index : stitched)
        evs.push_back(projectEvs[index]);
    groups = BuildExposureGroups(hdrEnabled, evs, rects);

    // Linear sources hold radiance already. Shots linearised through the camera curve are
    // merged on a scale moved from the middle exposure's so that its mid-grey gets the
    // display's: the tone mapping keeps its brightness under any curve, a new project's
    // default as well as a fitted one.
    const bool anyLinear =
        std::any_of(stitched.begin(), stitched.end(), [&](int index) { return project.images[index]->IsLinear(); });
    output.radianceEv = decisions.needsHdrMerge && !anyLinear ? DisplayMidGreyEv(response) : 0.0;
    for (const TbqExposureGroup& group : groups)
    {
        std::vector<TbqGroupMember> members;
        for (const int position : group.members)
        {
            TorxImage& image = *project.images[stitched[position]];
            members.push_back({image.IsLinear(), image.metadata.pixelFormat.DataType(),
                               MaximumChannelGainEv(image.exposureParams, project.wbExposure)});
        }
        groupValues.push_back(
            ComputeGroupWorkValues(group.ev + output.radianceEv, members, decisions, vignettingPresent));
    }
    imageValues = AssignImageWorkValues(groups, groupValues, stitched.size());

    for (const int index : stitched)
        blendWeights.push_back(project.images[index]->blendWeight);
    NormaliseBlendWeights(blendWeights);
    transforms.resize(stitched.size());
    for (size_t i = 0; i < stitched.size(); ++i)
        project.images[stitched[i]]->GetPhotometricCorrection(transforms[i], false);
    if (IsAllFloatCase(decisions, flags))
        ApplyAllFloatCase(groupValues, imageValues, transforms);
}

// One incremental blender per group, each image pointing at its group's.
void StitchRun::SetUpOwnBlenders()
{
    imageBlenders.resize(stitched.size());
    if (!decisions.ownBlender)
        return;
    int levels = 0;
    int extraLevels = 0;
    ComputeBlendLevels(project, project.outputWidth, levels, extraLevels);
    TvkPyramidProjectionParams wrap;
    GetProjectWrapInfo(wrap, project, project.outputWidth, project.outputHeight);
    for (size_t g = 0; g < groups.size(); ++g)
    {
        TbqSmartPointer<TvkIncrementalBlender> blender(new TvkIncrementalBlender);
        blender->Setup(levels, extraLevels, static_cast<TvkPixelDataType>(groupValues[g].workingType),
                       project.outputWidth, project.outputHeight, settings.firstNewBitmapFlag,
                       settings.secondNewBitmapFlag, wrap, 1000, false, groupValues[g].sourcesLinearFloat);
        groupBlenders.push_back(blender);
        for (const int position : groups[g].members)
            imageBlenders[position] = blender;
    }
}

void StitchRun::Warp(double end)
{
    TvkMultiLevelProgress* progress = settings.progress;
    if (progress)
    {
        progress->StepTo(end);
        progress->SetText(TranslateText(wxString::FromUTF8("扭曲图像...")));
    }
    std::vector<bool> floatFlags;
    std::vector<TvkPixelDataType> workingTypes;
    std::vector<float> factors;
    for (const TbqWorkValues& values : imageValues)
    {
        floatFlags.push_back(values.worksInFloat);
        workingTypes.push_back(static_cast<TvkPixelDataType>(values.workingType));
        factors.push_back(values.exposureFactor);
    }
    bool shown = false;
    {
        const TvkProfilerScope section("StitchLayers", __FILE__, __LINE__);
        shown = StitchLayers(progress, project, stitched, decisions.keepLayers, flags.hdrLayers,
                             decisions.warpThroughPanoramaTools, project.outputSettings.fastTransform, rects,
                             floatFlags, workingTypes, imageBlenders, blendWeights, settings.bitmapCollection,
                             settings.panoramaToolsWarp, settings.threadCount, factors, transforms,
                             project.honorExifOrientation, output.ldrLayers, output.hdrLayers, output.outputProfile);
    }
    for (const TbqSmartPointer<TvkIncrementalBlender>& blender : groupBlenders)
        blender->FreeWorkBitmaps();
    // Values that put every image beside the panorama, or the panorama nowhere, would
    // otherwise end in an empty panorama written as if the stitch had succeeded.
    if (!shown)
        throw TvkException(TranslateText(
            wxString::FromUTF8("没有图像落在全景图里。请检查图像的位置，以及全景图的视角和裁切。")));
}

wxString BlendStageText(int blender)
{
    switch (blender)
    {
    case 1:
        return TranslateText(wxString::FromUTF8("运行 Enblend..."));
    case 2:
        return TranslateText(wxString::FromUTF8("运行 Seamweave..."));
    default:
        return TranslateText(wxString::FromUTF8("混合..."));
    }
}

// One job per group turns its layers into the group's LDR and HDR planes.
void StitchRun::Blend(double end)
{
    if (!decisions.needsBlending)
        return;
    const TvkProfilerScope section("Blend", __FILE__, __LINE__);
    if (settings.progress)
    {
        settings.progress->StepTo(end);
        settings.progress->SetText(BlendStageText(project.blender));
    }
    TbqBlendJobContext context;
    for (size_t g = 0; g < groups.size(); ++g)
    {
        context.groups.push_back(groups[g].members);
        context.groupWorkingTypes.push_back(groupValues[g].workingType);
        context.groupWorksInFloat.push_back(groupValues[g].worksInFloat);
        context.groupExposureFactors.push_back(groupValues[g].exposureFactor);
    }
    for (const TbqSmartPointer<TvkIncrementalBlender>& blender : groupBlenders)
        context.groupBlenders.push_back(blender.Get());
    context.ldrLayers = &output.ldrLayers;
    context.imageRects = rects;
    context.blenderKind = project.blender;
    context.fullSizeLayers = settings.fullSizeLayers;
    context.seamweaveOptions.Set(settings.seamweaveOptions);
    context.enblendOptions.Set(settings.enblendOptions);
    context.seamweaveApp.Set(settings.seamweaveApp);
    context.enblendApp.Set(settings.enblendApp);
    // The outside blender's own temporary files go where the most room is; the process's
    // working folder stays as it is.
    if (!decisions.ownBlender)
        context.workingFolder.Set(TvkVirtualMemoryManagerV2::Global().GetBestSwapFolder(1000000000));
    context.fullCircle = decisions.fullCircle;
    context.outputWidth = project.outputWidth;
    context.outputHeight = project.outputHeight;
    context.ldrBitDepth = decisions.ldrBitDepth;
    context.inverseResponseCurve = inverseResponse;
    context.responseCurve = response;
    const bool fusion = flags.toneMapped && flags.hdrMethod == 1;
    context.wantsLdrPlanes = !hdrEnabled || flags.ldrBlendPlanes || fusion;
    context.wantsHdrPlanes = decisions.needsHdrBlended || flags.hdrBlendPlanes;
    context.showConsole = settings.showConsole;
    output.ldrPlanes.assign(groups.size(), TvkMemBitmap());
    output.hdrPlanes.assign(groups.size(), TvkMemBitmap());
    context.ldrPlanes = &output.ldrPlanes;
    context.hdrPlanes = &output.hdrPlanes;
    // A pool thread more than the groups would only be started and ended: the collapses' rows
    // go to the row workers.
    const int threads = ResolveThreadCount(settings.threadCount);
    const int groupCount = static_cast<int>(groups.size());
    context.collapseThreads = std::max(threads / std::max(groupCount, 1), 1);
    TbqBlenderThreadPool pool(context);
    pool.SetThreadCount(decisions.ownBlender ? std::clamp(groupCount, 1, threads) : 1);
    pool.Run(settings.progress);
    imageBlenders.clear();
    groupBlenders.clear();
}

void StitchRun::DropUnwrittenLayers()
{
    if (flags.hdrLayers || flags.ldrLayers)
        return;
    for (TvkMemBitmap& layer : output.ldrLayers)
        layer = TvkMemBitmap();
    for (TvkMemBitmap& layer : output.hdrLayers)
        layer = TvkMemBitmap();
}

void StitchRun::FillOutputData(const wxString& projectFile, const TbqStitchProgressSplit& split)
{
    output.project = &project;
    output.projectFile = projectFile;
    output.settings = &settings;
    output.flags = flags;
    output.hdrEnabled = hdrEnabled;
    output.blendingDone = decisions.needsBlending;
    output.ldrBitDepth = decisions.ldrBitDepth;
    output.hdrBitDepth = decisions.hdrBitDepth;
    output.stitchedImages = stitched;
    output.imageRects = rects;
    for (const TbqExposureGroup& group : groups)
    {
        output.groups.push_back(group.members);
        output.groupExposureValues.push_back(group.ev);
    }
    output.mergeProgressEnd = split.mergeEnd;
    output.toneMapProgressEnd = split.toneMapEnd;
    output.conversionProgressEnd = split.conversionEnd;
}
}

wxString TbqStitcherSettings::StitchProject(TorxProject& project, const wxString& projectFile, bool forViewer,
                                            TvkMemBitmap* hdrResultOut, std::vector<TvkMemBitmap>* planesOut)
{
    const TvkProfilerScope section("StitchProject", __FILE__, __LINE__);
    firstNewBitmapFlag = true;
    secondNewBitmapFlag = false;
    writtenFiles.clear();

    TorxProject working(false);
    ViewerFileGuard viewerFile;
    if (forViewer)
    {
        bool movie = false;
        {
            TbqReadLocker read(&project);
            movie = quickTimeViewer && project.outputSettings.projection == 2;
        }
        const std::unique_ptr<TorxProject> copy = TorxProject::CreateTemporaryCopy(project, movie);
        viewerFile.Watch(copy->outputSettings.outputFile);
        working = *copy;
    }
    else
        working = project;
    UpdateExposureValues(working);
    TbqReadLocker read(&working);
    CheckOutputSizeLimits(working);

    const wxString primary = GetPrimaryOutputName(working, projectFile);
    panoramaToolsWarp.gamma = working.outputSettings.gamma;
    panoramaToolsWarp.interpolator = working.outputSettings.panoramaToolsInterpolator;

    StitchRun run(*this, working);
    run.stitched = GetStitchedImages(working);
    run.hdrEnabled = working.hdrSettings.enabled;
    run.flags = GetStitchOutputFlags(working);
    run.decisions = DecideStitch(working);

    const TbqStitchProgressSplit split = ComputeStitchProgressSplit(run.decisions, run.flags, run.hdrEnabled);
    TvkProgressLevelScope level(progress, 1);
    CheckPrimaryOutputName(primary);
    CheckStitchedImagesCanBeWarped(working, run.stitched);

    run.Plan();
    run.SetUpOwnBlenders();
    run.Warp(split.warpEnd);
    run.Blend(split.blendEnd);
    run.DropUnwrittenLayers();
    run.FillOutputData(projectFile, split);
    run.output.hdrResultTaken = hdrResultOut != nullptr;
    run.output.planesTaken = planesOut != nullptr;
    MergeFuseAndToneMap(run.output);
    WriteOutputFiles(run.output);
    writtenFiles = run.output.writtenFiles;
    if (hdrResultOut)
        *hdrResultOut = run.output.hdrResult;
    if (planesOut)
    {
        *planesOut = run.output.ldrPlanes;
        run.output.ldrPlanes.clear();
    }
    viewerFile.Keep();
    return primary;
}
