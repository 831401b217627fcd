// Runs that touch unmapped pages on either side, and the agreement of the two routes, for every format pair.
#include "GuardedPage.h"
#include "KernelRouteHarness.h"
#include "LineConversionSupport.h"
#include "RouteComparison.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>

namespace
{
using namespace linetest;

using FormatPair = std::tuple<TvkPixelFormat, TvkPixelFormat>;

// Carries no state; it only gives both tests the same parameter, a pair of source and destination
// formats.
class ConvertLineBounds : public testing::TestWithParam<FormatPair>
{
};

// Every member in both routes and every variant: runs of 1 to 33 pixels that end at an
// unmapped page or start at an odd address just after one read and write only their own bytes.
TEST_P(ConvertLineBounds, RunsStayWithinTheirBytes)
{
    const auto& [srcFormat, dstFormat] = GetParam();
    GuardedPage source, destination;
    // Has to be an ASSERT: without both mappings the fill below would already write to invalid
    // memory.
    ASSERT_TRUE(source.IsMapped() && destination.IsMapped());
    std::mt19937 generator(7);
    // Random bytes can form NaNs and infinities in float formats. That is fine here, since this
    // test looks at where bytes are written and not at their values.
    std::generate(source.Begin(), source.End(), [&] { return static_cast<std::uint8_t>(generator()); });
    TvkByteBuffer scratch;
    for (Route route : kRoutes)
    {
        RouteScope routeScope(route);
        for (TvkLineAlignmentOverride alignment : kAlignmentOverrides)
        {
            AlignmentScope alignmentScope(alignment);
            // The two low bits of options are the premultiply and unpremultiply flags, so 0 to 3
            // gives each combination. Counts up to 33 reach past two groups of 16 pixels, which
            // exercises whole groups as well as leftovers.
            for (int options = 0; options < 4; ++options)
                for (int count = 1; count <= 33; ++count)
                    for (bool atEnd : {true, false})
                    {
                        const std::size_t srcSize = static_cast<std::size_t>(count) * srcFormat.BytesPerPixel();
                        const std::size_t dstSize = static_cast<std::size_t>(count) * dstFormat.BytesPerPixel();
                        // Refilled before every call, since bytes written by the previous,
                        // differently placed run would otherwise look like stray writes.
                        std::fill(destination.Begin(), destination.End(), 0xCD);
                        std::uint8_t* dst = destination.Place(dstSize, atEnd);
                        // Source and destination lie on the same side of their pages. A read or
                        // write that crosses into the unmapped page faults here, which is the only
                        // way this test notices a stray read.
                        ConvertLine(source.Place(srcSize, atEnd), dst, srcFormat, dstFormat, count, options & 1,
                                    options & 2, scratch);
                        // Covers the mapped side, where a stray write does not fault: the marker
                        // byte must survive both before the run and behind it.
                        const bool untouched =
                            std::all_of(destination.Begin(), dst, [](std::uint8_t b) { return b == 0xCD; }) &&
                            std::all_of(dst + dstSize, destination.End(), [](std::uint8_t b) { return b == 0xCD; });
                        ASSERT_TRUE(untouched) << RouteName(route) << ", " << AlignmentName(alignment)
                                               << ", options " << options << ", " << count << " pixels";
                    }
        }
    }
}

// Plain and SSE2 agree exactly, except unpremultiplied colour (one step or one ulp) and, for
// samples outside 0..1, the flatten and unpremultiply deviations of the plain route.
TEST_P(ConvertLineBounds, RoutesAgreeWithinTheirKnownDifferences)
{
    const auto& [srcFormat, dstFormat] = GetParam();
    const int count = 2000;
    std::mt19937 generator(11);
    // The generator is not reseeded, so each combination gets new samples, yet the whole sequence
    // repeats from run to run.
    for (bool wide : {false, true})
        for (int options = 0; options < 4; ++options)
        {
            const bool premultiply = options & 1, unpremultiply = options & 2;
            // Both options cancel, so the intermediate then carries straight alpha.
            const bool expandPremultiplies = premultiply && !unpremultiply;
            const auto src = routeharness::RandomRun(srcFormat, count, wide, generator);
            // Expands the same source to float RGBA on both routes first. Unpremultiply stays off,
            // so this shows the samples as they stand before the step in which the routes may
            // differ.
            const auto plainIntermediate = ConvertWith(Route::Plain, VariantsOf(Route::Plain)[0], src, srcFormat,
                                                       kRGBA32F, count, expandPremultiplies, false);
            const auto sse2Intermediate = ConvertWith(Route::Sse2, VariantsOf(Route::Sse2)[0], src, srcFormat,
                                                      kRGBA32F, count, expandPremultiplies, false);
            // ASSERT here and in the loop below, because the final comparison relies on this
            // intermediate and would mean nothing if the routes already disagreed.
            ASSERT_EQ(plainIntermediate.size(), sse2Intermediate.size());
            std::vector<float> intermediate(plainIntermediate.size() / 4);
            std::memcpy(intermediate.data(), plainIntermediate.data(), plainIntermediate.size());
            for (std::size_t i = 0; i < intermediate.size(); ++i)
                ASSERT_TRUE(linecompare::SameBits(intermediate[i], linecompare::FloatAt(sse2Intermediate.data(), i)))
                    << "expanded sample " << i;

            // The full conversion starts again from src, not from the intermediate, so direct
            // paths between two formats are tested too.
            const auto plain = ConvertWith(Route::Plain, VariantsOf(Route::Plain)[0], src, srcFormat, dstFormat,
                                           count, premultiply, unpremultiply);
            const auto sse2 = ConvertWith(Route::Sse2, VariantsOf(Route::Sse2)[0], src, srcFormat, dstFormat, count,
                                          premultiply, unpremultiply);
            // The expanded samples are passed along because the allowed difference depends on
            // them, for example on whether they lie outside 0..1. EXPECT lets the remaining
            // combinations run after a mismatch.
            EXPECT_EQ(linecompare::CompareRoutes(intermediate.data(), srcFormat, dstFormat, count, premultiply,
                                                 unpremultiply, plain.data(), sse2.data()),
                      "")
                << (wide ? "wide" : "0..1") << " samples, options " << options;
        }
}

// Pairs are ordered and include a format with itself, so n formats give n x n cases, and both
// directions and plain copies are covered.
std::vector<FormatPair> AllPairs()
{
    std::vector<FormatPair> pairs;
    for (const auto& src : AllFormats())
        for (const auto& dst : AllFormats())
            pairs.emplace_back(src, dst);
    return pairs;
}

INSTANTIATE_TEST_SUITE_P(Pairs, ConvertLineBounds, testing::ValuesIn(AllPairs()), [](const auto& info) {
    // GoogleTest needs unique names made of letters, digits and underscores, so FormatName must
    // return a distinct name of that kind for each format.
    return FormatName(std::get<0>(info.param)) + "_to_" + FormatName(std::get<1>(info.param));
});
}
