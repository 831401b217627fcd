// Running box sums and load steps of the stretched filter on both routes, and box sums against scipy.
#include "OutsideProgram.h"
#include "StretchedRowSupport.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <random>

namespace
{
using namespace stretchedtest;
using linetest::kRoutes;
using linetest::RouteName;

// One call of BoxSum and the sums channel 0 must give. Output k covers the w pixels around c0 + k.
// Only the first a pixels of the row are valid and the rest count as 0; with S other than 0 the
// positions also repeat every S pixels.
struct BoxSumCase
{
    const char* what;
    int w, a, c0, n, S;
    // Start value of the accumulator in channel 0. It stays in every output, so with w 0 it is the
    // whole result.
    float initial;
    std::vector<float> expected;
};

// Rows 1, 2, 3, 4 in channel 0; channel c holds (c + 1) times that, so channels stay apart.
TEST(BoxSumRow, EdgeCasesOnBothRoutes)
{
    // With w 3, output 0 is 1 + 2 = 3 without wrap and 4 + 1 + 2 = 7 on a turn of 4. An even w
    // reaches one pixel further left: w 4 at centre 1 covers -1 to 2 and gives 6. With w 5 on a
    // turn of 4, one pixel counts twice: centre 0 covers -2 to 2, so 3 + 4 + 1 + 2 + 3 = 13. The
    // last two cases put the centres at the ends of int32, where c0 plus or minus half a window no
    // longer fits an int; -2147483648 is a multiple of 4, so its sums are those of centres 0 and
    // 1.
    const BoxSumCase cases[] = {
        {"w 3, no wrap", 3, 4, 0, 4, 0, 0, {3, 6, 9, 7}},
        {"w 3, wrap 4", 3, 4, 0, 4, 4, 0, {7, 6, 9, 8}},
        {"even w, one more left", 4, 4, 0, 4, 0, 0, {3, 6, 10, 9}},
        {"centre left of the row", 3, 4, -2, 8, 0, 0, {0, 1, 3, 6, 9, 7, 4, 0}},
        {"centre left of the row, wrap", 3, 4, -2, 8, 4, 0, {9, 8, 7, 6, 9, 8, 7, 6}},
        {"two valid pixels of a turn of 4", 3, 2, 0, 4, 4, 0, {3, 3, 2, 1}},
        {"w 0 repeats the initial accumulator", 0, 4, 0, 4, 0, 10, {10, 10, 10, 10}},
        {"w 0 with wrap", 0, 4, 3, 3, 4, 10, {10, 10, 10}},
        {"window wider than the turn", 5, 4, 0, 4, 4, 0, {13, 14, 11, 12}},
        {"initial accumulator is added", 3, 4, 0, 4, 0, 100, {103, 106, 109, 107}},
        {"no outputs", 3, 4, 0, 0, 0, 0, {}},
        {"centre near the int32 limit", 3, 4, 2147483647, 2, 0, 0, {0, 0}},
        {"centre near the int32 limit, wrap", 3, 4, -2147483647 - 1, 2, 4, 0, {7, 6}},
    };
    std::vector<Pixel> row;
    for (float v : {1.0f, 2.0f, 3.0f, 4.0f})
        row.push_back({v, 2 * v, 3 * v, 4 * v});
    for (Route route : kRoutes)
        for (const BoxSumCase& c : cases)
        {
            // The accumulator is scaled per channel like the row, so one expected list serves all
            // four: from 100, channel 2 gives 300 + 3 * 3 = 309, which is 3 * 103.
            const float i = c.initial;
            const auto got = BoxSum(route, row, c.w, c.a, c.c0, c.n, c.S, {i, 2 * i, 3 * i, 4 * i});
            // This has to stop the test on a mismatch, because the loop below indexes expected by
            // the size of got.
            ASSERT_EQ(got.size(), c.expected.size());
            for (std::size_t k = 0; k < got.size(); ++k)
                for (int channel = 0; channel < 4; ++channel)
                    EXPECT_EQ(got[k][channel], (channel + 1) * c.expected[k])
                        << RouteName(route) << ", " << c.what << ", output " << k << ", channel " << channel;
        }
}

// One pixel sent through a row load member, with the working pixel and colour range it must leave
// behind. The range follows the colour before premultiplication: grey 10 with alpha 20 gives
// working colour 10 * 20 = 200 but a highest of 10.
struct LoadCase
{
    const char* what;
    TvkPixelFormat format;
    std::vector<double> samples; // one pixel, in the format's own scale
    // With convert, integer samples are brought to 0..1; without it they keep their own scale, and
    // so does the alpha filled in for a format that has none. RGB16 then gets alpha 65535, and
    // 1000 becomes 1000 * 65535.
    bool convert;
    Pixel working, lowest, highest;
};

// Each case runs a row of one pixel through the member its format selects, so the outputs can be
// compared exactly with values worked out by hand.
TEST(LoadPremultipliedRow, EdgeCasesOnBothRoutes)
{
    const float k8 = 1.0f / 255.0f;
    const LoadCase cases[] = {
        {"transparent RGBA8 still widens the colour range", linetest::kRGBA8, {200, 100, 50, 0}, true,
         {0, 0, 0, 0}, {200 * k8, 100 * k8, 50 * k8, 9}, {1, 1, 1, 9}},
        {"RGB16 without conversion keeps its scale", linetest::kRGB16, {1000, 2, 65535}, false,
         {1000.0f * 65535.0f, 2.0f * 65535.0f, 65535.0f * 65535.0f, 65535.0f}, {1, 1, 1, 9}, {1000, 2, 65535, 9}},
        {"grey and alpha through the any member", linetest::kGreyA8, {10, 20}, false, {200, 200, 200, 20},
         {1, 1, 1, 9}, {10, 10, 10, 9}},
        {"grey and alpha, converted", linetest::kGreyA16, {0, 65535}, true, {0, 0, 0, 1}, {0, 0, 0, 9},
         {1, 1, 1, 9}},
        {"Mono32F with conversion", linetest::kMono32F, {0.25}, true, {0.25f, 0.25f, 0.25f, 1}, {0.25f, 0.25f, 0.25f, 9},
         {1, 1, 1, 9}},
        {"Mono32F without conversion", linetest::kMono32F, {0.25}, false, {0.25f, 0.25f, 0.25f, 1},
         {0.25f, 0.25f, 0.25f, 9}, {1, 1, 1, 9}},
        {"RGB8 with conversion is opaque at 1", linetest::kRGB8, {255, 0, 51}, true, {1, 0, 51 * k8, 1},
         {1, 0, 51 * k8, 9}, {1, 1, 1, 9}},
        {"RGBA32F premultiplies", linetest::kRGBA32F, {0.5, 2, -1, 0.5}, false, {0.25f, 1, -0.5f, 0.5f},
         {0.5f, 1, -1, 9}, {1, 2, 1, 9}},
    };
    for (Route route : kRoutes)
    {
        const TvkRowLoadTable& members = route == Route::Plain ? PlainRowLoadMembers() : Sse2RowLoadMembers();
        for (const LoadCase& c : cases)
        {
            const auto source = linetest::Pack(c.format, c.samples);
            // Alpha of the range is 9 and stays so; colour starts at 1 both ways.
            Pixel lowest{1, 1, 1, 9}, highest{1, 1, 1, 9}, sums{1, 2, 3, 4}, working{-7, -7, -7, -7};
            // KindOf picks the table entry. Grey with alpha lands on the Any member, which depends
            // on the format pointer to know the layout. The -7 in working makes a lane that was
            // not written show up.
            members[static_cast<int>(KindOf(c.format))](source.data(), &c.format, 1, working.data(), lowest.data(),
                                                        highest.data(), sums.data(), c.convert);
            const std::string where = std::string(RouteName(route)) + ", " + c.what;
            EXPECT_EQ(working, c.working) << where;
            EXPECT_EQ(lowest, c.lowest) << where;
            EXPECT_EQ(highest, c.highest) << where;
            // The sums start from 1, 2, 3, 4, so a member that overwrites them instead of adding
            // the working pixel fails here.
            EXPECT_EQ(sums, (Pixel{1 + c.working[0], 2 + c.working[1], 3 + c.working[2], 4 + c.working[3]})) << where;
        }
    }
    // The plain members by their own names are the plain table.
    const TvkRowLoadMember named[] = {LoadPremultipliedRowRGB8,    LoadPremultipliedRowRGBA8,
                                      LoadPremultipliedRowRGB16,   LoadPremultipliedRowRGBA16,
                                      LoadPremultipliedRowRGB32F,  LoadPremultipliedRowRGBA32F,
                                      LoadPremultipliedRowMono32F, LoadPremultipliedRowAny};
    // The list above must stand in the order of TvkPixelKind, since the kind is the index into
    // both.
    for (int kind = 0; kind < kPixelKindCount; ++kind)
        EXPECT_EQ(named[kind], PlainRowLoadMembers()[kind]) << kind;
}

// For a count of zero or below, a member must return before it touches a pixel or the format. All
// those pointers are null here, and the range and sums must come back unchanged.
TEST(LoadPremultipliedRow, NothingHappensForNoPixels)
{
    for (Route route : kRoutes)
    {
        const TvkRowLoadTable& members = route == Route::Plain ? PlainRowLoadMembers() : Sse2RowLoadMembers();
        Pixel lowest{1, 2, 3, 4}, highest{5, 6, 7, 8}, sums{9, 10, 11, 12};
        for (int n : {0, -5})
            members[static_cast<int>(TvkPixelKind::RGBA8)](nullptr, nullptr, n, nullptr, lowest.data(),
                                                           highest.data(), sums.data(), true);
        EXPECT_EQ(lowest, (Pixel{1, 2, 3, 4})) << RouteName(route);
        EXPECT_EQ(highest, (Pixel{5, 6, 7, 8})) << RouteName(route);
        EXPECT_EQ(sums, (Pixel{9, 10, 11, 12})) << RouteName(route);
    }
}

// Five channels match none of the layouts the member handles, so it has to throw. The sample array
// holds more than five floats, so the pixel it is given is fully backed by memory.
TEST(LoadPremultipliedRow, TheAnyMemberRefusesFormatsItCannotRead)
{
    const float samples[8] = {};
    const TvkPixelFormat fiveChannels(5, vkpf32BitFloat);
    Pixel row[2], lowest{}, highest{}, sums{};
    for (Route route : kRoutes)
    {
        const TvkRowLoadTable& members = route == Route::Plain ? PlainRowLoadMembers() : Sse2RowLoadMembers();
        EXPECT_THROW(members[static_cast<int>(TvkPixelKind::Any)](samples, &fiveChannels, 1, row[0].data(),
                                                                  lowest.data(), highest.data(), sums.data(), false),
                     TvkException)
            << RouteName(route);
    }
}

// Whole numbers keep every single-precision sum exact, so scipy's sums must match bit for bit.
TEST(BoxSumRow, RandomRowsMatchScipy)
{
    // Without a usable Python the test is skipped rather than failed, and the reason is printed.
    const std::string missing = oracle::PythonMissingReason();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    const std::string dumpPath = std::string(ORVEX_TEST_BINARY_DIR) + "/boxsum_cases.bin";
    // The fixed seed repeats the same rows on every run, so a failing case can be reproduced.
    std::mt19937 generator(31);
    std::uniform_int_distribution<int> sample(0, 1000), centre(-60, 200), outputs(0, 120), turn(1, 70),
        valid(0, 90);
    {
        // The inner scope closes the file, and so flushes it, before Python opens it.
        std::ofstream file(dumpPath, std::ios::binary | std::ios::trunc);
        for (int w = 1; w <= 40; ++w)
            for (int wrapCase = 0; wrapCase < 3; ++wrapCase)
            {
                // No wrap; wrap with fewer valid pixels than the turn; wrap with at least a turn.
                const int S = wrapCase == 0 ? 0 : turn(generator);
                // The turn is at least 1, so the remainder is defined. With S 7 and a draw of 20,
                // the short case gets 20 % 7 = 6 valid pixels and the long one 7 + 20 = 27. The
                // short case can also draw 0, an empty row.
                const int a = wrapCase == 2 ? S + valid(generator) : wrapCase == 1 ? valid(generator) % S : valid(generator);
                const int c0 = centre(generator), n = outputs(generator);
                std::vector<Pixel> row(static_cast<std::size_t>(a));
                for (Pixel& pixel : row)
                    for (float& value : pixel)
                        value = static_cast<float>(sample(generator));
                const Pixel initial{static_cast<float>(sample(generator)), 0, 5, 1};
                const auto plain = BoxSum(Route::Plain, row, w, a, c0, n, S, initial);
                const auto sse2 = BoxSum(Route::Sse2, row, w, a, c0, n, S, initial);
                // Exact equality is fair: a window of 40 samples up to 1000 plus a start of up to
                // 1000 is at most 41000, far below 2^24, up to which a float holds every whole
                // number.
                ASSERT_EQ(plain, sse2) << "w " << w << ", a " << a << ", c0 " << c0 << ", S " << S;
                // Each record is these five ints, the initial pixel, the a pixels of the row and
                // the n outputs. The reader needs a and n first to know how long the rest is, so
                // any change here must be matched in boxsum_check.py.
                AppendInts(file, {w, a, c0, n, S});
                AppendPixels(file, {initial});
                AppendPixels(file, row);
                AppendPixels(file, plain);
            }
        ASSERT_TRUE(file.good()) << dumpPath;
    }
    // A failed assertion leaves the test here, so the dump stays on disk for inspection and is
    // removed only after a match.
    ASSERT_EQ(oracle::RunPython({oracle::SourcePath("components/membitmap/pyramid/tests/oracles/boxsum_check.py"), dumpPath}),
              0);
    std::remove(dumpPath.c_str());
}
}
