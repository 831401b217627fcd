// The dithered line store on both routes: its generator, the offset it draws, the values it
// stores for each kind of conversion, and when it leaves the caller's state alone.
#include "PyramidRowSupport.h"
#include "TvkPyramidRowImpl.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <optional>

namespace
{
using namespace pyramidtest;

struct StoreResult
{
    std::vector<double> samples;
    std::uint32_t state;
};

// Packs the samples, converts one line on the given route and unpacks it. The pixel count comes
// from the source unless given. The state is a local copy, so the end state is seen through the
// result.
StoreResult Store(Route route, const TvkPixelFormat& from, const TvkPixelFormat& to, const std::vector<double>& source,
                  std::uint32_t state, std::optional<int> pixels = std::nullopt)
{
    const auto row = Pack(from, source);
    const int count = pixels.value_or(static_cast<int>(source.size()) / from.NumChannels());
    // A negative count must not reach the size cast, where it would wrap to a huge number. The
    // 0xCD fill makes bytes the conversion skips show up as wrong samples.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(std::max(count, 0)) * to.BytesPerPixel(), 0xCD);
    RouteScope scope(route);
    ConvertFloatLine(row.data(), out.data(), from, to, count, &state);
    return {Unpack(to, out), state};
}

TEST(LineStore, GeneratorIsTheMinimalStandard)
{
    std::uint32_t state = 1;
    // Each value is the one before times 16807 modulo 2^31 - 1: 16807 * 16807 = 282475249 still
    // needs no reduction, the next product does and leaves 1622650073.
    for (std::uint32_t expected : {16807u, 282475249u, 1622650073u, 984943658u, 1144108930u})
        EXPECT_EQ(state = NextDitherState(state), expected);
    // s * 16807 mod (2^31 - 1) in 64 bits, for a million steps from 1.
    std::uint64_t reference = 1;
    state = 1;
    for (int k = 1; k <= 1000000; ++k)
    {
        // The product stays below 2^46, so 64 bits hold it exactly.
        reference = reference * 16807 % 2147483647;
        state = NextDitherState(state);
        ASSERT_EQ(state, reference) << "step " << k;
    }
    // 0 and the modulus itself are both 0 modulo 2^31 - 1, so a generator started on either never
    // moves. Each must come back as it went in.
    EXPECT_EQ(NextDitherState(0), 0u);
    EXPECT_EQ(NextDitherState(2147483647u), 2147483647u);
    // The bits are those of about -0.4999922, which is 16807 / 2^31 - 0.5: a small state gives an
    // offset just above -0.5.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(pyramidrow::DitherOffset(16807)), 0xBEFFFEF9u);
}

// A band of rows stored on its own starts where the rows above left the generator.
TEST(LineStore, SkippingStatesEqualsDrawingThem)
{
    for (const std::uint32_t start : {1u, 12345u, 2147483646u})
    {
        std::uint32_t drawn = start;
        std::uint64_t draws = 0;
        // The draw counts must rise, because the drawn state is carried from one to the next
        // instead of starting over.
        for (const std::uint64_t at : {0ull, 1ull, 2ull, 3ull, 1000ull, 65536ull, 999983ull})
        {
            for (; draws < at; ++draws)
                drawn = NextDitherState(drawn);
            EXPECT_EQ(SkipDitherStates(start, at), drawn) << start << " after " << at;
        }
    }
    // Past one period (2^31 - 2 draws) the generator is back where it began.
    EXPECT_EQ(SkipDitherStates(12345u, 2147483646ull), 12345u);
    EXPECT_EQ(SkipDitherStates(12345u, 2147483647ull), NextDitherState(12345u));
}

// A million pixels of 0.3 into 8 bits: 76.5 plus offsets in [-0.5, 0.5] stores 76 or 77, half
// of each; the state ends where a million draws lead.
TEST(LineStore, DitherSpreadsAHalfStepEvenly)
{
    const int count = 1000000;
    std::uint64_t reference = 1;
    for (int k = 0; k < count; ++k)
        reference = reference * 16807 % 2147483647;
    for (Route route : kRoutes)
    {
        const auto result = Store(route, kMono32F, kGrey8, std::vector<double>(count, 0.3), 1);
        double sum = 0;
        for (double value : result.samples)
        {
            // The lowest offset gives 76.5 - 0.49999 = 76.00001, stored as 76, and the highest
            // stays just under 77, so no third value can appear.
            ASSERT_TRUE(value == 76 || value == 77) << value;
            sum += value;
        }
        // The mean of a million values 76 or 77 strays by about 0.5 / 1000 = 0.0005, so 0.01
        // leaves ample room but still catches a bias.
        EXPECT_NEAR(sum / count, 76.5, 0.01) << RouteName(route);
        EXPECT_EQ(result.state, reference) << RouteName(route);
    }
}

TEST(LineStore, SplitLinesEqualOneLineAndBothRoutesStoreAlike)
{
    std::vector<double> source;
    // 301 is no multiple of 2 or 4, so a route that takes several pixels at once also has a
    // remainder to store.
    for (int i = 0; i < 301; ++i)
        source.insert(source.end(), {i / 300.0, 1 - i / 300.0, 0.5, 0.25 + i / 1000.0});
    const std::uint32_t start = 987654321;
    for (const TvkPixelFormat& to : {kRGBA8, kRGBA16})
    {
        const auto whole = Store(Route::Plain, kRGBA32F, to, source, start);
        EXPECT_EQ(Store(Route::Sse2, kRGBA32F, to, source, start).samples, whole.samples) << FormatName(to);
        for (Route route : kRoutes)
        {
            const std::vector<double> head(source.begin(), source.begin() + 4 * 120), tail(source.begin() + 4 * 120,
                                                                                           source.end());
            const auto first = Store(route, kRGBA32F, to, head, start);
            // The tail must start from the head's end state. Starting again from the first state
            // would repeat the head's offsets and break the match with the whole line.
            const auto second = Store(route, kRGBA32F, to, tail, first.state);
            auto joined = first.samples;
            joined.insert(joined.end(), second.samples.begin(), second.samples.end());
            EXPECT_EQ(joined, whole.samples) << FormatName(to) << ", " << RouteName(route);
            EXPECT_EQ(second.state, whole.state) << FormatName(to) << ", " << RouteName(route);
        }
    }
}

TEST(LineStore, ConversionsByFormatPair)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct StoreCase
    {
        const char* name;
        TvkPixelFormat from, to;
        std::vector<double> source;
        std::uint32_t state;
        std::vector<double> expected;
        std::uint32_t endState;
    };
    const float k8 = static_cast<float>(1.0 / 255.0);
    // The state steps before the offset is taken, once per pixel and not per channel. From 1, 0.5
    // * 255 = 127.5 meets offsets near -0.5, -0.37 and +0.26 and stores 127, 127, 128. Pixels that
    // are clamped or NaN still draw: five of them end at the fifth state. At 65535 a float
    // resolves 1/256, so the first offset gives 65534.5, stored as 65534. Integer sources widen by
    // 257 (200 becomes 51400) without a draw, while 16-bit into 8-bit does draw.
    const StoreCase cases[] = {
        {"8-bit into 16-bit", kRGB8, kRGB16, {0, 200, 255}, 5, {0, 51400, 65535}, 5},
        {"float into float keeps every value", kRGBA32F, kRGBA32F, {-3, 1.5, 0.25, nan}, 5, {-3, 1.5, 0.25, nan}, 5},
        {"float RGB into RGBA32F", kRGB32F, kRGBA32F, {-3, 1.5, 0.25}, 5, {-3, 1.5, 0.25, 1}, 5},
        {"float into 8-bit at and below 0, NaN, beyond 1", kMono32F, kGrey8, {0, -0.1, -7, nan, 1.1}, 1,
         {0, 0, 0, 0, 255}, 1144108930},
        {"float 1.0 into 16-bit by the offset", kMono32F, kGrey16, {1, 1}, 1, {65534, 65535}, 282475249},
        {"0.5 into 8-bit by the offset's sign", kMono32F, kGrey8, {0.5, 0.5, 0.5}, 1, {127, 127, 128}, 1622650073},
        {"float RGB into RGBA8 gets full alpha", kRGB32F, kRGBA8, {0.2, 0.4, 0.6}, 282475249, {51, 102, 153, 255},
         1622650073},
        {"alpha is scaled but never dithered", kRGBA32F, kRGBA8, {0.5, 0.5, 0.5, 0.5}, 1, {127, 127, 127, 128}, 16807},
        {"RGBA into RGB drops alpha", kRGBA16, kRGB8, {25700, 257, 65535, 9}, 282475249, {100, 1, 255}, 1622650073},
        {"RGB into Mono32F keeps red times k", kRGB8, kMono32F, {200, 10, 20}, 5, {200 * k8}, 5},
        {"8-bit grey into RGBA16", kGrey8, kRGBA16, {3}, 5, {771, 771, 771, 65535}, 5},
        {"equal integer types copy", kRGBA16, kRGBA16, {1, 2, 65535, 0}, 5, {1, 2, 65535, 0}, 5},
        {"a count of 0 leaves the state", kMono32F, kGrey8, {0.5}, 1, {}, 1},
    };
    for (const StoreCase& store : cases)
        for (Route route : kRoutes)
        {
            // An empty expectation asks for a count of 0 although the source holds a pixel.
            // Otherwise the count follows from the source.
            const auto count = store.expected.empty() ? std::optional<int>(0) : std::nullopt;
            const auto result = Store(route, store.from, store.to, store.source, store.state, count);
            const std::string where = std::string(store.name) + ", " + RouteName(route);
            ASSERT_EQ(result.samples.size(), store.expected.size()) << where;
            // NaN compares unequal to itself, so an expected NaN needs its own check.
            for (std::size_t i = 0; i < result.samples.size(); ++i)
                if (std::isnan(store.expected[i]))
                    EXPECT_TRUE(std::isnan(result.samples[i])) << where;
                else
                    EXPECT_EQ(result.samples[i], store.expected[i]) << where << ", sample " << i;
            EXPECT_EQ(result.state, store.endState) << where;
        }
    // A negative count must act like 0: nothing is drawn and the state stays 1.
    EXPECT_EQ(Store(Route::Sse2, kMono32F, kGrey8, {0.5}, 1, -4).state, 1u);
}
}
