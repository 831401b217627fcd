// The decisions a stitch takes before it touches a pixel: which stages run, how the stitched
// images fall into exposure groups, the data type each group works in, the blend weights and
// how the progress bar is shared between the stages.
#include "TbqStitchPlan.h"

#include "TbqPaths.h"
#include "TorxProject.h"
#include "TvkCurveLookup.h"
#include "TvkException.h"
#include "TvkPhotometricTransform.h"
#include "TvkTranslation.h"
#include "TvkWarpability.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

TbqStitchDecisions DecideStitch(const TorxStitchOutputFlags& flags, bool hdrEnabled, int blender, int stitcher,
                                double hfov, int ldrBitDepth, int hdrBitDepth)
{
    // Every method but fusion merges to HDR and tone-maps the merged panorama.
    const bool toneMapsMergedHdr = flags.toneMapped && flags.hdrMethod != 1;
    TbqStitchDecisions d;
    d.needsHdrMerge = hdrEnabled && (flags.hdrLayers || flags.hdrBlendPlanes || flags.hdrBlended || toneMapsMergedHdr);
    d.needsHdrBlended = flags.hdrBlended || toneMapsMergedHdr;
    d.needsBlending =
        flags.hdrLayers || flags.hdrBlendPlanes || flags.hdrBlended || flags.toneMapped || flags.ldrBlendPlanes;
    d.ownBlender = d.needsBlending && blender == 0;
    d.warpThroughPanoramaTools = stitcher == 1;
    d.keepLayers = flags.hdrLayers || flags.ldrLayers || (d.needsBlending && !d.ownBlender);
    d.fullCircle = hfov > 359.9;
    d.ldrBitDepth = ldrBitDepth;
    d.hdrBitDepth = hdrBitDepth;
    return d;
}

TbqStitchDecisions DecideStitch(TorxProject& project)
{
    TbqReadLocker read(&project);
    return DecideStitch(GetStitchOutputFlags(project), project.hdrSettings.enabled, project.blender, project.stitcher,
                        project.outputSettings.hfov, project.GetOutputBitDepth(), project.GetHdrOutputBitDepth());
}

std::vector<TbqExposureGroup> BuildExposureGroups(bool hdrEnabled, const std::vector<double>& evs,
                                                  const std::vector<TvkRect>& rects)
{
    std::vector<int> rendered;
    for (size_t i = 0; i < rects.size(); ++i)
        if (rects[i].width > 0 && rects[i].height > 0)
            rendered.push_back(static_cast<int>(i));
    std::vector<TbqExposureGroup> groups;
    if (hdrEnabled)
    {
        std::stable_sort(rendered.begin(), rendered.end(), [&](int a, int b) { return evs[a] < evs[b]; });
        for (const int position : rendered)
        {
            if (groups.empty() || groups.back().ev != evs[position])
                groups.push_back({evs[position], {}});
            groups.back().members.push_back(position);
        }
        if (!groups.empty())
            return groups;
    }
    groups.push_back({0.0, rendered});
    return groups;
}

double GetMaximumGroupEv(const std::vector<TbqExposureGroup>& groups)
{
    // Groups are sorted by their value.
    return groups.empty() ? 0.0 : groups.back().ev;
}

double MaximumChannelGainEv(const std::array<double, 4>& imageParams, const std::array<double, 3>& projectParams)
{
    const double e = imageParams[3] + projectParams[2];
    const double r = imageParams[0] + projectParams[0];
    const double b = imageParams[1] + projectParams[1];
    return std::max({e + r, e + b, e - r - b});
}

TbqWorkValues ComputeGroupWorkValues(double ev, const std::vector<TbqGroupMember>& members,
                                     const TbqStitchDecisions& decisions, bool vignettingPresent)
{
    bool anyLinear = false;
    bool allLinearFloat = true;
    int maximumSourceType = 0;
    double maximumGain = 0;
    for (const TbqGroupMember& member : members)
    {
        anyLinear = anyLinear || member.linear;
        allLinearFloat = allLinearFloat && member.linear && member.sourceType == 2;
        maximumSourceType = std::max(maximumSourceType, member.sourceType);
        maximumGain = std::max(maximumGain, member.maximumGainEv);
    }
    TbqWorkValues values;
    values.exposureFactor = static_cast<float>(std::exp2(ev));
    // Encoded sources are blended in their encoding, also for a merge, whose planes are
    // linearised after blending: blended in linear light, the dark side of a seam between
    // differently exposed shots falls below 0 and is cut to black.
    values.worksInFloat = anyLinear;
    if (values.worksInFloat && decisions.needsHdrMerge)
    {
        // Gains above 1 or a vignetting correction push values past full scale, which only
        // float keeps; the Panorama Tools warp cannot deliver float data.
        const bool overflows = (maximumGain > 0 || vignettingPresent) && !decisions.warpThroughPanoramaTools;
        values.workingType = maximumSourceType == 2 || overflows ? 2 : 1;
    }
    else if (values.worksInFloat)
        values.workingType = 1;
    else if (decisions.needsHdrMerge)
        // The merge keeps the sources' depth whatever the depth of the low dynamic range file.
        values.workingType = maximumSourceType;
    else
        values.workingType = std::min(maximumSourceType, decisions.ldrBitDepth);
    values.sourcesLinearFloat = allLinearFloat && values.workingType == 2;
    return values;
}

double DisplayMidGreyEv(const TorxCurvePtr& response)
{
    constexpr float kMidGrey = 0.5f;
    // Far beyond what any camera curve asks for; a project's curve that reads mid-grey as a
    // denormal or as nearly the largest float would otherwise make the groups' float factors
    // infinite or 0, and the merge NaN.
    constexpr double kLargestShift = 32;
    const TvkCurveView table = LookupTableOf(response);
    // A curve of fewer than two samples is the identity, as the merge reads it.
    const double radiance = table.count >= 2 ? LookUpCurve<false>(table, kMidGrey) : kMidGrey;
    if (!(radiance > 0) || !std::isfinite(radiance))
        return 0.0;
    return std::clamp(std::log2(std::pow(kMidGrey, kDisplayGamma) / radiance), -kLargestShift, kLargestShift);
}

std::vector<TbqWorkValues> AssignImageWorkValues(const std::vector<TbqExposureGroup>& groups,
                                                 const std::vector<TbqWorkValues>& groupValues, size_t imageCount)
{
    std::vector<TbqWorkValues> images(imageCount, groupValues.empty() ? TbqWorkValues() : groupValues.front());
    for (size_t g = 0; g < groups.size(); ++g)
        for (const int position : groups[g].members)
            images[position] = groupValues[g];
    return images;
}

void NormaliseBlendWeights(std::vector<double>& weights)
{
    std::map<double, int> counts;
    for (const double weight : weights)
        ++counts[weight];
    double mostFrequent = 1.0;
    int mostCount = 0;
    // Ascending keys with a strict comparison: a tie keeps the smallest weight.
    for (const auto& [weight, count] : counts)
        if (count > mostCount)
        {
            mostFrequent = weight;
            mostCount = count;
        }
    if (!(mostFrequent > 0))
        mostFrequent = 1.0;
    for (double& weight : weights)
        weight /= mostFrequent;
}

bool IsAllFloatCase(const TbqStitchDecisions& decisions, const TorxStitchOutputFlags& flags)
{
    return decisions.needsHdrMerge && !flags.ldrLayers && !flags.ldrBlendPlanes &&
           !decisions.warpThroughPanoramaTools && (!decisions.needsBlending || decisions.ownBlender);
}

void ApplyAllFloatCase(std::vector<TbqWorkValues>& groupValues, std::vector<TbqWorkValues>& imageValues,
                       std::vector<TvkPhotometricTransform>& transforms)
{
    // Encoded groups keep their data and factor: their planes are linearised after blending.
    for (TbqWorkValues& values : groupValues)
    {
        if (!values.worksInFloat)
            continue;
        values.workingType = 2;
        values.exposureFactor = 1.0f;
    }
    for (size_t i = 0; i < imageValues.size(); ++i)
    {
        TbqWorkValues& values = imageValues[i];
        if (!values.worksInFloat)
            continue;
        TvkPhotometricTransform& transform = transforms[i];
        transform.redMultiplier *= values.exposureFactor;
        transform.greenMultiplier *= values.exposureFactor;
        transform.blueMultiplier *= values.exposureFactor;
        values.workingType = 2;
        values.exposureFactor = 1.0f;
    }
}

TbqStitchProgressSplit ComputeStitchProgressSplit(const TbqStitchDecisions& decisions,
                                                  const TorxStitchOutputFlags& flags, bool hdrEnabled)
{
    const double warp = 60;
    const double blend = !decisions.needsBlending ? 0 : decisions.ownBlender ? 5 : 30;
    const double merge = hdrEnabled && decisions.needsHdrBlended ? 3 : 0;
    const double toneMap = hdrEnabled && flags.toneMapped ? 3 : 0;
    double conversion = 0;
    if (hdrEnabled && decisions.hdrBitDepth == 1)
        conversion = (flags.hdrLayers ? 1 : 0) + (flags.hdrBlendPlanes ? 0.5 : 0) + (flags.hdrBlended ? 0.2 : 0);
    const double write = 10;
    const double total = warp + blend + merge + toneMap + conversion + write;
    TbqStitchProgressSplit split;
    split.warpEnd = warp * 100 / total;
    split.blendEnd = (warp + blend) * 100 / total;
    split.mergeEnd = (warp + blend + merge) * 100 / total;
    split.toneMapEnd = (warp + blend + merge + toneMap) * 100 / total;
    split.conversionEnd = (warp + blend + merge + toneMap + conversion) * 100 / total;
    split.writeEnd = 100;
    return split;
}

wxString GetPrimaryOutputName(TorxProject& project, const wxString& projectFile)
{
    TbqReadLocker read(&project);
    const int kind = project.hdrSettings.enabled ? orxokToneMapped : orxokBlended;
    wxString name;
    wxString caption;
    project.GetOutputFiles(kind, 0, 0.0, name, caption, projectFile);
    name.Trim(true);
    // Without an output file and with an empty default file name the resolved name is the
    // folder followed by a bare extension ("/folder/." or "/folder/.jpg"): no file is named.
    if (RemoveFileExt(ExtractFileName(name)).empty())
        return wxString();
    return name;
}

void CheckPrimaryOutputName(const wxString& name)
{
    if (name.empty())
        throw TvkException(TranslateText(wxString::FromUTF8(
            "这个结果不能被保存，因为没有定义输出文件名称。请在创建全景图标签上选定一个目的文件名称。")));
}

void CheckStitchedImagesCanBeWarped(TorxProject& project, const std::vector<int>& stitched)
{
    TbqReadLocker read(&project);
    for (const int index : stitched)
    {
        TorxImage& image = *project.images[index];
        TvkWarpImageParams description;
        image.GetWarpParams(description);
        if (!CanWarpPicture(description))
            throw TvkException(wxString::Format(
                TranslateText(wxString::FromUTF8("图像不能被扭曲: %s\n请检查它的大小、视角、镜头、位移和修剪参数。")),
                image.fileName.Get()));
    }
}
