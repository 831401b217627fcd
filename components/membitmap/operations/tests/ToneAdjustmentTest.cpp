// Tone adjustments in place: channel-ratio limit, clamping, brightness/contrast and automatic contrast.
#include "BitmapFromSamples.h"
#include "BitmapTestSupport.h"
#include "LineConversionSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
using namespace bitmaptest;
using namespace linetest;

// Runs the in-place tone operations of TvkMemBitmap on small images and compares the samples they
// leave. The table-driven test builds a one-row bitmap from a case's samples, lets the case's
// adjust function change it, then unpacks the pixels and compares them with the expected list in
// the same channel order. Two further tests use randomly filled bitmaps: one checks where
// automatic contrast moves the mean, the other aborts an operation at successive progress steps
// and keeps using the same bitmap.
struct ToneCase
{
    const char* name;
    TvkPixelFormat format;
    std::vector<double> samples;
    std::function<void(TvkMemBitmap&)> adjust;
    std::vector<double> expected;
    double tolerance;
};

TEST(ToneAdjustment, DocumentedCases)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double ln1e15 = std::log(1e-15f);
    const auto limit = [](bool toLogarithm) { return [=](TvkMemBitmap& b) { b.LimitChannelRatio(toLogarithm); }; };
    const auto brightnessContrast = [](int b, int c) {
        return [=](TvkMemBitmap& bitmap) {
            bitmap.ApplyBrightnessContrast(static_cast<signed char>(b), static_cast<signed char>(c));
        };
    };
    const auto autoContrast = [](double amount) { return [=](TvkMemBitmap& b) { b.AutoContrast(amount); }; };
    // Several rows can be worked by hand. In the first, 0.001 lies below a hundredth of the
    // brightest channel 1.0, so it is raised to 0.01 before the logarithm. Contrast 100 acts as a
    // factor of 10 about mid-grey: 138 gives (138 - 128) * 10 + 128 = 228, and 100 gives -152,
    // held at 0. Contrast -128 differs by type: 8-bit colour becomes 128 whatever the brightness,
    // while floats keep a factor of 0.0524807 about 0.5 after brightness 51 adds 51 / 255 = 0.2.
    const ToneCase cases[] = {
        {"ratio limited in logarithms", kRGB32F, {1.0, 0.001, 0.5}, limit(true),
         {0, std::log(0.01), std::log(0.5)}, 1e-5},
        {"and back", kRGB32F, {0, std::log(0.01), std::log(0.5)}, limit(false), {1.0, 0.01, 0.5}, 1e-6},
        {"logarithm of 0, alpha kept", kGreyA32F, {0, 0.3}, limit(true), {ln1e15, 0.3f}, 1e-5},
        {"darkest raised", kRGBA32F, {0, 1, 1, 0}, limit(true), {std::log(1.0f / 100), 0, 0, 0}, 1e-5},
        {"exp below the floor", kRGB32F, {-40, 0, 1}, limit(false), {0, 1, std::exp(1.0f)}, 1e-6},
        {"integer logarithms saturate", kRGB16, {65535, 0, 1000}, limit(true), {0, 0, 0}, 0},
        {"clamp keeps alpha and equal values", kRGBA32F, {2, 1, nan, 7}, [](TvkMemBitmap& b) { b.ClampValues(1.0f); },
         {1, 1, nan, 7}, 0},
        {"clamp 8-bit", kRGB8, {200, 100, 0}, [](TvkMemBitmap& b) { b.ClampValues(0.5f); }, {128, 100, 0}, 0},
        {"brightness 10", kRGB8, {0, 128, 250}, brightnessContrast(10, 0), {10, 138, 255}, 0},
        {"contrast 100", kRGBA8, {138, 100, 128, 77}, brightnessContrast(0, 100), {228, 0, 128, 77}, 0},
        {"contrast -128, 8-bit", kRGB8, {0, 99, 255}, brightnessContrast(100, -128), {128, 128, 128}, 0},
        {"contrast -128, float", kRGB32F, {0, 0.25, 1}, brightnessContrast(51, -128),
         {(0 + 0.2 - 0.5) * 0.0524807 + 0.5, (0.25 + 0.2 - 0.5) * 0.0524807 + 0.5, (1 + 0.2 - 0.5) * 0.0524807 + 0.5},
         1e-6},
        {"float results limited", kRGB32F, {0.9, 0.1, nan}, brightnessContrast(0, 100), {1, 0, 0}, 0},
        {"auto contrast of a flat image", kRGB8, {64, 64, 64, 64, 64, 64}, autoContrast(0.5),
         {128, 128, 128, 128, 128, 128}, 0},
        {"auto contrast 0", kRGB8, {10, 200, 64, 30, 40, 50}, autoContrast(0), {10, 200, 64, 30, 40, 50}, 0},
        {"auto contrast, all transparent", kRGBA8, {10, 20, 30, 0, 0, 0, 0, 0}, autoContrast(0.25),
         {74, 84, 94, 0, 64, 64, 64, 0}, 0},
        {"auto contrast of grey", kGreyA16, {16448, 65535}, autoContrast(1), {32896, 65535}, 1},
        {"auto contrast NaN amount", kRGB8, {10, 200, 64}, autoContrast(nan), {10, 200, 64}, 0},
    };
    for (const ToneCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int width = static_cast<int>(c.samples.size()) / c.format.NumChannels();
        TvkMemBitmap bitmap = BitmapFromSamples(c.format, width, 1, c.samples);
        c.adjust(bitmap);
        const auto values = Unpack(c.format, ReadPixels(bitmap));
        // NaN needs its own check: a difference with NaN is NaN, which is never within a
        // tolerance, so EXPECT_NEAR would fail even where NaN is expected.
        for (std::size_t i = 0; i < values.size(); ++i)
            if (std::isnan(c.expected[i]))
                EXPECT_TRUE(std::isnan(values[i])) << i;
            else
                EXPECT_NEAR(values[i], c.expected[i], c.tolerance) << i;
        ExpectIdle(bitmap);
    }
}

// The mean of 8-bit values of a bitmap that brightness and contrast spread out: the result
// is centred on mid-grey.
TEST(ToneAdjustment, FullAutoContrastCentresTheMean)
{
    TvkMemBitmap bitmap;
    const auto before = FillRandomly(bitmap, 64, 32, kRGB8, 9);
    std::vector<double> dark(before.size());
    // Folds the random values into 40 .. 79, for example 205 to 40 + 5 = 45, so the mean starts
    // well below 128.
    for (std::size_t i = 0; i < before.size(); ++i)
        dark[i] = 40 + before[i] % 40;
    WritePixels(bitmap, Pack(kRGB8, dark));
    bitmap.AutoContrast(0.5);
    double mean = 0;
    for (double v : Unpack(kRGB8, ReadPixels(bitmap)))
        mean += v / dark.size();
    EXPECT_NEAR(mean, 128, 2);
}

TEST(ToneAdjustment, StepsAreReportedPerRowAndCancelKeepsRowsDone)
{
    for (bool clamp : {false, true})
    {
        TvkMemBitmap bitmap;
        FillRandomly(bitmap, 5, 4, kRGB32F);
        // The bitmap has 4 rows, so an abort is asked for at steps 1 to 4; with fewer steps
        // reported the last round would not throw and the expectation would fail.
        for (int k = 1; k <= 4; ++k)
        {
            CountedProgress counted;
            counted.abortAt = k;
            bitmap.m_Progress = counted.progress.get();
            EXPECT_THROW(clamp ? bitmap.ClampValues(0.5f) : bitmap.LimitChannelRatio(true), TvkAbort);
            // counted dies at the end of this round while the bitmap lives on, so its pointer must
            // not stay behind.
            bitmap.m_Progress = nullptr;
            EXPECT_EQ(counted.Depth(), 1u);
            ExpectIdle(bitmap);
        }
    }
}
}
