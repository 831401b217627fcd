// The incremental blender: set-up and its refusals, level geometry, what a layer changes,
// the log domain, cancellation and failing swap files.
#include "LineConversionSupport.h"
#include "PyramidTestSupport.h"
#include "TvkIncrementalBlender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

namespace
{
using namespace bitmaptest;
using namespace pyramidtest;

// One-channel float mask with the same weight of 1 at all pixels, so a layer blended with it is
// neither faded nor favoured from place to place.
TvkMemBitmap UnitMask(int width, int height)
{
    return FloatImage(width, height, 1, [](int, int, int) { return 1.0f; });
}

// Fixes the pixel format to 32-bit float and the remaining switches to off or 0, so tests vary
// just the level count, level offset, size and projection. The parameters default to a plain
// projection without a full turn.
void SetUpFloat(TvkIncrementalBlender& blender, int levels, int offset, int width, int height,
                const TvkPyramidProjectionParams& params = {})
{
    blender.Setup(levels, offset, vkpf32BitFloat, width, height, false, false, params, 0, false, false);
}

// No bracket open and nothing mapped in the layer, its mask or any level of the blender.
void ExpectBlenderIdle(const TvkIncrementalBlender& blender, const TvkMemBitmap& layer, const TvkMemBitmap& mask)
{
    ExpectIdle(layer);
    ExpectIdle(mask);
    // After the levels have been released, these lists may be empty and the loops then check
    // nothing, so callers that want the levels covered must call this while the blender still
    // holds them.
    for (const TvkMemBitmap& level : blender.GetPyramid().Laplacians)
        ExpectIdle(level);
    for (const TvkMemBitmap& weight : blender.GetWeightLevels())
        ExpectIdle(weight);
}

TEST(IncrementalBlender, LevelsAreTiledByTheHundredColumnRuleButTheCoarsest)
{
    // 100999 columns hold 100 whole tiles of 1000 and keep that tile width. 101000 columns would
    // hold 101, so the tile grows to 101000 / 100 = 1010.
    EXPECT_EQ(TvkIncrementalBlender::LevelTileWidth(100999, 1000), 1000);
    EXPECT_EQ(TvkIncrementalBlender::LevelTileWidth(101000, 1000), 1010);
    EXPECT_EQ(TvkIncrementalBlender::LevelTileWidth(3000, 1000), 1000);
    TvkIncrementalBlender blender;
    // Two levels on top of the full-size one give three Laplacians. The width of 2500 exceeds the
    // 1000-column tile, which makes the finest level worth tiling.
    SetUpFloat(blender, 2, 0, 2500, 20);
    TvkMemBitmap result;
    result.SetSizeAndFormat(0, 0, 4, vkpf32BitFloat, false);
    // Passing false as the last argument keeps the levels alive after the collapse. The checks
    // below read the pyramid and the weight levels, which a releasing call would have emptied.
    blender.GetResult(nullptr, result, false);
    const TvkGaussianPyramid& pyramid = blender.GetPyramid();
    ASSERT_EQ(pyramid.Laplacians.size(), 3u);
    EXPECT_TRUE(pyramid.Laplacians[0].IsTiled());
    EXPECT_EQ(pyramid.Laplacians[0].GetActualTileWidth(), 1000);
    EXPECT_TRUE(blender.GetWeightLevels()[0].IsTiled());
    EXPECT_FALSE(pyramid.Laplacians[2].IsTiled());
    EXPECT_EQ(result.GetWidth(), 2500);
    const std::vector<float> samples = FloatSamples(result);
    // Samples are interleaved by four, so starting at 3 and stepping by 4 visits the alpha channel
    // alone.
    for (std::size_t i = 3; i < samples.size(); i += 4)
        ASSERT_EQ(samples[i], 0.0f) << "nothing was added, so nothing is opaque: pixel " << i / 4;
}

TEST(IncrementalBlender, RefusalsLeaveTheBlenderAsItWas)
{
    // One blender goes through the whole sequence on purpose: each refusal must leave it in a
    // state where the next step still gives its own answer, and the last AddBitmap must succeed.
    TvkIncrementalBlender blender;
    TvkMemBitmap layer = SmoothImage(10, 8), mask = UnitMask(10, 8), shortMask = UnitMask(10, 7),
                 narrowMask = UnitMask(9, 8);
    // The blender is set up below with default parameters. These two variants differ from them in
    // one field apiece, so each can trip one comparison and no other.
    TvkPyramidProjectionParams params, turn, stretched;
    turn.full360width = 40;
    stretched.horzstretchmode = vkhsCylindrical;
    // Adding before Setup is refused with a message of its own, checked before any mask or
    // projection condition can be reported.
    EXPECT_EQ(MessageOf([&] { blender.AddBitmap(nullptr, layer, mask, false, 0, 0, 1.0, params); }),
              "首先设置数字等级!");
    SetUpFloat(blender, 2, 0, 40, 30);
    // Each row breaks a single precondition and leaves the others intact, so the expression found
    // in the message identifies the check that fired.
    const struct
    {
        TvkMemBitmap* mask;
        TvkPyramidProjectionParams* params;
        const char* expression;
    } cases[] = {
        {&narrowMask, &params, "width == maskbmp->GetWidth()"},
        {&shortMask, &params, "height == maskbmp->GetHeight()"},
        {&mask, &turn, "m_BlendedProjectionParams.full360width == projectionparams.full360width"},
        {&mask, &stretched, "m_BlendedProjectionParams.horzstretchmode == projectionparams.horzstretchmode"},
    };
    // The message is searched for the failed expression instead of compared whole, because it
    // carries further text around it.
    for (const auto& c : cases)
        EXPECT_NE(MessageOf([&] { blender.AddBitmap(nullptr, layer, *c.mask, false, 0, 0, 1.0, *c.params); })
                      .find(c.expression),
                  std::string::npos)
            << c.expression;
    // A second Setup is refused even with identical arguments; Clear has to come first.
    EXPECT_EQ(MessageOf([&] { SetUpFloat(blender, 2, 0, 40, 30); }), "已初始化");
    // Dropping the work bitmaps leaves the weight levels out of step with the Laplacians. From
    // here on AddBitmap must refuse, since it needs a weight level for each Laplacian.
    blender.FreeWorkBitmaps();
    EXPECT_NE(MessageOf([&] { blender.AddBitmap(nullptr, layer, mask, false, 0, 0, 1.0, params); })
                  .find("m_WeightLevels.size() == m_Pyramid.Laplacians.size()"),
              std::string::npos);
    // Clear returns the blender to its state before Setup, so setting up and adding both go
    // through with an empty message.
    blender.Clear();
    EXPECT_EQ(MessageOf([&] { SetUpFloat(blender, 2, 0, 40, 30); }), "");
    EXPECT_EQ(MessageOf([&] { blender.AddBitmap(nullptr, layer, mask, false, 0, 0, 1.0, params); }), "");
    // The refused calls and the successful one alike must have left no mapping open in the
    // caller's bitmaps.
    ExpectIdle(layer);
    ExpectIdle(mask);
}

// A panorama without pixels crashed the collapse on a pool thread: the blender refuses it
// when it is set up, whoever sets it up, and then takes a panorama that has pixels.
TEST(IncrementalBlender, APanoramaWithoutPixelsIsRefusedAtItsSetUp)
{
    // A negative dimension takes precedence over a zero one: -1 x 0 is reported as negative, not
    // as zero.
    const struct
    {
        int width, height;
        const char* message;
    } cases[] = {
        {0, 1200, "位图尺寸不能为零!"},  {1200, 0, "位图尺寸不能为零!"},   {0, 0, "位图尺寸不能为零!"},
        {-100, 1200, "位图尺寸不能为负数!"}, {1200, -1, "位图尺寸不能为负数!"}, {-1, 0, "位图尺寸不能为负数!"},
    };
    for (const auto& c : cases)
    {
        TvkIncrementalBlender blender;
        TvkMemBitmap result = EmptyBitmap(TvkPixelFormat(4, vkpf32BitFloat));
        // Setup and GetResult share one lambda, so if Setup let the size through, the collapse
        // would run and the message would no longer be the expected one.
        EXPECT_EQ(MessageOf([&] {
                      SetUpFloat(blender, 5, 0, c.width, c.height);
                      blender.GetResult(nullptr, result, true, 4);
                  }),
                  c.message)
            << c.width << " x " << c.height;
        // There is no Clear in between. A refused Setup must leave the blender uninitialised,
        // otherwise this call would fail as a repeated set-up.
        SetUpFloat(blender, 2, 0, 40, 30);
        blender.GetResult(nullptr, result, true, 4);
        EXPECT_EQ(result.GetWidth(), 40) << c.width << " x " << c.height;
    }
}

TEST(IncrementalBlender, ALayerCoveringThePanoramaComesBackAsItWas)
{
    // The same picture must come back with and without a level offset. The layer matches the
    // panorama exactly and has full weight, so splitting it into levels and collapsing them should
    // cancel out to within rounding.
    for (int offset : {0, 2})
    {
        TvkIncrementalBlender blender;
        SetUpFloat(blender, 3, offset, 64, 48);
        TvkMemBitmap layer = SmoothImage(64, 48);
        TvkMemBitmap mask = UnitMask(64, 48);
        blender.AddBitmap(nullptr, layer, mask, false, 0, 0, 1.0, {});
        TvkMemBitmap result;
        result.SetSizeAndFormat(0, 0, 4, vkpf32BitFloat, false);
        blender.GetResult(nullptr, result, true);
        const std::vector<float> want = FloatSamples(layer);
        const std::vector<float> got = FloatSamples(result);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            ASSERT_NEAR(got[i], want[i], 1e-5) << "offset " << offset << " sample " << i;
        EXPECT_TRUE(blender.GetPyramid().Laplacians.empty()) << "the levels were released";
    }
}

TEST(IncrementalBlender, EmptyAndOutlyingLayersChangeNothing)
{
    // Both runs differ in the added layers alone, which lets the untouched blender serve as the
    // reference for what an unchanged result looks like.
    auto blend = [](bool addLayers) {
        TvkIncrementalBlender blender;
        SetUpFloat(blender, 2, 0, 30, 20);
        if (addLayers)
        {
            // Zero columns by five rows: a layer without pixels is accepted and ignored, not
            // refused, unlike a panorama without pixels.
            TvkMemBitmap empty = SmoothImage(0, 5), emptyMask = UnitMask(0, 5);
            blender.AddBitmap(nullptr, empty, emptyMask, false, 0, 0, 1.0, {});
            TvkMemBitmap layer = SmoothImage(10, 4), mask = UnitMask(10, 4);
            // The panorama has 20 rows. A four-row layer at row 40 lies wholly below it, and one
            // at row -30 ends at row -27, wholly above it.
            blender.AddBitmap(nullptr, layer, mask, false, 5, 40, 1.0, {});
            blender.AddBitmap(nullptr, layer, mask, false, 5, -30, 1.0, {});
        }
        TvkMemBitmap result = EmptyBitmap(TvkPixelFormat(4, vkpf32BitFloat));
        blender.GetResult(nullptr, result, true);
        return FloatSamples(result);
    };
    // The vectors are compared exactly: a skipped layer must not cause even a rounding difference.
    EXPECT_EQ(blend(true), blend(false));
}

TEST(IncrementalBlender, ALayerAcrossTheSeamOfAFullTurnLandsOnBothSides)
{
    TvkPyramidProjectionParams turn;
    turn.full360width = 64;
    TvkIncrementalBlender blender;
    SetUpFloat(blender, 2, 0, 64, 32, turn);
    TvkMemBitmap layer = FloatImage(16, 32, 4, [](int, int, int c) { return c == 3 ? 1.0f : 0.25f * (c + 1); });
    TvkMemBitmap mask = UnitMask(16, 32);
    // The layer covers columns 56 to 71 of a turn of 64, so 56 to 63 stay in place and 64 to 71
    // wrap round to 0 to 7.
    blender.AddBitmap(nullptr, layer, mask, false, 56, 0, 1.0, turn);
    TvkMemBitmap result = EmptyBitmap(TvkPixelFormat(4, vkpf32BitFloat));
    blender.GetResult(nullptr, result, true);
    const std::vector<float> got = FloatSamples(result);
    // Two columns are probed on either side of the seam, in the middle row. The layer's colours
    // are constant, 0.25, 0.5 and 0.75, so the expected value does not depend on which layer
    // column lands there.
    for (int x : {58, 63, 0, 5})
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(got[std::size_t(16 * 64 + x) * 4 + c], c == 3 ? 1.0f : 0.25f * (c + 1), 1e-4)
                << "column " << x << " channel " << c;
    // Column 30 is far from both parts of the layer, so it must stay transparent. This catches a
    // wrap that smears the layer across the panorama.
    EXPECT_NEAR(got[std::size_t(16 * 64 + 30) * 4 + 3], 0.0f, 1e-4);
}

class BlenderFullTurn : public testing::TestWithParam<std::tuple<linetest::Route, int>>
{
};

// Where the seam of the turn lies does not matter: two layers with different weights, one of
// them across the seam, blend as the same scene turned by half a turn, where neither crosses it.
TEST_P(BlenderFullTurn, BlendsAsIfTheSeamWereElsewhere)
{
    // Kept in a named variable so that it lasts to the end of the test and both blends run under
    // the same route.
    const linetest::RouteScope route(std::get<0>(GetParam()));
    TvkPyramidProjectionParams turn;
    turn.full360width = 64;
    turn.horzstretchmode = std::get<1>(GetParam());
    auto blend = [&](int shift) {
        TvkIncrementalBlender blender;
        SetUpFloat(blender, 3, 0, 64, 32, turn);
        TvkMemBitmap a = SmoothImage(24, 28);
        TvkMemBitmap aMask = FloatImage(24, 28, 1, [](int x, int, int) { return 0.6f + 0.01f * x; });
        // With shift 0 this layer spans columns 4 to 27, with shift 32 columns 36 to 59; it
        // crosses the seam in neither run.
        blender.AddBitmap(nullptr, a, aMask, false, 4 + shift, 2, 1.0, turn);
        TvkMemBitmap b = FloatImage(20, 24, 4, [](int x, int y, int c) {
            return c == 3 ? 1.0f : 0.2f + 0.15f * c + 0.02f * x - 0.01f * y;
        });
        TvkMemBitmap bMask = FloatImage(20, 24, 1, [](int x, int, int) { return 0.9f - 0.02f * x; });
        // With shift 0 this layer spans 52 to 71 and wraps onto columns 0 to 7, overlapping the
        // first layer in 4 to 7. With shift 32 the start becomes 84 % 64 = 20, so it spans 20 to
        // 39 and overlaps in 36 to 39 without wrapping. In the first shared column the weights are
        // 0.60 and 0.58, so neither layer ties.
        blender.AddBitmap(nullptr, b, bMask, false, (52 + shift) % 64, 5, 1.0, turn);
        TvkMemBitmap result = EmptyBitmap(TvkPixelFormat(4, vkpf32BitFloat));
        blender.GetResult(nullptr, result, true);
        return FloatSamples(result);
    };
    const std::vector<float> acrossTheSeam = blend(0), turned = blend(32);
    // The loops below match column x of the first run with (x + 32) % 64 of the second, for
    // example 40 with 8. Where alpha is at most 0.01 the channel loop starts at 3 and skips the
    // colours.
    ASSERT_EQ(acrossTheSeam.size(), turned.size());
    // Colour counts where something was blended; alpha everywhere.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            for (int c = acrossTheSeam[4 * (64 * y + x) + 3] > 0.01f ? 0 : 3; c < 4; ++c)
                ASSERT_NEAR(turned[4 * (64 * y + (x + 32) % 64) + c], acrossTheSeam[4 * (64 * y + x) + c], 1e-5)
                    << "row " << y << " column " << x << " channel " << c;
}

INSTANTIATE_TEST_SUITE_P(RoutesAndStretches, BlenderFullTurn,
                         testing::Combine(testing::ValuesIn(linetest::kRoutes),
                                          testing::Values(vkhsNone, vkhsEquirectangular)),
                         [](const auto& info) {
                             // The suffix joins route name and stretch mode number, which keeps
                             // the generated test names distinct for each combination.
                             return std::string(linetest::RouteName(std::get<0>(info.param))) + "_mode" +
                                    std::to_string(std::get<1>(info.param));
                         });

TEST(IncrementalBlender, IdenticalLayersTieToTheNewerExceptAtTheCoarsestLevel)
{
    TvkIncrementalBlender blender;
    SetUpFloat(blender, 2, 0, 40, 30);
    TvkMemBitmap layer = SmoothImage(40, 30);
    TvkMemBitmap mask = FloatImage(40, 30, 1, [](int x, int, int) { return 0.5f + x / 100.0f; });
    blender.AddBitmap(nullptr, layer, mask, false, 0, 0, 1.0, {});
    std::vector<std::vector<float>> once;
    // The weights are copied out as plain floats before the second AddBitmap, so that call cannot
    // alter the values they are compared with.
    for (TvkMemBitmap weight : blender.GetWeightLevels())
        once.push_back(FloatSamples(weight));
    blender.AddBitmap(nullptr, layer, mask, false, 0, 0, 1.0, {});
    std::vector<TvkMemBitmap> twice = blender.GetWeightLevels();
    // On the finer levels the larger weight is kept, so adding an equal one leaves it exactly as
    // it was: 0.5 stays 0.5.
    EXPECT_EQ(FloatSamples(twice[0]), once[0]);
    EXPECT_EQ(FloatSamples(twice[1]), once[1]);
    // The coarsest level accumulates weights for a weighted mean instead of picking a winner, so
    // the same 0.5 becomes 1.0.
    const std::vector<float> coarsest = FloatSamples(twice[2]);
    for (std::size_t i = 0; i < coarsest.size(); ++i)
        ASSERT_FLOAT_EQ(coarsest[i], 2 * once[2][i]) << i;
}

// Workers add layers in any order: two layers of different places with equal weights over
// their whole overlap give the same levels and result whichever comes first, with and without
// a level offset, and so do the pixels that neither weighs.
TEST(IncrementalBlender, LayersTyingInWeightBlendTheSameInEitherOrder)
{
    for (int offset : {0, 1})
    {
        auto blend = [offset](bool leftFirst) {
            TvkIncrementalBlender blender;
            SetUpFloat(blender, 2, offset, 48, 32);
            TvkMemBitmap left = SmoothImage(32, 28);
            TvkMemBitmap right = FloatImage(30, 26, 4, [](int x, int y, int c) {
                return c == 3 ? 1.0f : 0.1f * (c + 1) + 0.02f * x - 0.01f * y;
            });
            // The left layer reaches column 31 but weighs nothing from column 28 on. Both weights
            // are 1 in columns 16 to 27, which is the tie. In rows 2 and 3 of columns 28 to 31 the
            // left layer has colours but no weight and the right one, starting at row 4, does not
            // reach.
            TvkMemBitmap leftMask = FloatImage(32, 28, 1, [](int x, int, int) { return x < 28 ? 1.0f : 0.0f; });
            TvkMemBitmap rightMask = UnitMask(30, 26);
            if (leftFirst)
                blender.AddBitmap(nullptr, left, leftMask, false, 0, 2, 1.0, {});
            blender.AddBitmap(nullptr, right, rightMask, false, 16, 4, 1.0, {});
            if (!leftFirst)
                blender.AddBitmap(nullptr, left, leftMask, false, 0, 2, 1.0, {});
            std::vector<std::vector<float>> levels;
            // The levels must be read before GetResult, which is told to release them.
            for (TvkMemBitmap level : blender.GetPyramid().Laplacians)
                levels.push_back(FloatSamples(level));
            TvkMemBitmap result = EmptyBitmap(TvkPixelFormat(4, vkpf32BitFloat));
            blender.GetResult(nullptr, result, true);
            // The collapsed result goes in as the last entry, so the comparison loop below treats
            // it like one more level.
            levels.push_back(FloatSamples(result));
            return levels;
        };
        const std::vector<std::vector<float>> leftFirst = blend(true);
        const std::vector<std::vector<float>> rightFirst = blend(false);
        ASSERT_EQ(leftFirst.size(), rightFirst.size());
        // The coarsest level's weighted mean may round differently in the last place.
        for (std::size_t i = 0; i < leftFirst.size(); ++i)
        {
            ASSERT_EQ(leftFirst[i].size(), rightFirst[i].size());
            for (std::size_t j = 0; j < leftFirst[i].size(); ++j)
                ASSERT_NEAR(leftFirst[i][j], rightFirst[i][j], 1e-5)
                    << "offset " << offset << ", level " << i << " (last: result), sample " << j;
        }
    }
}

TEST(IncrementalBlender, TheLogDomainMapsColoursButNeverAlpha)
{
    // Three pixels whose colours are zero, negative and positive. The first two have no logarithm
    // and must be raised to the floor of 1e-15; alpha 0.5 would show any mapping applied to it.
    TvkMemBitmap image = FloatImage(3, 1, 4, [](int x, int, int c) {
        const float values[3] = {0.0f, -1.0f, 2.0f};
        return c == 3 ? 0.5f : values[x];
    });
    TvkMemBitmap logarithms = EmptyBitmap(pfFloat);
    ConvertLogDomain(nullptr, image, logarithms, true);
    const std::vector<float> logs = FloatSamples(logarithms);
    EXPECT_FLOAT_EQ(logs[0], std::log(1e-15f));
    EXPECT_FLOAT_EQ(logs[4], std::log(1e-15f));
    EXPECT_FLOAT_EQ(logs[8], std::log(2.0f));
    EXPECT_EQ(logs[3], 0.5f);
    // Source and destination are the same bitmap here, so the way back also checks the conversion
    // in place.
    ConvertLogDomain(nullptr, logarithms, logarithms, false);
    const std::vector<float> back = FloatSamples(logarithms);
    EXPECT_EQ(back[0], 0.0f) << "exp(ln 1e-15) is below 1.1e-15";
    EXPECT_NEAR(back[8], 2.0f, 1e-6);
    EXPECT_EQ(back[7], 0.5f);
    // An integer format is refused, as the conversion works on 32-bit float samples.
    TvkMemBitmap bytes = EmptyBitmap(pf32bit);
    EXPECT_NE(MessageOf([&] { ConvertLogDomain(nullptr, bytes, bytes, true); }).find("pf.DataType() == vkpf32BitFloat"),
              std::string::npos);
}

TEST(IncrementalBlender, CancellingAtAnyStepLeavesItClosedAndUsable)
{
    TvkMemBitmap layer = SmoothImage(40, 30), mask = UnitMask(40, 30);
    // The step to abort at grows until a call finishes without being cancelled, so the loop covers
    // each step the call reports without having to know their number.
    for (int offset : {0, 1})
        for (int abortAt = 1;; ++abortAt)
        {
            TvkIncrementalBlender blender;
            SetUpFloat(blender, 2, offset, 50, 40);
            CountedProgress counted;
            counted.abortAt = abortAt;
            bool aborted = false;
            // Just the cancellation exception is caught. Any other exception escapes and fails the
            // test.
            try
            {
                blender.AddBitmap(counted.progress.get(), layer, mask, false, 3, 4, 1.0, {});
            }
            catch (const TvkAbort&)
            {
                aborted = true;
            }
            // One open bracket is the counter's own outermost one; a higher depth would mean that
            // AddBitmap left a nested bracket open when it was unwound.
            EXPECT_EQ(counted.Depth(), 1u) << abortAt;
            ExpectBlenderIdle(blender, layer, mask);
            // The same layer is added again without progress, which shows that the interrupted
            // blender still accepts work. The check for the end comes afterwards, so the
            // uncancelled pass does this too.
            blender.AddBitmap(nullptr, layer, mask, false, 3, 4, 1.0, {});
            if (!aborted)
                break;
        }
}

TEST(IncrementalBlender, ASwapFileFailingAtAnyTransferLeavesItClosedAndUsable)
{
    // Budget 0: every load pages the unmapped chunks out, so blending reads and writes the
    // swap files all the time.
    TestMemory memory(0);
    // Created after the memory object, so the layer and mask fall under its budget as well and are
    // destroyed before it.
    TvkMemBitmap layer = SmoothImage(40, 30), mask = UnitMask(40, 30);
    // A transfer failing while a layer is added, then while the result is collapsed.
    for (bool failInResult : {false, true})
        for (int offset : {0, 1})
        {
            int failed = 0;
            for (long transfer = 1;; ++transfer)
            {
                SCOPED_TRACE(testing::Message() << (failInResult ? "GetResult" : "AddBitmap") << ", offset " << offset
                                                << ", transfer " << transfer);
                TvkIncrementalBlender blender;
                SetUpFloat(blender, 2, offset, 50, 40);
                TvkMemBitmap result = EmptyBitmap(TvkPixelFormat(4, vkpf32BitFloat));
                // The collapse needs something to work on. The layer is added before the failure
                // is armed, so its own transfers cannot trigger it.
                if (failInResult)
                    blender.AddBitmap(nullptr, layer, mask, false, 3, 4, 1.0, {});
                // The failing transfer is an absolute count, hence the transfers made so far are
                // added: 1 means the very next one.
                memory.files->failingTransfer = memory.files->transfers + transfer;
                const auto call = [&] {
                    // The levels are kept, because the same lambda is called a second time after a
                    // failure and must find the pyramid still there.
                    if (failInResult)
                        blender.GetResult(nullptr, result, false);
                    else
                        blender.AddBitmap(nullptr, layer, mask, false, 3, 4, 1.0, {});
                };
                const std::string message = MessageOf(call);
                // Disarmed before the checks and the retry, so their own transfers go through.
                memory.files->failingTransfer = 0;
                ExpectBlenderIdle(blender, layer, mask);
                ExpectIdle(result);
                // An empty message means the call finished before reaching the armed transfer, so
                // all its transfers have been tried.
                if (message.empty())
                    break;
                ++failed;
                EXPECT_NE(message.find("failed"), std::string::npos) << message;
                // Still usable: the same call again goes through.
                EXPECT_EQ(MessageOf(call), "");
                ExpectBlenderIdle(blender, layer, mask);
                ASSERT_LT(transfer, 5000) << "the call never got through";
            }
            // Without this the test would pass even if no transfer had ever been made to fail.
            EXPECT_GT(failed, 0) << "the call never reached the swap files";
        }
}
}
