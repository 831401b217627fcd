// The vertical reduce and expand steps on both routes: the weights of present and missing
// rows over a pass, units, the ring's size and place, and plain against SSE2 on every pair of
// formats against guard pages.
#include "KernelRouteHarness.h"
#include "PyramidRowSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
using namespace pyramidtest;

// Opaque, so the alpha of an output directly shows the summed weight of the rows that were
// present.
const std::vector<double> kColour{0.2, 0.4, 0.6, 1.0};

// A pass of the reduce step over count-pixel rows of one colour; present[k] says which of the
// odd and even rows of call k exist. The RGBA32F outputs, one row per call.
std::vector<std::vector<double>> ReducePass(Route route, const std::vector<std::pair<bool, bool>>& present, int count,
                                            const TvkPixelFormat& from = kRGBA32F,
                                            const std::vector<double>& colour = kColour)
{
    std::vector<double> samples;
    for (int i = 0; i < count; ++i)
        samples.insert(samples.end(), colour.begin(), colour.end());
    // Every present row is the same row. The weighted colour divided by its alpha therefore stays
    // the input colour, and only the alpha tells which rows took part.
    const auto row = Pack(from, samples);
    TvkByteBuffer scratch;
    // The start value is arbitrary: the first call passes reset as true and must replace it.
    std::int32_t ringIndex = 7, oddIndex = 7;
    std::vector<std::vector<double>> outputs;
    // Covers the whole pass, so all its calls run on one route.
    RouteScope scope(route);
    for (std::size_t k = 0; k < present.size(); ++k)
    {
        std::vector<std::uint8_t> out(16 * static_cast<std::size_t>(count));
        // A null pointer stands for a row that does not exist. It adds neither colour nor alpha.
        VerticalReduceStep(k == 0, &ringIndex, &oddIndex, present[k].first ? row.data() : nullptr,
                           present[k].second ? row.data() : nullptr, out.data(), from, kRGBA32F, count, scratch);
        outputs.push_back(Unpack(kRGBA32F, out));
    }
    return outputs;
}

// Each output pixel is the colour with the given alpha, or all zero when the alpha is 0.
void ExpectRows(const std::vector<std::vector<double>>& outputs, const std::vector<double>& alphas,
                const std::vector<double>& colour, const std::string& where)
{
    // The loop below indexes both vectors with the same k, so the counts must agree first.
    ASSERT_EQ(outputs.size(), alphas.size()) << where;
    for (std::size_t k = 0; k < outputs.size(); ++k)
    {
        std::vector<double> expected;
        // Four values per pixel. Where the alpha is 0 the colour must be zero too, not the input
        // colour.
        for (std::size_t i = 0; i < outputs[k].size() / 4; ++i)
            if (alphas[k] > 0)
                expected.insert(expected.end(), {colour[0], colour[1], colour[2], alphas[k]});
            else
                expected.insert(expected.end(), {0, 0, 0, 0});
        ExpectSamplesNear(outputs[k], expected, where + ", call " + std::to_string(k + 1));
    }
}

TEST(VerticalSteps, ReduceWeighsThePresentRows)
{
    // The first member is the odd row and the second the even one, in the order ReducePass hands
    // them to the step.
    const std::pair<bool, bool> both{true, true}, noOdd{false, true}, noEven{true, false}, none{false, false};
    struct PassCase
    {
        const char* name;
        std::vector<std::pair<bool, bool>> present;
        std::vector<double> alphas;
    };
    // The weights over 16 are 1 for the call's even row, 4 for its odd row, 6 and 4 for the even
    // and odd rows of the call before, and 1 for the even row before that. The first call has 4 +
    // 1 = 5, the second 5 + 6 + 4 = 15, the third all 16. An odd row missing in call 4 costs 4 in
    // calls 4 and 5; a missing even row costs 1, 6 and 1 in calls 4 to 6.
    const PassCase passes[] = {
        {"all rows present", {both, both, both, both}, {5.0 / 16, 15.0 / 16, 1, 1}},
        {"a missing odd row", {both, both, both, noOdd, both, both}, {5.0 / 16, 15.0 / 16, 1, 12.0 / 16, 12.0 / 16, 1}},
        {"a missing even row", {both, both, both, noEven, both, both, both},
         {5.0 / 16, 15.0 / 16, 1, 15.0 / 16, 10.0 / 16, 15.0 / 16, 1}},
        {"every row missing", {none, none, none}, {0, 0, 0}},
    };
    for (const PassCase& pass : passes)
        for (Route route : kRoutes)
            ExpectRows(ReducePass(route, pass.present, 5, kRGBA32F, kColour), pass.alphas, kColour,
                       std::string(pass.name) + ", " + RouteName(route));
}

TEST(VerticalSteps, ReduceFromEightBitsIntoFloatNormalises)
{
    for (Route route : kRoutes)
    {
        // Only the third output is checked, the first one whose five rows are all present. 51 /
        // 255 is 0.2 and 102 / 255 is 0.4; RGB8 stores no alpha, so its pixels count as opaque.
        const auto outputs = ReducePass(route, {{true, true}, {true, true}, {true, true}}, 3, kRGB8, {51, 102, 255});
        ExpectRows({outputs[2]}, {1}, {0.2, 0.4, 1.0}, RouteName(route));
    }
}

TEST(VerticalSteps, ExpandWeighsThePresentRowsAndSkipsMissingOutputs)
{
    const int count = 4;
    std::vector<double> samples;
    for (int i = 0; i < count; ++i)
        samples.insert(samples.end(), kColour.begin(), kColour.end());
    const auto row = Pack(kRGBA32F, samples);
    for (Route route : kRoutes)
    {
        TvkByteBuffer scratch;
        // Another arbitrary start that the reset in the first call must replace, here a negative
        // one.
        std::int32_t ringIndex = -3;
        std::vector<std::vector<double>> evens, odds;
        RouteScope scope(route);
        for (int k = 0; k < 4; ++k)
        {
            // The fill pattern is neither zero nor a result of the step, so an untouched row can
            // be told from a written one.
            std::vector<std::uint8_t> even(16 * count, 0xCD), odd(16 * count, 0xCD);
            // The second call skips its even output; the ring still moves on.
            VerticalExpandStep(k == 0, &ringIndex, k == 3 ? nullptr : row.data(), k == 1 ? nullptr : even.data(),
                               odd.data(), kRGBA32F, kRGBA32F, count, scratch);
            // The skipped call adds nothing to evens, which therefore holds calls 1, 3 and 4 only.
            if (k == 1)
                EXPECT_EQ(even, std::vector<std::uint8_t>(16 * count, 0xCD));
            else
                evens.push_back(Unpack(kRGBA32F, even));
            odds.push_back(Unpack(kRGBA32F, odd));
        }
        // The reset call leaves 1 and three more calls come round to 1 again, as a ring of three
        // rows does. Had the call without an even output not advanced it, the value would differ.
        EXPECT_EQ(ringIndex, 1);
        // Even outputs weigh the newest row and the two before it by 1/8, 6/8 and 1/8. Call 1 has
        // only the newest, call 3 has all three, and call 4 lacks the newest.
        ExpectRows(evens, {1.0 / 8, 1, 7.0 / 8}, kColour, std::string("even, ") + RouteName(route));
        // Odd outputs are the mean of the newest row and the one before. Call 1 has no earlier row
        // and call 4 no new one, so both end at 0.5.
        ExpectRows(odds, {0.5, 1, 1, 0.5}, kColour, std::string("odd, ") + RouteName(route));
    }
}

TEST(VerticalSteps, CountOfZeroStillAdvancesTheRing)
{
    for (Route route : kRoutes)
    {
        TvkByteBuffer scratch;
        // None of the indices starts at the 1 expected below, so a step that returned early on a
        // count of zero would be noticed.
        std::int32_t ringIndex = 5, oddIndex = 5, expandIndex = 5;
        RouteScope scope(route);
        // With a count of zero all the row pointers may be null, the outputs included.
        VerticalReduceStep(true, &ringIndex, &oddIndex, nullptr, nullptr, nullptr, kRGBA32F, kRGBA32F, 0, scratch);
        VerticalExpandStep(true, &expandIndex, nullptr, nullptr, nullptr, kRGBA32F, kRGBA32F, 0, scratch);
        EXPECT_EQ(ringIndex, 1);
        EXPECT_EQ(oddIndex, 1);
        EXPECT_EQ(expandIndex, 1);
    }
}

// A later call may not ask for a longer ring than the reset call made, and a ring beyond what
// an int32 size holds is refused before anything is allocated or changed.
TEST(VerticalSteps, RingSizeIsChecked)
{
    for (Route route : kRoutes)
    {
        TvkByteBuffer scratch;
        std::int32_t ringIndex = 2, oddIndex = 1;
        // The rows have room for all 64 pixels of the second call, so only the ring made for 10 is
        // too short.
        std::vector<float> row(4 * 64, 0.5f), out(4 * 64);
        RouteScope scope(route);
        VerticalReduceStep(true, &ringIndex, &oddIndex, row.data(), row.data(), out.data(), kRGBA32F, kRGBA32F, 10,
                           scratch);
        const std::string refused = MessageOf([&] {
            VerticalReduceStep(false, &ringIndex, &oddIndex, row.data(), row.data(), out.data(), kRGBA32F, kRGBA32F,
                               64, scratch);
        });
        // The message has to name the condition that failed, which tells this check from other
        // errors.
        EXPECT_NE(refused.find("scratch.Count()"), std::string::npos) << refused;
        // At 16 bytes a pixel, 50000000 pixels are 800000000 bytes a row, and three such rows are
        // 2400000000, above the int32 limit of 2147483647.
        std::int32_t expandIndex = 2;
        EXPECT_EQ(MessageOf([&] {
            VerticalExpandStep(true, &expandIndex, nullptr, nullptr, nullptr, kRGBA32F, kRGBA32F, 50000000, scratch);
        }), "内存溢出") << RouteName(route);
        // Still the start value: a reset that had already taken effect would have left 1.
        EXPECT_EQ(expandIndex, 2);
    }
}

// The ring sits at the first 16-byte boundary in both routes, so a pass whose route changes
// between calls gives what one route gives, up to the alpha division.
TEST(VerticalSteps, RouteMayChangeWithinAPass)
{
    const int count = 9, calls = 7;
    std::mt19937 generator(21);
    // The alphas come from this range too. Staying at 0.05 or more keeps them away from zero,
    // where the division by alpha would leave more than one ulp between the routes.
    std::uniform_real_distribution<float> unit(0.05f, 1.0f);
    std::vector<std::vector<float>> rows(2 * calls, std::vector<float>(4 * count));
    for (auto& row : rows)
        for (float& value : row)
            value = unit(generator);
    // Runs one whole pass with its own ring and indices and returns the outputs of all calls in
    // one vector.
    const auto pass = [&](bool alternate) {
        TvkByteBuffer scratch;
        std::int32_t ringIndex = 0, oddIndex = 0;
        std::vector<float> outputs(4 * count * calls);
        for (int k = 0; k < calls; ++k)
        {
            // The scope lives for one iteration, so in the mixed pass calls 1, 3 and 5 use SSE2
            // and read a ring that the plain route partly filled.
            RouteScope scope(alternate && k % 2 == 1 ? Route::Sse2 : Route::Plain);
            // Each call takes two fresh rows, 2k as the odd and 2k + 1 as the even one, and writes
            // its 36 floats behind those of the call before.
            VerticalReduceStep(k == 0, &ringIndex, &oddIndex, rows[2 * k].data(), rows[2 * k + 1].data(),
                               outputs.data() + 4 * count * k, kRGBA32F, kRGBA32F, count, scratch);
        }
        return outputs;
    };
    const auto plain = pass(false), mixed = pass(true);
    for (std::size_t i = 0; i < plain.size(); ++i)
        EXPECT_LE(linetest::UlpDistance(plain[i], mixed[i]), 1) << "sample " << i;
}

// Plain against SSE2 over a pass of rows read from and written against guard pages: alpha
// exact, colour within one ulp or one integer step.
TEST(VerticalSteps, RoutesAgreeOnEveryPairOfFormats)
{
    using namespace routeharness;
    // 23 pixels are five groups of four and three over, so a remainder is left at the end of each
    // row.
    const int count = 23, calls = 5;
    std::mt19937 generator(22);
    for (const TvkPixelFormat& from : linetest::AllFormats())
        for (const TvkPixelFormat& to : linetest::AllFormats())
            for (bool atEnd : {true, false})
            {
                const std::size_t rowBytes = static_cast<std::size_t>(count) * from.BytesPerPixel();
                const std::size_t outBytes = static_cast<std::size_t>(count) * to.BytesPerPixel();
                // Ten rows without padding between them. The reduce pass reads two per call, the
                // expand pass only the first five.
                const auto source = RandomRun(from, 2 * count * calls, false, generator);
                // Rows 3 and 8 are missing. For the reduce pass these are the even row of its
                // second call and the odd row of its last; the expand pass meets only row 3, in
                // its fourth call.
                const auto rowAt = [&](const std::uint8_t* rows, int index) -> const std::uint8_t* {
                    // Every fifth row lies outside the level.
                    return index % 5 == 3 ? nullptr : rows + rowBytes * index;
                };
                const auto reduce = RunOnEveryWay(source, outBytes * calls, atEnd,
                                                  [&](const std::uint8_t* rows, std::uint8_t* out) {
                    // The ring and its indices live inside the callback, so each way starts a pass
                    // of its own.
                    TvkByteBuffer scratch;
                    std::int32_t ringIndex = 0, oddIndex = 0;
                    for (int k = 0; k < calls; ++k)
                        VerticalReduceStep(k == 0, &ringIndex, &oddIndex, rowAt(rows, 2 * k), rowAt(rows, 2 * k + 1),
                                           out + outBytes * k, from, to, count, scratch);
                });
                // Twice the output of the reduce pass, since each call writes an even row and the
                // odd row directly behind it.
                const auto expand = RunOnEveryWay(source, 2 * outBytes * calls, atEnd,
                                                  [&](const std::uint8_t* rows, std::uint8_t* out) {
                    TvkByteBuffer scratch;
                    std::int32_t ringIndex = 0;
                    for (int k = 0; k < calls; ++k)
                        VerticalExpandStep(k == 0, &ringIndex, rowAt(rows, k), out + 2 * outBytes * k,
                                           out + 2 * outBytes * k + outBytes, from, to, count, scratch);
                });
                const int channels = to.NumChannels();
                // Unlike the rule in a driver test that frees some colours, this one has no Free
                // case, so colours must stay close even where the alpha is small. Formats without
                // alpha have all their samples judged as colour.
                const auto rule = [&](std::size_t sample) {
                    return to.HasAlpha() && sample % channels == static_cast<std::size_t>(channels - 1)
                               ? Agreement::Exact
                               : Agreement::Close;
                };
                const std::string where = FormatName(from) + " to " + FormatName(to) + (atEnd ? ", at the guard page" : "");
                // Both passes must have run without a fault before either output is compared.
                ASSERT_EQ(reduce.fault, "") << where;
                ASSERT_EQ(expand.fault, "") << where;
                EXPECT_EQ(CompareSamples(to, reduce.plain, reduce.sse2, rule), "") << "reduce " << where;
                EXPECT_EQ(CompareSamples(to, expand.plain, expand.sse2, rule), "") << "expand " << where;
            }
}
}
