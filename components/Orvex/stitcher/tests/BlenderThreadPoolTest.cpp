// The blend stage without outside programs: the own blender's result and the planes of outside
// blender groups of one member or none, with the HDR and LDR conversions each group needs.
#include "BitmapTestSupport.h"
#include "TbqBlenderThreadPool.h"
#include "TvkIncrementalBlender.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

using bitmaptest::PixelAt;
using bitmaptest::SamplesAt;

namespace
{
constexpr int kWidth = 40;
constexpr int kHeight = 20;

// An 8-bit RGBA layer of one colour, fully opaque.
TvkMemBitmap SolidLayer(int width, int height, float grey)
{
    TvkMemBitmap layer;
    layer.SetSizeAndFormat(width, height, 4, vkpf8BitInt, false);
    layer.FillRect(grey, grey, grey, 1.0f, 0, 0, width, height, true, true);
    return layer;
}

// One group per entry of members; the slots sized to the groups.
struct Stage
{
    std::vector<TvkMemBitmap> layers;
    std::vector<TvkMemBitmap> ldrPlanes;
    std::vector<TvkMemBitmap> hdrPlanes;
    TbqBlendJobContext context;

    Stage(int blenderKind, std::vector<std::vector<int>> members, std::vector<TvkRect> rects)
    {
        for (const TvkRect& rect : rects)
            layers.push_back(SolidLayer(rect.width, rect.height, 0.4f));
        context.groups = std::move(members);
        const std::size_t groups = context.groups.size();
        ldrPlanes.resize(groups);
        hdrPlanes.resize(groups);
        context.ldrLayers = &layers;
        context.ldrPlanes = &ldrPlanes;
        context.hdrPlanes = &hdrPlanes;
        context.imageRects = std::move(rects);
        context.groupWorkingTypes.assign(groups, 0);
        context.groupWorksInFloat.assign(groups, 0);
        context.groupExposureFactors.assign(groups, 1.0f);
        context.blenderKind = blenderKind;
        context.outputWidth = kWidth;
        context.outputHeight = kHeight;
        context.responseCurve = NewSharedCurve();
        context.inverseResponseCurve = NewSharedCurve();
        context.wantsLdrPlanes = true;
    }

    void Run(int threads)
    {
        TbqBlenderThreadPool pool(context);
        pool.SetThreadCount(threads);
        pool.Run(nullptr);
    }
};

std::vector<float> FloatPixel(TvkMemBitmap& bitmap, int x, int y)
{
    return SamplesAt<float>(bitmap, x, y);
}
}

TEST(BlenderThreadPool, AnOutsideBlenderGroupOfOneFullLayerIsHandedOnWithoutACopy)
{
    for (int blender : {1, 2})
    {
        Stage stage(blender, {{0}}, {{0, 0, kWidth, kHeight}});
        stage.Run(1);
        EXPECT_FALSE(stage.ldrPlanes[0] != stage.layers[0]) << "blender " << blender;
        EXPECT_TRUE(stage.hdrPlanes[0].IsEmpty());
    }
}

TEST(BlenderThreadPool, OutsideBlenderGroupsOfOneOrNoMemberBecomeTransparentPanoramasAroundTheirLayer)
{
    struct Case
    {
        const char* name;
        std::vector<std::vector<int>> members;
        std::vector<TvkRect> rects;
        // The covered pixel and an uncovered one; (-1, -1) for none.
        int insideX, insideY;
        int outsideX, outsideY;
    };
    const std::vector<Case> cases = {
        {"inner layer", {{0}}, {{5, 3, 10, 6}}, 5, 3, 4, 3},
        {"layer at the right edge", {{0}}, {{30, 0, 10, kHeight}}, 39, 19, 29, 19},
        {"no member", {{}}, {}, -1, -1, 0, 0},
        {"second group empty", {{0}, {}}, {{0, 0, kWidth, kHeight}}, 0, 0, -1, -1},
    };
    for (const Case& c : cases)
    {
        Stage stage(1, c.members, c.rects);
        stage.Run(2);
        TvkMemBitmap& plane = stage.ldrPlanes[0];
        ASSERT_EQ(plane.GetWidth(), kWidth) << c.name;
        ASSERT_EQ(plane.GetHeight(), kHeight) << c.name;
        EXPECT_EQ(plane.GetPixelFormat(), TvkPixelFormat(4, vkpf8BitInt)) << c.name;
        if (c.insideX >= 0)
        {
            EXPECT_EQ(PixelAt(plane, c.insideX, c.insideY), (std::vector<std::uint8_t>{102, 102, 102, 255})) << c.name;
        }
        if (c.outsideX >= 0)
        {
            EXPECT_EQ(PixelAt(plane, c.outsideX, c.outsideY), (std::vector<std::uint8_t>{0, 0, 0, 0})) << c.name;
        }
        for (std::size_t g = 1; g < stage.ldrPlanes.size(); ++g)
        {
            EXPECT_EQ(PixelAt(stage.ldrPlanes[g], 0, 0), (std::vector<std::uint8_t>{0, 0, 0, 0})) << c.name;
        }
    }
}

TEST(BlenderThreadPool, PlanesAreConvertedOnlyWhereTheGroupNeedsIt)
{
    struct Case
    {
        const char* name;
        int workingType;
        bool worksInFloat;
        float factor;
        int ldrBitDepth;
        bool wantsLdr;
        bool wantsHdr;
        // The HDR plane's red sample at a covered pixel; NaN when no HDR plane is made.
        float hdrRed;
        TvkPixelDataType ldrType;
    };
    const float none = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Case> cases = {
        // HDR off: the blended image is the LDR plane at the output depth, and no HDR plane.
        {"8-bit as LDR plane", 0, false, 1.0f, 0, true, false, none, vkpf8BitInt},
        {"8-bit to 16-bit output", 0, false, 1.0f, 1, true, false, none, vkpf16BitInt},
        // Fusion wants LDR planes only; tone mapping the HDR planes at the group's exposure.
        {"fusion", 0, false, 2.0f, 0, true, false, none, vkpf8BitInt},
        {"HDR plane of EV +1", 0, false, 2.0f, 0, false, true, 0.8f, vkpf8BitInt},
        {"HDR plane of EV -1", 0, false, 0.5f, 0, false, true, 0.2f, vkpf8BitInt},
    };
    for (const Case& c : cases)
    {
        Stage stage(1, {{0}}, {{0, 0, kWidth, kHeight}});
        stage.context.groupWorkingTypes = {c.workingType};
        stage.context.groupWorksInFloat = {static_cast<char>(c.worksInFloat)};
        stage.context.groupExposureFactors = {c.factor};
        stage.context.ldrBitDepth = c.ldrBitDepth;
        stage.context.wantsLdrPlanes = c.wantsLdr;
        stage.context.wantsHdrPlanes = c.wantsHdr;
        stage.Run(1);
        EXPECT_EQ(stage.ldrPlanes[0].IsEmpty(), !c.wantsLdr) << c.name;
        if (c.wantsLdr)
        {
            EXPECT_EQ(stage.ldrPlanes[0].GetPixelFormat().DataType(), c.ldrType) << c.name;
            EXPECT_EQ(stage.ldrPlanes[0] != stage.layers[0], c.ldrBitDepth != c.workingType) << c.name;
        }
        EXPECT_EQ(stage.hdrPlanes[0].IsEmpty(), !c.wantsHdr) << c.name;
        if (c.wantsHdr)
        {
            ASSERT_EQ(stage.hdrPlanes[0].GetPixelFormat(), TvkPixelFormat(4, vkpf32BitFloat)) << c.name;
            const std::vector<float> pixel = FloatPixel(stage.hdrPlanes[0], 7, 7);
            EXPECT_NEAR(pixel[0], c.hdrRed, 1e-6) << c.name;
            EXPECT_NEAR(pixel[3], 1.0f, 1e-6) << c.name;
        }
    }
}

TEST(BlenderThreadPool, TheOwnBlenderCollapsesEachGroupIntoItsPlaneAndFreesItsLevels)
{
    // Two groups of float layers in parallel: group 0 works in float with factor 1 (its
    // blended image is its HDR plane), group 1 at 8 bits with the same pixels.
    std::vector<std::unique_ptr<TvkIncrementalBlender>> blenders;
    Stage stage(0, {{0}, {1}}, {{0, 0, kWidth, kHeight}, {0, 0, kWidth, kHeight}});
    stage.context.groupWorkingTypes = {2, 0};
    stage.context.groupWorksInFloat = {1, 0};
    stage.context.wantsHdrPlanes = true;
    for (int g = 0; g < 2; ++g)
    {
        blenders.push_back(std::make_unique<TvkIncrementalBlender>());
        TvkIncrementalBlender& blender = *blenders.back();
        const auto type = static_cast<TvkPixelDataType>(stage.context.groupWorkingTypes[g]);
        blender.Setup(3, 0, type, kWidth, kHeight, true, false, {}, 1000, false, g == 0);
        TvkMemBitmap layer;
        layer.SetSizeAndFormat(kWidth, kHeight, 4, type, false);
        layer.FillRect(0.4f, 0.4f, 0.4f, 1.0f, 0, 0, kWidth, kHeight, true, true);
        TvkMemBitmap mask;
        mask.SetSizeAndFormat(kWidth, kHeight, 1, vkpf32BitFloat, false);
        mask.FillRect(1.0f, 1.0f, 1.0f, 1.0f, 0, 0, kWidth, kHeight, true, false);
        blender.AddBitmap(nullptr, layer, mask, false, 0, 0, 1.0, {});
        blender.FreeWorkBitmaps();
        stage.context.groupBlenders.push_back(&blender);
    }
    stage.Run(2);

    EXPECT_EQ(stage.hdrPlanes[0].GetPixelFormat(), TvkPixelFormat(4, vkpf32BitFloat));
    EXPECT_NEAR(FloatPixel(stage.hdrPlanes[0], 20, 10)[1], 0.4f, 1e-3);
    EXPECT_EQ(stage.ldrPlanes[0].GetPixelFormat(), TvkPixelFormat(4, vkpf8BitInt));
    EXPECT_NEAR(PixelAt(stage.ldrPlanes[0], 20, 10)[1], 102, 1);
    // Group 1 at 8 bits is its LDR plane as it stands; its HDR plane is the linear float copy.
    EXPECT_EQ(stage.ldrPlanes[1].GetPixelFormat(), TvkPixelFormat(4, vkpf8BitInt));
    EXPECT_NEAR(PixelAt(stage.ldrPlanes[1], 20, 10)[1], 102, 1);
    EXPECT_NEAR(FloatPixel(stage.hdrPlanes[1], 20, 10)[1], 0.4f, 3e-3);
    // Each job cleared its blender's levels: it can be set up again.
    for (const auto& blender : blenders)
    {
        EXPECT_EQ(MessageOf([&] { blender->Setup(3, 0, vkpf8BitInt, kWidth, kHeight, true, false, {}, 1000, false, false); }),
                  "");
    }
}
