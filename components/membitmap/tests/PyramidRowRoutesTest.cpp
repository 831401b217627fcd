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
}
