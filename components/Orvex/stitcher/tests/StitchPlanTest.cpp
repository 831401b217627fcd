// The decisions a stitch takes before any pixel: stages, exposure groups, working data types,
// blend weights, the all-float case, the progress split and the primary output name.
#include "ProjectTestSupport.h"
#include "StitchTestSupport.h"
#include "TbqStitchPlan.h"
#include "TorxProject.h"
#include "TorxProjectCodes.h"
#include "TvkException.h"
#include "TvkPhotometricTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
// The stage decisions that do not simply copy a project value.
struct DecisionCase
{
    const char* name;
    // Runs on a project built fresh for the row, so whatever it leaves alone keeps the project's
    // default, the blender included.
    std::function<void(TorxProject&)> setUp;
    bool needsHdrMerge;
    bool needsHdrBlended;
    bool needsBlending;
    // False for an outside blender and equally when nothing is blended at all, so it cannot be
    // read as "an outside blender is in use" without needsBlending.
    bool ownBlender;
    // True when layers are an output themselves, and also when an outside blender does the
    // blending: the Enblend row asks only for the blended panorama and still expects its layers
    // kept.
    bool keepLayers;
};

using stitchtest::SetHdrOutputs;

// Each row sets up one project and gives the five stage decisions DecideStitch must draw from it.
// The rows vary the layer mode, the HDR output flags, the HDR method and the blender, because the
// decisions depend on their combination and not on one setting alone.
TEST(StitchDecisions, FollowTheOutputsAndTheBlender)
{
    // The arguments of SetHdrOutputs after the project are the method (1 is fusion, 0 and 2
    // tone-map a merged panorama), then the wanted outputs: HDR layers, HDR blend planes, HDR
    // blended, the tone-mapped or fused result, LDR layers, LDR blend planes. HDR layers or planes
    // alone need the merge but not the blended HDR panorama, and fusion needs neither, even with
    // every HDR flag set.
    const std::vector<DecisionCase> cases = {
        {"HDR off, blended only", [](TorxProject& p) { p.outputLayerMode = 0; }, false, false, true, true, false},
        {"HDR off, layers only", [](TorxProject& p) { p.outputLayerMode = 1; }, false, false, false, false, true},
        {"HDR off, both", [](TorxProject& p) { p.outputLayerMode = 2; }, false, false, true, true, true},
        {"HDR off, blended by Enblend keeps its layers",
         [](TorxProject& p) {
             // Mode 0 asks for the blended panorama alone, 1 for layers alone and 2 for both.
             p.outputLayerMode = 0;
             p.blender = 1;
         },
         false, false, true, false, true},
        {"HDR off, layers only with Seamweave blends nothing",
         [](TorxProject& p) {
             // The chosen blender has no say when there is nothing to blend: the expected row
             // equals the one for layers only with the default blender.
             p.outputLayerMode = 1;
             p.blender = 2;
         },
         false, false, false, false, true},
        {"HDR off ignores the HDR flags",
         [](TorxProject& p) {
             // HDR is switched off after the call, so the output flags are still set when the
             // decisions are taken and only the layer mode may count.
             SetHdrOutputs(p, 0, true, true, true, true, true, true);
             p.hdrSettings.enabled = false;
             p.outputLayerMode = 0;
         },
         false, false, true, true, false},
        {"tone mapped", [](TorxProject& p) { SetHdrOutputs(p, 0, false, false, false, true, false, false); }, true, true, true,
         true, false},
        {"another method than fusion tone-maps the merged panorama",
         [](TorxProject& p) { SetHdrOutputs(p, 2, false, false, false, true, false, false); }, true, true, true, true, false},
        {"fused with every HDR flag set",
         [](TorxProject& p) { SetHdrOutputs(p, 1, true, true, true, true, false, false); }, false, false, true, true, false},
        {"fusion with nothing but LDR layers",
         [](TorxProject& p) { SetHdrOutputs(p, 1, true, true, true, false, true, false); }, false, false, false, false, true},
        {"HDR layers only", [](TorxProject& p) { SetHdrOutputs(p, 0, true, false, false, false, false, false); }, true, false,
         true, true, true},
        {"HDR blend planes only", [](TorxProject& p) { SetHdrOutputs(p, 0, false, true, false, false, false, false); }, true,
         false, true, true, false},
        {"HDR blended only", [](TorxProject& p) { SetHdrOutputs(p, 0, false, false, true, false, false, false); }, true, true,
         true, true, false},
        {"LDR blend planes only", [](TorxProject& p) { SetHdrOutputs(p, 0, false, false, false, false, false, true); }, false,
         false, true, true, false},
        {"LDR layers only", [](TorxProject& p) { SetHdrOutputs(p, 0, false, false, false, false, true, false); }, false, false,
         false, false, true},
        {"nothing wanted", [](TorxProject& p) { SetHdrOutputs(p, 0, false, false, false, false, false, false); }, false, false,
         false, false, false},
        {"tone mapped through Seamweave",
         [](TorxProject& p) {
             // Same outputs as the "tone mapped" row; changing the blender may alter only the last
             // two decisions, from own blender without layers to outside blender with layers.
             SetHdrOutputs(p, 0, false, false, false, true, false, false);
             p.blender = 2;
         },
         true, true, true, false, true},
    };
    for (const DecisionCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new project for each row keeps one row's settings from leaking into the next.
        TorxProject project(false);
        c.setUp(project);
        const TbqStitchDecisions d = DecideStitch(project);
        EXPECT_EQ(d.needsHdrMerge, c.needsHdrMerge);
        EXPECT_EQ(d.needsHdrBlended, c.needsHdrBlended);
        EXPECT_EQ(d.needsBlending, c.needsBlending);
        EXPECT_EQ(d.ownBlender, c.ownBlender);
        EXPECT_EQ(d.keepLayers, c.keepLayers);
    }
}

// Covers the decisions read more directly from the project: the warping route, whether the
// panorama closes on itself, and the two output depths.
TEST(StitchDecisions, ReadTheRouteTheCircleAndTheBitDepths)
{
    struct Case
    {
        int stitcher;
        double hfov;
        bool warpThroughPanoramaTools;
        bool fullCircle;
    };
    // The full circle starts just above 359.9 degrees: 359.91 counts as closed, 359.9 itself does
    // not. Stitcher 1 is the route through Panorama Tools, and 0 is the program's own warper.
    for (const Case& c : std::vector<Case>{{0, 360, false, true}, {1, 359.9, true, false}, {0, 359.91, false, true}})
    {
        SCOPED_TRACE(c.hfov);
        TorxProject project(false);
        project.stitcher = c.stitcher;
        project.outputSettings.hfov = c.hfov;
        // The LDR depth comes from the parameters of the chosen file type, so the type must be
        // TIFF for tiffParams.depth to matter.
        project.outputSettings.outputFileType = kOwnTypeTiff;
        project.outputSettings.tiffParams.depth = 1;
        // HDR file format 3 has to give depth 2, the code for float; in these tables 0 stands for
        // 8 bits and 1 for 16.
        project.hdrSettings.fileFormat = 3;
        const TbqStitchDecisions d = DecideStitch(project);
        EXPECT_EQ(d.warpThroughPanoramaTools, c.warpThroughPanoramaTools);
        EXPECT_EQ(d.fullCircle, c.fullCircle);
        EXPECT_EQ(d.ldrBitDepth, 1);
        EXPECT_EQ(d.hdrBitDepth, 2);
    }
}

// Stands for an image that reaches the output. The grouping cases need only a width and height
// above 0, so the exact size carries no meaning.
TvkRect Covered()
{
    return {0, 0, 10, 10};
}

// The entries of evs and rects run in parallel, one per image, and the member numbers in groups
// are indices into them.
struct GroupCase
{
    const char* name;
    bool hdr;
    std::vector<double> evs;
    std::vector<TvkRect> rects;
    std::vector<TbqExposureGroup> groups;
    double maximumEv;
};

// Groups are compared exactly, both their EV and the order of their members. The order matters to
// callers because images without a group later take the values of the first one.
TEST(ExposureGroups, SortByExactValueAndLeaveOutEmptyRectangles)
{
    // One zero side is enough to leave an image out, so the rectangles cover both sides zero, only
    // the width and only the height.
    const TvkRect none{5, 5, 0, 0};
    const TvkRect noWidth{0, 0, 0, 10};
    const TvkRect noHeight{0, 0, 10, 0};
    // In the second row, EVs 1, -1, 0, -1 become -1 with images 1 and 3, 0 with image 2, and 1
    // with image 0. With nothing covered, or no images, there is still one group, of EV 0 and
    // without members, so a first group exists in every row.
    const std::vector<GroupCase> cases = {
        {"a tiny difference opens a group", true, {0, 1e-7, 0}, {Covered(), Covered(), Covered()},
         {{0, {0, 2}}, {1e-7, {1}}}, 1e-7},
        {"ascending, ties in project order", true, {1, -1, 0, -1}, {Covered(), Covered(), Covered(), Covered()},
         {{-1, {1, 3}}, {0, {2}}, {1, {0}}}, 1},
        {"empty rectangles join no group", true, {2, 1, 0, 3}, {Covered(), noWidth, noHeight, none},
         {{2, {0}}}, 2},
        {"HDR off: one group of EV 0", false, {2, -1, 0}, {Covered(), Covered(), none}, {{0, {0, 1}}}, 0},
        {"nothing covered: one empty group", true, {1, 2}, {none, noWidth}, {{0, {}}}, 0},
        {"no images", true, {}, {}, {{0, {}}}, 0},
    };
    for (const GroupCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<TbqExposureGroup> groups = BuildExposureGroups(c.hdr, c.evs, c.rects);
        EXPECT_EQ(groups, c.groups);
        // The maximum is taken over the groups and not the images: in the row with empty
        // rectangles the image of EV 3 covers nothing, so the answer is 2.
        EXPECT_EQ(GetMaximumGroupEv(groups), c.maximumEv);
    }
}

TEST(ChannelGain, IsTheLargestOfRedGreenAndBlue)
{
    struct Case
    {
        // The first two entries are the two colour shifts and the last is the exposure. The third
        // takes no part: the 7 in the second row would otherwise decide the result.
        std::array<double, 4> image;
        // The same two colour shifts, then the exposure. Second row: exposure 1 + 0.5 = 1.5 and
        // shifts 0.5 and -0.25 give 2, 1.25 and, for green, 1.25, so the gain is 2. In the third
        // row two shifts of -1 raise green to 2, which is why green cannot be left out.
        std::array<double, 3> project;
        double gain;
    };
    // e = image exposure + project exposure, r and b likewise: red e + r, blue e + b, green e - r - b.
    const std::vector<Case> cases = {
        {{0, 0, 0, 0}, {0, 0, 0}, 0},
        {{0.5, -0.25, 7, 1}, {0, 0, 0.5}, 2},
        {{-1, -1, 0, 0}, {0, 0, 0}, 2},
        {{0, 0, 0, -1}, {0.25, 0.5, 0}, -0.5},
        {{0.25, 0, 0, 0}, {0, 1, -2}, -1},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(MaximumChannelGainEv(c.image, c.project), c.gain);
}

// One exposure group with the settings that choose its working data type. The expected values are,
// in order, the exposure factor, the working type, whether the group works in float, and whether
// its sources are linear float already.
struct WorkCase
{
    const char* name;
    double ev;
    std::vector<TbqGroupMember> members;
    bool hdrMerge;
    bool panoramaTools;
    bool vignetting;
    int ldrBitDepth;
    TbqWorkValues values;
};

// Without a merge, encoded sources work at the smaller of their depth and the output's; with one,
// they keep the depth of their deepest member whatever the output. A linear member makes the group
// work in float.
TEST(GroupWorkValues, FollowSourcesMergeAndOutputDepth)
{
    // A member is given as linear or encoded, its depth code, and its largest channel gain in EV.
    const TbqGroupMember plain8{false, 0, 0};
    const TbqGroupMember plain16{false, 1, 0};
    const TbqGroupMember linearFloat{true, 2, 0};
    const TbqGroupMember linear8{true, 0, 0};
    const TbqGroupMember brightened{false, 0, 0.5};
    const TbqGroupMember darkened{false, 0, -0.5};
    // For a merge with a linear 8-bit member, a gain above 0 or vignetting lifts the working type
    // from 1 to 2, but not when Panorama Tools warps. Gains below 0 lift nothing, and neither do
    // gains or vignetting when all members are encoded.
    const std::vector<WorkCase> cases = {
        {"8-bit to JPEG", 0, {plain8, plain8}, false, false, false, 0, {1, 0, false, false}},
        {"16-bit to JPEG", 0, {plain16}, false, false, false, 0, {1, 0, false, false}},
        {"16-bit to 16-bit TIFF", 0, {plain8, plain16}, false, false, false, 1, {1, 1, false, false}},
        {"16-bit to float TIFF", 0, {plain16}, false, false, false, 2, {1, 1, false, false}},
        {"a linear member without merge", 0, {plain8, linear8}, false, false, false, 0, {1, 1, true, false}},
        {"linear float without merge", 0, {linearFloat}, false, false, false, 2, {1, 1, true, false}},
        // Encoded sources are blended in their encoding, at their own depth, also for a merge,
        // which linearises the blended planes: blended in linear light the dark side of a
        // seam between differently exposed shots falls below 0 and is cut to black.
        {"merge of plain 8-bit", 0, {plain8}, true, false, false, 0, {1, 0, false, false}},
        {"merge of 16-bit to JPEG", 0, {plain8, plain16}, true, false, false, 0, {1, 1, false, false}},
        {"merge with a gain above 0", 0, {plain8, brightened}, true, false, false, 0, {1, 0, false, false}},
        {"merge with gains below 0", 0, {darkened}, true, false, false, 0, {1, 0, false, false}},
        {"merge with vignetting", 0, {plain16}, true, false, true, 0, {1, 1, false, false}},
        {"merge of a linear member with a gain above 0", 0, {linear8, brightened}, true, false, false, 0,
         {1, 2, true, false}},
        {"merge of a linear member with gains below 0", 0, {linear8, darkened}, true, false, false, 0,
         {1, 1, true, false}},
        {"merge of a linear member with a gain, warped by Panorama Tools", 0, {linear8, brightened}, true, true,
         false, 0, {1, 1, true, false}},
        {"merge of a linear member with vignetting", 0, {linear8}, true, false, true, 0, {1, 2, true, false}},
        {"merge of a linear member with vignetting, warped by Panorama Tools", 0, {linear8}, true, true, true, 0,
         {1, 1, true, false}},
        {"merge of float sources, warped by Panorama Tools", 0, {linearFloat}, true, true, false, 0,
         {1, 2, true, true}},
        {"merge of float and 8-bit sources", 0, {linearFloat, plain8}, true, false, false, 0, {1, 2, true, false}},
        {"factor of EV -1", -1, {plain8}, false, false, false, 0, {0.5f, 0, false, false}},
        {"factor of EV 2.5", 2.5, {plain8}, true, false, false, 0, {5.656854249f, 0, false, false}},
    };
    for (const WorkCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        TbqStitchDecisions decisions;
        decisions.needsHdrMerge = c.hdrMerge;
        decisions.warpThroughPanoramaTools = c.panoramaTools;
        decisions.ldrBitDepth = c.ldrBitDepth;
        const TbqWorkValues values = ComputeGroupWorkValues(c.ev, c.members, decisions, c.vignetting);
        // The factor is 2 to the power of the EV, as in 2^2.5 = 5.656854..., which has no exact
        // float, hence the comparison with a tolerance.
        EXPECT_FLOAT_EQ(values.exposureFactor, c.values.exposureFactor);
        EXPECT_EQ(values.workingType, c.values.workingType);
        EXPECT_EQ(values.worksInFloat, c.values.worksInFloat);
        EXPECT_EQ(values.sourcesLinearFloat, c.values.sourcesLinearFloat);
    }
}

// A response of two samples, 0 and 2 x mid, reads mid at a stored 0.5.
TorxCurvePtr ResponseWithMidGrey(float mid)
{
    TorxCurvePtr curve = NewSharedCurve();
    curve->Resize(2);
    curve->GetValues()[0] = 0.0f;
    // Interpolating halfway between 0 and this sample gives mid back. For the largest finite case,
    // 1e38, the doubled sample is 2e38, still below the float limit of about 3.4e38, so the curve
    // holds a finite value there.
    curve->GetValues()[1] = 2.0f * mid;
    return curve;
}

// The shift moves mid-grey to the display's where the curve gives it a usable radiance; a curve
// without a positive finite mid-grey moves nothing, and whatever the curve gives, a merge's
// group factors stay positive finite floats, also for the darkest and brightest of a wide
// bracket.
TEST(DisplayMidGreyEv, MovesMidGreyToTheDisplaysAndKeepsTheFactorsFinite)
{
    // The radiance the display gives a stored 0.5. The expected shift is log2(display / mid),
    // positive when the curve reads mid-grey darker than the display; for a curve with mid-grey at
    // 1 it is simply minus the gamma.
    const double display = std::pow(0.5, kDisplayGamma);
    struct ShiftCase
    {
        const char* name;
        TorxCurvePtr response;
        double shift; // NaN: any, as long as the factors stay finite
    };
    const double any = std::nan("");
    // A null curve counts as the identity, whose mid-grey is 0.5. The last two rows fix no value
    // because the plain ratio can leave the float range: 1e-42 is about 2^-139.5 while floats end
    // just below 2^128, and 1e38 is about 2^126 while normal floats start at 2^-126.
    const std::vector<ShiftCase> cases = {
        {"no curve: the identity", TorxCurvePtr(), std::log2(display / 0.5)},
        {"the display's own gamma", ResponseWithMidGrey(static_cast<float>(display)), 0.0},
        {"a steep curve", ResponseWithMidGrey(0.137f), std::log2(display / 0.137f)},
        {"mid-grey at 1", ResponseWithMidGrey(1.0f), std::log2(display)},
        {"mid-grey above 1", ResponseWithMidGrey(4.0f), std::log2(display / 4.0)},
        {"mid-grey at 0", ResponseWithMidGrey(0.0f), 0.0},
        {"mid-grey below 0", ResponseWithMidGrey(-0.25f), 0.0},
        {"mid-grey not a number", ResponseWithMidGrey(std::nanf("")), 0.0},
        {"mid-grey infinite", ResponseWithMidGrey(HUGE_VALF), 0.0},
        {"mid-grey a tiny positive", ResponseWithMidGrey(1e-42f), any},
        {"mid-grey near the largest float", ResponseWithMidGrey(1e38f), any},
    };
    TbqStitchDecisions decisions;
    decisions.needsHdrMerge = true;
    for (const ShiftCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const double shift = DisplayMidGreyEv(c.response);
        // An assertion and not an expectation, since the factors computed from a non-finite shift
        // below would mean nothing; a failure here ends the whole test, later rows included.
        ASSERT_TRUE(std::isfinite(shift)) << shift;
        if (!std::isnan(c.shift))
        {
            // The curve stores floats while the expected shift is computed in double, so exact
            // equality cannot be asked for.
            EXPECT_NEAR(shift, c.shift, 1e-5);
        }
        for (const double ev : {-4.0, 0.0, 4.0})
        {
            // The shift is added to the group's EV before the factor is formed, so a bracket of 4
            // EV either way has to fit on top of even an extreme shift.
            const float factor = ComputeGroupWorkValues(ev + shift, {{false, 0, 0}}, decisions, false).exposureFactor;
            // isnormal turns down zero, infinity and NaN, and subnormal values too, which have
            // already lost precision.
            EXPECT_TRUE(std::isnormal(factor)) << "EV " << ev << " + " << shift << ": factor " << factor;
        }
    }
}

// Images are looked up by their index in the groups' member lists. Those in no group, such as
// images with an empty rectangle, still need an entry and get the first group's.
TEST(GroupWorkValues, GoToEveryMemberAndTheFirstGroupsToTheRest)
{
    // Image 2 is in the dark group and images 0 and 3 are in the bright one; 1 and 4 of the five
    // images are in neither and so must come out dark.
    const std::vector<TbqExposureGroup> groups = {{-1, {2}}, {1, {0, 3}}};
    const TbqWorkValues dark{0.5f, 1, true, false};
    const TbqWorkValues bright{2.0f, 2, true, true};
    const std::vector<TbqWorkValues> images = AssignImageWorkValues(groups, {dark, bright}, 5);
    EXPECT_EQ(images, (std::vector<TbqWorkValues>{bright, dark, dark, bright, dark}));
}

TEST(BlendWeights, AreDividedByTheMostFrequentWeight)
{
    struct Case
    {
        std::vector<double> weights;
        std::vector<double> normalised;
    };
    // When two weights are equally frequent the smaller one divides: 100 and 50 both occur twice
    // in the third row, and 50 wins although 100 comes first. If the most frequent weight is 0 or
    // negative the list stays as it is, which also avoids a division by 0.
    const std::vector<Case> cases = {
        {{100, 100, 50}, {1, 1, 0.5}},
        {{50, 100}, {1, 2}},
        {{100, 50, 50, 100, 25}, {2, 1, 1, 2, 0.5}},
        {{0, 0, 100}, {0, 0, 100}},
        {{-5, -5, 3}, {-5, -5, 3}},
        {{200}, {1}},
        {{}, {}},
    };
    // Taken by value because NormaliseBlendWeights changes the list in place and the table is
    // const.
    for (Case c : cases)
    {
        NormaliseBlendWeights(c.weights);
        EXPECT_EQ(c.weights, c.normalised);
    }
}

// The first row meets every condition, and each row expecting false changes exactly one of them,
// so a failure points at the condition that was lost.
TEST(AllFloatCase, NeedsMergeWithoutLdrOutputsOwnWarperAndOwnOrNoBlender)
{
    struct Case
    {
        const char* name;
        bool merge;
        bool ldrLayers;
        bool ldrPlanes;
        bool panoramaTools;
        bool blending;
        // Counts only while something is blended: false is accepted in the "no blending" row and
        // refused in the "outside blender" row.
        bool ownBlender;
        bool allFloat;
    };
    const std::vector<Case> cases = {
        {"own blender", true, false, false, false, true, true, true},
        {"no blending", true, false, false, false, false, false, true},
        {"no merge", false, false, false, false, true, true, false},
        {"LDR layers", true, true, false, false, true, true, false},
        {"LDR planes", true, false, true, false, true, true, false},
        {"Panorama Tools warp", true, false, false, true, true, true, false},
        {"outside blender", true, false, false, false, true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TbqStitchDecisions d;
        d.needsHdrMerge = c.merge;
        d.warpThroughPanoramaTools = c.panoramaTools;
        d.needsBlending = c.blending;
        d.ownBlender = c.ownBlender;
        // Only the two LDR outputs are set here; the remaining flags keep their defaults.
        TorxStitchOutputFlags flags;
        flags.ldrLayers = c.ldrLayers;
        flags.ldrBlendPlanes = c.ldrPlanes;
        EXPECT_EQ(IsAllFloatCase(d, flags), c.allFloat);
    }
}

TEST(AllFloatCase, MovesTheExposureFactorIntoTheMultipliers)
{
    // The encoded group keeps its data and its factor, which its planes take after blending.
    const TbqWorkValues encoded{4.0f, 0, false, false};
    // Two linear groups and one encoded group, each with a different factor, so a factor that ends
    // up with the wrong image shows.
    std::vector<TbqWorkValues> groups = {{0.5f, 1, true, false}, {2.0f, 2, true, true}, encoded};
    // Images 0 and 1 hold the values of groups 1 and 0, crossed on purpose of the check: each
    // transform must take the factor of its own image's values, not that of the group at the same
    // position.
    std::vector<TbqWorkValues> images = {groups[1], groups[0], encoded};
    std::vector<TvkPhotometricTransform> transforms(3);
    transforms[0].redMultiplier = 1.5f;
    transforms[0].blueMultiplier = 0.25f;
    // Changes all three lists in place. Groups and images have to stay in step, because a factor
    // left in either would be applied a second time on top of the multipliers.
    ApplyAllFloatCase(groups, images, transforms);
    // Linear entries end with factor 1 and working type 2, float, while their last flag is kept as
    // it was.
    EXPECT_EQ(groups, (std::vector<TbqWorkValues>{{1, 2, true, false}, {1, 2, true, true}, encoded}));
    EXPECT_EQ(images, (std::vector<TbqWorkValues>{{1, 2, true, true}, {1, 2, true, false}, encoded}));
    // Image 2 has factor 4 but is encoded, so its multipliers must stay at 1.
    EXPECT_EQ(transforms[2].redMultiplier, 1.0f);
    EXPECT_EQ(transforms[2].greenMultiplier, 1.0f);
    EXPECT_EQ(transforms[2].blueMultiplier, 1.0f);
    // Image 0 has factor 2, which scales the multipliers already there and does not replace them:
    // 1.5 becomes 3, the default 1 becomes 2 and 0.25 becomes 0.5.
    EXPECT_EQ(transforms[0].redMultiplier, 3.0f);
    EXPECT_EQ(transforms[0].greenMultiplier, 2.0f);
    EXPECT_EQ(transforms[0].blueMultiplier, 0.5f);
    EXPECT_EQ(transforms[1].redMultiplier, 0.5f);
    EXPECT_EQ(transforms[1].greenMultiplier, 0.5f);
    EXPECT_EQ(transforms[1].blueMultiplier, 0.5f);
}

// Each stage that runs adds its share, and an end is the running sum divided by the total. A stage
// that does not run adds nothing, so its end repeats the one before. HDR off with the own blender:
// 60 + 5 + 10 = 75, so warping ends at 60 / 75 = 80 % and blending at 65 / 75.
TEST(StitchProgressSplit, SharesTheBarByStage)
{
    struct Case
    {
        const char* name;
        std::function<void(TorxProject&)> setUp;
        // warp, blend, merge, tone map, conversion ends.
        std::array<double, 5> ends;
    };
    // Shares: warp 60, blend 5 own / 30 outside, merge 3, tone map or fusion 3, 16-bit
    // conversion 1 + 0.5 + 0.2, writing 10.
    const std::vector<Case> cases = {
        {"HDR off, own blender", [](TorxProject& p) { p.outputLayerMode = 0; }, {80, 260.0 / 3, 260.0 / 3,
                                                                                  260.0 / 3, 260.0 / 3}},
        {"HDR off, Enblend",
         [](TorxProject& p) {
             // The shares 60, 30 and 10 add up to exactly 100 here, so the ends equal the plain
             // sums.
             p.outputLayerMode = 2;
             p.blender = 1;
         },
         {60, 90, 90, 90, 90}},
        {"HDR off, layers only", [](TorxProject& p) { p.outputLayerMode = 1; },
         {600.0 / 7, 600.0 / 7, 600.0 / 7, 600.0 / 7, 600.0 / 7}},
        {"fusion",
         [](TorxProject& p) { SetHdrOutputs(p, 1, true, true, true, true, false, false); },
         {6000.0 / 78, 6500.0 / 78, 6500.0 / 78, 6800.0 / 78, 6800.0 / 78}},
        {"tone mapped, 16-bit HDR TIFF of every kind",
         [](TorxProject& p) {
             // All stages run: 60 + 5 + 3 + 3 + 1.7 + 10 = 82.7, where 1.7 is the conversion of
             // all three kinds of HDR output.
             SetHdrOutputs(p, 0, true, true, true, true, false, false);
             p.hdrSettings.fileFormat = 0;
             p.hdrSettings.tiffParams.depth = 1;
         },
         {6000.0 / 82.7, 6500.0 / 82.7, 6800.0 / 82.7, 7100.0 / 82.7, 7270.0 / 82.7}},
        {"HDR blended only, 16-bit HDR TIFF, Seamweave",
         [](TorxProject& p) {
             // Only the blended HDR panorama is converted, which adds 0.2: 60 + 30 + 3 + 0.2 + 10
             // = 103.2. Nothing is tone-mapped, so that end repeats the merge's.
             SetHdrOutputs(p, 0, false, false, true, false, false, false);
             p.hdrSettings.fileFormat = 0;
             p.hdrSettings.tiffParams.depth = 1;
             p.blender = 2;
         },
         {6000.0 / 103.2, 9000.0 / 103.2, 9300.0 / 103.2, 9300.0 / 103.2, 9320.0 / 103.2}},
        {"HDR blend planes, float HDR: no conversion",
         [](TorxProject& p) { SetHdrOutputs(p, 0, false, true, false, false, false, false); },
         {80, 260.0 / 3, 260.0 / 3, 260.0 / 3, 260.0 / 3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TorxProject project(false);
        c.setUp(project);
        const TbqStitchDecisions d = DecideStitch(project);
        // The merge's share goes with the blended HDR panorama: the row with HDR blend planes
        // alone has needsHdrMerge set, yet its merge end equals its blend end.
        const TbqStitchProgressSplit split =
            ComputeStitchProgressSplit(d, GetStitchOutputFlags(project), project.hdrSettings.enabled);
        EXPECT_NEAR(split.warpEnd, c.ends[0], 1e-9);
        EXPECT_NEAR(split.blendEnd, c.ends[1], 1e-9);
        EXPECT_NEAR(split.mergeEnd, c.ends[2], 1e-9);
        EXPECT_NEAR(split.toneMapEnd, c.ends[3], 1e-9);
        EXPECT_NEAR(split.conversionEnd, c.ends[4], 1e-9);
        // Compared exactly, unlike the others, so that the bar finishes at 100 whatever the
        // rounding of the shares.
        EXPECT_EQ(split.writeEnd, 100);
    }
}

TEST(PrimaryOutputName, IsTheToneMappedFileWithHdrElseTheBlendedOne)
{
    struct Case
    {
        const char* name;
        std::function<void(TorxProject&)> setUp;
        const char* primary;
    };
    const std::vector<Case> cases = {
        {"HDR off", [](TorxProject& p) { p.outputSettings.outputFile = "/pano/out.jpg"; }, "/pano/out.jpg"},
        {"HDR off, relative to the project", [](TorxProject& p) { p.outputSettings.outputFile = "out.jpg"; },
         "/work/project/out.jpg"},
        {"HDR on, own LDR type",
         [](TorxProject& p) {
             // The name has no extension, so the expected ".tif" has to come from the LDR file
             // type set next.
             p.outputSettings.outputFile = "/pano/out";
             p.outputSettings.outputFileType = kOwnTypeTiff;
             SetHdrOutputs(p, 0, false, false, true, true, false, false);
         },
         "/pano/out.tif"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TorxProject project(false);
        c.setUp(project);
        // The second argument is the project file's path; a relative output name is resolved
        // against its folder, so out.jpg becomes /work/project/out.jpg, while absolute names
        // ignore it.
        EXPECT_EQ(GetPrimaryOutputName(project, "/work/project/p.orp"), wxString::FromUTF8(c.primary));
    }
}

TEST(PrimaryOutputName, EmptyIsRefusedWithTheMessageThatAsksForOne)
{
    try
    {
        CheckPrimaryOutputName("");
        // Reached only when no exception was thrown; without it a check that accepts the empty
        // name would pass unnoticed.
        FAIL() << "an empty name passed";
    }
    catch (const TvkException& e)
    {
        // The two literals join into one message, compared word for word, so a change to the
        // program's text has to be made here as well.
        EXPECT_EQ(e.GetMessage(), wxString::FromUTF8("这个结果不能被保存，因为没有定义输出文件名称。"
                                                     "请在创建全景图标签上选定一个目的文件名称。"));
    }
    EXPECT_NO_THROW(CheckPrimaryOutputName("/pano/out.jpg"));
}
}
