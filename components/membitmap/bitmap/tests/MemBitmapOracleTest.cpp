// Rotations, copy conversions and block-average scaling of paged bitmaps, recomputed by a numpy oracle.
#include "OutsideProgram.h"
#include "BitmapTestSupport.h"
#include "LineConversionSupport.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <limits>

namespace
{
using namespace bitmaptest;
using namespace linetest;

// Collects cases in one byte buffer and hands them to the Python oracle. After the fixed prefix
// each case is a run of 32-bit integers, starting with the operation (1 rotation, 2 conversion, 3
// scaling), then the source pixels, then the result pixels. The script has to read exactly this
// order.
class Dump
{
public:
    Dump() : m_Bytes{'B', 'I', 'T', 'M', 'A', 'P', 'S', '1'} {}

    void Ints(std::initializer_list<std::int32_t> values)
    {
        for (std::int32_t value : values)
        {
            // Copied in host byte order with no padding; the script has to expect the same layout.
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
            m_Bytes.insert(m_Bytes.end(), bytes, bytes + 4);
        }
    }
    // No length is written, so the integers before the pixels must give their size.
    void Pixels(const std::vector<std::uint8_t>& pixels) { m_Bytes.insert(m_Bytes.end(), pixels.begin(), pixels.end()); }

    // Runs the oracle over the dump; the dump stays for inspection when it fails.
    void Check(const std::string& name) const
    {
        const std::string path = std::string(ORVEX_TEST_BINARY_DIR) + "/bitmap_oracle_" + name + ".bin";
        {
            // The inner block ends the stream's life, which closes the file before the Python
            // process opens it.
            std::ofstream file(path, std::ios::binary | std::ios::trunc);
            file.write(reinterpret_cast<const char*>(m_Bytes.data()), static_cast<std::streamsize>(m_Bytes.size()));
            ASSERT_TRUE(file.good()) << path;
        }
        const int exitCode = oracle::RunPython(
            {std::string(ORVEX_SOURCE_DIR) + "/components/membitmap/bitmap/tests/oracles/bitmap_check.py", path});
        EXPECT_EQ(exitCode, 0) << "the oracle disagrees; see its output above and " << path;
        if (exitCode == 0)
            std::remove(path.c_str());
    }

private:
    std::vector<std::uint8_t> m_Bytes;
};

class MemBitmapOracle : public testing::Test
{
protected:
    void SetUp() override
    {
        // A non-empty reason skips the test instead of failing it, so machines without numpy can
        // still run the suite.
        const std::string missing = oracle::NumpyMissingReason();
        if (!missing.empty())
            GTEST_SKIP() << missing;
    }
};

// Sides are no multiples of the block side (147, 90, 73 and 128 pixels for these formats),
// and every image is larger than the memory budget, so rows page through swap files.
TEST_F(MemBitmapOracle, RotationsEqualRot90)
{
    TestMemory memory(std::uint64_t{1} << 20); // a budget of 512 KiB
    const struct
    {
        TvkPixelFormat format;
        int width, height;
    } cases[] = {{kRGB8, 460, 451}, {kRGBA16, 301, 270}, {kRGB32F, 250, 215}, {kMono32F, 410, 397}};
    Dump dump;
    for (const auto& c : cases)
    {
        TvkMemBitmap source;
        source.SetSwapChunkSize(16384);
        const auto pixels = FillRandomly(source, c.width, c.height, c.format, 21);
        // Guards the premise: 460 x 451 x 3 = 622380 bytes, for instance, exceed the 524288 of the
        // budget.
        ASSERT_GT(pixels.size(), std::size_t{512} << 10);
        for (int angle : {90, 180, 270})
        {
            TvkMemBitmap turned;
            turned.SetSwapChunkSize(16384);
            turned.RotateFrom(source, angle);
            ExpectIdle(turned);
            // The dumped size is that of the source; a turn by 90 or 270 degrees swaps the sides
            // of the result, which the oracle has to work out.
            dump.Ints({1, angle, c.format.NumChannels(), c.format.DataType(), c.width, c.height});
            dump.Pixels(pixels);
            dump.Pixels(ReadPixels(turned));
        }
    }
    // Without swap traffic the results could be right and the paged path still untested.
    EXPECT_GT(memory.files->transfers.load(), 0);
    dump.Check("rotations");
}

// Grey, colour and alpha samples where the rules have their edges, then random ones.
std::vector<std::uint8_t> ConversionSamples(const TvkPixelFormat& format)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    std::vector<double> specials;
    switch (format.DataType())
    {
    case vkpf8BitInt: specials = {0, 1, 2, 100, 127, 128, 129, 254, 255}; break;
    case vkpf16BitInt: specials = {0, 1, 128, 257, 25700, 32767, 32768, 65534, 65535}; break;
    default: specials = {0, 1, 0.5, 1.5, -0.2, nan, inf, -inf, 1e-40, 0.999995, 0.6666667, 2.0}; break;
    }
    std::mt19937 generator(99);
    std::vector<double> samples;
    const std::size_t n = specials.size();
    // The first n x n pixels walk through the edge values in a fixed pattern, the next 2 x n x n
    // draw them at random. The i / n shift of the last channel pairs each colour pattern with each
    // alpha: for 8 bits and four channels, pixel 10 takes indices 1, 4, 7 and 2, that is 1, 127,
    // 254 and alpha 2.
    for (std::size_t i = 0; i < 3 * n * n; ++i)
        for (int c = 0; c < format.NumChannels(); ++c)
            samples.push_back(i < n * n ? specials[(i + 3 * c + (c == format.NumChannels() - 1 ? i / n : 0)) % n]
                                        : specials[generator() % n]);
    std::uniform_real_distribution<double> unit(0, 1);
    const double full = format.DataType() == vkpf8BitInt ? 255 : format.DataType() == vkpf16BitInt ? 65535 : 1;
    // The draw stays below 1, so flooring reaches at most 254 or 65534; full values come from the
    // edge list.
    for (int i = 0; i < 200 * format.NumChannels(); ++i)
        samples.push_back(format.DataType() == vkpf32BitFloat ? unit(generator) : std::floor(unit(generator) * full));
    return Pack(format, samples);
}

TEST_F(MemBitmapOracle, ConversionsFollowTheCopyRules)
{
    Dump dump;
    for (const auto& from : AllFormats())
    {
        const auto samples = ConversionSamples(from);
        // All samples lie in one row, so the image width is the pixel count: 3 x 81 + 200 = 443
        // for 8-bit formats.
        const int count = static_cast<int>(samples.size()) / from.BytesPerPixel();
        TvkMemBitmap source;
        source.SetSizeAndFormat(count, 1, from, false);
        WritePixels(source, samples);
        for (const auto& to : AllFormats())
        {
            TvkMemBitmap target;
            // The target's format is fixed before the copy and has to survive it, because the dump
            // labels the result with it.
            target.SetPixelFormat(to.NumChannels(), to.DataType());
            target.CopyFrom(source, true);
            dump.Ints({2, from.NumChannels(), from.DataType(), to.NumChannels(), to.DataType(), count});
            dump.Pixels(samples);
            dump.Pixels(ReadPixels(target));
        }
    }
    dump.Check("conversions");
}

TEST_F(MemBitmapOracle, ScalingAveragesBlocks)
{
    Dump dump;
    // Blocks of 4 centre on a point halfway between two source pixels; 64 rows make it whole.
    const struct
    {
        int block;
        int width;
        int height;
    } sizes[] = {{2, 96, 66}, {3, 96, 66}, {4, 96, 64}};
    for (const auto& format : {kRGB8, kRGBA8, kRGB16, kRGBA16, kGreyA8, kRGBA32F, kMono32F})
        for (const auto& [block, width, height] : sizes)
        {
            TvkMemBitmap source, scaled;
            const auto pixels = FillRandomly(source, width, height, format, 31 + block);
            scaled.ScaleFrom(1.0f / static_cast<float>(block), source, false);
            // The oracle works with whole blocks, so the scaled sides must be exact: 96 x 66 in
            // blocks of 3 gives 32 x 22.
            ASSERT_EQ(scaled.GetWidth(), width / block);
            ASSERT_EQ(scaled.GetHeight(), height / block);
            dump.Ints({3, format.NumChannels(), format.DataType(), width, height, block});
            dump.Pixels(pixels);
            dump.Pixels(ReadPixels(scaled));
        }
    dump.Check("scaling");
}
}
