// The photometric line correction on rows worked out by hand, on both routes.
#include "PhotometricTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace
{
using namespace linetest;
using namespace phototest;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// One row of the table. Samples and expected values are listed pixel by pixel with channels
// interleaved, in the units of their own format, so 255 is full scale for 8 bits. The samples must
// fill whole pixels, because the pixel count is derived from their number.
struct LineCase
{
    const char* name;
    TvkPixelFormat srcFormat;
    TvkPixelFormat dstFormat;
    std::vector<double> samples;
    std::function<void(TvkPhotometricTransform&)> setUp;
    std::vector<double> expected;
    // Also applied to integer formats, where 1e-6 demands the exact value.
    double tolerance = 1e-6;
    // Squared vertical distance from the centre, already divided by the radius scale; step is the
    // horizontal distance per pixel in the same unit. With both at 0 every pixel lies at r2 = 0.
    float dy2 = 0.0f;
    float step = 0.0f;
};

// Leaves the transform at its defaults, so those rows show the bare format conversion.
void Nothing(TvkPhotometricTransform&) {}

// Integer results follow from full scale: an offset of 0.25 adds 63.75 to an 8-bit sample, so 100
// becomes 163.75 and is stored as 164, while 200 saturates at 255. Going from 8 to 16 bits
// multiplies by 257, so 128 becomes 32896. Halving full scale gives 127.5, stored as 128.
std::vector<LineCase> Cases()
{
    const auto identity5 = [] { return Table({0.0f, 0.25f, 0.5f, 0.75f, 1.0f}); };
    return {
        {"identity_copies_8bit", kRGB8, kRGB8, {0, 1, 127, 128, 254, 255}, Nothing, {0, 1, 127, 128, 254, 255}},
        {"identity_rescales_16_to_8", kRGB16, kRGB8, {65535, 0, 257}, Nothing, {255, 0, 1}},
        {"identity_rescales_8_to_16", kRGBA8, kRGBA16, {255, 1, 0, 128}, Nothing, {65535, 257, 0, 32896}},
        {"red_2_saturates_without_normalising", kRGB8, kRGB8, {200, 100, 50},
         [](auto& t) { t.redMultiplier = 2.0f; }, {255, 100, 50}},
        {"red_1_5_saturates_without_normalising", kRGB8, kRGB8, {200, 100, 50},
         [](auto& t) { t.redMultiplier = 1.5f; }, {255, 100, 50}},
        {"offset_normalises", kRGB8, kRGB8, {200, 100, 50}, [](auto& t) { t.offset = 0.25f; }, {255, 164, 114}},
        {"float_identity_clears_negatives_and_nan", kRGB32F, kRGB32F, {-0.5, 1.5, kNaN, kInf, -kInf, 0.25}, Nothing,
         {0, 1.5, 0, kInf, 0, 0.25}},
        {"response_5_entries_is_the_identity", kMono32F, kMono32F, {0.3, 0.0, 1.0, 0.6},
         [&](auto& t) { t.response = identity5(); }, {0.3, 0.0, 1.0, 0.6}},
        {"response_nearest_reads_one_entry", kMono32F, kMono32F, {0.3, 0.9},
         [&](auto& t) {
             t.response = identity5();
             // With five entries 0.3 falls at position 1.2 and reads entry 1, which is 0.25; 0.9
             // falls at 3.6 and reads entry 4, which is 1.0. A linear lookup would return 0.3 and
             // 0.9 and hide the difference.
             t.nearestLookup = true;
         },
         {0.25, 1.0}},
        {"response_clamps_its_input", kMono32F, kMono32F, {2.0, -1.0, kNaN, 1.5},
         [](auto& t) { t.response = Table({0.1f, 0.2f, 0.9f}); }, {0.9, 0.1, 0.1, 0.9}},
        {"linear_lookup_hits_entries_exactly", kMono32F, kMono32F, {0.25, 0.5, 0.75},
         [](auto& t) { t.inverseResponse = Table({0.0f, 0.1f, 0.7f, 0.8f, 1.0f}); }, {0.1, 0.7, 0.8}},
        {"float_above_one_kept_without_tables", kMono32F, kMono32F, {3.0}, [](auto& t) { t.offset = 0.5f; }, {3.5}},
        {"one_entry_responses_pass_values", kRGB8, kRGB8, {200, 100, 50},
         [](auto& t) {
             // Both entries would visibly change the row if they were applied, so unchanged
             // samples show that one-entry responses are bypassed. A one-entry vignetting table,
             // in contrast, does scale every pixel.
             t.response = Table({0.3f});
             t.inverseResponse = Table({0.7f});
         },
         {200, 100, 50}},
        // Radius scale 2: columns 0 to 3 lie at r2 = 0, 0.25, 1 and 2.25 from a centre at 0.5.
        {"vignetting_by_squared_radius", kMono32F, kMono32F, {0.5, 0.5, 0.5, 0.5},
         [](auto& t) {
             // The factors are 1, 1.25, 2 and, beyond the last entry, 2 again, so 0.5 becomes 0.5,
             // 0.625, 1.0 and 1.0.
             t.vignetting = Table({1.0f, 2.0f});
             // Distances are measured from pixel centres, so a centre at 0.5 puts column 0 at
             // distance 0.
             t.centerX = 0.5f;
         },
         {0.5, 0.625, 1.0, 1.0}, 1e-6, 0.0f, 0.5f},
        {"vignetting_one_entry_everywhere", kRGB16, kRGB16, {1000, 2000, 3000, 60000, 0, 1},
         [](auto& t) { t.vignetting = Table({3.0f}); }, {3000, 6000, 9000, 65535, 0, 3}, 1e-6, 0.3f, 0.7f},
        {"grey_alpha_keeps_alpha", kGreyA8, kGreyA8, {100, 77, 0, 255},
         [](auto& t) { t.redMultiplier = 2.0f; }, {200, 77, 0, 255}},
        {"grey_alpha_keeps_alpha_when_normalised", kGreyA16, kGreyA8, {65535, 13107, 0, 65535},
         [](auto& t) { t.redMultiplier = 0.5f; }, {128, 51, 0, 255}},
        {"transparent_pixel_corrected_like_others", kRGBA8, kRGBA8, {100, 100, 100, 0},
         [](auto& t) { t.redMultiplier = 2.0f; }, {200, 100, 100, 0}},
        {"nan_multiplier_stores_zero", kRGBA16, kRGBA16, {100, 200, 300, 400},
         [](auto& t) { t.greenMultiplier = std::numeric_limits<float>::quiet_NaN(); }, {100, 0, 300, 400}},
        // The pixel-to-linear table comes first: v^2, doubled, back through sqrt gives sqrt(2) v;
        // the other order would give 4 v (clamped).
        {"response_before_inverse_response", kMono32F, kMono32F, {0.25, 0.5},
         [](auto& t) {
             // Traced for 0.25: squared 0.0625, doubled 0.125, square root about 0.3536. The wider
             // tolerance of this row leaves room for interpolation between the 1024 samples of
             // each curve.
             t.response = SampledTable(1024, [](double x) { return x * x; });
             t.inverseResponse = SampledTable(1024, [](double x) { return std::sqrt(x); });
             t.redMultiplier = 2.0f;
         },
         {std::sqrt(2.0) * 0.25, std::sqrt(2.0) * 0.5}, 2e-3},
    };
}

class PhotometricLine : public testing::TestWithParam<std::tuple<LineCase, Route>>
{
};

// Packs the samples, corrects them by one route and compares the unpacked result with the expected
// row. The returned pixel count is checked as well.
TEST_P(PhotometricLine, GivesTheWorkedOutRow)
{
    const auto& [c, route] = GetParam();
    TvkPhotometricTransform t;
    c.setUp(t);
    const int count = static_cast<int>(c.samples.size()) / c.srcFormat.NumChannels();
    const auto source = Pack(c.srcFormat, c.samples);
    std::vector<std::uint8_t> destination(static_cast<std::size_t>(count) * c.dstFormat.BytesPerPixel());
    EXPECT_EQ(CorrectWith(route, source.data(), destination.data(), count, c.srcFormat, c.dstFormat, c.dy2, c.step, t),
              count);
    const auto result = Unpack(c.dstFormat, destination);
    // Must stop the test on a mismatch, since the loop indexes the expected values by the result's
    // positions.
    ASSERT_EQ(result.size(), c.expected.size());
    for (std::size_t i = 0; i < result.size(); ++i)
    {
        // Two equal infinities differ by NaN, which no tolerance accepts, so they are compared for
        // equality.
        if (std::isinf(c.expected[i]))
            EXPECT_EQ(result[i], c.expected[i]) << "sample " << i;
        else
            EXPECT_NEAR(result[i], c.expected[i], c.tolerance) << "sample " << i;
    }

    // In place gives the same row.
    if (c.srcFormat == c.dstFormat)
    {
        // Needs equal formats, so that each pixel is written over exactly the bytes it was read
        // from.
        auto inPlace = source;
        CorrectWith(route, inPlace.data(), inPlace.data(), count, c.srcFormat, c.dstFormat, c.dy2, c.step, t);
        // Compares bytes without tolerance, floats included, because the same route ran on the
        // same input.
        EXPECT_EQ(inPlace, destination);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, PhotometricLine, testing::Combine(testing::ValuesIn(Cases()), testing::ValuesIn(kRoutes)),
                         [](const auto& info) {
                             // GoogleTest needs unique names of letters, digits and underscores,
                             // so each case name must keep to that.
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    RouteName(std::get<1>(info.param));
                         });

TEST(PhotometricLine, EmptyRunsWriteNothing)
{
    TvkPhotometricTransform t;
    // Makes any processing visible: a corrected 1 would become about 128, whereas an identity
    // transform would write the same 1 back.
    t.offset = 0.5f;
    std::uint8_t pixel[3] = {1, 2, 3};
    for (Route route : kRoutes)
        for (int count : {0, -5})
        {
            EXPECT_EQ(CorrectWith(route, pixel, pixel, count, kRGB8, kRGB8, 0.0f, 1.0f, t), 0);
            EXPECT_EQ(pixel[0], 1);
        }
}
}
