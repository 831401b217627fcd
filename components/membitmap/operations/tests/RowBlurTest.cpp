// The row blur kernels on small rows worked out by hand, channel checks, random rounding and mirroring.
#include "BitmapTestSupport.h"
#include "LineConversionSupport.h"
#include "Random15.h"
#include "RowBlur.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
using namespace linetest;

// A filter of one row, given the samples packed in the source format, its output unpacked.
using RowFilter = std::function<void(const void* src, void* dst, int count)>;

// A row with its filter and worked-out result. Samples are interleaved and in units of their
// format: 0 to 255 for 8 bits, 0 to 65535 for 16 bits, plain values for float. The expected row is
// in units of dstFormat, which may differ.
struct BlurCase
{
    const char* name;
    TvkPixelFormat srcFormat;
    TvkPixelFormat dstFormat;
    std::vector<double> samples;
    RowFilter filter;
    std::vector<double> expected;
    // Absolute, per sample. 0 demands the exact value, as the 8-bit results do.
    double tolerance;
};

RowFilter Convolve(const TvkPixelFormat& from, const TvkPixelFormat& to, std::vector<float> weights, int period,
                   bool keep = false)
{
    // Captures by value, so the filter owns its weights and formats. It runs long after the call
    // that built it has returned, when references to the arguments would dangle.
    return [=](const void* src, void* dst, int count) {
        ConvolveRow(src, dst, from, to, count, period, static_cast<int>(weights.size()), weights.data(), keep);
    };
}

// Takes width before period, while BoxFilterRow wants period before width; swapping them would
// compile without complaint.
RowFilter Box(const TvkPixelFormat& from, const TvkPixelFormat& to, int width, int period, bool keep = false)
{
    return [=](const void* src, void* dst, int count) { BoxFilterRow(src, dst, from, to, count, period, width, keep); };
}

std::vector<BlurCase> Cases()
{
    // For the first case: at pixel 0 of {0, 1, 0} the left tap is missing, leaving (0.5 * 0 + 0.25
    // * 1) / (0.5 + 0.25) = 1/3. With period 3 the missing tap wraps instead and the result is
    // 0.25.
    const double third = 1.0 / 3.0;
    // A two-tap kernel covers the pixel and its right neighbour. Keeping alpha, the first red is
    // (200 * 1 + 0 * 0.2) / 1.2 = 166.7, so 167. In 8 bits halves round up: a box of 3 over {0, 3,
    // 6, 9} has (0 + 3) / 2 = 1.5 at the left end and gives 2, while a float destination keeps 1.5
    // / 255. Weights that sum to zero are not normalised, hence {1, 2, -1} for the derivative.
    return {
        {"convolve_renormalises_missing_taps", kMono32F, kMono32F, {0, 1, 0},
         Convolve(kMono32F, kMono32F, {0.25f, 0.5f, 0.25f}, 0), {third, 0.5, third}, 1e-7},
        {"convolve_wraps", kMono32F, kMono32F, {0, 1, 0}, Convolve(kMono32F, kMono32F, {0.25f, 0.5f, 0.25f}, 3),
         {0.25, 0.5, 0.25}, 1e-7},
        {"convolve_derivative_is_not_normalised", kMono32F, kMono32F, {0, 1, 2},
         Convolve(kMono32F, kMono32F, {-1.0f, 0.0f, 1.0f}, 0), {1, 2, -1}, 1e-7},
        {"convolve_transparent_pixels_give_no_colour", kRGBA32F, kRGBA32F, {0.9, 0.9, 0.9, 0, 0.2, 0.4, 0.6, 1},
         Convolve(kRGBA32F, kRGBA32F, {0.5f, 0.5f}, 0), {0.2, 0.4, 0.6, 0.5, 0.2, 0.4, 0.6, 1}, 1e-7},
        {"convolve_only_transparent_gives_zero", kRGBA32F, kRGBA32F, {0.9, 0.9, 0.9, 0, 0.5, 0.5, 0.5, 0},
         Convolve(kRGBA32F, kRGBA32F, {0.25f, 0.5f, 0.25f}, 0), {0, 0, 0, 0, 0, 0, 0, 0}, 0},
        {"convolve_keeps_source_alpha", kRGBA8, kRGBA8, {200, 100, 0, 255, 0, 100, 200, 51},
         Convolve(kRGBA8, kRGBA8, {0.5f, 0.5f}, 0, true), {167, 100, 33, 255, 0, 100, 200, 51}, 0},
        {"box_8bit_grey", kGrey8, kGrey8, {0, 3, 6, 9}, Box(kGrey8, kGrey8, 3, 0), {2, 3, 6, 8}, 0},
        {"box_8bit_grey_alpha", kGreyA8, kGreyA8, {100, 255, 200, 255}, Box(kGreyA8, kGreyA8, 3, 0),
         {150, 255, 150, 255}, 0},
        {"box_8bit_into_float", kGrey8, kMono32F, {0, 3, 6, 9}, Box(kGrey8, kMono32F, 3, 0),
         {1.5 / 255, 3.0 / 255, 6.0 / 255, 7.5 / 255}, 1e-7},
        {"box_8bit_rgba_weighs_colour_by_alpha", kRGBA8, kRGBA8, {255, 0, 0, 255, 0, 255, 0, 0},
         Box(kRGBA8, kRGBA8, 3, 0), {255, 0, 0, 128, 255, 0, 0, 128}, 0},
        {"box_8bit_wraps", kGrey8, kGrey8, {0, 30, 60}, Box(kGrey8, kGrey8, 3, 3), {30, 30, 30}, 0},
        {"box_float_grey", kMono32F, kMono32F, {0, 3, 6, 9}, Box(kMono32F, kMono32F, 3, 0), {1.5, 3, 6, 7.5}, 1e-6},
        {"box_16bit_into_8bit", kGrey16, kGrey8, {0, 65535, 0}, Box(kGrey16, kGrey8, 3, 0), {128, 85, 128}, 0},
        {"box_width_below_one_is_identity", kGrey8, kGrey8, {7, 9, 11}, Box(kGrey8, kGrey8, 0, 0), {7, 9, 11}, 0},
    };
}

// Empty, as it merely ties the parameter type to the suite.
class RowBlurCases : public testing::TestWithParam<BlurCase>
{
};

TEST_P(RowBlurCases, GiveTheWorkedOutRow)
{
    const BlurCase& c = GetParam();
    // Pixels, not samples: the interleaved list is divided by the channels of the source format.
    const int count = static_cast<int>(c.samples.size()) / c.srcFormat.NumChannels();
    const auto source = Pack(c.srcFormat, c.samples);
    // Sized by the destination format, which can need more bytes than the source: 4 pixels of
    // kGrey8 take 4 bytes but 16 as kMono32F.
    std::vector<std::uint8_t> destination(static_cast<std::size_t>(count) * c.dstFormat.BytesPerPixel());
    c.filter(source.data(), destination.data(), count);
    const auto result = Unpack(c.dstFormat, destination);
    // Has to stop the test on a mismatch, since the loop below indexes both rows by the length of
    // one.
    ASSERT_EQ(result.size(), c.expected.size());
    for (std::size_t i = 0; i < result.size(); ++i)
        EXPECT_NEAR(result[i], c.expected[i], c.tolerance) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P(Rows, RowBlurCases, testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RowBlur, DifferentChannelCountsAreRefusedBeforeAnythingIsWritten)
{
    // Four RGB8 pixels take 12 bytes and four RGBA8 pixels 16. The 0xCD filler in destination and
    // scratch reveals a write made before the refusal.
    const std::vector<std::uint8_t> source(12, 100);
    std::vector<std::uint8_t> destination(16, 0xCD), scratch(16, 0xCD);
    // Explicit weights, a single box and a cascade of four, so the refusal is checked for each
    // kind of kernel BlurRow accepts.
    TvkGaussKernel explicitKernel, box, cascade;
    explicitKernel.Create(1.0, 0);
    box.SetBox(3, 1, 0.0f);
    cascade.SetBox(3, 4, 0.0f);
    for (const TvkGaussKernel* kernel : {&explicitKernel, &box, &cascade})
    {
        const std::string message = MessageOf([&] {
            BlurRow(source.data(), destination.data(), scratch.data(), kRGB8, kRGBA8, 4, 0, *kernel, false);
        });
        // Compared word for word, so a change to the message text has to be made here as well.
        EXPECT_EQ(message, "通道数应该是相同的!");
        EXPECT_EQ(destination, std::vector<std::uint8_t>(16, 0xCD));
        EXPECT_EQ(scratch, std::vector<std::uint8_t>(16, 0xCD));
    }
}

// Three boxes of width 3 equal three separate box passes; with four passes the first one
// lands in the scratch row and the last one in dst.
TEST(RowBlur, CascadesAlternateSoThatTheLastPassWritesTheDestination)
{
    const std::vector<float> row = {0, 0, 0, 1, 0, 0, 0, 0, 2, 0};
    const int count = static_cast<int>(row.size());
    for (int passes : {3, 4})
    {
        // The reference result, built pass by pass with BoxFilterRow. Each pass writes to step and
        // is copied back, so no pass filters a row in place.
        std::vector<float> expected = row, step(row.size());
        for (int pass = 0; pass < passes; ++pass)
        {
            BoxFilterRow(expected.data(), step.data(), kMono32F, kMono32F, count, 0, 3, false);
            expected = step;
        }
        // No box over this non-negative row can produce -1, so a destination the last pass failed
        // to write would stand out. Fraction 0 keeps the widths at 3, leaving random rounding no
        // choice, and the rows can be compared exactly.
        std::vector<float> destination(row.size(), -1.0f), scratch(row.size(), -1.0f);
        BoxCascadeRow(row.data(), destination.data(), scratch.data(), kMono32F, kMono32F, count, 0, 3, passes, 0.0f,
                      false);
        EXPECT_EQ(destination, expected) << passes << " passes";
        TvkGaussKernel kernel;
        kernel.SetBox(3, passes, 0.0f);
        std::vector<float> blurred(row.size());
        // Reuses scratch with the leftovers of the previous call, so BlurRow must not depend on
        // what it contains.
        BlurRow(row.data(), blurred.data(), scratch.data(), kMono32F, kMono32F, count, 0, kernel, false);
        EXPECT_EQ(blurred, expected) << passes << " passes through BlurRow";
    }
}

TEST(RowBlur, WideOpaqueWhiteRowStaysWhite)
{
    // Wide enough to overflow 32-bit signed sums: colour times alpha over the full window is 255 *
    // 255 * 40001 = 2,601,065,025, above 2^31. Without wrapping the full window is reached only at
    // the middle pixel; with the period equal to count it is reached at all of them.
    const int count = 40001;
    const std::vector<std::uint8_t> source(static_cast<std::size_t>(count) * 4, 255);
    std::vector<std::uint8_t> destination(source.size(), 0);
    BoxFilterRow(source.data(), destination.data(), kRGBA8, kRGBA8, count, 0, count, false);
    EXPECT_EQ(destination, source);
    BoxFilterRow(source.data(), destination.data(), kRGBA8, kRGBA8, count, count, count, false);
    EXPECT_EQ(destination, source);
}

// Rounds up with a probability equal to the fraction, so 2.25 gives 3 in about a quarter of the
// draws. Over 100,000 draws the mean has a standard deviation near 0.0014, which leaves the
// tolerance of 0.01 ample room.
TEST(RowBlur, StochasticRoundKeepsTheMeanAndRepeatsItsSequence)
{
    platform::SetRandomStart(12345);
    int total = 0;
    const int draws = 100000;
    std::vector<int> first;
    for (int i = 0; i < draws; ++i)
    {
        const int r = StochasticRound(2.25);
        ASSERT_TRUE(r == 2 || r == 3) << r;
        total += r;
        if (i < 100)
            first.push_back(r);
    }
    EXPECT_NEAR(static_cast<double>(total) / draws, 2.25, 0.01);
    // The same start must bring back the same draws; the cascade oracle relies on this to replay
    // the widths.
    platform::SetRandomStart(12345);
    for (int r : first)
        ASSERT_EQ(StochasticRound(2.25), r);
    // Whole numbers have no fraction to round by chance, negative ones included.
    for (int i = 0; i < 1000; ++i)
    {
        ASSERT_EQ(StochasticRound(2.0), 2);
        ASSERT_EQ(StochasticRound(-3.0), -3);
    }
    // Converting NaN to int is undefined in C++, so the function has to return a definite value of
    // its own.
    EXPECT_EQ(StochasticRound(std::numeric_limits<double>::quiet_NaN()), INT_MIN);
}

TEST(RowBlur, MirrorLineReversesWholePixels)
{
    const std::vector<std::uint8_t> source = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::vector<std::uint8_t> destination(9);
    // Pixels change places but keep their channel order: reversing plain bytes would start with 9,
    // 8, 7 instead of 7, 8, 9.
    MirrorLine(source.data(), destination.data(), kRGB8, 3);
    EXPECT_EQ(destination, (std::vector<std::uint8_t>{7, 8, 9, 4, 5, 6, 1, 2, 3}));
}

TEST(RowBlur, ColumnSumsAddAndRemoveRows)
{
    // One opaque pixel and one with full green but alpha 0, whose colour must vanish from the
    // sums.
    const auto rgba = Pack(kRGBA16, {65535, 0, 32768, 65535, 0, 65535, 0, 0});
    std::vector<float> sums(8, 0.0f);
    std::vector<double> weights(2, 0.0);
    AccumulateRowSums(rgba.data(), sums.data(), weights.data(), 4, vkpf16BitInt, 2, false);
    // Written as a product with the reciprocal because the comparison is exact, and dividing by
    // 65535 could round differently in float.
    EXPECT_EQ(sums, (std::vector<float>{1, 0, 32768.0f * (1.0f / 65535.0f), 1, 0, 0, 0, 0}));
    EXPECT_EQ(weights, (std::vector<double>{1, 0}));
    // The last argument turns adding into removing. Taking the same row out again must bring sums
    // and weights back to exactly zero.
    AccumulateRowSums(rgba.data(), sums.data(), weights.data(), 4, vkpf16BitInt, 2, true);
    EXPECT_EQ(sums, std::vector<float>(8, 0.0f));
    EXPECT_EQ(weights, std::vector<double>(2, 0.0));

    const std::vector<std::uint8_t> grey = {10, 20};
    const std::vector<std::uint8_t> pixels = {100, 50, 0, 128, 9, 9, 9, 0};
    std::vector<std::int64_t> sums8(8, 0), counts(2, 0);
    AccumulateRowSums8(pixels.data(), sums8.data(), counts.data(), 4, 2, false);
    // Colour is weighted by alpha in whole numbers: 100 * 128 = 12800 and 50 * 128 = 6400. The
    // alpha itself goes into both the fourth sum and the count.
    EXPECT_EQ(sums8, (std::vector<std::int64_t>{12800, 6400, 0, 128, 0, 0, 0, 0}));
    EXPECT_EQ(counts, (std::vector<std::int64_t>{128, 0}));
    // Without alpha each row counts 1, so adding the same row twice gives a count of 2 and sums of
    // 20 and 40.
    std::vector<std::int64_t> greySums(2, 0), greyCounts(2, 0);
    AccumulateRowSums8(grey.data(), greySums.data(), greyCounts.data(), 1, 2, false);
    AccumulateRowSums8(grey.data(), greySums.data(), greyCounts.data(), 1, 2, false);
    EXPECT_EQ(greySums, (std::vector<std::int64_t>{20, 40}));
    EXPECT_EQ(greyCounts, (std::vector<std::int64_t>{2, 2}));

    // A column of 40,000 opaque white RGBA8 rows passes 2^31 in its colour sums.
    std::vector<std::int64_t> tall(4, 0), tallCount(1, 0);
    const std::vector<std::uint8_t> white(4, 255);
    for (int row = 0; row < 40000; ++row)
        AccumulateRowSums8(white.data(), tall.data(), tallCount.data(), 4, 1, false);
    // 65025 * 40000 = 2,601,000,000 does not fit a signed 32-bit integer, so the expected value is
    // computed in 64 bits too.
    EXPECT_EQ(tall[0], std::int64_t{65025} * 40000);
    EXPECT_EQ(tallCount[0], std::int64_t{255} * 40000);
}
}
