// The horizontal reduce and expand of one pyramid row at their edges, on both routes: row
// ends, transparent and missing taps, units, wrap, and the refused formats.
#include "PyramidRowSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace pyramidtest;

// One call of a row kernel with the samples it must give. The two builders below fill lists of
// these and a single loop runs them on both routes, so a new edge needs only a new entry. Samples
// are in the units of the call's formats: 0 to 255 for 8-bit, 0 to 65535 for 16-bit, plain numbers
// for float.
struct EdgeCase
{
    const char* name;
    RowKernel kernel;
    RowCall call;
    std::vector<double> source, expected;
    // Where the plain route's multiply by the reciprocal of alpha lands on the other side of
    // a rounding boundary than the division.
    std::vector<double> plainExpected = {};
};

// An opaque RGB32F row of six pixels, p_i = (0.1 (i + 1), 0.05 (i + 1), 0.9 - 0.1 i).
std::vector<double> OpaqueRow(bool withAlpha)
{
    std::vector<double> samples;
    for (int i = 0; i < 6; ++i)
    {
        samples.insert(samples.end(), {0.1 * (i + 1), 0.05 * (i + 1), 0.9 - 0.1 * i});
        if (withAlpha)
            samples.push_back(1.0);
    }
    return samples;
}

// The weighted mean of pixels of OpaqueRow with the given weights (index, weight), with the
// alpha share when withAlpha.
std::vector<double> Mean(std::initializer_list<std::pair<int, double>> taps, double weightTotal, bool withAlpha)
{
    const auto row = OpaqueRow(false);
    double sum[3] = {}, weight = 0;
    for (const auto& [index, w] : taps)
    {
        for (int c = 0; c < 3; ++c)
            sum[c] += w * row[3 * index + c];
        weight += w;
    }
    // Dividing by the weight found, not by 16, leaves missing taps out of the colour: {0, 4}, {1,
    // 1} gives (4 p_0 + p_1) / 5. The taps must have some weight, or this divides by zero.
    std::vector<double> pixel{sum[0] / weight, sum[1] / weight, sum[2] / weight};
    // Alpha is divided by the full kernel weight instead, so missing taps show here: weights 4 and
    // 1 out of 16 give 0.3125.
    if (withAlpha)
        pixel.push_back(weight / weightTotal);
    return pixel;
}

std::vector<double> Repeat(const std::vector<double>& pixel, int times)
{
    std::vector<double> samples;
    for (int i = 0; i < times; ++i)
        samples.insert(samples.end(), pixel.begin(), pixel.end());
    return samples;
}

std::vector<double> Join(std::initializer_list<std::vector<double>> parts)
{
    std::vector<double> joined;
    for (const auto& part : parts)
        joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

// Output i of a reduce is centred on source index 2 * (destinationX + i) - sourceX and weighs the
// five pixels around it 1, 4, 6, 4, 1. With sourceX 1 and destinationX 3 the centre is 5, the last
// of six pixels, so only the weights 1, 4 and 6 find a pixel.
std::vector<EdgeCase> ReduceCases()
{
    const auto row = OpaqueRow(false);
    const auto rowA = OpaqueRow(true);
    // A ten-pixel opaque turn whose output i is centred on 2 (i - 8) modulo 10.
    std::vector<double> turn, turnExpected;
    for (int i = 0; i < 10; ++i)
        turn.insert(turn.end(), {0.05 * i, 0.5, 1.0 - 0.1 * i});
    for (int i = 0; i < 6; ++i)
    {
        double sum[3] = {};
        const double weights[] = {1, 4, 6, 4, 1};
        for (int k = 0; k < 5; ++k)
        {
            // The remainder of a negative number is negative in C++, hence the added 10 and the
            // second remainder. For i = 0 and k = 0 the sum is -18, its remainder -8 and the index
            // 2.
            const int index = (((2 * (i - 8) + k - 2) % 10) + 10) % 10;
            for (int c = 0; c < 3; ++c)
                sum[c] += weights[k] * turn[3 * index + c];
        }
        turnExpected.insert(turnExpected.end(), {sum[0] / 16, sum[1] / 16, sum[2] / 16, 1.0});
    }
    std::vector<double> turnA;
    for (int i = 0; i < 10; ++i)
        turnA.insert(turnA.end(), {turn[3 * i], turn[3 * i + 1], turn[3 * i + 2], 1.0});
    // Pixels 4, 5, 6, 7 and 0 of an eight-pixel turn, and of a five-pixel row in it.
    const std::vector<double> eight{0, 0, 0, 0, 0.1, 0.2, 0.3, 0.4};
    // In the alpha weighting case the centre is index 1, the only opaque pixel, so its colour
    // stays and the alpha is 6 * 255 / 16 = 95.625, stored as 96. The row of five in a turn of 8
    // is centred on 6 and finds only indices 4 and 0, each with weight 1: 0.2 and 0.8 average to
    // 0.5, with alpha 2 / 16.
    return {
        {"centred on index 0", &ReduceRow, {kRGB32F, kRGB32F, 0, 6, 0, 1, 0}, row, Mean({{0, 6}, {1, 4}, {2, 1}}, 16, false)},
        {"centred on index -1", &ReduceRow, {kRGB32F, kRGB32F, 1, 6, 0, 1, 0}, row, Mean({{0, 4}, {1, 1}}, 16, false)},
        {"centred on index -2", &ReduceRow, {kRGB32F, kRGB32F, 0, 6, -1, 1, 0}, row, Mean({{0, 1}}, 16, false)},
        {"centred on index 5", &ReduceRow, {kRGB32F, kRGB32F, 1, 6, 3, 1, 0}, row, Mean({{5, 6}, {4, 4}, {3, 1}}, 16, false)},
        {"alpha centred on -3 and -1", &ReduceRow, {kRGBA32F, kRGBA32F, 1, 6, -1, 2, 0}, rowA,
         Join({{0, 0, 0, 0}, Mean({{0, 4}, {1, 1}}, 16, true)})},
        {"alpha centred on -2 and 0", &ReduceRow, {kRGBA32F, kRGBA32F, 0, 6, -1, 2, 0}, rowA,
         Join({Mean({{0, 1}}, 16, true), Mean({{0, 6}, {1, 4}, {2, 1}}, 16, true)})},
        {"transparent taps", &ReduceRow, {kRGBA32F, kRGBA32F, 0, 3, 0, 2, 0}, Repeat({0.5, 0.6, 0.7, 0}, 3),
         Repeat({0, 0, 0, 0}, 2)},
        {"negative alpha sum", &ReduceRow, {kRGBA32F, kRGBA32F, 0, 2, 0, 1, 0}, Repeat({0.5, 0.6, 0.7, -1}, 2),
         {0, 0, 0, 0}},
        {"alpha weighting", &ReduceRow, {kRGBA8, kRGBA8, -1, 3, 0, 1, 0}, {0, 0, 255, 0, 200, 0, 0, 255, 0, 0, 255, 0},
         {200, 0, 0, 96}},
        {"RGB8 keeps its units", &ReduceRow, {kRGB8, kRGB8, 0, 9, 2, 1, 0}, Repeat({7, 130, 255}, 9), {7, 130, 255}},
        {"RGB8 into float", &ReduceRow, {kRGB8, kRGB32F, 0, 9, 2, 1, 0}, Repeat({255, 255, 255}, 9), {1, 1, 1}},
        {"RGB16 into float", &ReduceRow, {kRGB16, kRGB32F, 0, 9, 2, 1, 0}, Repeat({65535, 65535, 65535}, 9), {1, 1, 1}},
        {"wrap over the end", &ReduceRow, {kMono32F, kMono32F, 0, 8, -1, 1, 8}, eight,
         {(0.1 + 4 * 0.2 + 6 * 0.3 + 4 * 0.4 + 0.0) / 16}},
        {"row narrower than the turn", &ReduceRow, {kGreyA32F, kGreyA32F, 0, 5, 3, 1, 8},
         {0.8, 1, 0, 1, 0, 1, 0, 1, 0.2, 1}, {0.5, 2.0 / 16}},
        {"a small full turn wraps from its first output", &ReduceRow, {kRGBA32F, kRGBA32F, 0, 10, -8, 6, 10}, turnA,
         turnExpected},
        {"n of 0 writes nothing", &ReduceRow, {kRGB32F, kRGB32F, 0, 6, 0, 0, 0}, row, {}},
    };
}

// With sourceX 0, as in these cases, an even fine column X weighs coarse column X / 2 and its
// neighbours 6, 1, 1 over 8, and an odd one averages the two columns beside it. Missing and
// transparent taps drop out of the colour but lower the alpha, so X = 0 over the pair gives (6 *
// 0.2 + 0.4) / 7 with alpha 7 / 8.
std::vector<EdgeCase> ExpandCases()
{
    // Coarse columns 0 and 1 hold 0.2 and 0.4.
    const std::vector<double> pair{0.2, 0.2, 0.2, 1, 0.4, 0.4, 0.4, 1};
    // In the row wider than the turn, X = 4 is column 2, whose right neighbour wraps to index 0,
    // so the samples 7 at indices 3 and 4 must not enter the result. In the halves case (1 + 6 * 2
    // + 7) / 8 is 2.5, expected as 2 in general and as 3 on the plain route.
    return {
        {"two pixels, no wrap", &ExpandRow, {kRGBA32F, kRGBA32F, 0, 2, 0, 4, 0}, pair,
         Join({Repeat({(6 * 0.2 + 0.4) / 7}, 3), {7.0 / 8}, Repeat({0.3}, 3), {1}, Repeat({(0.2 + 6 * 0.4) / 7}, 3),
               {7.0 / 8}, Repeat({0.4}, 3), {0.5}})},
        {"odd destination offset starts between columns", &ExpandRow, {kRGBA32F, kRGBA32F, 0, 2, 1, 1, 0}, pair,
         {0.3, 0.3, 0.3, 1}},
        {"even destination offset starts on a column", &ExpandRow, {kRGBA32F, kRGBA32F, 0, 2, 2, 1, 0}, pair,
         Join({Repeat({(0.2 + 6 * 0.4) / 7}, 3), {7.0 / 8}})},
        {"empty source", &ExpandRow, {kRGBA32F, kRGBA32F, 0, 0, 0, 3, 0}, {}, Repeat({0, 0, 0, 0}, 3)},
        {"wrap joins the ends", &ExpandRow, {kMono32F, kMono32F, 0, 3, 0, 2, 3},
         {0.3, 0.6, 0.9}, {(6 * 0.3 + 0.6 + 0.9) / 8, (0.3 + 0.6) / 2}},
        {"a row wider than the turn goes back to index 0", &ExpandRow,
         {kMono32F, kMono32F, 0, 5, 4, 3, 3}, {0.3, 0.6, 0.9, 7, 7},
         {(6 * 0.9 + 0.3 + 0.6) / 8, (0.9 + 0.3) / 2, (6 * 0.3 + 0.6 + 0.9) / 8}},
        {"transparent neighbours", &ExpandRow, {kRGBA8, kRGBA8, 0, 3, 2, 1, 0}, {0, 0, 255, 0, 200, 0, 0, 255, 0, 0, 255, 0},
         {200, 0, 0, 191}},
        {"all taps transparent", &ExpandRow, {kRGBA8, kRGBA8, 0, 3, 2, 2, 0}, Repeat({9, 9, 9, 0}, 3),
         Repeat({0, 0, 0, 0}, 2)},
        {"RGB8 halves to even", &ExpandRow, {kRGB8, kRGB8, 0, 3, 2, 1, 0}, {1, 1, 1, 2, 2, 2, 7, 7, 7}, {2, 2, 2},
         {3, 3, 3}},
        {"RGB8 rounds to nearest", &ExpandRow, {kRGB8, kRGB8, 0, 3, 2, 2, 0}, {10, 10, 10, 20, 20, 20, 40, 40, 40},
         {21, 21, 21, 30, 30, 30}},
        {"RGBA8 into float", &ExpandRow, {kRGBA8, kRGBA32F, 0, 3, 2, 1, 0}, {0, 0, 0, 51, 255, 255, 255, 255, 0, 0, 0, 102},
         {(6 * 1.0 + 0.0) / 6.6, (6 * 1.0 + 0.0) / 6.6, (6 * 1.0 + 0.0) / 6.6, 6.6 / 8}},
        {"float 1.0 into RGB16", &ExpandRow, {kRGB32F, kRGB16, 0, 3, 0, 6, 3}, Repeat({1, 1, 1}, 3), Repeat({65535}, 18)},
        {"left end in 8-bit RGBA", &ExpandRow, {kRGBA8, kRGBA8, 0, 2, 0, 1, 0}, {70, 70, 70, 255, 140, 140, 140, 255},
         {80, 80, 80, 223}},
        {"RGBA16 into RGBA8 at the ends", &ExpandRow, {kRGBA16, kRGBA8, 0, 2, 0, 4, 0}, Repeat({65535, 0, 65535, 65535}, 2),
         Join({{255, 0, 255, 223}, {255, 0, 255, 255}, {255, 0, 255, 223}, {255, 0, 255, 128}})},
        {"count of 0 writes nothing", &ExpandRow, {kRGBA32F, kRGBA32F, 0, 2, 0, -2, 0}, pair, {}},
    };
}

TEST(PyramidRowEdges, ReduceAndExpandOnBothRoutes)
{
    auto cases = ReduceCases();
    const auto expandCases = ExpandCases();
    cases.insert(cases.end(), expandCases.begin(), expandCases.end());
    // The comparison allows a relative 1e-6, which is less than one step in the integer formats,
    // so those must match exactly.
    for (const EdgeCase& edge : cases)
        for (Route route : kRoutes)
            ExpectSamplesNear(RunRow(route, edge.kernel, edge.call, edge.source),
                              route == Route::Plain && !edge.plainExpected.empty() ? edge.plainExpected
                                                                                   : edge.expected,
                              std::string(edge.name) + ", " + RouteName(route));
}

// A refused call throws before it writes a byte.
TEST(PyramidRowEdges, UnequalOrTooManyChannelsAreRefused)
{
    struct Refusal
    {
        RowKernel kernel;
        int fromChannels, toChannels;
        std::string message;
    };
    // The whole message is compared, so the condition, the file name and the number given here
    // must all match the assertion that ExpandRow fails with five channels.
    const std::string tooMany = std::string(FormatAssertionFailure("numchannels <= 4",
                                                                   "components/misc/TvkGaussianPyramid", 996)
                                                .utf8_str());
    // The Chinese messages say that the channel counts should be the same, and that at most 4
    // channels are allowed. The pairs 5 to 6 and 6 to 5 break both rules and expect the first
    // message, which fixes the order of the checks: equality before the limit.
    const Refusal refusals[] = {
        {&ReduceRow, 3, 4, "应该有相同的通道数"}, {&ReduceRow, 5, 6, "应该有相同的通道数"},
        {&ReduceRow, 5, 5, "最多 4 通道"},       {&ExpandRow, 3, 4, "应该有相同的通道数"},
        {&ExpandRow, 6, 5, "应该有相同的通道数"}, {&ExpandRow, 5, 5, tooMany},
    };
    for (const Refusal& refusal : refusals)
        for (Route route : kRoutes)
        {
            const TvkPixelFormat from(refusal.fromChannels, vkpf8BitInt), to(refusal.toChannels, vkpf32BitFloat);
            // Four pixels of up to six channels take 24 source bytes and 96 float destination
            // bytes, so even a call that went through would stay inside both buffers and show
            // against the 0xCD fill.
            std::vector<std::uint8_t> source(64, 9), destination(256, 0xCD);
            RouteScope scope(route);
            EXPECT_EQ(MessageOf([&] {
                refusal.kernel(source.data(), destination.data(), from, to, 0, 4, 0, 4, 0);
            }), refusal.message) << refusal.fromChannels << " to " << refusal.toChannels << ", " << RouteName(route);
            EXPECT_EQ(destination, std::vector<std::uint8_t>(256, 0xCD));
        }
}
}
