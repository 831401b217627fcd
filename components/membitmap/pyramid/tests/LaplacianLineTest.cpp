// The Laplacian line on both routes: its values at the knee and the ends of the range, every
// 8-bit pair against a numpy model, the round trip through difference and sum, channel
// mapping, mixed data types and a destination sharing an input's buffer.
#include "OutsideProgram.h"
#include "PyramidRowSupport.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>

namespace
{
using namespace pyramidtest;

// One line to run. The samples are interleaved by channel and given in the units of their format,
// such as 0 to 255 for 8 bits. The expected values stay empty where a test compares the result in
// another way.
struct LineCase
{
    const char* name;
    TvkPixelFormat formatA, formatB, formatD;
    bool difference;
    std::vector<double> a, b, expected;
};

// Packs the samples into the formats' bytes, runs the line on the chosen route and unpacks D.
std::vector<double> RunLine(Route route, const LineCase& line)
{
    const auto a = Pack(line.formatA, line.a), b = Pack(line.formatB, line.b);
    // The width comes from A alone, so B must hold the same number of pixels, though it may have a
    // different number of channels.
    const int width = static_cast<int>(line.a.size()) / line.formatA.NumChannels();
    // Filled with 0xCD so that a destination byte the line fails to write shows up as a wrong
    // sample.
    std::vector<std::uint8_t> d(static_cast<std::size_t>(width) * line.formatD.BytesPerPixel(), 0xCD);
    RouteScope scope(route);
    LaplacianLine(a.data(), b.data(), d.data(), line.formatA, line.formatB, line.formatD, width, line.difference);
    return Unpack(line.formatD, d);
}

TEST(LaplacianLine, ValuesAtTheKneeAndTheEnds)
{
    // The 8-bit middle, 127 / 255 in float precision. It is not 0.5, so a float sum fed with an
    // 8-bit Laplacian must subtract this value to get zero from 127.
    const double mid8 = 0.49803921580314636;
    // Integer sums are clipped to the range: 254 over 100 stops at 255. Float results are not, so
    // a difference of 2 gives about 1.206. Alpha is taken from A, as with 77 below, and becomes
    // opaque where A has none.
    const LineCase cases[] = {
        {"8-bit difference", kGrey8, kGrey8, kGrey8, true,
         {100, 194, 6, 195, 200, 255, 0}, {100, 100, 100, 100, 100, 0, 255}, {127, 221, 33, 221, 223, 254, 0}},
        {"16-bit difference", kRGB16, kRGB16, kRGB16, true, {7, 7, 7, 65535, 65535, 65535, 0, 0, 0},
         {7, 7, 7, 0, 0, 0, 65535, 65535, 65535}, {32767, 32767, 32767, 65534, 65534, 65534, 0, 0, 0}},
        {"float difference", kMono32F, kMono32F, kMono32F, true, {0.3, 1, 0, 2}, {0.3, 0, 1, 0},
         {0.5, 1.0, 0.0, 0.5 + 2 * 0.20634919 + 0.29365081}},
        {"8-bit sum", kGrey8, kGrey8, kGrey8, false, {127, 254, 0, 254}, {100, 100, 100, 1}, {100, 255, 0, 254}},
        {"alpha of an RGB line into RGBA8", kRGB8, kRGB8, kRGBA8, true, {9, 9, 9}, {9, 9, 9}, {127, 127, 127, 255}},
        {"alpha of a grey line into RGBA16", kGrey16, kGrey16, kRGBA16, true, {9}, {9},
         {32767, 32767, 32767, 65535}},
        {"alpha of an RGB float line into RGBA32F", kRGB32F, kRGB32F, kRGBA32F, true, {1, 1, 1}, {1, 1, 1},
         {0.5, 0.5, 0.5, 1}},
        {"grey with alpha into RGBA", kGreyA8, kGrey8, kRGBA8, true, {110, 77}, {100}, {137, 137, 137, 77}},
        {"RGBA into grey keeps red", kRGBA8, kRGBA8, kGrey8, true, {120, 0, 0, 50}, {100, 0, 0, 9}, {147}},
        {"8-bit Laplacian into float sums", kGrey8, kMono32F, kMono32F, false, {127, 255}, {0.25, 0.25},
         {0.25 + (127 / 255.0f - mid8), 0.25 + 4.8461542 * (1 - mid8) - 1.4230771}},
    };
    for (const LineCase& line : cases)
        for (Route route : kRoutes)
        {
            const auto got = RunLine(route, line);
            ASSERT_EQ(got.size(), line.expected.size()) << line.name;
            // The tolerance grows with the value but stays below one integer step, about 0.13 at
            // 65534, so integer formats have to match exactly.
            for (std::size_t i = 0; i < got.size(); ++i)
                EXPECT_NEAR(got[i], line.expected[i], 2e-6 * std::max(1.0, std::abs(line.expected[i])))
                    << line.name << ", " << RouteName(route) << ", sample " << i;
        }
}

// Every pair of 8-bit values, both modes, equals the numpy float32 model.
TEST(LaplacianLine, EveryEightBitPairMatchesANumpyModel)
{
    // The model runs in an outside Python with numpy; without them the test is skipped, not
    // failed.
    const std::string missing = oracle::PythonModulesMissingReason("numpy");
    if (!missing.empty())
        GTEST_SKIP() << missing;
    std::vector<std::uint8_t> a(65536), b(65536);
    for (int i = 0; i < 65536; ++i)
    {
        // The high byte of the index is A and the low byte is B, so 65536 pixels cover all pairs:
        // index 513 stands for A = 2, B = 1.
        a[i] = static_cast<std::uint8_t>(i >> 8);
        b[i] = static_cast<std::uint8_t>(i & 255);
    }
    for (Route route : kRoutes)
    {
        // The differences fill the first half and the sums the second.
        std::vector<std::uint8_t> lines(2 * 65536);
        {
            RouteScope scope(route);
            LaplacianLine(a.data(), b.data(), lines.data(), kGrey8, kGrey8, kGrey8, 65536, true);
            LaplacianLine(a.data(), b.data(), lines.data() + 65536, kGrey8, kGrey8, kGrey8, 65536, false);
        }
        const std::string dumpPath = std::string(ORVEX_TEST_BINARY_DIR) + "/laplacian_" + RouteName(route) + ".bin";
        {
            // The inner block closes the file, and so flushes it, before Python opens it.
            std::ofstream file(dumpPath, std::ios::binary | std::ios::trunc);
            file.write(reinterpret_cast<const char*>(lines.data()), static_cast<std::streamsize>(lines.size()));
            ASSERT_TRUE(file.good()) << dumpPath;
        }
        // The script reports agreement through exit code 0. A mismatch does not end the test here,
        // so the dump is still removed and the other route still runs.
        EXPECT_EQ(oracle::RunPython({oracle::SourcePath("components/membitmap/pyramid/tests/oracles/laplacian_check.py"),
                                     dumpPath}),
                  0)
            << RouteName(route);
        std::remove(dumpPath.c_str());
    }
}

// Difference then sum with the same B gives A back inside the knee: every 8-bit pair, and
// random 16-bit ones.
TEST(LaplacianLine, SumUndoesDifferenceInsideTheKnee)
{
    // The knee is the largest difference, in steps of the format, that is kept one to one. A pair
    // count of 0 asks for all pairs within it. Larger differences are left out because compression
    // merges them: 94 and 95 both become 221 and cannot be told apart again.
    struct Depth
    {
        TvkPixelFormat format;
        int knee, pairs;
    };
    // A fixed seed keeps the pairs the same from run to run, so a failure can be repeated.
    std::mt19937 generator(12);
    for (const Depth& depth : {Depth{kGrey8, 94, 0}, Depth{kGrey16, 24247, 200000}})
    {
        const int full = depth.format.DataType() == vkpf8BitInt ? 255 : 65535;
        std::vector<double> a, b;
        if (depth.pairs == 0)
            for (int x = 0; x <= full; ++x)
                for (int y = std::max(0, x - depth.knee); y <= std::min(full, x + depth.knee); ++y)
                {
                    a.push_back(x);
                    b.push_back(y);
                }
        else
        {
            std::uniform_int_distribution<int> value(0, full), step(-depth.knee, depth.knee);
            while (static_cast<int>(a.size()) < depth.pairs)
            {
                const int x = value(generator), y = x + step(generator);
                // A partner outside the range is dropped and drawn again, so the loop still ends
                // with the full number of pairs.
                if (y < 0 || y > full)
                    continue;
                a.push_back(x);
                b.push_back(y);
            }
        }
        for (Route route : kRoutes)
        {
            const LineCase difference{"", depth.format, depth.format, depth.format, true, a, b, {}};
            const auto laplacian = RunLine(route, difference);
            // The Laplacian from the first run takes A's place and B stays the same. The result
            // must equal the original A exactly, with no tolerance.
            const LineCase sum{"", depth.format, depth.format, depth.format, false, laplacian, b, {}};
            EXPECT_EQ(RunLine(route, sum), a) << FormatName(depth.format) << ", " << RouteName(route);
        }
    }
}

// D written over A's or B's buffer gives the line a separate D gets.
TEST(LaplacianLine, DestinationMayShareAnInputBuffer)
{
    std::mt19937 generator(13);
    std::uniform_real_distribution<double> unit(0, 1);
    for (const TvkPixelFormat& format : {kRGB8, kRGBA16, kRGBA32F, kMono32F})
        for (bool difference : {true, false})
            for (Route route : kRoutes)
            {
                // An odd width, so a route that handles several pixels at once is also left with a
                // remainder at the end of the line.
                const int width = 37;
                std::vector<double> a, b;
                const double full = format.DataType() == vkpf8BitInt    ? 255
                                    : format.DataType() == vkpf16BitInt ? 65535
                                                                         : 1;
                for (int i = 0; i < width * format.NumChannels(); ++i)
                {
                    a.push_back(std::floor(unit(generator) * full * 1000) / 1000);
                    b.push_back(std::floor(unit(generator) * full * 1000) / 1000);
                }
                const LineCase line{"", format, format, format, difference, a, b, {}};
                // The reference is computed from the same vectors that are packed again below, so
                // any rounding in the packing affects both sides alike.
                const auto separate = RunLine(route, line);
                auto bytesA = Pack(format, a), bytesB = Pack(format, b);
                RouteScope scope(route);
                LaplacianLine(bytesA.data(), bytesB.data(), bytesB.data(), format, format, format, width, difference);
                EXPECT_EQ(Unpack(format, bytesB), separate) << FormatName(format) << " over B, " << RouteName(route);
                // The call above overwrote B, so it is packed afresh; A was just read and can be
                // used as it is.
                bytesB = Pack(format, b);
                LaplacianLine(bytesA.data(), bytesB.data(), bytesA.data(), format, format, format, width, difference);
                EXPECT_EQ(Unpack(format, bytesA), separate) << FormatName(format) << " over A, " << RouteName(route);
            }
}
}
