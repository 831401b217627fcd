// The pyramid level operations: level geometry, the poles, band round trips, the refusals and
// the progress they report.
#include "PyramidTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
using namespace bitmaptest;
using namespace pyramidtest;

struct ReducedRect
{
    TvkPyramidOrigin origin;
    int width, height;
};

ReducedRect Reduce(TvkMemBitmap source, TvkPyramidOrigin origin, const TvkPyramidProjectionParams& params)
{
    TvkMemBitmap destination;
    TvkPyramidOrigin destinationOrigin;
    TvkGaussianPyramid::ReduceBitmap(source, destination, nullptr, false, nullptr, origin, destinationOrigin, params);
    return {destinationOrigin, destination.GetWidth(), destination.GetHeight()};
}

TEST(PyramidLevels, ReducedRectanglesGrowByTheTapsWrapAndStopAtThePoles)
{
    TvkPyramidProjectionParams plain;
    TvkPyramidProjectionParams turn;
    turn.full360width = 2000;
    TvkPyramidProjectionParams poles;
    poles.northpolewrap = poles.southpolewrap = true;
    const struct
    {
        int width, height;
        TvkPyramidOrigin origin;
        TvkPyramidProjectionParams params;
        ReducedRect expected;
    } cases[] = {
        {10, 6, {0, 0}, plain, {{-1, -1}, 7, 5}},
        {11, 7, {3, -4}, plain, {{1, -3}, 7, 6}},
        {2000, 10, {0, 0}, turn, {{-8, -1}, 1016, 7}},
        {20, 9, {0, 0}, poles, {{-1, 0}, 12, 5}},
    };
    for (const auto& c : cases)
    {
        const ReducedRect got = Reduce(FloatImage(c.width, c.height, 1, [](int, int, int) { return 1.0f; }), c.origin,
                                       c.params);
        EXPECT_EQ(got.origin, c.expected.origin) << c.width << " x " << c.height;
        EXPECT_EQ(got.width, c.expected.width) << c.width << " x " << c.height;
        EXPECT_EQ(got.height, c.expected.height) << c.width << " x " << c.height;
    }
}

TEST(PyramidLevels, ABandTakesTheReducedImageBackToTheSource)
{
    const struct
    {
        int width, height;
        TvkPyramidOrigin origin;
        int stretchMode, fullTurn;
    } cases[] = {{37, 23, {0, 0}, 0, 0}, {40, 21, {-5, 7}, 0, 0}, {64, 32, {0, 0}, 0, 64}, {64, 24, {0, 4}, 1, 64}};
    for (const auto& c : cases)
    {
        TvkPyramidProjectionParams params;
        params.horzstretchmode = c.stretchMode;
        params.full360width = c.fullTurn;
        TvkMemBitmap source = SmoothImage(c.width, c.height);
        TvkMemBitmap reduced, band, restored;
        band.SetSizeAndFormat(0, 0, 4, vkpf32BitFloat, false);
        TvkPyramidOrigin reducedOrigin;
        TvkGaussianPyramid::ReduceBitmap(source, reduced, &band, false, nullptr, c.origin, reducedOrigin, params);
        TvkGaussianPyramid::ExpandBitmap(reduced, restored, &band, false, reducedOrigin, c.origin, c.width, c.height,
                                         params, nullptr);
        const std::vector<float> want = FloatSamples(source);
        const std::vector<float> got = FloatSamples(restored);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            ASSERT_NEAR(got[i], want[i], 1e-5) << c.width << " x " << c.height << " sample " << i;
    }
}

TEST(PyramidLevels, OneLevelOfTheMultiLevelFormsIsTheSingleStep)
{
    TvkMemBitmap source = SmoothImage(30, 20);
    TvkPyramidProjectionParams params;
    TvkMemBitmap single, multiple;
    TvkPyramidOrigin singleOrigin, multipleOrigin;
    TvkGaussianPyramid::ReduceBitmap(source, single, nullptr, false, nullptr, {2, 3}, singleOrigin, params);
    TvkGaussianPyramid::ReduceBitmapMultipleLevels(1, source, multiple, nullptr, false, nullptr, {2, 3},
                                                   multipleOrigin, params);
    EXPECT_EQ(singleOrigin, multipleOrigin);
    EXPECT_EQ(FloatSamples(single), FloatSamples(multiple));
    TvkMemBitmap expanded1, expanded2;
    TvkGaussianPyramid::ExpandBitmap(single, expanded1, nullptr, false, singleOrigin, {2, 3}, 30, 20, params, nullptr);
    TvkGaussianPyramid::ExpandBitmapMultipleLevels(1, single, expanded2, nullptr, false, singleOrigin, {2, 3}, 30, 20,
                                                   params, nullptr);
    EXPECT_EQ(FloatSamples(expanded1), FloatSamples(expanded2));
}

TEST(PyramidLevels, TwoLevelsReduceLikeTwoSingleSteps)
{
    TvkMemBitmap source = SmoothImage(45, 33);
    TvkPyramidProjectionParams params;
    TvkMemBitmap once, twice, multiple;
    TvkPyramidOrigin onceOrigin, twiceOrigin, multipleOrigin;
    TvkGaussianPyramid::ReduceBitmap(source, once, nullptr, false, nullptr, {0, 0}, onceOrigin, params);
    TvkGaussianPyramid::ReduceBitmap(once, twice, nullptr, false, nullptr, onceOrigin, twiceOrigin, params);
    TvkGaussianPyramid::ReduceBitmapMultipleLevels(2, source, multiple, nullptr, false, nullptr, {0, 0},
                                                   multipleOrigin, params);
    EXPECT_EQ(twiceOrigin, multipleOrigin);
    EXPECT_EQ(FloatSamples(twice), FloatSamples(multiple));
}

TEST(PyramidLevels, RefusalsNameTheirConditionBeforeAnyOutputChanges)
{
    TvkPyramidProjectionParams params;
    TvkPyramidProjectionParams northPole;
    northPole.northpolewrap = true;
    TvkMemBitmap source = SmoothImage(10, 6);
    TvkMemBitmap other = SmoothImage(9, 5);
    TvkMemBitmap output = SmoothImage(3, 3);
    TvkMemBitmap greyBand = FloatImage(10, 6, 1, [](int, int, int) { return 0.5f; });
    TvkMemBitmap smallBand = SmoothImage(10, 5);
    TvkMemBitmap twin = SmoothImage(10, 6);
    TvkPyramidOrigin origin;
    const struct
    {
        const char* what;
        std::function<void()> call;
        std::string message;
        bool outputKept;
    } cases[] = {
        {"no levels", [&] { TvkGaussianPyramid::ReduceBitmapMultipleLevels(0, source, output, nullptr, false, nullptr, {0, 0}, origin, params); },
         "numlevels >= 1", true},
        {"no levels to expand", [&] { TvkGaussianPyramid::ExpandBitmapMultipleLevels(0, source, output, nullptr, false, {0, 0}, {0, 0}, 4, 4, params, nullptr); },
         "numlevels >= 1", true},
        {"other width and height", [&] { TvkGaussianPyramid::AddOrSubtractBitmap(source, other, output, true, false, nullptr); },
         "source2bmp->GetWidth() == width", true},
        {"other height", [&] { TvkGaussianPyramid::AddOrSubtractBitmap(source, smallBand, output, true, false, nullptr); },
         "source2bmp->GetHeight() == height", true},
        {"north pole below row 0", [&] { TvkGaussianPyramid::ReduceBitmap(source, output, nullptr, false, nullptr, {0, 1}, origin, northPole); },
         "sourceoffset == 0", true},
        {"band size", [&] { TvkGaussianPyramid::ExpandBitmap(other, output, &smallBand, false, {0, 0}, {0, 0}, 10, 6, params, nullptr); },
         "ExpandBitmap: 错误的拉普拉斯尺寸", true},
        {"band channels", [&] { TvkGaussianPyramid::ExpandBitmap(other, output, &greyBand, false, {0, 0}, {0, 0}, 10, 6, params, nullptr); },
         "ExpandBitmap: 错误的拉普拉期数字通道", true},
        {"output is the source", [&] { TvkGaussianPyramid::ReduceBitmap(output, output, nullptr, false, nullptr, {0, 0}, origin, params); },
         "destination != source", true},
        {"band is the destination", [&] { TvkGaussianPyramid::ExpandBitmap(other, output, &output, false, {0, 0}, {0, 0}, 3, 3, params, nullptr); },
         "destination != band", true},
        {"sum into its own band", [&] { TvkGaussianPyramid::AddOrSubtractBitmap(source, twin, source, false, true, nullptr); },
         "destination != source1", true},
    };
    for (const auto& c : cases)
    {
        const std::string message = MessageOf(c.call);
        EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
        EXPECT_EQ(output.GetWidth(), 3) << c.what;
        ExpectIdle(source);
        ExpectIdle(output);
    }
}

TEST(PyramidLevels, ReduceProgressRisesEvenlyToAHundred)
{
    CountedProgress counted;
    std::vector<int> percents;
    counted.progress->SetPercentCallback(
        [](void* data, TvkMultiLevelProgress*, int percent) { static_cast<std::vector<int>*>(data)->push_back(percent); },
        &percents);
    TvkMemBitmap source = SmoothImage(8, 10);
    TvkMemBitmap destination;
    TvkPyramidOrigin origin;
    TvkGaussianPyramid::ReduceBitmap(source, destination, nullptr, false, counted.progress.get(), {0, 0}, origin,
                                     TvkPyramidProjectionParams());
    EXPECT_EQ(counted.Depth(), 1u) << "the operation closes its own level";
    // Band rows -8 .. 9: nine iterations of two rows, the first ending at 100 / 18 per cent
    // (each step reports where the one before it ended).
    ASSERT_GE(percents.size(), 9u);
    EXPECT_EQ(percents.front(), 0);
    EXPECT_NEAR(percents[1], 100.0 / 18, 1.0);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_LE(percents.back(), 100);
}
}
