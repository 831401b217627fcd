// Plain against SSE2 for the pyramid row kernels, on random and special rows of every pair of
// formats against guard pages: exact where the routes take the same steps, within the rounding
// of the alpha division where they do not.
#include "KernelRouteHarness.h"
#include "TvkPyramidRowKernels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace
{
using namespace routeharness;
using linetest::AllFormats;
using linetest::FormatName;

// A filtered row from one format into another: alpha exact, colour within one ulp or one
// integer step, free where the alpha it was divided by has no normal reciprocal. The same call
// into float samples on SSE2 shows that alpha; pixels without alpha have a regular one.
void CheckFiltered(const TvkPixelFormat& to, const std::vector<std::uint8_t>& source, int count, bool atEnd,
                   const std::function<void(const std::uint8_t*, std::uint8_t*, const TvkPixelFormat&)>& call,
                   const std::string& where)
{
    const std::size_t pixels = static_cast<std::size_t>(std::max(count, 0));
    const auto result = RunOnEveryWay(source, pixels * to.BytesPerPixel(), atEnd,
                                      [&](const std::uint8_t* row, std::uint8_t* out) { call(row, out, to); });
    ASSERT_EQ(result.fault, "") << where;
    const int channels = to.NumChannels();
    std::vector<float> probe(4 * pixels + 4);
    {
        RouteWayScope scope(RouteWay::Sse2);
        call(source.data(), reinterpret_cast<std::uint8_t*>(probe.data()), TvkPixelFormat(channels, vkpf32BitFloat));
    }
    const auto rule = [&](std::size_t sample) {
        const std::size_t pixel = sample / channels;
        if (!to.HasAlpha())
            return Agreement::Close;
        if (sample % channels == static_cast<std::size_t>(channels - 1))
            return Agreement::Exact;
        return DivisionIsIrregular(probe[channels * pixel + channels - 1]) ? Agreement::Free : Agreement::Close;
    };
    EXPECT_EQ(CompareSamples(to, result.plain, result.sse2, rule), "") << where;
}

// Every pair of formats with equal channel counts, random geometry: widths 0 to 67, offsets
// -20 to 20, wrap widths 0 to 40 (small turns from -8 with rows wider than the turn among them).
TEST(PyramidRowRoutes, ReduceAndExpandAgreeUpToTheAlphaDivision)
{
    std::mt19937 generator(28);
    std::uniform_int_distribution<int> width(0, 67), offset(-20, 20), wrap(0, 40), coin(0, 3);
    for (const TvkPixelFormat& from : AllFormats())
        for (const TvkPixelFormat& to : AllFormats())
        {
            if (from.NumChannels() != to.NumChannels())
                continue;
            for (int trial = 0; trial < 6; ++trial)
            {
                const bool wide = trial % 2 == 1, atEnd = trial % 3 != 0;
                const int w = width(generator), count = width(generator);
                int x0 = offset(generator), X0 = offset(generator), F = coin(generator) == 0 ? 0 : wrap(generator);
                if (trial == 5)
                {
                    // A small full turn stored with its margins.
                    F = 1 + wrap(generator) % 18;
                    x0 = -8;
                    X0 = -8;
                }
                const auto source = RandomRun(from, w, wide, generator);
                const std::string where = FormatName(from) + " to " + FormatName(to) + ", w " + std::to_string(w) +
                                          ", x0 " + std::to_string(x0) + ", X0 " + std::to_string(X0) + ", n " +
                                          std::to_string(count) + ", F " + std::to_string(F) +
                                          (wide ? ", special samples" : "") + (atEnd ? ", at the guard page" : "");
                CheckFiltered(to, source, count, atEnd,
                              [&](const std::uint8_t* row, std::uint8_t* out, const TvkPixelFormat& format) {
                    ReduceRow(row, out, from, format, x0, w, X0, count, F);
                }, "reduce " + where);
                CheckFiltered(to, source, count, atEnd,
                              [&](const std::uint8_t* row, std::uint8_t* out, const TvkPixelFormat& format) {
                    ExpandRow(row, out, from, format, x0, w, X0, count, F);
                }, "expand " + where);
            }
        }
}

// The Laplacian line and the line store take the same steps in both routes: the same bytes for
// every pair of formats, both inputs of the line read from against guard pages, and the store
// leaves the same dither state.
TEST(PyramidRowRoutes, LaplacianLineAndLineStoreAgreeExactly)
{
    const auto exact = [](std::size_t) { return Agreement::Exact; };
    std::mt19937 generator(29);
    std::uniform_int_distribution<int> width(0, 67);
    for (const TvkPixelFormat& from : AllFormats())
        for (const TvkPixelFormat& to : AllFormats())
            for (bool atEnd : {true, false})
            {
                const bool wide = atEnd;
                const int n = width(generator);
                const std::string where = FormatName(from) + " to " + FormatName(to) + ", n " + std::to_string(n) +
                                          (atEnd ? ", at the guard page" : "");
                // B first and A after it, so A's last pixel ends at the guard page.
                auto lines = RandomRun(from, n, wide, generator);
                const std::size_t lineBytes = lines.size();
                const auto second = RandomRun(from, n, wide, generator);
                lines.insert(lines.end(), second.begin(), second.end());
                for (bool difference : {true, false})
                {
                    const auto result = RunOnEveryWay(lines, static_cast<std::size_t>(n) * to.BytesPerPixel(), atEnd,
                                                      [&](const std::uint8_t* both, std::uint8_t* out) {
                        LaplacianLine(both + lineBytes, both, out, from, from, to, n, difference);
                    });
                    ASSERT_EQ(result.fault, "") << where;
                    EXPECT_EQ(CompareSamples(to, result.plain, result.sse2, exact), "") << "Laplacian " << where;
                }
                std::vector<std::uint32_t> states;
                const auto stored = RunOnEveryWay(second, static_cast<std::size_t>(n) * to.BytesPerPixel(), atEnd,
                                                  [&](const std::uint8_t* row, std::uint8_t* out) {
                    std::uint32_t state = 123456789;
                    ConvertFloatLine(row, out, from, to, n, &state);
                    states.push_back(state);
                });
                ASSERT_EQ(stored.fault, "") << where;
                EXPECT_EQ(CompareSamples(to, stored.plain, stored.sse2, exact), "") << "line store " << where;
                ASSERT_EQ(states.size(), 3u);
                EXPECT_TRUE(states[0] == states[1] && states[1] == states[2]) << "line store " << where;
            }
}
}
