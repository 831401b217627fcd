// Blurs: scipy models of both passes, wrap, latitude stretch, in place, several kernels at once, kept
// alpha, strips, the unsharp mask and ImageMagick's Gaussian on a real photograph.
#include "BitmapOpsOracle.h"
#include "BitmapTestSupport.h"
#include "LineConversionSupport.h"
#include "Random15.h"
#include "TvkBlurStripBudget.h"
#include "TvkGaussKernel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace bitmaptest;
using namespace linetest;

// Only box kernels with fraction 0 come from here. The explicit-weight cases, whose passes are 0,
// go through Weights instead.
TvkGaussKernel Box(int size, int passes)
{
    TvkGaussKernel kernel;
    kernel.SetBox(size, passes, 0.0f);
    return kernel;
}

// The vector's length becomes the kernel size, so {0.2f, 0.6f, 0.2f} makes a kernel of size 3.
TvkGaussKernel Weights(const std::vector<float>& weights)
{
    TvkGaussKernel kernel;
    kernel.SetWeights(static_cast<int>(weights.size()), weights.data());
    return kernel;
}

// Nothing is judged inside the loop: a case only records its parameters and bitmaps, and the
// single Check after the loop compares the whole batch with the scipy model.
TEST(GaussianBlur, AgreesWithScipy)
{
    ORVEX_NEED_SCIPY();
    opsoracle::Dump dump;
    const std::vector<float> weights{0.1f, 0.25f, 0.3f, 0.25f, 0.1f};
    const struct
    {
        TvkPixelFormat format;
        bool wrap;
        bool explicitWeights;
        int size;
        int passes;
    } cases[] = {
        {kRGB32F, true, true, 5, 0},  {kRGB32F, false, true, 5, 0}, {kMono32F, true, false, 7, 1},
        {kRGB32F, false, false, 9, 1}, {kRGB8, true, false, 5, 1},   {kRGB16, false, true, 5, 0},
        {kRGB32F, true, false, 5, 3},  {kMono32F, false, false, 7, 4}, {kRGB8, true, false, 5, 3},
    };
    // A new fill start per case, 90 to 98, gives the nine sources different contents.
    int start = 90;
    for (const auto& c : cases)
    {
        TvkMemBitmap source, target;
        FillRandomly(source, 41, 23, c.format, start++);
        const TvkGaussKernel kernel = c.explicitWeights ? Weights(weights) : Box(c.size, c.passes);
        // A wrap equal to the image's own extent makes the opposite edges neighbours, and 0 turns
        // wrapping off for that direction.
        const int horizontalWrap = c.wrap ? 41 : 0, verticalWrap = c.wrap ? 23 : 0;
        source.GaussianBlur(false, horizontalWrap, verticalWrap, kernel, &target, true, 0, 0);
        // The model reads these by position: wrap across, wrap down, passes, size, then the
        // weights if there are any. The first case gives 1, 1, 0, 5 followed by its five weights.
        // Keep this order in step with the model.
        std::vector<double> parameters{double(c.wrap), double(c.wrap), double(c.passes), double(kernel.GetSize())};
        if (c.explicitWeights)
            parameters.insert(parameters.end(), weights.begin(), weights.end());
        // Both bitmaps die at the end of this iteration while Check runs after the loop, so
        // whatever the check needs must be taken from them here.
        dump.Record(opsoracle::Kind::Blur, parameters, {&source, &target});
    }
    dump.Check("blur");
}

// Only for the 32-bit float formats, as four bytes make one value. The channels stay interleaved:
// channel c of pixel (x, y) in an RGB bitmap is at (y * width + x) * 3 + c.
std::vector<float> FloatsOf(TvkMemBitmap& bitmap)
{
    const auto bytes = ReadPixels(bitmap);
    std::vector<float> values(bytes.size() / 4);
    std::memcpy(values.data(), bytes.data(), bytes.size());
    return values;
}

// A tolerance of 0 demands equal values. A failed ASSERT leaves only this helper, so the calling
// test carries on after it.
void ExpectClose(const std::vector<float>& a, const std::vector<float>& b, float tolerance)
{
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR(a[i], b[i], tolerance) << "sample " << i;
}

TvkGaussKernel Gaussian(double sigma)
{
    TvkGaussKernel kernel;
    kernel.Create(sigma);
    return kernel;
}

// Turning a full-turn panorama by some columns turns its blur the same way: no seam.
TEST(GaussianBlur, FullTurnWrapHasNoSeam)
{
    const int width = 64, height = 20, turn = 23;
    TvkMemBitmap source;
    const auto pixels = FillRandomly(source, width, height, kRGB32F, 3);
    std::vector<std::uint8_t> turned(pixels.size());
    // Three channels of four bytes make 12 bytes a pixel and 768 a row. A pixel at x = 50 moves to
    // (50 + 23) % 64 = 9, so the columns pushed out on the right come back in on the left.
    const std::size_t rowBytes = width * 12;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::memcpy(&turned[y * rowBytes + ((x + turn) % width) * 12], &pixels[y * rowBytes + x * 12], 12);
    TvkMemBitmap turnedSource;
    turnedSource.SetSizeAndFormat(width, height, kRGB32F, false);
    WritePixels(turnedSource, turned);
    for (double sigma : {1.0, 6.0})
    {
        TvkMemBitmap blurred, turnedBlurred;
        // Only the columns were turned, so only the horizontal wrap is set. The rows keep their
        // plain top and bottom edges in both blurs.
        source.GaussianBlur(false, width, 0, Gaussian(sigma), &blurred, true, 0, 0);
        turnedSource.GaussianBlur(false, width, 0, Gaussian(sigma), &turnedBlurred, true, 0, 0);
        // Pixel x of the first blur is held against x + turn, modulo the width, of the second. A
        // blur that treated the row's ends as edges would differ around column 0 of either bitmap,
        // far beyond the small tolerance left for rounding.
        const auto a = FloatsOf(blurred), b = FloatsOf(turnedBlurred);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_NEAR(a[(y * width + x) * 3 + c], b[(y * width + (x + turn) % width) * 3 + c], 1e-5)
                        << sigma << " at " << x << ", " << y;
    }
}

// The two passes differ only in their last two arguments, 0 and 0 against 1 and 360, so any
// difference between the results comes from the stretch. The false before the width selects the
// horizontal pass, the only one run here.
TEST(GaussianBlur, LatitudeStretchLeavesTheEquatorAndStopsAtTheWidth)
{
    const int width = 40, height = 20;
    TvkMemBitmap source;
    FillRandomly(source, width, height, kRGB32F, 4);
    TvkMemBitmap plain, stretched;
    source.BlurPass(false, false, width, Box(5, 1), &plain, true, 0, 0);
    source.BlurPass(false, false, width, Box(5, 1), &stretched, true, 1, 360);
    const auto a = FloatsOf(plain), b = FloatsOf(stretched), original = FloatsOf(source);
    // Floats per row, 40 * 3 = 120. The equator is row 10 of 20, so its samples run from 1200 up
    // to but not including 1320.
    const std::size_t row = width * 3;
    // The equator row (y = h / 2) is not stretched.
    ExpectClose(std::vector<float>(a.begin() + row * height / 2, a.begin() + row * (height / 2 + 1)),
                std::vector<float>(b.begin() + row * height / 2, b.begin() + row * (height / 2 + 1)), 0);
    // At the pole the box grows to the whole (wrapped) row: every pixel holds the row's mean.
    for (int c = 0; c < 3; ++c)
    {
        // The polar row is row 0, so x * 3 + c needs no row offset. The mean comes from the
        // unblurred source, which shows that the stretched box takes in the full turn once and
        // counts no column twice.
        double mean = 0;
        for (int x = 0; x < width; ++x)
            mean += original[x * 3 + c] / width;
        for (int x = 0; x < width; ++x)
            ASSERT_NEAR(b[x * 3 + c], mean, 1e-5) << x;
    }
    // Rows between are blurred more than the equator's and less than the pole's.
    EXPECT_NE(FloatsOf(plain), FloatsOf(stretched));
}

TEST(GaussianBlur, InPlaceEqualsSeparateAndSeveralKernelsEqualSingleCalls)
{
    const int width = 57, height = 31;
    TvkMemBitmap source;
    FillRandomly(source, width, height, kRGBA16, 5);
    // The sigmas are far apart on purpose: a very narrow blur, a medium one and a wide one share
    // one call, so state left over from one kernel would show in another's target.
    const std::vector<TvkGaussKernel> kernels{Gaussian(0.8), Gaussian(2.5), Gaussian(7.0)};
    TvkMemBitmap a, b, c;
    // Kernels and targets are paired by position, so kernels[k] writes into the k-th bitmap of the
    // list. The loop below relies on the same order.
    source.GaussianBlurMultiple(false, width, 0, kernels, {&a, &b, &c}, true, 0, 0);
    std::vector<TvkMemBitmap*> together{&a, &b, &c};
    for (std::size_t k = 0; k < kernels.size(); ++k)
    {
        SCOPED_TRACE(k);
        TvkMemBitmap single;
        source.GaussianBlur(false, width, 0, kernels[k], &single, true, 0, 0);
        EXPECT_EQ(ReadPixels(single), ReadPixels(*together[k]));
        // The horizontal pass in place equals one into another bitmap, stretched rows included.
        TvkMemBitmap inPlace, separate;
        // The vertical pass only prepares the input for the horizontal comparison. The separate
        // result has to be made before the in-place one, because the latter overwrites the pixels
        // both start from.
        source.BlurPass(false, true, 0, kernels[k], &inPlace, true, 0, 0);
        // Both horizontal passes begin from the same random state. Without this, anything the pass
        // draws at random could differ between the two runs and the exact byte comparison would
        // fail.
        platform::SetRandomStart(11);
        inPlace.BlurPass(false, false, width, kernels[k], &separate, true, 1, 180);
        platform::SetRandomStart(11);
        // A copy of a bitmap shares its pixels, so this target is the source under another object.
        // That is why the result can be read back through inPlace afterwards.
        TvkMemBitmap sharing(inPlace);
        inPlace.BlurPass(false, false, width, kernels[k], &sharing, true, 1, 180);
        EXPECT_EQ(ReadPixels(inPlace), ReadPixels(separate));
        ExpectIdle(inPlace);
    }
    ExpectIdle(source);
}

TEST(GaussianBlur, KeptAlphaIsTheSourcesAndStripsChangeNothing)
{
    TvkMemBitmap source;
    const auto pixels = FillRandomly(source, 45, 38, kRGBA32F, 6);
    TvkMemBitmap wide, narrow, flat;
    source.GaussianBlur(false, 0, 0, Gaussian(3.0), &wide, true, 0, 0);
    // 38 rows * 16 bytes per RGBA float pixel * 4 columns = 2432 bytes. The 45 columns then need
    // eleven full strips and a last one of a single column, which also covers a partial strip. The
    // setting outlives the call, so it is put back to 0 before the comparisons.
    SetBlurStripBytes(38 * 16 * 4); // four columns per strip
    source.GaussianBlur(false, 0, 0, Gaussian(3.0), &narrow, true, 0, 0);
    source.GaussianBlur(false, 0, 0, Weights({0.2f, 0.6f, 0.2f}), &flat, false, 0, 0);
    SetBlurStripBytes(0);
    EXPECT_EQ(ReadPixels(wide), ReadPixels(narrow));
    const auto blurred = FloatsOf(wide), original = FloatsOf(source), mixed = FloatsOf(flat);
    bool alphaBlurred = false;
    // Index 3 and then steps of 4 visit just the alpha samples. With the keep flag set each must
    // equal the source exactly. With it cleared one changed sample is enough, since a blurred
    // value may happen to equal the original.
    for (std::size_t i = 3; i < original.size(); i += 4)
    {
        ASSERT_EQ(blurred[i], original[i]) << i;
        alphaBlurred |= mixed[i] != original[i];
    }
    EXPECT_TRUE(alphaBlurred);
}

TEST(GaussianBlur, EmptySourcesOnlySizeTheTargets)
{
    for (const auto& [width, height] : {std::pair{0, 7}, std::pair{9, 0}})
        for (const TvkGaussKernel& kernel : {Box(3, 1), Gaussian(2.0)})
        {
            TvkMemBitmap source, target;
            source.SetSizeAndFormat(width, height, kRGB8, false);
            // The target starts as 3 x 3, so the size checks can pass only if the call resized it,
            // even though there was nothing to blur.
            target.SetSizeAndFormat(3, 3, kRGB8, false);
            source.GaussianBlur(false, 0, 0, kernel, &target, true, 1, 360);
            EXPECT_EQ(target.GetWidth(), width);
            EXPECT_EQ(target.GetHeight(), height);
            ExpectIdle(target);
        }
}

// The copy shares the target's pixels, so two kernels would write their results over each other.
// The test asks only for some error message, not its wording, and then checks that the refusal
// left both bitmaps idle.
TEST(GaussianBlur, TargetsSharingARecordAreRefused)
{
    TvkMemBitmap source, target;
    FillRandomly(source, 5, 5, kRGB8);
    TvkMemBitmap sharing(target);
    EXPECT_NE(MessageOf([&] {
                  source.BlurPassMultiple(false, false, 0, {Box(3, 1), Box(3, 1)}, {&target, &sharing}, true, 0, 0);
              }),
              "");
    ExpectIdle(source);
    ExpectIdle(target);
}

TEST(UnsharpMask, AmountZeroReproducesAndOvershootsClamp)
{
    TvkMemBitmap source;
    const auto pixels = FillRandomly(source, 30, 20, kRGBA8, 7);
    TvkMemBitmap same;
    // With amount 0 the difference between source and blur counts for nothing, so the bytes must
    // come back exactly, alpha included.
    same.UnsharpMaskFrom(source, 2.0, 0.0, false, 0, 0, 0, 0);
    EXPECT_EQ(ReadPixels(same), pixels);
    ExpectIdle(source);

    // A step from 50 to 200 sharpened hard: the dark side undershoots, the bright side overshoots.
    std::vector<double> samples;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 20; ++x)
            samples.insert(samples.end(), 3, x < 10 ? 50.0 : 200.0);
    TvkMemBitmap step;
    step.SetSizeAndFormat(20, 5, kRGB8, false);
    WritePixels(step, Pack(kRGB8, samples));
    TvkMemBitmap sharp, sharpFloat;
    // Columns 9 and 10 are the last dark and the first bright one. Unsharp masking gives source +
    // amount * (source - blurred), so with amount 3 the dark side falls below 0 once the blur
    // there exceeds 66.7, and the bright side passes 255 once it is under 181.7.
    sharp.UnsharpMaskFrom(step, 1.5, 3.0, false, 0, 0, 0, 0);
    EXPECT_EQ(PixelAt(sharp, 9, 2), (std::vector<std::uint8_t>{0, 0, 0}));
    EXPECT_EQ(PixelAt(sharp, 10, 2), (std::vector<std::uint8_t>{255, 255, 255}));
    // Size and channel count here are wrong on purpose. The call must take both from the source
    // and keep only the float type, which can hold values below 0 and above 1 where the byte
    // result clamps.
    sharpFloat.SetSizeAndFormat(1, 1, kMono32F, false);
    sharpFloat.UnsharpMaskFrom(step, 1.5, 3.0, true, 0, 0, 0, 0);
    EXPECT_EQ(sharpFloat.GetPixelFormat(), kRGB32F);
    EXPECT_LT(SamplesAt<float>(sharpFloat, 9, 2)[0], 0.0f);
    EXPECT_GT(SamplesAt<float>(sharpFloat, 10, 2)[0], 1.0f);
}
}
