// The Laplacian pyramid object: level counts, level offsets, round trips and collapse failures.
#include "PyramidTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace bitmaptest;
using namespace pyramidtest;

// Builds band pyramids from generated images and checks their entry counts, band sizes and what
// Collapse makes of them. Arguments wraps a bitmap and a level count, where 0 leaves the count to
// Build, and the tests change further fields before they call it. The path is Build, which fills
// the band and origin lists, then Collapse, which sums the bands into an output bitmap and, when
// told to release, empties those lists. A released pyramid must therefore be built again before
// the next Collapse.
TvkPyramidBuildArguments Arguments(const TvkMemBitmap& bitmap, int numLevels = 0)
{
    TvkPyramidBuildArguments arguments;
    arguments.bitmap = bitmap;
    arguments.numLevels = numLevels;
    return arguments;
}

TEST(GaussianPyramid, AutomaticLevelCountsStopAtEightPixels)
{
    const struct
    {
        int width, height;
        int levels;
    } cases[] = {{100, 60, 4}, {7, 7, 1}, {8, 200, 1}, {16, 16, 2}};
    // The expected counts follow the shorter side, halved until it is 8 or less: 60 goes to 30, 15
    // and 7, giving 4 levels; 16 goes to 8, giving 2; 8 gives 1 however long the other side is.
    for (const auto& c : cases)
    {
        TvkGaussianPyramid pyramid;
        pyramid.Build(Arguments(SmoothImage(c.width, c.height)));
        EXPECT_EQ(pyramid.Laplacians.size(), std::size_t(c.levels) + 1) << c.width << " x " << c.height;
        EXPECT_EQ(pyramid.Origins.size(), std::size_t(c.levels) + 1) << c.width << " x " << c.height;
        EXPECT_TRUE(pyramid.Gaussians.empty());
    }
    // With bands off and Gaussians kept, the same 4 levels give 4 Gaussians but still 5 origins,
    // so the two lists differ in length.
    TvkGaussianPyramid weights;
    TvkPyramidBuildArguments arguments = Arguments(SmoothImage(100, 60));
    arguments.makeBands = false;
    arguments.keepGaussians = true;
    weights.Build(arguments);
    EXPECT_EQ(weights.Gaussians.size(), 4u);
    EXPECT_TRUE(weights.Laplacians.empty());
    EXPECT_EQ(weights.Origins.size(), 5u);
}

TEST(GaussianPyramid, ALevelOffsetFoldsItsHalvingsIntoTheFirstBand)
{
    TvkGaussianPyramid pyramid;
    // Has to be set before Build, which derives the band sizes from it: band 0 stays at input size
    // and band 1 is already 2 + 1 reductions down.
    pyramid.LevelOffset = 2;
    pyramid.Build(Arguments(SmoothImage(96, 64), 2));
    ASSERT_EQ(pyramid.Laplacians.size(), 3u);
    EXPECT_EQ(pyramid.Laplacians[0].GetWidth(), 96);
    EXPECT_EQ(pyramid.Laplacians[0].GetHeight(), 64);
    // Three reductions of 96 columns give 50, 27 and 15, the next level 9.
    EXPECT_EQ(pyramid.Laplacians[1].GetWidth(), 15);
    EXPECT_EQ(pyramid.Laplacians[2].GetWidth(), 9);
    pyramid.Clear();
    EXPECT_EQ(pyramid.LevelOffset, 2) << "Clear keeps the offset";
}

TEST(GaussianPyramid, BuildThenCollapseGivesBackTheInput)
{
    const struct
    {
        const char* what;
        int width, height;
        int levels;
        int offset;
        int stretchMode;
        bool fullTurn;
        bool poles;
        int poleMargin; // rows next to a pole that are not compared
    } cases[] = {
        {"100 x 60", 100, 60, 0, 0, 0, false, false, 0},
        {"257 x 129", 257, 129, 0, 0, 0, false, false, 0},
        {"offset 2", 100, 60, 3, 2, 0, false, false, 0},
        {"full turn with both poles", 128, 64, 2, 0, 1, true, true, 12},
        {"equirectangular", 128, 40, 3, 0, 1, true, false, 0},
        {"cylindrical", 128, 40, 3, 0, 2, true, false, 0},
        {"Mercator offset 2", 128, 40, 2, 2, 3, true, false, 0},
    };
    for (const auto& c : cases)
    {
        TvkMemBitmap input = SmoothImage(c.width, c.height);
        TvkGaussianPyramid pyramid;
        pyramid.LevelOffset = c.offset;
        TvkPyramidBuildArguments arguments = Arguments(input, c.levels);
        arguments.params.horzstretchmode = c.stretchMode;
        arguments.params.full360width = c.fullTurn ? c.width : 0;
        arguments.params.northpolewrap = arguments.params.southpolewrap = c.poles;
        // Centres the strip in a half turn of width / 2 rows: 128 x 40 gives (64 - 40) / 2 = 12
        // rows above it. With both poles the image fills all 64 rows, so the offset is 0.
        arguments.params.rowoffset = c.poles ? 0 : (c.width / 2 - c.height) / 2;
        pyramid.Build(arguments);
        TvkMemBitmap output;
        // Size 0 x 0 only fixes the sample format; Collapse has to supply the size, which is
        // asserted before the samples are indexed.
        output.SetSizeAndFormat(0, 0, 4, vkpf32BitFloat, false);
        pyramid.Collapse(nullptr, output, &arguments.params, false);
        ASSERT_EQ(output.GetWidth(), c.width) << c.what;
        ASSERT_EQ(output.GetHeight(), c.height) << c.what;
        const std::vector<float> want = FloatSamples(input);
        const std::vector<float> got = FloatSamples(output);
        for (int y = c.poleMargin; y < c.height - c.poleMargin; ++y)
            for (int i = 0; i < 4 * c.width; ++i)
            {
                const std::size_t at = std::size_t(y) * 4 * c.width + i;
                // The absolute 1e-6 keeps the tolerance above zero where the wanted sample is 0.
                ASSERT_NEAR(got[at], want[at], 1e-5 * std::abs(want[at]) + 1e-6) << c.what << " row " << y << " sample " << i;
            }
    }
}

TEST(GaussianPyramid, CollapseNeedsTwoLevelsAndReleaseEmptiesThePyramid)
{
    TvkGaussianPyramid pyramid;
    TvkMemBitmap output;
    EXPECT_EQ(MessageOf([&] { pyramid.Collapse(nullptr, output, nullptr, true); }), "Pyramid 未构造");
    // One band with its origin is still too few: the pyramid is refused with the same message as
    // an empty one.
    pyramid.Laplacians.push_back(SmoothImage(4, 4));
    pyramid.Origins.push_back({0, 0});
    EXPECT_EQ(MessageOf([&] { pyramid.Collapse(nullptr, output, nullptr, true); }), "Pyramid 未构造");
    // Build replaces the band pushed by hand, and the output then keeps the 8-bit format set on it
    // beforehand.
    pyramid.Build(Arguments(SmoothImage(40, 30), 2));
    output.SetSizeAndFormat(0, 0, 4, vkpf8BitInt, false);
    pyramid.Collapse(nullptr, output, nullptr, true);
    EXPECT_EQ(output.GetPixelFormat(), pf32bit);
    EXPECT_EQ(output.GetWidth(), 40);
    EXPECT_TRUE(pyramid.Laplacians.empty());
    EXPECT_TRUE(pyramid.Origins.empty());
    EXPECT_EQ(MessageOf([&] { pyramid.Collapse(nullptr, output, nullptr, true); }), "Pyramid 未构造");
}

// On one worker and on several: the row bands' workers are back before the cancel leaves.
TEST(GaussianPyramid, AnAbortedCollapseWithReleaseLeavesItEmptyAndClosed)
{
    TvkMemBitmap input = SmoothImage(60, 40);
    // The inner loop has no bound of its own: abortAt rises by one per run until a Collapse gets
    // to its end without TvkAbort, so the cancel lands at successive points.
    for (const int threads : {1, 8})
        for (int abortAt = 1;; ++abortAt)
        {
            TvkGaussianPyramid pyramid;
            // Built anew for each run, because the release empties the pyramid whether or not the
            // run was cancelled.
            pyramid.Build(Arguments(input, 3));
            CountedProgress counted;
            counted.abortAt = abortAt;
            TvkMemBitmap output;
            output.SetSizeAndFormat(0, 0, 4, vkpf32BitFloat, false);
            bool aborted = false;
            try
            {
                pyramid.Collapse(counted.progress.get(), output, nullptr, true, threads);
            }
            catch (const TvkAbort&)
            {
                aborted = true;
            }
            EXPECT_EQ(counted.Depth(), 1u) << abortAt << ", " << threads << " workers";
            EXPECT_TRUE(pyramid.Laplacians.empty()) << abortAt << ", " << threads << " workers";
            ExpectIdle(input);
            // Leaves only after the checks above, so the run that completes is held to the same
            // end state as the cancelled ones.
            if (!aborted)
                break;
        }
}
}
