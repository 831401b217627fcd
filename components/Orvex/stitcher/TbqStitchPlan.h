// The decisions a stitch takes before it touches a pixel: which stages run, how the stitched
// images fall into exposure groups, the data type each group works in, the blend weights and
// how the progress bar is shared between the stages.
#pragma once

#include "TorxCurve.h"
#include "TorxStitchOutputFlags.h"
#include "TvkRect.h"

#include <wx/string.h>

#include <array>
#include <vector>

class TorxProject;
struct TvkPhotometricTransform;

struct TbqStitchDecisions
{
    bool needsHdrMerge = false;
    // The merged HDR panorama itself is wanted, or tone mapping needs it.
    bool needsHdrBlended = false;
    bool needsBlending = false;
    bool ownBlender = false;
    bool warpThroughPanoramaTools = false;
    // The warped layers outlive the warp stage: written, or handed to an outside blender.
    bool keepLayers = false;
    bool fullCircle = false;
    // 0 8-bit, 1 16-bit, 2 float.
    int ldrBitDepth = 0;
    int hdrBitDepth = 0;

    bool operator==(const TbqStitchDecisions&) const = default;
};

// blender: 0 own, 1 Enblend, 2 Seamweave; stitcher: 1 warps through the Panorama Tools
// library. The flags are those of GetStitchOutputFlags, so with HDR off every HDR flag is
// already false and the layer mode speaks through the two LDR flags.
TbqStitchDecisions DecideStitch(const TorxStitchOutputFlags& flags, bool hdrEnabled, int blender, int stitcher,
                                double hfov, int ldrBitDepth, int hdrBitDepth);
// The same from the project, under its read lock.
TbqStitchDecisions DecideStitch(TorxProject& project);

// Stitched-image positions (not project indices) sharing one exposure value.
struct TbqExposureGroup
{
    double ev = 0;
    std::vector<int> members;

    bool operator==(const TbqExposureGroup&) const = default;
};

// With HDR on, the images with a non-empty rectangle sorted by exposure value (ties in their
// order), one group per distinct value compared exactly; otherwise, or when that leaves no
// group, one group of EV 0 holding every image with a non-empty rectangle. An image with an
// empty rectangle joins no group. evs and rects are indexed by stitched-image position.
std::vector<TbqExposureGroup> BuildExposureGroups(bool hdrEnabled, const std::vector<double>& evs,
                                                  const std::vector<TvkRect>& rects);
// The largest group value; 0 without groups.
double GetMaximumGroupEv(const std::vector<TbqExposureGroup>& groups);

// How a group (and each of its images) is processed.
struct TbqWorkValues
{
    // 2^EV.
    float exposureFactor = 1.0f;
    // 0 8-bit, 1 16-bit, 2 float.
    int workingType = 0;
    bool worksInFloat = false;
    // Every source is linear float data and the group works in float data: nothing to convert.
    bool sourcesLinearFloat = false;

    bool operator==(const TbqWorkValues&) const = default;
};

// What a group needs to know of one member image.
struct TbqGroupMember
{
    bool linear = false;
    // The recorded data type of the source: 0 8-bit, 1 16-bit, 2 float.
    int sourceType = 0;
    // The largest of the red, green and blue gains in EV (MaximumChannelGainEv).
    double maximumGainEv = 0;
};

// With e, r and b the image's exposure, red and blue plus the project's: the largest of
// e + r, e + b and e - r - b. imageParams in the order of "#-exposureparams", projectParams
// in that of "#-wbexposure".
double MaximumChannelGainEv(const std::array<double, 4>& imageParams, const std::array<double, 3>& projectParams);

TbqWorkValues ComputeGroupWorkValues(double ev, const std::vector<TbqGroupMember>& members,
                                     const TbqStitchDecisions& decisions, bool vignettingPresent);

// The gamma of the display that every tone mapping encodes for, the stitcher's and the
// tone-mapping dialog's preview and saved image alike: the merge's mid-grey shift reads it.
constexpr double kDisplayGamma = 2.2;

// The EV that a merge of shots linearised through the response adds to every exposure group's:
// the middle exposure's mid-grey (a stored 0.5) then gets the radiance that the display gamma
// shows as mid-grey, whatever curve linearised it, and the tone mapper, which encodes its
// output in that gamma, keeps the middle exposure's brightness. 0 where the response gives
// mid-grey no positive finite radiance; never more than 32 EV either way.
double DisplayMidGreyEv(const TorxCurvePtr& response);

// Each stitched image takes its group's values; an image in no group takes the first group's
// (it is not rendered).
std::vector<TbqWorkValues> AssignImageWorkValues(const std::vector<TbqExposureGroup>& groups,
                                                 const std::vector<TbqWorkValues>& groupValues, size_t imageCount);

// Each weight divided by the most frequent one (ties: the smallest; a most frequent weight of
// 0 or less counts as 1).
void NormaliseBlendWeights(std::vector<double>& weights);

// HDR merge without LDR layers or planes, warped by the own warper and blended, if at all, by
// the own blender: linear data can stay linear float from the warp on.
bool IsAllFloatCase(const TbqStitchDecisions& decisions, const TorxStitchOutputFlags& flags);
// Every group and image that works in float works in float data; each such image's exposure
// factor moves into its red, green and blue multipliers and becomes 1.
void ApplyAllFloatCase(std::vector<TbqWorkValues>& groupValues, std::vector<TbqWorkValues>& imageValues,
                       std::vector<TvkPhotometricTransform>& transforms);

// Where each stage of a stitch ends on the progress bar, in percent.
struct TbqStitchProgressSplit
{
    double warpEnd = 0;
    double blendEnd = 0;
    double mergeEnd = 0;
    double toneMapEnd = 0;
    double conversionEnd = 0;
    double writeEnd = 100;
};

TbqStitchProgressSplit ComputeStitchProgressSplit(const TbqStitchDecisions& decisions,
                                                  const TorxStitchOutputFlags& flags, bool hdrEnabled);

// The file a stitch names as its result: the tone-mapped panorama with HDR on, else the
// blended one, index 0, without trailing white space; empty when the project names none,
// also when the name it resolves to has no file name before its extension.
wxString GetPrimaryOutputName(TorxProject& project, const wxString& projectFile);
// Throws the message that asks for an output name when name is empty.
void CheckPrimaryOutputName(const wxString& name);

// Throws, naming its file, for the first stitched image (project indices) whose description
// the warper cannot render (CanWarpPicture): it would drop out of the panorama unseen.
void CheckStitchedImagesCanBeWarped(TorxProject& project, const std::vector<int>& stitched);
