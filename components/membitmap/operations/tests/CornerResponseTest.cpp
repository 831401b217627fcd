// The corner response and its steps: flat and edge images, small sizes, refused formats and a numpy float32 model.
#include "BitmapOpsOracle.h"
#include "BitmapTestSupport.h"
#include "LineConversionSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using namespace bitmaptest;
using namespace linetest;

// Samples the function at each pixel row by row, so the value for (x, y) ends up at index y *
// width + x.
TvkMemBitmap MonoImage(int width, int height, const std::function<float(int, int)>& value)
{
    TvkMemBitmap image;
    image.SetSizeAndFormat(width, height, pfFloat, false);
    std::vector<double> samples;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            samples.push_back(value(x, y));
    WritePixels(image, Pack(pfFloat, samples));
    return image;
}

// Starts from an empty bitmap, which shows that the call itself gives the result its format and
// size. The returned values are in row order, and callers turn an index back into a column and row
// with the width.
std::vector<double> ResponseOf(TvkMemBitmap& source)
{
    TvkMemBitmap response;
    response.CreateCornerResponse(source);
    EXPECT_EQ(response.GetPixelFormat(), pfFloat);
    EXPECT_EQ(response.GetWidth(), source.GetWidth());
    EXPECT_EQ(response.GetHeight(), source.GetHeight());
    ExpectIdle(source);
    ExpectIdle(response);
    return Unpack(pfFloat, ReadPixels(response));
}

// A corner needs change in two directions. The constant, the edge and the ramp change in one at
// most, so their response must be exactly 0 and not merely small.
TEST(CornerResponse, FlatEdgesAndTinyImagesRespondWithZero)
{
    const struct
    {
        const char* name;
        int width, height;
        std::function<float(int, int)> value;
    } cases[] = {
        {"constant", 12, 9, [](int, int) { return 0.7f; }},
        {"vertical edge", 12, 9, [](int x, int) { return x < 6 ? 0.1f : 0.9f; }},
        {"horizontal ramp", 12, 9, [](int, int y) { return 0.05f * y; }},
        {"width 2", 2, 9, [](int x, int y) { return float(x * y); }},
        {"height 2", 9, 2, [](int x, int y) { return float(x * y); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TvkMemBitmap source = MonoImage(c.width, c.height, c.value);
        for (double value : ResponseOf(source))
            ASSERT_EQ(value, 0.0);
    }
}

// The bright quadrant begins at (7, 7). The step lies between samples 6 and 7, so the peak may
// fall on a neighbour, hence the tolerance of one pixel.
TEST(CornerResponse, ACornerStandsOut)
{
    TvkMemBitmap source = MonoImage(15, 15, [](int x, int y) { return x >= 7 && y >= 7 ? 1.0f : 0.0f; });
    const auto values = ResponseOf(source);
    // An index into the row-ordered values; with a width of 15 the remainder is the column and the
    // quotient the row.
    const auto peak = std::max_element(values.begin(), values.end()) - values.begin();
    EXPECT_GT(values[peak], 0.0);
    EXPECT_NEAR(peak % 15, 7, 1);
    EXPECT_NEAR(peak / 15, 7, 1);
}

// The wrong input is also a float format but has three channels, so testing the data type alone
// would let it through. Where a step takes several inputs the wrong one is last, which means that
// all inputs must be examined before the output is resized.
TEST(CornerResponse, StepsRefuseOtherFormatsBeforeAnyChange)
{
    TvkMemBitmap mono = MonoImage(5, 5, [](int x, int) { return float(x); });
    TvkMemBitmap colour;
    FillRandomly(colour, 5, 5, kRGB32F);
    TvkMemBitmap output;
    // One output serves all the steps, and its odd size and 8-bit format would be lost as soon as
    // a step prepared its result too early.
    const auto before = FillRandomly(output, 4, 3, kRGB8);
    const std::function<void()> steps[] = {
        [&] { output.CreateCornerResponse(colour); },
        [&] { output.Filter3HorzFrom(colour, TvkFilter3Kind::Box); },
        [&] { output.Filter3VertFrom(colour, TvkFilter3Kind::Smoothing); },
        [&] { output.CreateGradientProducts(mono, colour); },
        [&] { output.CreateCornerMeasure(mono, mono, colour); },
    };
    for (const auto& step : steps)
    {
        EXPECT_EQ(MessageOf(step), "像素格式应该是 pfFloat!");
        EXPECT_EQ(output.GetPixelFormat(), kRGB8);
        EXPECT_EQ(ReadPixels(output), before);
        ExpectIdle(output);
    }
}

TEST(CornerResponse, StepsRefuseInputsOfDifferentSizesBeforeAnyChange)
{
    // The steps read every input over the first one's rows and columns.
    TvkMemBitmap large = MonoImage(40, 30, [](int x, int) { return float(x); });
    TvkMemBitmap other = MonoImage(40, 30, [](int, int y) { return float(y); });
    TvkMemBitmap narrow = MonoImage(4, 30, [](int x, int) { return float(x); });
    TvkMemBitmap low = MonoImage(40, 3, [](int x, int) { return float(x); });
    TvkMemBitmap output;
    const auto before = FillRandomly(output, 4, 3, kRGB8);
    const std::function<void()> steps[] = {
        [&] { output.CreateGradientProducts(large, narrow); },
        [&] { output.CreateGradientProducts(large, low); },
        [&] { output.CreateCornerMeasure(large, narrow, other); },
        [&] { output.CreateCornerMeasure(large, other, low); },
    };
    for (const auto& step : steps)
    {
        EXPECT_THROW(step(), TvkException);
        EXPECT_EQ(output.GetPixelFormat(), kRGB8);
        EXPECT_EQ(ReadPixels(output), before);
        ExpectIdle(output);
    }
    // A refused call must also let go of the inputs it had already opened.
    for (TvkMemBitmap* input : {&large, &other, &narrow, &low})
        ExpectIdle(*input);
}

TEST(CornerResponse, AgreesWithNumpy)
{
    ORVEX_NEED_SCIPY();
    opsoracle::Dump dump;
    // Covers an ordinary size, 3 x 3 as the smallest image that holds a whole three-sample window,
    // and a narrow one where nearly all pixels are close to a border.
    for (const auto& [width, height] : {std::pair{53, 41}, std::pair{3, 3}, std::pair{4, 17}})
    {
        TvkMemBitmap source, response;
        FillRandomly(source, width, height, pfFloat, width);
        response.CreateCornerResponse(source);
        dump.Record(opsoracle::Kind::CornerResponse, {}, {&source, &response});
    }
    // The recorded pairs are compared together in one run after the loop, so a case that is not
    // recorded is not checked.
    dump.Check("corner");
}
}
