// The latitude-stretched filter on both routes: pass widths, edge cases, whole turns and a scipy cascade.
#include "OutsideProgram.h"
#include "StretchedRowSupport.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numeric>
#include <random>

namespace
{
using namespace stretchedtest;
using linetest::kRoutes;
using linetest::RouteName;

const Pixel kTransparent{0, 0, 0, 0};

// Cascade of boxes of the given (odd) widths applied to a unit impulse, divided by their product.
std::vector<double> BoxCascade(const std::vector<int>& widths)
{
    std::vector<double> kernel{1.0};
    double product = 1.0;
    for (int w : widths)
    {
        std::vector<double> next(kernel.size() + w - 1, 0.0);
        for (std::size_t i = 0; i < kernel.size(); ++i)
            for (int t = 0; t < w; ++t)
                next[i + t] += kernel[i];
        kernel = next;
        product *= w;
    }
    for (double& value : kernel)
        value /= product;
    return kernel;
}

struct WidthCase
{
    float stretch;
    std::vector<int> widths;
};

// One opaque pixel among transparent ones: alpha along the output is the cascade's kernel,
// so it shows the pass widths; its colour is the pixel's wherever alpha is above 0.
TEST(HorizontalFilterStretched, PassWidthsShowInTheImpulseResponse)
{
    const WidthCase cases[] = {
        {1.0f, {3, 3, 3}},    {1.2f, {3, 3, 5}},       {1.5f, {5, 5, 3}},         {2.0f, {5, 7, 5}},
        {3.0f, {9, 9, 9}},    {10.0f, {29, 31, 29}},   {318.3f, {955, 955, 955}},
    };
    for (Route route : kRoutes)
        for (const WidthCase& c : cases)
        {
            const auto kernel = BoxCascade(c.widths);
            const int reach = static_cast<int>(kernel.size()) / 2;
            const int width = 2 * reach + 21;
            std::vector<Pixel> row(static_cast<std::size_t>(width), kTransparent);
            row[static_cast<std::size_t>(width / 2)] = {1, 1, 1, 1};
            FilterCall call;
            call.factor = 3.0f * c.stretch;
            call.outputCount = width;
            const auto got = Filter(route, call, row);
            for (int k = 0; k < width; ++k)
            {
                const int offset = k - width / 2 + reach;
                const double expected = offset >= 0 && offset < static_cast<int>(kernel.size()) ? kernel[offset] : 0.0;
                const std::string where = std::string(RouteName(route)) + ", stretch " + std::to_string(c.stretch) +
                                          ", output " + std::to_string(k);
                ASSERT_NEAR(got[k][3], expected, 1e-6 + 1e-5 * expected) << where;
                for (int channel = 0; channel < 3; ++channel)
                    ASSERT_NEAR(got[k][channel], got[k][3] > 0 ? 1.0f : 0.0f, 1e-6) << where;
            }
        }
}

TEST(HorizontalFilterStretched, StretchOneIsTheKernelOneThreeSixSeven)
{
    const float expected[] = {1, 3, 6, 7, 6, 3, 1};
    std::vector<Pixel> row(11, kTransparent);
    row[5] = {1, 1, 1, 1};
    FilterCall call;
    call.outputCount = 11;
    call.centre = 0;
    for (Route route : kRoutes)
    {
        const auto got = Filter(route, call, row);
        for (int k = 0; k < 11; ++k)
        {
            const float alpha = k >= 2 && k <= 8 ? expected[k - 2] / 27.0f : 0.0f;
            EXPECT_NEAR(got[k][3], alpha, 1e-7) << RouteName(route) << ", output " << k;
        }
    }
}

TEST(HorizontalFilterStretched, OpaqueGreyKeepsItsColourAndLosesAlphaAtTheEnds)
{
    const float v = 0.3f;
    const std::vector<Pixel> row(40, Pixel{v, v, v, 1});
    FilterCall call;
    call.outputCount = 40;
    for (Route route : kRoutes)
    {
        const auto got = Filter(route, call, row);
        for (int k = 0; k < 40; ++k)
        {
            const bool inside = k >= 3 && k < 37;
            for (int channel = 0; channel < 3; ++channel)
                EXPECT_NEAR(got[k][channel], v, 1e-7) << RouteName(route) << ", output " << k;
            if (inside)
                EXPECT_NEAR(got[k][3], 1.0f, 1e-6) << RouteName(route) << ", output " << k;
            else
                EXPECT_LT(got[k][3], 1.0f - 1e-3) << RouteName(route) << ", output " << k;
        }
    }
}

TEST(HorizontalFilterStretched, TransparentRowGivesTheColourRangesLowEnd)
{
    const std::vector<Pixel> row{{0.4f, 0.0f, -0.5f, 0}, {0.6f, 0.2f, 0.5f, 0}, {0.5f, 0.1f, 0.0f, 0}};
    FilterCall call;
    call.outputCount = 5;
    call.centre = -1;
    for (Route route : kRoutes)
        for (const Pixel& pixel : Filter(route, call, row))
            EXPECT_EQ(pixel, (Pixel{0.4f, 0.0f, 0.0f, 0.0f})) << RouteName(route);
}

// Red is the same everywhere but alpha varies: rounding may not lift red above the row's own.
TEST(HorizontalFilterStretched, ColoursStayInTheRowsRange)
{
    std::vector<Pixel> row;
    for (int i = 0; i < 60; ++i)
        row.push_back({0.7f, 0.1f * (i % 7), 0.2f, 0.01f + 0.13f * (i % 5)});
    for (Route route : kRoutes)
        for (float stretch : {1.0f, 2.3f, 7.7f})
        {
            FilterCall call;
            call.factor = 3 * stretch;
            call.outputCount = 60;
            for (const Pixel& pixel : Filter(route, call, row))
            {
                EXPECT_EQ(pixel[0], 0.7f) << RouteName(route) << ", stretch " << stretch;
                EXPECT_LE(pixel[1], 0.6f + 1e-7f);
            }
        }
}

// Beyond a factor of 1e6 every output is the alpha-weighted mean; alpha is the mean alpha over
// the outputs without wrap, and over one turn with wrap.
TEST(HorizontalFilterStretched, WholeRowMean)
{
    const std::vector<Pixel> row{{0.2f, 0.4f, 0.1f, 0.5f}, {1.0f, 0.0f, 0.3f, 1.0f}, {0.6f, 0.6f, 0.6f, 0.0f}};
    const double alphaSum = 1.5;
    const Pixel mean{static_cast<float>((0.2 * 0.5 + 1.0) / alphaSum), static_cast<float>(0.4 * 0.5 / alphaSum),
                     static_cast<float>((0.1 * 0.5 + 0.3) / alphaSum), 0};
    for (Route route : kRoutes)
        for (float factor : {3e10f, std::nanf("")})
        {
            FilterCall call;
            call.factor = factor;
            call.outputCount = 6;
            call.centre = -2;
            for (const Pixel& pixel : Filter(route, call, row))
            {
                for (int channel = 0; channel < 3; ++channel)
                    EXPECT_NEAR(pixel[channel], mean[channel], 1e-6) << RouteName(route);
                EXPECT_NEAR(pixel[3], alphaSum / 6, 1e-7) << RouteName(route);
            }
        }
}

// An opaque row of a full turn with margins at both ends (columns -8 to S + 7): at the pole
// every output is the mean colour of one turn, opaque; the margins are not counted twice.
TEST(HorizontalFilterStretched, PoleRowOfAWrappingTurnIsOpaque)
{
    const int S = 16;
    std::vector<Pixel> row;
    double redSum = 0;
    for (int column = -8; column < S + 8; ++column)
    {
        const int inTurn = (column + S) % S;
        const float red = 0.05f * inTurn;
        row.push_back({red, 0.5f, 0.25f, 1.0f});
        if (column >= 0 && column < S)
            redSum += red;
    }
    FilterCall call;
    call.factor = 3e10f;
    call.outputCount = S + 16;
    call.wrapWidth = S;
    for (Route route : kRoutes)
        for (const Pixel& pixel : Filter(route, call, row))
        {
            EXPECT_NEAR(pixel[0], redSum / S, 1e-6) << RouteName(route);
            EXPECT_NEAR(pixel[1], 0.5f, 1e-6) << RouteName(route);
            EXPECT_NEAR(pixel[3], 1.0f, 1e-6) << RouteName(route);
        }
}

// Stretch 5.13 gives boxes of 15, 15 and 17 pixels: the last is wider than the turn of 16.
// A constant opaque row of two turns stays constant and opaque.
TEST(HorizontalFilterStretched, BoxesWiderThanTheTurnKeepAConstantRowOpaque)
{
    const float v = 0.625f;
    const std::vector<Pixel> row(32, Pixel{v, v, v, 1});
    FilterCall call;
    call.factor = 3 * 5.13f;
    call.outputCount = 32;
    call.wrapWidth = 16;
    call.centre = -8;
    for (Route route : kRoutes)
        for (const Pixel& pixel : Filter(route, call, row))
        {
            EXPECT_NEAR(pixel[3], 1.0f, 1e-6) << RouteName(route);
            for (int channel = 0; channel < 3; ++channel)
                EXPECT_EQ(pixel[channel], v) << RouteName(route);
        }
}

// A centre at -8 reads the turn across the seam: the same outputs as a centre of S - 8.
TEST(HorizontalFilterStretched, CentresOneTurnApartGiveTheSameRow)
{
    const int S = 50;
    std::mt19937 generator(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<Pixel> row(S);
    for (Pixel& pixel : row)
        pixel = {unit(generator), unit(generator), unit(generator), unit(generator)};
    for (Route route : kRoutes)
        for (float stretch : {1.0f, 4.0f, 40.0f})
        {
            FilterCall call;
            call.factor = 3 * stretch;
            call.outputCount = S + 16;
            call.wrapWidth = S;
            call.centre = -8;
            const auto acrossTheSeam = Filter(route, call, row);
            call.centre = S - 8;
            EXPECT_EQ(acrossTheSeam, Filter(route, call, row)) << RouteName(route) << ", stretch " << stretch;
        }
}

TEST(HorizontalFilterStretched, IntegerDestinationsSaturate)
{
    // Float samples beyond 0..1 into 8-bit: stored at the ends of the range, NaN as 0. The
    // second output lies beyond the row: transparent, its colour clamped into the row's range.
    const std::vector<Pixel> row{{4.0f, -3.0f, std::nanf(""), 1.0f}};
    for (Route route : kRoutes)
    {
        FilterCall call;
        call.destinationFormat = linetest::kRGBA8;
        call.passes = 0;
        call.sourceWidth = 1;
        call.outputCount = 2;
        std::uint8_t destination[8] = {9, 9, 9, 9, 9, 9, 9, 9};
        TvkByteBuffer scratch;
        RunFilter(route, call, row.data(), destination, scratch);
        const std::uint8_t expected[8] = {255, 0, 0, 255, 255, 0, 0, 0};
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(destination[i], expected[i]) << RouteName(route) << ", sample " << i;
    }
}

TEST(HorizontalFilterStretched, RefusesFormatsItCannotRead)
{
    std::vector<Pixel> row(4, Pixel{1, 1, 1, 1});
    TvkByteBuffer scratch;
    float destination[16];
    for (Route route : kRoutes)
    {
        auto* filter = route == Route::Plain ? &HorizontalFilterStretched : &HorizontalFilterStretchedSSE;
        EXPECT_THROW(filter(row.data(), destination, 5, vkpf32BitFloat, 4, vkpf32BitFloat, 3, 3, 4, 0, 4, 0, scratch),
                     TvkException);
        EXPECT_THROW(filter(row.data(), destination, 4, vkpf32BitFloat, 0, vkpf8BitInt, 3, 3, 4, 0, 4, 0, scratch),
                     TvkException);
    }
}

TEST(HorizontalFilterStretched, ScratchBeyondAnInt32IsOutOfMemory)
{
    TvkByteBuffer scratch;
    for (Route route : kRoutes)
    {
        FilterCall call;
        call.outputCount = 100000000; // 32 * 1e8 bytes
        try
        {
            RunFilter(route, call, nullptr, nullptr, scratch);
            FAIL() << "no failure";
        }
        catch (const TvkException& failure)
        {
            EXPECT_EQ(failure.GetMessage(), wxString::FromUTF8("内存溢出")) << RouteName(route);
        }
    }
}

// Random straight-alpha rows: the result must be scipy's cascade of three boxes of the same
// widths (wrapping over one turn), divided by alpha and clamped to the row's colour range.
TEST(HorizontalFilterStretched, RandomRowsMatchAScipyCascade)
{
    const std::string missing = oracle::PythonMissingReason();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    std::mt19937 generator(77);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<int> margin(-30, 30);
    for (Route route : kRoutes)
    {
        const std::string dumpPath =
            std::string(ORVEX_TEST_BINARY_DIR) + "/stretched_filter_" + RouteName(route) + ".bin";
        {
            std::ofstream file(dumpPath, std::ios::binary | std::ios::trunc);
            for (int S : {0, 16, 37, 1000})
                for (float stretch : {1.0f, 1.2f, 2.0f, 5.13f, 318.3f})
                    for (int shape = 0; shape < 3; ++shape)
                    {
                        // A part of a turn, a whole turn, and a turn with margins.
                        const int turn = S > 0 ? S : 300;
                        const int W = shape == 0 ? turn / 2 + 3 : shape == 1 ? turn : turn + 16;
                        const int c0 = shape == 2 ? -8 : margin(generator);
                        const int n = shape == 0 ? W + 40 : W;
                        std::vector<Pixel> row(static_cast<std::size_t>(W));
                        for (Pixel& pixel : row)
                            pixel = {unit(generator), unit(generator), unit(generator),
                                     generator() % 5 == 0 ? 0.0f : unit(generator)};
                        FilterCall call;
                        call.factor = 3.0f * stretch;
                        call.centre = c0;
                        call.outputCount = n;
                        call.wrapWidth = S;
                        const auto got = Filter(route, call, row);
                        AppendInts(file, {S, W, c0, n});
                        file.write(reinterpret_cast<const char*>(&stretch), sizeof stretch);
                        AppendPixels(file, row);
                        AppendPixels(file, got);
                    }
            ASSERT_TRUE(file.good()) << dumpPath;
        }
        EXPECT_EQ(oracle::RunPython({oracle::SourcePath("components/membitmap/pyramid/tests/oracles/stretched_filter_check.py"),
                                     dumpPath}),
                  0)
            << RouteName(route);
        std::remove(dumpPath.c_str());
    }
}
}
