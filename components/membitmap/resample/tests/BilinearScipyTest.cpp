// The plain bilinear fetchers away from the border against scipy's first-order map_coordinates.
#include "OutsideProgram.h"
#include "SamplerTestSupport.h"
#include "TestPaths.h"
#include "TvkSampleFetchPlain.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace
{
constexpr int kWidth = 12, kHeight = 9;

void AppendInts(std::vector<std::uint8_t>& out, std::initializer_list<std::int32_t> values)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(values.begin());
    out.insert(out.end(), bytes, bytes + values.size() * sizeof(std::int32_t));
}

// Per format: its record, size and pixels, then the positions and what the fetcher into the
// same format wrote there. The positions keep the 2 x 2 footprint inside the image (x and y
// from 1 to size - 1), where the weights are the plain area weights scipy uses.
std::vector<std::uint8_t> DumpFetches(bitmaptest::TestMemory&)
{
    std::vector<std::uint8_t> dump;
    std::mt19937 generator(5);
    std::uniform_real_distribution<float> across(1.0f, kWidth - 1.0f), down(1.0f, kHeight - 1.0f);
    for (const TvkPixelFormat& format : {linetest::kRGB8, linetest::kRGB16, linetest::kRGB32F, linetest::kMono32F})
    {
        TvkMemBitmap source;
        const auto pixels = bitmaptest::FillRandomly(source, kWidth, kHeight, format);
        std::vector<float> positions;
        for (int i = 0; i < 300; ++i)
            positions.insert(positions.end(), {across(generator), down(generator)});
        // Pixel centres, the edges between pixels and the ends of the range.
        positions.insert(positions.end(), {2.5f, 3.5f, 3.0f, 3.0f, 1.0f, 1.0f, kWidth - 1.0f, kHeight - 1.0f});
        const int count = static_cast<int>(positions.size() / 2);
        AppendInts(dump, {format.NumChannels(), format.DataType(), kWidth, kHeight, count});
        dump.insert(dump.end(), pixels.begin(), pixels.end());
        const auto* positionBytes = reinterpret_cast<const std::uint8_t*>(positions.data());
        dump.insert(dump.end(), positionBytes, positionBytes + positions.size() * sizeof(float));
        const int slot = static_cast<int>(KindOf(format));
        const TvkPlainFetcher fetch = PlainPixelTables().bilinear[kPixelKindCount * slot + slot];
        std::vector<std::uint8_t> pixel(format.BytesPerPixel());
        source.BeginRead();
        for (int i = 0; i < count; ++i)
        {
            fetch(source, format, positions[2 * i], positions[2 * i + 1], pixel.data(), format);
            dump.insert(dump.end(), pixel.begin(), pixel.end());
        }
        source.EndRead();
    }
    return dump;
}

TEST(FetchBilinearX87, ScipyMapCoordinatesAwayFromTheBorder)
{
    bitmaptest::TestMemory memory;
    const auto dump = DumpFetches(memory);
    const std::string missing = oracle::PythonMissingReason();
    if (!missing.empty())
        GTEST_SKIP() << missing;
    const std::string dumpPath = std::string(ORVEX_TEST_BINARY_DIR) + "/bilinear_plain.bin";
    {
        std::ofstream file(dumpPath, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(dump.data()), static_cast<std::streamsize>(dump.size()));
        ASSERT_TRUE(file.good()) << dumpPath;
    }
    EXPECT_EQ(
        oracle::RunPython({oracle::SourcePath("components/membitmap/resample/tests/oracles/bilinear_scipy_check.py"), dumpPath}),
        0);
}
}
