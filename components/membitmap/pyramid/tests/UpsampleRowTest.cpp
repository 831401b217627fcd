// Row doubling with alpha-weighted midpoints on both routes.
#include "StretchedRowSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace stretchedtest;
using linetest::kRoutes;
using linetest::RouteName;

// The same value that Upsample fills its destination with; the two have to change together.
const Pixel kUntouched{-7, -7, -7, -7};
const Pixel kZero{0, 0, 0, 0};

// The pixel count is not stored but follows from the samples and the channels of the format, so
// samples must hold whole pixels.
struct DoublingCase
{
    const char* what;
    TvkPixelFormat format;
    std::vector<float> samples;
    bool wrap;
    std::vector<Pixel> expected; // 2n outputs
};

TEST(UpsampleRow, EdgeCasesOnBothRoutes)
{
    // (0.5 * 1 + 0.25 * 0.5) / (1 + 0.5): grey weighted by alpha.
    const float greyMidpoint = 0.625f / 1.5f;
    // Even outputs are the source pixels themselves, including the colour of a transparent one.
    // Odd outputs have the mean alpha of two neighbours and their alpha-weighted colour, or are
    // all zero where the alphas do not sum to something positive. Without wrap the last pixel's
    // missing neighbour counts as transparent: alpha 1 becomes 0.5 and the colour stays. With wrap
    // a single pixel is its own neighbour.
    const DoublingCase cases[] = {
        {"one opaque pixel, wrap", linetest::kRGBA32F, {0.2f, 0.4f, 0.6f, 1}, true,
         {{0.2f, 0.4f, 0.6f, 1}, {0.2f, 0.4f, 0.6f, 1}}},
        {"one transparent pixel, wrap", linetest::kRGBA32F, {0.2f, 0.4f, 0.6f, 0}, true,
         {{0.2f, 0.4f, 0.6f, 0}, kZero}},
        {"one pixel of negative alpha, wrap", linetest::kRGBA32F, {0.2f, 0.4f, 0.6f, -1}, true,
         {{0.2f, 0.4f, 0.6f, -1}, kZero}},
        {"one opaque pixel, no wrap", linetest::kRGBA32F, {0.2f, 0.4f, 0.6f, 1}, false,
         {{0.2f, 0.4f, 0.6f, 1}, {0.2f, 0.4f, 0.6f, 0.5f}}},
        {"one transparent pixel, no wrap", linetest::kRGBA32F, {0.2f, 0.4f, 0.6f, 0}, false,
         {{0.2f, 0.4f, 0.6f, 0}, kZero}},
        {"two transparent neighbours", linetest::kRGBA32F, {0.1f, 0.2f, 0.3f, 0, 0.5f, 0.6f, 0.7f, 0}, false,
         {{0.1f, 0.2f, 0.3f, 0}, kZero, {0.5f, 0.6f, 0.7f, 0}, kZero}},
        {"transparent beside opaque takes the opaque colour", linetest::kRGBA32F,
         {0.1f, 0.2f, 0.3f, 0, 0.5f, 0.25f, 0.75f, 1}, false,
         {{0.1f, 0.2f, 0.3f, 0}, {0.5f, 0.25f, 0.75f, 0.5f}, {0.5f, 0.25f, 0.75f, 1}, {0.5f, 0.25f, 0.75f, 0.5f}}},
        {"one channel", linetest::kMono32F, {0.25f, 0.75f}, false,
         {{0.25f, 0.25f, 0.25f, 1}, {0.5f, 0.5f, 0.5f, 1}, {0.75f, 0.75f, 0.75f, 1}, {0.75f, 0.75f, 0.75f, 0.5f}}},
        {"one channel, wrap", linetest::kMono32F, {0.25f, 0.75f}, true,
         {{0.25f, 0.25f, 0.25f, 1}, {0.5f, 0.5f, 0.5f, 1}, {0.75f, 0.75f, 0.75f, 1}, {0.5f, 0.5f, 0.5f, 1}}},
        {"grey and alpha", linetest::kGreyA32F, {0.5f, 1, 0.25f, 0.5f}, false,
         {{0.5f, 0.5f, 0.5f, 1}, {greyMidpoint, greyMidpoint, greyMidpoint, 0.75f}, {0.25f, 0.25f, 0.25f, 0.5f},
          {0.25f, 0.25f, 0.25f, 0.25f}}},
        {"RGB", linetest::kRGB32F, {0.5f, 0, 1, 0.25f, 1, 0}, true,
         {{0.5f, 0, 1, 1}, {0.375f, 0.5f, 0.5f, 1}, {0.25f, 1, 0, 1}, {0.375f, 0.5f, 0.5f, 1}}},
    };
    for (Route route : kRoutes)
        for (const DoublingCase& c : cases)
        {
            const int n = static_cast<int>(c.samples.size()) / c.format.NumChannels();
            const auto got = Upsample(route, c.samples, c.format, n, c.wrap);
            const std::string where = std::string(RouteName(route)) + ", " + c.what;
            // The extra one is the spare pixel of Upsample. The sizes must agree before the loop
            // indexes both vectors.
            ASSERT_EQ(got.size(), c.expected.size() + 1) << where;
            for (std::size_t i = 0; i < c.expected.size(); ++i)
            {
                for (int channel = 0; channel < 4; ++channel)
                    EXPECT_NEAR(got[i][channel], c.expected[i][channel], 1e-7) << where << ", output " << i;
            }
            // Compared exactly, since a pixel that was never written still holds the very same
            // floats.
            EXPECT_EQ(got.back(), kUntouched) << where << ": written past 2n";
        }
}

// For both counts Upsample returns nothing but its spare pixel, so the comparison shows that the
// kernel wrote no output at all. Wrap is on, where a kernel might otherwise reach for a first or
// last pixel that does not exist.
TEST(UpsampleRow, NoPixelsLeaveTheDestinationAlone)
{
    const std::vector<float> samples{1, 2, 3, 4};
    for (Route route : kRoutes)
        for (int n : {0, -3})
            EXPECT_EQ(Upsample(route, samples, linetest::kRGBA32F, n, true), std::vector<Pixel>{kUntouched})
                << RouteName(route);
}

// With wrap the last output is the alpha-weighted average of the last and the first pixel.
TEST(UpsampleRow, WrapClosesTheSeam)
{
    // Three RGBA pixels with the alphas 0.25, 1 and 0.75.
    const std::vector<float> samples{0.8f, 0.1f, 0.4f, 0.25f, 0.3f, 0.3f, 0.3f, 1.0f, 0.2f, 0.6f, 0.9f, 0.75f};
    for (Route route : kRoutes)
    {
        const auto got = Upsample(route, samples, linetest::kRGBA32F, 3, true);
        // Mean of the outer alphas, (0.75 + 0.25) / 2. These values are exact in binary, so the
        // alpha can be compared with EXPECT_EQ below.
        const float alpha = 0.5f;
        for (int channel = 0; channel < 3; ++channel)
        {
            // Output 5 is the last of six and lies between pixel 2, at sample 8, and pixel 0. For
            // the first channel this gives (0.8 * 0.25 + 0.2 * 0.75) / 1 = 0.35.
            const float expected = (samples[channel] * 0.25f + samples[8 + channel] * 0.75f) / (2 * alpha);
            EXPECT_NEAR(got[5][channel], expected, 1e-7) << RouteName(route) << ", channel " << channel;
        }
        EXPECT_EQ(got[5][3], alpha) << RouteName(route);
    }
}

TEST(UpsampleRow, RefusesRowsItCannotRead)
{
    // Enough for two pixels of four floats, so neither call is short of memory and the format
    // alone is the reason to throw.
    const std::vector<float> samples(16, 0.5f);
    for (Route route : kRoutes)
    {
        EXPECT_THROW(Upsample(route, samples, linetest::kRGBA8, 2, false), TvkException) << RouteName(route);
        // Called directly because Upsample fixes the destination to RGBA32F, and here a
        // destination of three channels is what must be refused.
        auto* upsample = route == Route::Plain ? &UpsampleRow : &UpsampleRowSSE;
        std::vector<Pixel> destination(4);
        EXPECT_THROW(upsample(samples.data(), destination.data(), linetest::kRGBA32F, linetest::kRGB32F, 2, false),
                     TvkException)
            << RouteName(route);
    }
}
}
