// The conversion rules case by case, each case in both routes and every SSE2 variant.
#include "LineConversionSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using namespace linetest;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Single-precision arithmetic for expected float values.
double Times(float value, float alpha)
{
    return value * alpha;
}
// One division, rounded once: what the SSE2 route is expected to give when it unpremultiplies
// floats.
double Over(float value, float alpha)
{
    return value / alpha;
}
// The reciprocal is rounded first and the product again, so the last bit may differ from Over. The
// plain route is expected to give this value.
double TimesReciprocal(float value, float alpha)
{
    return value * (1.0f / alpha);
}
// An 8-bit sample as a float: multiplied by the rounded reciprocal of 255, not divided by 255,
// because the expected floats are compared exactly.
double Scaled8(int value)
{
    return static_cast<float>(value) * (1.0f / 255.0f);
}

// The sample lists are flat, channel after channel and pixel after pixel: source in the layout of
// src, plain and sse2 in that of dst. The pixel count follows from the size of source.
struct RuleCase
{
    const char* name;
    TvkPixelFormat src;
    TvkPixelFormat dst;
    bool premultiply;
    bool unpremultiply;
    std::vector<double> source;
    std::vector<double> plain;
    std::vector<double> sse2; // empty: as plain
};

// Close enough to 1 to count as opaque, so both alpha options leave the colour alone.
const float kAlmostOpaque = 0.999996f;
// Just below the limit, so both alpha options do change the colour.
const float kJustTranslucent = 0.999994f;

// Some of the arithmetic behind the table. Premultiplying 128 by alpha 128 of 255 gives 64.25, so
// 64; unpremultiplying 64 by the same alpha gives 127.5, expected as 128. Widening 8 to 16 bits
// multiplies by 257, so 10 becomes 2570 and 77 becomes 19789. With alpha 65534 the full value
// 65535 premultiplies to 65534, while alpha 65535 changes nothing.
std::vector<RuleCase> RuleCases()
{
    // Only three cases fill the last list, where the routes disagree. For alpha 1.5 the plain
    // route multiplies first: 0.5 becomes 0.75, or 191.25, and 0.25 becomes 0.375, or 95.625,
    // giving 191 and 96. SSE2 limits alpha to 1 first, so the colours stay 0.5 and 0.25 and give
    // 128 and 64.
    return {
        {"SameFormatCopiesFloatBitsExactly", kRGBA32F, kRGBA32F, false, false,
         {kNaN, 2.5, -1, 0.25, kInf, -0.0, 1e-40, 0.5}, {kNaN, 2.5, -1, 0.25, kInf, -0.0, 1e-40, 0.5}, {}},
        {"SameGreyAlphaFloatCopies", kGreyA32F, kGreyA32F, false, false, {kNaN, -3}, {kNaN, -3}, {}},
        {"BothOptionsCancel", kRGBA8, kRGBA8, true, true, {255, 128, 0, 128}, {255, 128, 0, 128}, {}},
        {"PremultiplyRGBA8", kRGBA8, kRGBA8, true, false, {255, 128, 0, 128, 200, 100, 50, 0},
         {128, 64, 0, 128, 0, 0, 0, 0}, {}},
        {"UnpremultiplyRGBA8KeepsColourAtAlphaZero", kRGBA8, kRGBA8, false, true, {128, 64, 0, 128, 10, 20, 30, 0},
         {255, 128, 0, 128, 10, 20, 30, 0}, {}},
        {"FlattenRGBA8OverBlack", kRGBA8, kRGB8, false, false, {255, 128, 0, 128}, {128, 64, 0}, {}},
        {"PremultipliedRGBA8ToRGB8KeepsColour", kRGBA8, kRGB8, false, true, {255, 128, 0, 128}, {255, 128, 0}, {}},
        {"Alpha65535IsOpaqueUnderPremultiply", kRGBA16, kRGBA16, true, false, {65535, 30000, 0, 65535},
         {65535, 30000, 0, 65535}, {}},
        {"Alpha65534IsPremultiplied", kRGBA16, kRGBA16, true, false, {65535, 0, 0, 65534}, {65534, 0, 0, 65534}, {}},
        {"Alpha65535IsOpaqueUnderUnpremultiply", kRGBA16, kRGBA16, false, true, {30000, 0, 0, 65535},
         {30000, 0, 0, 65535}, {}},
        {"Alpha65534IsUnpremultiplied", kRGBA16, kRGBA16, false, true, {65534, 0, 0, 65534}, {65535, 0, 0, 65534}, {}},
        {"GreyTakesRedOnly8", kRGB8, kGrey8, false, false, {10, 200, 30}, {10}, {}},
        {"GreyTakesRedOnly16", kRGB8, kGrey16, false, false, {10, 200, 30}, {2570}, {}},
        {"GreyTakesRedOnlyFloat", kRGB8, kMono32F, false, false, {10, 200, 30}, {Scaled8(10)}, {}},
        {"GreyAlphaGetsOpaqueAlpha", kRGB8, kGreyA8, false, false, {10, 200, 30}, {10, 255}, {}},
        {"GreyReplicatesIntoRGBA8", kGrey8, kRGBA8, false, false, {77}, {77, 77, 77, 255}, {}},
        {"GreyReplicatesIntoRGBA16", kGrey8, kRGBA16, false, false, {77}, {19789, 19789, 19789, 65535}, {}},
        {"GreyReplicatesIntoRGBA32F", kGrey8, kRGBA32F, false, false, {77},
         {Scaled8(77), Scaled8(77), Scaled8(77), 1}, {}},
        {"GreyAlphaKeepsAlpha8", kGreyA8, kRGBA8, false, false, {77, 100}, {77, 77, 77, 100}, {}},
        {"GreyAlphaKeepsAlpha16", kGreyA16, kRGBA16, false, false, {1000, 2000}, {1000, 1000, 1000, 2000}, {}},
        {"FloatToByteClampsAndRoundsToEven", kRGB32F, kRGB8, false, false, {1.5, -0.2, kNaN, 0.5, 0.5, 0.5},
         {255, 0, 0, 128, 128, 128}, {}},
        {"MonoNaNToGreyIsZero", kMono32F, kGrey8, false, false, {kNaN}, {0}, {}},
        {"AlmostOpaqueIsLeftByPremultiply", kRGBA32F, kRGBA32F, true, false, {0.5, 0.25, 1, kAlmostOpaque},
         {0.5, 0.25, 1, kAlmostOpaque}, {}},
        {"JustTranslucentIsPremultiplied", kRGBA32F, kRGBA32F, true, false, {0.5, 0.25, 1, kJustTranslucent},
         {Times(0.5f, kJustTranslucent), Times(0.25f, kJustTranslucent), kJustTranslucent, kJustTranslucent}, {}},
        {"AlmostOpaqueIsLeftByUnpremultiply", kRGBA32F, kRGBA32F, false, true, {0.5, 0.25, 1, kAlmostOpaque},
         {0.5, 0.25, 1, kAlmostOpaque}, {}},
        {"JustTranslucentIsUnpremultiplied", kRGBA32F, kRGBA32F, false, true, {0.5, 0.25, 1, kJustTranslucent},
         {TimesReciprocal(0.5f, kJustTranslucent), TimesReciprocal(0.25f, kJustTranslucent),
          TimesReciprocal(1.0f, kJustTranslucent), kJustTranslucent},
         {Over(0.5f, kJustTranslucent), Over(0.25f, kJustTranslucent), Over(1.0f, kJustTranslucent),
          kJustTranslucent}},
        {"NaNElementIsZeroInIntegers", kRGBA32F, kRGBA8, false, false, {kNaN, 0.5, 0.25, 1}, {0, 128, 64, 255}, {}},
        {"NaNElementIsKeptInFloats", kRGBA32F, kRGB32F, false, false, {kNaN, 0.5, 0.25, 1}, {kNaN, 0.5, 0.25}, {}},
        {"NaNAlphaPremultipliesToZero", kRGBA32F, kRGBA32F, true, false, {0.5, 0.5, 0.5, kNaN}, {0, 0, 0, 0}, {}},
        {"FlattenOrderDiffersForOutOfRangeColour", kRGBA32F, kRGB8, false, false, {2.0, 0.5, 0.25, 0.5},
         {255, 64, 32}, {128, 64, 32}},
        {"FlattenOrderDiffersForAlphaAboveOne", kRGBA32F, kRGB8, false, false, {0.5, 0.25, 0, 1.5}, {191, 96, 0},
         {128, 64, 0}},
    };
}

// A space follows every sample, so the failure message can append its next word directly. Six
// decimals are printed, so a denormal shows as 0.000000.
std::string DescribeSamples(const std::vector<double>& samples)
{
    std::string text;
    for (double sample : samples)
        text += std::to_string(sample) + " ";
    return text;
}

// The parameter is a pair of rule and route, so each rule is a separate test in each route.
class ConvertLineRules : public testing::TestWithParam<std::tuple<RuleCase, Route>>
{
};

TEST_P(ConvertLineRules, GivesTheExpectedSamples)
{
    const auto& [c, route] = GetParam();
    // An empty SSE2 list means that both routes share the plain expectation.
    const std::vector<double>& expected = route == Route::Sse2 && !c.sse2.empty() ? c.sse2 : c.plain;
    const int count = static_cast<int>(c.source.size()) / c.src.NumChannels();
    for (const Variant& variant : VariantsOf(route))
    {
        const auto actual =
            ConvertWith(route, variant, Pack(c.src, c.source), c.src, c.dst, count, c.premultiply, c.unpremultiply);
        const auto samples = Unpack(c.dst, actual);
        // The sizes are compared first, because the loop indexes both lists by the same position.
        bool same = samples.size() == expected.size();
        // Stops at the first difference. Floats go through SameFloat because NaN never equals
        // itself under ==, and the expected doubles are narrowed first, since values such as
        // 0.999994 or 1e-40 have no exact float.
        for (std::size_t i = 0; same && i < samples.size(); ++i)
            same = c.dst.DataType() == vkpf32BitFloat
                       ? SameFloat(static_cast<float>(samples[i]), static_cast<float>(expected[i]))
                       : samples[i] == expected[i];
        EXPECT_TRUE(same) << variant.Name() << ": got " << DescribeSamples(samples) << "expected "
                          << DescribeSamples(expected);
    }
}

// Combine pairs every rule with every route.
INSTANTIATE_TEST_SUITE_P(Cases, ConvertLineRules,
                         testing::Combine(testing::ValuesIn(RuleCases()), testing::ValuesIn(kRoutes)),
                         [](const auto& info) {
                             // The rule's name is used as a test name, so names in the table have
                             // to be unique and made of letters, digits and underscores.
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    RouteName(std::get<1>(info.param));
                         });
}
