// Plain against SSE2 for the stretched row kernels, on random and special rows against guard pages.
#include "KernelRouteHarness.h"
#include "TvkStretchedRowKernels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>

namespace
{
using namespace routeharness;
using linetest::AllFormats;
using linetest::FormatName;

// One pixel of this format is four floats, 16 bytes, so the output sizes below are multiples of
// 16.
const TvkPixelFormat kRGBA32F(4, vkpf32BitFloat);

// Comparison rule that ignores the sample index and grants no tolerance anywhere, for steps where
// both routes must give the same result.
Agreement AllExact(std::size_t)
{
    return Agreement::Exact;
}

// Label for failure messages. The cases are nested loops over random rows, so the message has to
// carry the formats, the kind of samples and the placement for a failure to be found again.
std::string Where(const TvkPixelFormat& from, const TvkPixelFormat& to, bool wide, bool atEnd)
{
    return FormatName(from) + " to " + FormatName(to) + (wide ? ", special samples" : ", 0..1 samples") +
           (atEnd ? ", rows at the guard page" : ", rows at odd addresses");
}

// The load step: working row, colour range and sums alike on both routes, for every kind.
TEST(StretchedRowRoutes, LoadStepsAgreeExactly)
{
    // 57 is fourteen groups of four and one pixel over, so a loop that takes pixels in fours also
    // has a remainder to finish.
    const int n = 57;
    std::mt19937 generator(3);
    for (const TvkPixelFormat& format : AllFormats())
        for (bool convert : {false, true})
            for (bool wide : {false, true})
                for (bool atEnd : {true, false})
                {
                    // One source serves both routes; drawing it inside the callback would give
                    // each route different samples.
                    const auto source = RandomRun(format, n, wide, generator);
                    // The row, then minimum, maximum and sums.
                    const auto outputs = RunOnEveryWay(source, 16 * (n + 3), atEnd,
                                                       [&](const std::uint8_t* from, std::uint8_t* to) {
                        // Start values for the minimum, the maximum and the sums, four floats
                        // each. Samples in 0..1 fall on both sides of 0.5, so they can move both
                        // the minimum and the maximum. All twelve floats belong to the compared
                        // output, so a fourth entry changed by only one route shows up as well.
                        const float statistics[12] = {0.5f, 0.5f, 0.5f, 3, 0.5f, 0.5f, 0.5f, 4, 1, 2, 3, 4};
                        float* row = reinterpret_cast<float*>(to);
                        std::memcpy(row + 4 * n, statistics, sizeof statistics);
                        // The route has to be asked for inside the callback, because the harness
                        // runs the same callback once for each way.
                        const auto& members = UseSSE2() ? Sse2RowLoadMembers() : PlainRowLoadMembers();
                        // The tables are indexed by the kind of the source format. The statistics
                        // follow the row directly: minimum at float 4n, maximum at 4n + 4, sums at
                        // 4n + 8.
                        members[static_cast<int>(KindOf(format))](from, &format, n, row, row + 4 * n,
                                                                  row + 4 * n + 4, row + 4 * n + 8, convert);
                    });
                    const std::string where = Where(format, kRGBA32F, wide, atEnd) + (convert ? ", converted" : "");
                    // A fault ends the test here, before the outputs of an incomplete run are
                    // compared.
                    ASSERT_EQ(outputs.fault, "") << where;
                    EXPECT_EQ(CompareSamples(kRGBA32F, outputs.plain, outputs.sse2, AllExact), "") << where;
                }
}

TEST(StretchedRowRoutes, BoxSumsAgreeExactly)
{
    const int a = 45;
    std::mt19937 generator(4);
    // The row covers columns 0 to 44, so centres from -50 to 80 start the sums before, inside and
    // behind it. The output count may be 0, which must write nothing.
    std::uniform_int_distribution<int> centre(-50, 80), outputs(0, 70);
    // S is tried at 0 and below, at and above the row length of 45; w goes from 0 to 131, far
    // wider than the row.
    for (bool wide : {false, true})
        for (int S : {0, 13, 45, 64})
            for (int w : {0, 1, 2, 3, 8, 40, 131})
                for (bool atEnd : {true, false})
                {
                    const auto source = RandomRun(kRGBA32F, a, wide, generator);
                    // c0 is drawn before n, since declarators are evaluated from left to right.
                    // Swapping them would change which cases the seed produces.
                    const int c0 = centre(generator), n = outputs(generator);
                    // The starting sum is drawn like the row, so in the wide runs it comes from
                    // the special samples too. It arrives as bytes and is copied into floats
                    // rather than cast.
                    const auto initialBytes = RandomRun(kRGBA32F, 1, wide, generator);
                    float initial[4];
                    std::memcpy(initial, initialBytes.data(), sizeof initial);
                    const auto result = RunOnEveryWay(source, 16 * static_cast<std::size_t>(n), atEnd,
                                                      [&](const std::uint8_t* from, std::uint8_t* to) {
                        const auto* row = reinterpret_cast<const float*>(from);
                        auto* sums = reinterpret_cast<float*>(to);
                        // The two kernels differ in their last parameter, a pointer against a
                        // register, so they cannot share one function pointer. The load is
                        // unaligned because a plain float array promises no 16-byte boundary.
                        if (UseSSE2())
                            BoxSumRowSSE(row, sums, w, a, c0, n, S, _mm_loadu_ps(initial));
                        else
                            BoxSumRow(row, sums, w, a, c0, n, S, initial);
                    });
                    const std::string where = "w " + std::to_string(w) + ", S " + std::to_string(S) + ", c0 " +
                                              std::to_string(c0) + (wide ? ", special samples" : "");
                    ASSERT_EQ(result.fault, "") << where;
                    EXPECT_EQ(CompareSamples(kRGBA32F, result.plain, result.sse2, AllExact), "") << where;
                }
}

// Even outputs and every alpha agree exactly; odd colours, divided by alpha, within one ulp.
TEST(StretchedRowRoutes, DoublingAgreesWhereTheFormsDoNotDivide)
{
    // An odd count again: 61 pixels are fifteen groups of four and one more.
    const int n = 61;
    std::mt19937 generator(5);
    for (int channels = 1; channels <= 4; ++channels)
        for (bool wrap : {false, true})
            for (bool wide : {false, true})
                for (bool atEnd : {true, false})
                {
                    const TvkPixelFormat format(channels, vkpf32BitFloat);
                    const auto source = RandomRun(format, n, wide, generator);
                    // Each source pixel yields two RGBA32F outputs, 32 bytes.
                    const auto result = RunOnEveryWay(source, 32 * n, atEnd, [&](const std::uint8_t* from, std::uint8_t* to) {
                        (UseSSE2() ? &UpsampleRowSSE : &UpsampleRow)(from, to, format, kRGBA32F, n, wrap);
                    });
                    const std::string where = Where(format, kRGBA32F, wide, atEnd) + (wrap ? ", wrap" : "");
                    ASSERT_EQ(result.fault, "") << where;
                    // Maps a float index to its pixel and channel. Sample 22 is channel 2 of pixel
                    // 5, an odd output, so it is judged by the alpha at sample 23; samples 16 to
                    // 19 belong to pixel 4 and must match exactly.
                    const auto rule = [&](std::size_t sample) {
                        const std::size_t pixel = sample / 4;
                        if (pixel % 2 == 0 || sample % 4 == 3)
                            return Agreement::Exact;
                        // Taking the alpha from the plain output alone is enough, because the same
                        // rule demands that both routes agree on it exactly.
                        const float alpha = linecompare::FloatAt(result.plain.data(), 4 * pixel + 3);
                        return DivisionIsIrregular(alpha) ? Agreement::Free : Agreement::Close;
                    };
                    EXPECT_EQ(CompareSamples(kRGBA32F, result.plain, result.sse2, rule), "") << where;
                }
}

// A stretched driver from one format into another: alpha exact; colour within colourUlps ulps
// (none: free) or one integer step, and free where the alpha it was divided by has no normal
// reciprocal. The same call into RGBA32F, on SSE2, shows that alpha.
void CheckDriver(const TvkPixelFormat& from, const TvkPixelFormat& to, bool wide, bool atEnd, int outputCount,
                 std::optional<int> colourUlps, const std::vector<std::uint8_t>& source,
                 const std::function<void(const std::uint8_t*, std::uint8_t*, const TvkPixelFormat&)>& call)
{
    const std::string where = Where(from, to, wide, atEnd);
    const auto result = RunOnEveryWay(source, static_cast<std::size_t>(outputCount) * to.BytesPerPixel(), atEnd,
                                      [&](const std::uint8_t* row, std::uint8_t* out) { call(row, out, to); });
    // The assertion leaves only this function, so the caller's loops go on with the next pair of
    // formats.
    ASSERT_EQ(result.fault, "") << where;
    // Holds four floats per output whatever the destination format is, so the alpha can be looked
    // up even when that format stores none.
    std::vector<float> probe(4 * static_cast<std::size_t>(outputCount));
    {
        RouteWayScope scope(RouteWay::Sse2);
        call(source.data(), reinterpret_cast<std::uint8_t*>(probe.data()), kRGBA32F);
    }
    const int channels = to.NumChannels();
    // The sample index counts channels of the destination, the probe always four. With three
    // channels, sample 7 is in pixel 2 and its alpha is probe[11].
    const auto rule = [&](std::size_t sample) {
        const std::size_t pixel = sample / channels;
        if (to.HasAlpha() && sample % channels == static_cast<std::size_t>(channels - 1))
            return Agreement::Exact;
        // The condition groups as (no limit or irregular division) ? Free : Close. Without a limit
        // no sample is ever Close, so the 0 that value_or supplies below is never used as a
        // tolerance.
        return !colourUlps || DivisionIsIrregular(probe[4 * pixel + 3]) ? Agreement::Free : Agreement::Close;
    };
    EXPECT_EQ(CompareSamples(to, result.plain, result.sse2, rule, colourUlps.value_or(0)), "") << where;
}

TEST(StretchedRowRoutes, ReduceRowStretchedAgreesUpToTheAlphaDivision)
{
    // Starting at -8, the 45 outputs are centred on source columns -16 to 72, so the filter also
    // reaches over the left end of the 75 columns.
    const int sourceWidth = 75, destinationWidth = 45;
    std::mt19937 generator(6);
    for (const TvkPixelFormat& from : AllFormats())
        for (const TvkPixelFormat& to : AllFormats())
            for (bool wide : {false, true})
                for (bool atEnd : {true, false})
                {
                    const auto source = RandomRun(from, sourceWidth, wide, generator);
                    // The small stretch is used at the guard page and the large ones at odd
                    // addresses. 1e10 is beyond the range of a 32-bit int.
                    const float stretch = atEnd ? 1.7f : wide ? 1e10f : 30.0f;
                    // Rows of special samples wrap over exactly their own width; the others are
                    // passed a wrap width of 0.
                    const int wrap = wide ? sourceWidth : 0;
                    CheckDriver(from, to, wide, atEnd, destinationWidth, 1, source,
                                [&](const std::uint8_t* row, std::uint8_t* out, const TvkPixelFormat& format) {
                        // Fresh buffers in each call keep one route from finding what the other
                        // left behind.
                        TvkByteBuffer filterScratch, filteredRow;
                        ReduceRowStretched(row, out, from, &format, 0, sourceWidth, -8, destinationWidth, wrap,
                                           stretch, filterScratch, filteredRow);
                    });
                }
}

TEST(StretchedRowRoutes, ExpandRowStretchedAgreesUpToTheAlphaDivision)
{
    // Doubling 40 pixels gives 80 fine columns; 96 outputs from -8 on add eight columns beyond
    // either end.
    const int sourceWidth = 40, destinationWidth = 96;
    std::mt19937 generator(7);
    for (int channels = 1; channels <= 4; ++channels)
        for (const TvkPixelFormat& to : AllFormats())
            for (bool wide : {false, true})
                for (bool atEnd : {true, false})
                {
                    const TvkPixelFormat from(channels, vkpf32BitFloat);
                    const auto source = RandomRun(from, sourceWidth, wide, generator);
                    const float stretch = atEnd ? 1.0f : 12.5f;
                    // A turn of 40 is a whole one for this row and closes the doubling; 41 leaves
                    // a gap of one coarse column, so both forms of the doubling are run.
                    const int turn = wide ? sourceWidth : sourceWidth + 1;
                    // The doubled colours already differ in the last bit, and three running sums
                    // carry that on: some ulps on rows in 0..1, anything where large values cancel.
                    const std::optional<int> colourUlps = wide ? std::nullopt : std::optional<int>(64);
                    CheckDriver(from, to, wide, atEnd, destinationWidth, colourUlps, source,
                                [&](const std::uint8_t* row, std::uint8_t* out, const TvkPixelFormat& format) {
                        TvkByteBuffer doubledRow, filterScratch;
                        ExpandRowStretched(row, out, from, &format, 0, sourceWidth, -8, destinationWidth, turn,
                                           stretch, doubledRow, filterScratch);
                    });
                }
}
}
